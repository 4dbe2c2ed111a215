#!/usr/bin/env bash
# Games played in the window host under Xvfb with --record, each replayed by the scripted host
# in a fresh copy of the demo: the same mission.bat bytes, the same exit status and the same
# screens at every screenshot and at the end (the recording's own expect-screen and expect-file
# lines, which the replay checks). The typical run by mouse with a screenshot on the way, a
# keyboard-only quit, the window closed, SIGTERM in a menu; then the typical run replayed in a
# game directory with one briefing line changed, which must say so and fail at the first
# screen that differs.
#   bash tests/window_host_record_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
headless="$build/vortellan-headless"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd md5sum python3 sha256sum
[ -x "$headless" ] || { echo "FAIL: $headless was not built"; exit 1; }

window_test_setup record

# record NAME: starts the game in $work/NAME recording into $work/NAME.script.
record() {
  # --quiet: the end of a flight shows no box, which no one here would close.
  program_args=(--quiet --record "$work/$1.script")
  start "$1"
}

# replay NAME [DIR]: the recording played by the scripted host in DIR (by default a fresh copy
# of the demo, $work/NAME.replay), from $work/NAME.shots; sets replay_status and replay_dir.
replay() {
  replay_dir=${2:-$work/$1.replay}
  if [ -z "${2:-}" ]; then
    rm -rf "$replay_dir"
    cp -r "$source_dir/data" "$replay_dir"
  fi
  mkdir -p "$work/$1.shots"
  (cd "$work/$1.shots" && "$headless" "$work/$1.script" "$replay_dir" >"$work/$1.replay.out" 2>"$work/$1.replay.err")
  replay_status=$?
}

same_hand_off() { cmp -s "$game/mission.bat" "$replay_dir/mission.bat"; }
lines() { grep -c "^$2" "$work/$1.script"; }

# Each recorded game: what the window host did, and what its replay did.
replays_the_same() {  # name expected-status
  check "$1: the window host ended with $2 (got $status)" test "$status" -eq "$2"
  check "$1: the recording is in place, and no temporary file beside it" \
    test -f "$work/$1.script" -a -z "$(find "$work" -maxdepth 1 -name ".$1.script.*")"
  check "$1: the recording ends with the last screen's digest and the hand-off file's" \
    test "$(lines "$1" expect-screen)" -ge 1 -a "$(lines "$1" "expect-file mission.bat")" -eq 1
  replay "$1"
  check "$1: the replay ends with $2 too (got $replay_status: $(head -c 300 "$work/$1.replay.err"))" \
    test "$replay_status" -eq "$2"
  check "$1: the replay writes the same mission.bat bytes" same_hand_off
  check "$1: the replay says nothing of other files ($(head -c 300 "$work/$1.replay.err"))" \
    test ! -s "$work/$1.replay.err"
}

