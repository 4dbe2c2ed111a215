#!/usr/bin/env bash
# window_host_pointer_start_test on a real X server (Xvfb), where SDL's X11 driver runs.
#   bash tests/window_host_pointer_start_xvfb_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/window_host_pointer_start_test"
source "$source_dir/tests/support/window_game.sh"
window_test_needs
window_test_setup pointer_start
# Each case in a process of its own, as the window host starts SDL once. The X libraries behind
# SDL keep memory for the life of the process.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
status=0
for test in $("$program" --gtest_list_tests | sed -n 's/^  //p'); do
  "$program" --gtest_filter="PointerStartTest.$test" || status=1
done
exit $status
