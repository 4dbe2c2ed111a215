#!/usr/bin/env bash
# Records the games of tests/recordings/ again: each is played in the window host under a
# private Xvfb with --record, by xdotool's clicks and keys as a player would, in a fresh copy of
# the demo game directory (less the files a game names), and the recording is copied into
# tests/recordings/NAME.script. tests/recordings/games.txt gets a line for each,
# "NAME STATUS [without FILE...]": the exit status the window host ended with and the files the
# game directory lacked, which tests/recordings_replay_test.sh replays it with. Run it after a
# change that is meant to change what the player sees, and look at the diff.
# A recording counts polls, so each of the player's events is sent only when the program waits
# for the player (the pointer parked off the window before it opens, every key and button going
# down and up apart): the same game then gives the same recording, and a file whose only change
# is its "# date:" line is left as it was, so that recording again changes nothing that did not.
#   bash tools/record_recordings.sh BUILD_DIR [NAME...]
# With NAMEs only those games are recorded. Needs Xvfb, xdotool, xwd and md5sum.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR [NAME...]}" && pwd)
shift
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program="$build/vortellan"
out="$source_dir/tests/recordings"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd md5sum
window_test_setup recordings

wanted() { [ ${#names[@]} -eq 0 ] || [[ " ${names[*]} " == *" $1 "* ]]; }
names=("$@")

# record NAME [FILE...]: starts the game in $work/NAME, without the demo's FILEs, recording
# into $work/NAME.script.
record() {
  wanted "$1" || return 1
  without=("${@:2}")
  prepare_game() { local f; for f in "${without[@]}"; do rm -f "$1/$f"; done; }
  # --quiet: the end of a flight shows no box, which no one here would close.
  program_args=(--quiet --record "$work/$1.script")
  recording=$1
  # Off the window (a corner of the 1024 x 768 screen), which the pointer would otherwise
  # enter where the last game left it.
  xdotool mousemove 1023 767
  start "$1"
}

# press X Y W H: the pointer to the middle of a button's rectangle in screen pixels, then the
# left button down and up, each once the program waits for the player again.
press() {
  geometry
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point $(($1 + $3 / 2)) $(($2 + $4 / 2)))
  settle
  xdotool mousedown 1
  settle
  xdotool mouseup 1
  settle
}

# type_key KEY: the key down and up, apart, as xdotool names it.
type_key() {
  xdotool keydown "$1"
  settle
  xdotool keyup "$1"
  settle
}

# undated FILE: the recording less the date line of its first comments.
undated() { awk 'head && /^# date: /{next} !/^#/{head=0} {print}' head=1 "$1"; }

# keep: the game is over; its recording goes into the folder, with what it ended with.
keep() {
  finish
  if [ ! -s "$work/$recording.script" ]; then
    fail "$recording: no recording was written ($(head -c 300 "$game.stderr"))"
    return
  fi
  # The date line is the one a game played the same changes.
  if [ -f "$out/$recording.script" ] &&
    cmp -s <(undated "$out/$recording.script") <(undated "$work/$recording.script"); then
    kept=" unchanged"
  else
    cp "$work/$recording.script" "$out/$recording.script"
    kept=
  fi
  local line="$recording $status"
  [ ${#without[@]} -gt 0 ] && line+=" without ${without[*]}"
  grep -v "^$recording " "$out/games.txt" 2>/dev/null >"$work/games.txt"
  echo "$line" >>"$work/games.txt"
  sort "$work/games.txt" >"$work/games.sorted"
  # Written only when it changes, as the recordings are, so that a replay reading it meanwhile
  # never meets it half written.
  cmp -s "$work/games.sorted" "$out/games.txt" || cp "$work/games.sorted" "$out/games.txt"
  pass "$recording: recorded ($(stat -c %s "$out/$recording.script") bytes, status $status)$kept"
}

# The typical run by mouse, with a screenshot of the briefing page.
record typical && {
  press 15 10 80 15   # HISTORICAL MISSION
  press 15 25 80 15   # PEARL HARBOR
  press 160 10 90 15  # UNITED STATES
  press 65 55 190 15  # Defend Ford Island (P-26)
  type_key F12
  press 65 175 90 15  # FLY MISSION
  keep
}

# A keyboard-only game: the exit question from the main menu, answered yes.
record keyboard_quit && {
  type_key Escape
  type_key y
  keep
}

# The exit question refused, then asked again and answered yes.
record exit_refused && {
  type_key Escape
  type_key F12
  type_key n
  type_key F12
  type_key Escape
  type_key y
  keep
}

# A quit from the campaign menu: the window closed there.
record quit_campaign_menu && {
  press 15 10 80 15  # HISTORICAL MISSION
  type_key F12
  close_window "$wid"
  keep
}

# A quit from the side menu: SIGTERM there.
record quit_side_menu && {
  press 15 10 80 15  # HISTORICAL MISSION
  press 15 25 80 15  # PEARL HARBOR
  type_key F12
  kill -TERM "$game_pid"
  keep
}

# A quit from the main menu's QUIT button, by mouse.
record quit_main_menu && {
  press 15 70 80 15  # QUIT
  type_key F12
  type_key y
  keep
}

# A quit from the campaign menu: QUIT TO MAIN, then the main menu's exit question.
record quit_campaign_to_main && {
  press 15 10 80 15  # HISTORICAL MISSION
  press 60 160 80 15 # QUIT TO MAIN
  type_key F12
  type_key Escape
  type_key y
  keep
}

# A quit from a side's mission list: its last button goes back, then out by the keyboard.
record quit_mission_menu && {
  press 15 10 80 15    # HISTORICAL MISSION
  press 15 25 80 15    # PEARL HARBOR
  press 65 10 90 15    # JAPAN
  type_key F12
  press 65 175 190 15  # the list's last button
  type_key F12
  press 60 160 80 15   # QUIT TO MAIN
  type_key Escape
  type_key y
  keep
}

# Every flyable mission of both sides, each with a screenshot of its briefing.
# fly NAME SIDE_X ROW [FILE...]: the mission on row ROW (0 first) of the side whose button is at
# SIDE_X, flown from its briefing.
fly() {
  record "$1" "${@:4}" || return 0
  press 15 10 80 15                   # HISTORICAL MISSION
  press 15 25 80 15                   # PEARL HARBOR
  press "$2" 10 90 15                 # the side
  press 65 $((40 + 15 * $3)) 190 15   # the mission
  type_key F12
  [ -n "$wid" ] && ! game_ended && press 65 175 90 15  # FLY MISSION
  keep
}
fly japan_mission_1 65 0
fly japan_mission_2 65 1
fly japan_mission_3 65 2
fly japan_mission_4 65 3
fly united_states_mission_1 160 0
fly united_states_mission_2 160 1
fly united_states_mission_3 160 2
fly united_states_mission_4 160 3

# A run-time error: the first Japanese mission's briefing is missing from the game directory.
fly missing_briefing 65 0 mission1.txt

summary
