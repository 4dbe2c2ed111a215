#!/usr/bin/env bash
# The gamepad cases of window_host_gamepad_test again, in a real X window on Xvfb: a virtual
# pad drives the typical run to world 6, and one unplugged in a dialog leaves nothing held.
#   bash tests/window_host_gamepad_xvfb_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
cases="$build/window_host_gamepad_test"
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, so no X server can be started"
  exit 77
fi
[ -x "$cases" ] || { echo "FAIL: $cases was not built (is libsdl2-dev installed?)"; exit 1; }
source "$source_dir/tests/support/window_game.sh"
window_test_setup gamepad
echo "X server on $DISPLAY"
# The X libraries behind SDL (D-Bus, the GL driver) keep memory for the life of the process; the
# same cases on the display-less driver are leak-checked in the ordinary run.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" VORTELLAN_TEST_VIDEODRIVER=x11 "$cases"
