#!/usr/bin/env bash
# The same recordings give the same result on every host: each game of tests/recordings/ is
# replayed by the scripted host and by the window host under Xvfb with --replay, as
# tests/support/recordings_replay.sh says; the window host must match the scripted host's
# mission.bat bytes and shots.
#   bash tests/recordings_replay_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
headless="$build/vortellan-headless"

source "$source_dir/tests/support/window_game.sh"
window_test_needs cmp sha256sum
[ -x "$headless" ] || { echo "FAIL: $headless was not built"; exit 1; }
window_test_setup recordings-replay
source "$source_dir/tests/support/recordings_replay.sh"

# The window host's replay runs far faster than a frame period a poll; its frames still go to
# the window.
replay_speed=100000

replay_on_headless() { timeout 300 "$headless" "$1" "$2"; }
replay_on_window() { timeout 300 "$program" --quiet --replay "$1" --replay-speed "$replay_speed" "$2"; }

replay_recordings headless window
summary
