#!/usr/bin/env bash
# Records the games of tests/recordings/ again: each is played in the window host under a
# private Xvfb with --record, by xdotool's clicks and keys as a player would, in a fresh copy of
# the demo game directory (less the files a game names), and the recording is copied into
# tests/recordings/NAME.script. tests/recordings/games.txt gets a line for each,
# "NAME STATUS [without FILE...]": the exit status the window host ended with and the files the
# game directory lacked, which tests/recordings_replay_test.sh replays it with. Run it after a
# change that is meant to change what the player sees, and look at the diff.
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
  start "$1"
}

# keep: the game is over; its recording goes into the folder, with what it ended with.
keep() {
  finish
  if [ ! -s "$work/$recording.script" ]; then
    fail "$recording: no recording was written ($(head -c 300 "$game.stderr"))"
    return
  fi
  cp "$work/$recording.script" "$out/$recording.script"
  local line="$recording $status"
  [ ${#without[@]} -gt 0 ] && line+=" without ${without[*]}"
  grep -v "^$recording " "$out/games.txt" 2>/dev/null >"$work/games.txt"
  echo "$line" >>"$work/games.txt"
  sort "$work/games.txt" >"$out/games.txt"
  pass "$recording: recorded ($(stat -c %s "$out/$recording.script") bytes, status $status)"
}

# The typical run by mouse, with a screenshot of the briefing page.
record typical && {
  click 15 10 80 15   # HISTORICAL MISSION
  click 15 25 80 15   # PEARL HARBOR
  click 160 10 90 15  # UNITED STATES
  click 65 55 190 15  # Defend Ford Island (P-26)
  xdotool key F12
  settle
  click 65 175 90 15  # FLY MISSION
  keep
}

# A keyboard-only game: the exit question from the main menu, answered yes.
record keyboard_quit && {
  xdotool key Escape
  settle
  xdotool key y
  settle
  keep
}

# The exit question refused, then asked again and answered yes.
record exit_refused && {
  xdotool key Escape
  settle
  xdotool key F12
  settle
  xdotool key n
  settle
  xdotool key F12
  settle
  xdotool key Escape
  settle
  xdotool key y
  settle
  keep
}

# A quit from the campaign menu: the window closed there.
record quit_campaign_menu && {
  click 15 10 80 15  # HISTORICAL MISSION
  xdotool key F12
  settle
  close_window "$wid"
  keep
}

# A quit from the side menu: SIGTERM there.
record quit_side_menu && {
  click 15 10 80 15  # HISTORICAL MISSION
  click 15 25 80 15  # PEARL HARBOR
  xdotool key F12
  settle
  kill -TERM "$game_pid"
  keep
}

# A quit from the main menu's QUIT button, by mouse.
record quit_main_menu && {
  click 15 70 80 15  # QUIT
  xdotool key F12
  settle
  xdotool key y
  settle
  keep
}

# A quit from the campaign menu: QUIT TO MAIN, then the main menu's exit question.
record quit_campaign_to_main && {
  click 15 10 80 15  # HISTORICAL MISSION
  click 60 160 80 15 # QUIT TO MAIN
  xdotool key F12
  settle
  xdotool key Escape
  settle
  xdotool key y
  settle
  keep
}

# A quit from a side's mission list: its last button goes back, then out by the keyboard.
record quit_mission_menu && {
  click 15 10 80 15    # HISTORICAL MISSION
  click 15 25 80 15    # PEARL HARBOR
  click 65 10 90 15    # JAPAN
  xdotool key F12
  settle
  click 65 175 190 15  # the list's last button
  xdotool key F12
  settle
  click 60 160 80 15   # QUIT TO MAIN
  xdotool key Escape
  settle
  xdotool key y
  settle
  keep
}

# Every flyable mission of both sides, each with a screenshot of its briefing.
# fly NAME SIDE_X ROW [FILE...]: the mission on row ROW (0 first) of the side whose button is at
# SIDE_X, flown from its briefing.
fly() {
  record "$1" "${@:4}" || return 0
  click 15 10 80 15                   # HISTORICAL MISSION
  click 15 25 80 15                   # PEARL HARBOR
  click "$2" 10 90 15                 # the side
  click 65 $((40 + 15 * $3)) 190 15   # the mission
  xdotool key F12
  settle
  [ -n "$wid" ] && ! game_ended && click 65 175 90 15  # FLY MISSION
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
