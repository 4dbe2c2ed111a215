#!/usr/bin/env bash
# The window host's ways out from anywhere in the walk: the window closed in every menu and in
# every kind of dialog, the window destroyed by another client, and SIGTERM, SIGINT or SIGHUP
# while a screen or a dialog is open. Each
# must end the program as the quit hand-off does (the exit chain runs, the quit form replaces an
# earlier mission.bat, the window goes away), with status 0 for the window, 143 for SIGTERM, 130
# for SIGINT and 129 for SIGHUP (the terminal closed). Then two quick Ctrl-C, and the X server
# killed.
#   bash tests/window_host_quit_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd md5sum python3
for file in main.pcx pearl.pcx mission7.txt; do
  [ -f "$source_dir/data/$file" ] || { echo "SKIP: the demo game directory has no $file yet"; exit 77; }
done

window_test_setup quit

stale=$'@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n'

# Every program starts over a stale mission.bat, which each way out must replace, and writes
# its end report beside its directory.
prepare_game() {
  printf '%s' "$stale" >"$1/mission.bat"
  export VORTELLAN_END_REPORT="$1.report"
}

quit_form() { [ "$(od -An -c "$game/mission.bat" 2>/dev/null)" = "$(printf '@echo off\r\nexit\r\n' | od -An -c)" ]; }
window_gone() { [ -z "$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null)" ]; }

# The way to each place, from the main menu: button rectangles in screen pixels.
go() {  # place
  case "$1" in
    main_menu) ;;
    encyclopedia_notice) click 15 40 80 15 ;;
    exit_question) xdotool key Escape; settle ;;
    campaign_menu) click 15 10 80 15 ;;
    japan_refusal) go campaign_menu; click 100 115 80 15 ;;
    side_menu) go campaign_menu; click 15 25 80 15 ;;
    mission_list) go side_menu; click 160 10 90 15 ;;
    briefing_page) go mission_list; click 65 55 190 15 ;;
  esac
}

# Where the program was when it ended shows in what is still allocated then: the BackdropLayer,
# and for each screen or dialog still open its group's buttons, their list nodes and its input
# state (the main menu 4 buttons, the campaign menu 19, the side menu 2, a mission list 10, the
# briefing page 2, a message box 1, the exit question 2). Every window is gone.
declare -A blocks=([main_menu]=10 [campaign_menu]=49 [side_menu]=54 [mission_list]=75 [briefing_page]=80
  [encyclopedia_notice]=13 [japan_refusal]=52 [exit_question]=15)
report_has() { grep -qxF "$1" "$game.report" 2>/dev/null; }

ends_as_quit() {  # place way expected-status
  check "$2 in the $1: it was there (${blocks[$1]} heap blocks live at the end)" \
    grep -q "^heap blocks live: ${blocks[$1]}," "$game.report"
  check "$2 in the $1: the exit chain gave the keyboard interrupt back" report_has "keyboard interrupt: BIOS handler"
  check "$2 in the $1: text mode is back" report_has "video mode: 03h"
  check "$2 in the $1 ends with status $3 (got $status)" test "$status" -eq "$3"
  check "$2 in the $1 writes the quit form over the old mission.bat" quit_form
  check "$2 in the $1: the window is gone" window_gone
  check "$2 in the $1: only the quit said on standard error ($(head -c 200 "$game.stderr"))" \
    test "$(cat "$game.stderr")" = "vortellan: quit"
}

for place in main_menu campaign_menu side_menu mission_list briefing_page encyclopedia_notice japan_refusal \
  exit_question; do
  start "close_$place" || continue
  go "$place"
  close_window "$wid"
  finish
  ends_as_quit "$place" "closing the window" 0
done

for case in exit_question:TERM:143 encyclopedia_notice:TERM:143 japan_refusal:INT:130 exit_question:INT:130 \
  mission_list:HUP:129 main_menu:HUP:129; do
  IFS=: read -r place signal expected <<<"$case"
  start "signal_${signal}_$place" || continue
  go "$place"
  kill -"$signal" "$game_pid"
  finish
  ends_as_quit "$place" "SIG$signal" "$expected"
done

# The window destroyed by another client (a window manager's kill, xdotool windowclose): every
# request on it fails from then on, which is taken as the close. The settings are kept too.
for place in main_menu mission_list; do
  export XDG_CONFIG_HOME="$work/config-destroyed-$place"
  start "destroyed_$place" || continue
  go "$place"
  xdotool windowclose "$wid"
  finish
  ends_as_quit "$place" "the window destroyed from outside" 0
  check "the window destroyed in the $place: the settings are kept" test -s "$XDG_CONFIG_HOME/vortellan/vortellan.conf"
  unset XDG_CONFIG_HOME
done

# Two Ctrl-C close together: the first asks for the quit, a second before the program has ended
# kills it outright. Either way the shell sees 130, and mission.bat holds the quit form, put in
# place at the start and only ever replaced whole.
for gap in 0 0.002 0.01 0.03; do
  start "double_INT_$gap" || continue
  go mission_list
  kill -INT "$game_pid"
  sleep "$gap"
  kill -INT "$game_pid" 2>/dev/null
  finish
  check "two Ctrl-C $gap s apart end with 130 (got $status)" test "$status" -eq 130
  check "two Ctrl-C $gap s apart leave the quit form" quit_form
done

# The X server killed under the program (last: every other case needs it): its own status and
# line, and the quit form in place.
if start "display_lost"; then
  go briefing_page
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  finish
  check "a lost display ends with 69 (got $status)" test "$status" -eq 69
  check "a lost display says so ($(head -c 200 "$game.stderr"))" \
    grep -qx "vortellan: the connection to the display was lost" "$game.stderr"
  check "a lost display leaves the quit form" quit_form
fi

summary
