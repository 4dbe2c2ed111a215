#!/usr/bin/env bash
# The same recordings give the same result on every host: each game of tests/recordings/
# (recorded in the window host by tools/record_recordings.sh) is replayed by the scripted host
# and by the window host under Xvfb with --replay, each in a fresh copy of the demo game
# directory less the files games.txt names. Both must end with the status games.txt gives,
# pass every expect-screen and expect-file line of the recording, write the same mission.bat
# bytes and the same PNG at every shot. A failure names the recording, the host and the step.
# Then the deliberately broken recording of tests/recordings/broken/ (one screen's digest
# changed) must fail on both hosts, at its line.
#   bash tests/recordings_replay_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
headless="$build/vortellan-headless"
recordings="$source_dir/tests/recordings"

source "$source_dir/tests/support/window_game.sh"
window_test_needs cmp sha256sum
[ -x "$headless" ] || { echo "FAIL: $headless was not built"; exit 1; }
window_test_setup recordings-replay

# The window host's replay runs far faster than a frame period a poll; its frames still go to
# the window.
replay_speed=100000

# play HOST NAME SCRIPT [without FILE...]: the script replayed by HOST (headless or window) in
# $work/NAME.HOST with its shots in $work/NAME.HOST.shots; sets played_status and played_err.
play() {
  local host=$1 name=$2 script=$3 dir="$work/$2.$1" f
  shift 3
  [ "${1:-}" = without ] && shift
  rm -rf "$dir" "$dir.shots"
  cp -r "$source_dir/data" "$dir"
  for f in "$@"; do rm -f "$dir/$f"; done
  mkdir -p "$dir.shots"
  played_err="$dir.err"
  if [ "$host" = headless ]; then
    (cd "$dir.shots" && timeout 300 "$headless" "$script" "$dir" >"$dir.out" 2>"$played_err")
  else
    (cd "$dir.shots" &&
      timeout 300 "$program" --quiet --replay "$script" --replay-speed "$replay_speed" "$dir" >"$dir.out" 2>"$played_err")
  fi
  played_status=$?
}

# What a failed replay said: the step's line and its finding.
said() { tr '\n' ' ' <"$played_err" | head -c 400; }

recordings_played=0
screens_compared=0
while read -r name expected rest; do
  [ -n "$name" ] || continue
  script="$recordings/$name.script"
  [ -f "$script" ] || { fail "$name: games.txt names it, and there is no $name.script"; continue; }
  # shellcheck disable=SC2086
  for host in headless window; do
    play "$host" "$name" "$script" $rest
    check "$name: the $host host ends with $expected (got $played_status: $(said))" \
      test "$played_status" -eq "$expected"
    check "$name: the $host host passes every check of the recording ($(said))" \
      sh -c '! grep -q "expect-" "$1"' sh "$played_err"
  done
  check "$name: both hosts leave the same mission.bat bytes" \
    cmp -s "$work/$name.headless/mission.bat" "$work/$name.window/mission.bat"
  shots=$(cd "$work/$name.headless.shots" && ls)
  check "$name: both hosts write the same shots (headless: $(echo $shots), window: $(cd "$work/$name.window.shots" && ls | tr '\n' ' '))" \
    test "$shots" = "$(cd "$work/$name.window.shots" && ls)" -a "$(grep -c '^shot ' "$script")" -eq "$(echo "$shots" | grep -c .)"
  for shot in $shots; do
    check "$name: the shot $shot is the same picture on both hosts" \
      cmp -s "$work/$name.headless.shots/$shot" "$work/$name.window.shots/$shot"
  done
  recordings_played=$((recordings_played + 1))
  screens_compared=$((screens_compared + 2 * $(grep -c '^expect-screen ' "$script")))
done <"$recordings/games.txt"
check "every recording of the folder is in games.txt" \
  test "$(cd "$recordings" && ls *.script | sed 's/\.script$//' | sort)" = "$(cut -d' ' -f1 "$recordings/games.txt" | sort)"
echo "note: $recordings_played recordings replayed on two hosts, $screens_compared screen digests checked"

# The broken recording: the briefing page's digest has one digit changed.
broken="$recordings/broken/typical_wrong_screen.script"
line=$(grep -n '^expect-screen' "$broken" | head -n 1 | cut -d: -f1)
for host in headless window; do
  play "$host" broken "$broken"
  check "broken: the $host host fails it with 65 (got $played_status: $(said))" test "$played_status" -eq 65
  check "broken: the $host host names its line $line" grep -q "line $line: expect-screen: the screen is" "$played_err"
done

summary