# ---- The typical run by mouse, with a screenshot of the briefing page ------------------------
record typical && {
  click 15 10 80 15   # HISTORICAL MISSION
  click 15 25 80 15   # PEARL HARBOR
  click 160 10 90 15  # UNITED STATES
  click 65 55 190 15  # Defend Ford Island (P-26)
  xdotool key F12
  settle
  click 65 175 90 15  # FLY MISSION
  finish
  replays_the_same typical 0
  size=$(stat -c %s "$work/typical.script")
  echo "note: the typical run's recording is $size bytes"
  check "the typical run's recording is small ($size bytes)" test "$size" -lt 4096
  check "the typical run flies world 6, 38 bytes (got $(stat -c %s "$game/mission.bat"))" \
    test "$(stat -c %s "$game/mission.bat")" -eq 38
  check "the screenshot is recorded as a shot and its screen" \
    test "$(lines typical shot)" -eq 1 -a "$(lines typical expect-screen)" -eq 2
  shots=("$work/typical.shots"/*.png)
  check "the replay wrote the shot (${shots[*]})" test -f "${shots[0]}"
  # The recorded moves are the polls where the driver moved, not every motion event.
  check "the pointer's moves are only those the program could see ($(lines typical move))" \
    test "$(lines typical move)" -le 12

  # One briefing line changed: the replay says the directory differs, and fails at the
  # screenshot of the briefing page, naming its line.
  changed="$work/typical.changed"
  rm -rf "$changed"
  cp -r "$source_dir/data" "$changed"
  sed -i "1s/./X/" "$changed/mission7.txt"
  replay typical "$changed"
  shot_line=$(grep -n '^expect-screen' "$work/typical.script" | head -n 1 | cut -d: -f1)
  check "the changed directory is named in one line ($(head -c 300 "$work/typical.replay.err"))" \
    test "$(grep -c "recorded in a game directory of other files" "$work/typical.replay.err")" -eq 1
  check "the replay in the changed directory fails with 65 (got $replay_status)" test "$replay_status" -eq 65
  check "and names the first screen that differs, line $shot_line" \
    grep -q "line $shot_line: expect-screen" "$work/typical.replay.err"
}

# ---- A keyboard-only quit ------------------------------------------------------------------------
record keys && {
  xdotool key Escape
  settle
  xdotool key y
  finish
  replays_the_same keys 0
  check "keys: the keys are recorded as they went down and up ($(lines keys down) down, $(lines keys up) up)" \
    test "$(lines keys "down esc")" -eq 1 -a "$(lines keys "up esc")" -eq 1 -a "$(lines keys "down y")" -eq 1
}

# ---- The window closed in the campaign menu ----------------------------------------------------
record closed && {
  click 15 10 80 15  # HISTORICAL MISSION
  close_window "$wid"
  finish
  replays_the_same closed 0
  check "closed: the stop is recorded" test "$(lines closed "stop$")" -eq 1
}

# ---- SIGTERM in the side menu -----------------------------------------------------------------
record terminated && {
  click 15 10 80 15  # HISTORICAL MISSION
  click 15 25 80 15  # PEARL HARBOR
  kill -TERM "$game_pid"
  finish
  replays_the_same terminated 143
  check "terminated: the stop is recorded as a termination" test "$(lines terminated "stop terminate")" -eq 1
}

# ---- Ctrl+F12: the problem report ----------------------------------------------------------------
# entries ZIP: the archive's entry names, one a line.
entries() { python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"; }
documented=$'README.txt\nrecording.script\nsettings.conf\nversion.txt\ngame-directory.txt\nmachine.txt\nscreen.png'
printf 'gamepad = false\n' >"$work/report.conf"
for with_files in no yes; do
  program_args=(--config "$work/report.conf")
  [ "$with_files" = yes ] && program_args+=(--report-with-files)
  start "report_$with_files" || continue
  click 15 10 80 15  # HISTORICAL MISSION
  xdotool key ctrl+F12
  settle
  archive=$(sed -n 's/^vortellan: wrote a problem report to //p' "$game.stderr" | head -n 1)
  close_window "$wid"
  finish
  check "report ($with_files): Ctrl+F12 says where it wrote the archive ($(head -c 300 "$game.stderr"))" \
    test -f "$archive"
  [ -f "$archive" ] || continue
  check "report ($with_files): it is in the game directory, named for the date" \
    test "$(dirname "$archive")" = "$game" -a "${archive##*/vortellan-report-}" != "$archive"
  names=$(entries "$archive")
  echo "note: the report ($with_files) holds: $(echo "$names" | tr '\n' ' ')"
  if [ "$with_files" = no ]; then
    check "report: it holds what the docs name and nothing else" test "$names" = "$documented"
  else
    check "report with files: the documented entries, then the pictures and briefings" \
      test "$(echo "$names" | head -n 7)" = "$documented" -a \
      "$(echo "$names" | tail -n +8 | sort | tr '\n' ' ')" = "$(cd "$source_dir/data" && ls *.pcx *.txt | sed 's|^|game/|' | sort | tr '\n' ' ')"
  fi
  # Dated as it was made (a zip date of nothing reads as 1980-01-00), its data whole.
  check "report ($with_files): every entry is dated today and reads back whole" python3 -c '
import datetime, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
today = datetime.date.today()
sys.exit(z.testzip() is not None or any(abs((datetime.date(*i.date_time[:3]) - today).days) > 1 for i in z.infolist()))' "$archive"
  read_entry() { python3 -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' "$archive" "$1"; }
  check "report ($with_files): the recording so far has the click" \
    sh -c 'echo "$1" | grep -q "^press left" && echo "$1" | grep -q "^spacing 0"' sh "$(read_entry recording.script)"
  # The first game wrote its window's place into the file too.
  check "report ($with_files): the settings file as it was" grep -qx "gamepad = false" <(read_entry settings.conf)
  check "report ($with_files): the listing names main.pcx with its digest" \
    grep -q "^main.pcx $(stat -c %s "$source_dir/data/main.pcx") $(sha256sum <"$source_dir/data/main.pcx" | cut -c1-64)\$" \
    <(read_entry game-directory.txt)
done

summary
