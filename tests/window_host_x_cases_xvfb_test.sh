#!/usr/bin/env bash
# The window host's GoogleTest programs that need a real X server, where SDL's X11 driver runs,
# on a private Xvfb: each case in a process of its own.
#   bash tests/window_host_x_cases_xvfb_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
programs=(window_host_display_errors_test window_host_display_open_test window_host_pointer_start_test)
source "$source_dir/tests/support/window_game.sh"
for name in "${programs[@]}"; do
  program="$build/$name"
  window_test_needs
done
window_test_setup x_cases
status=0
for name in "${programs[@]}"; do
  echo "== $name"
  run_cases_apart "$build/$name" || status=1
done
exit $status
