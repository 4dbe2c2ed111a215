#!/usr/bin/env bash
# window_host_display_open_test on a real X server (Xvfb), where SDL's X11 driver runs.
#   bash tests/window_host_display_open_xvfb_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/window_host_display_open_test"
source "$source_dir/tests/support/window_game.sh"
window_test_needs
window_test_setup display_open
run_cases_apart DisplayOpenTest
