#!/usr/bin/env bash
# The recordings of tests/recordings/ under wine, as tests/support/recordings_replay.sh says:
# each replayed by vortellan-headless.exe through the build's wine-run (in the unit tests'
# prefix) and by vortellan.exe --replay on wine's X11 driver and an X server of the test's own
# (Xvfb, in the window tests' prefix), against the Linux build's vortellan-headless: the same
# statuses, every check of the recordings passing, the same mission.bat bytes and the same PNG
# at every shot.
# Usage: wine_replay_test.sh WINDOWS_BUILD_DIR SOURCE_DIR [LINUX_BUILD_DIR]
# (the Linux build is SOURCE_DIR/build by default, where the README's test command makes it)
set -u
build=$(cd "${1:?usage: $0 WINDOWS_BUILD_DIR SOURCE_DIR [LINUX_BUILD_DIR]}" && pwd)
source_dir=$(cd "${2:?usage: $0 WINDOWS_BUILD_DIR SOURCE_DIR [LINUX_BUILD_DIR]}" && pwd)
linux="${3:-$source_dir/build}"
linux_host="$linux/vortellan-headless"
# Missing programs or tools are a failure: this test is how the Windows build is known to replay.
for file in "$build/wine-run" "$build/vortellan-headless.exe" "$build/vortellan.exe"; do
  [ -f "$file" ] || { echo "FAIL: $file is not built"; exit 1; }
done
[ -x "$linux_host" ] || { echo "FAIL: $linux_host is not built (build the Linux tree first)"; exit 1; }
for tool in Xvfb cmp sha256sum; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed and not installed"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-wine-replay-XXXXXX")
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$source_dir/tests/support/xvfb.sh"
start_xvfb "$work" || { echo "FAIL: no X server could be started (Xvfb: $xvfb_error)"; exit 1; }
export SDL_RENDER_DRIVER=software
source "$source_dir/tests/windows/wine_support.sh"
source "$source_dir/tests/support/recordings_replay.sh"
# A window is made through the prefix's desktop, which takes the display of the process that
# started the prefix's server: that server is let end first, so that this test's starts it.
"$wineserver" -w

# The window host's replay runs far faster than a frame period a poll; its frames still go to
# the window.
replay_speed=100000

# Paths as Windows names them: wine's drive Z: is this machine's root.
replay_on_linux() { timeout 300 "$linux_host" "$1" "$2"; }
replay_on_wine() { timeout 300 "$build/wine-run" "$build/vortellan-headless.exe" "Z:$1" "Z:$2"; }
replay_on_wine-window() {
  timeout 300 "$wine" "$build/vortellan.exe" --quiet --replay "Z:$1" --replay-speed "$replay_speed" "Z:$2"
}

replay_recordings linux wine wine-window
summary
