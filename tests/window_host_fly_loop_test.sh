#!/usr/bin/env bash
# The window host as the batch loop around the program, on Xvfb, driven by mouse and keys: with a
# fly command (a script that records its arguments and working directory) FLY MISSION runs it
# and the program starts again, twice, until Esc then Y quits; the button pressed on FLY MISSION
# and let go only once the window has gone is not held in the next window. A command that is not
# there is one line and ends the loop with the fly form kept. Without one, a message box titled
# "VORTELLAN: mission handed off" says what was handed off, unless --quiet or message_boxes =
# false; a game directory without main.pcx asks first in a box titled "VORTELLAN: no start
# picture".
# The boxes as a player sees them are kept in BUILD_DIR/window_host_fly_loop/.
#   bash tests/window_host_fly_loop_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
keep="$build/window_host_fly_loop"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd xwininfo convert od
window_test_setup fly_loop
mkdir -p "$keep" "$XDG_CONFIG_HOME/vortellan"
conf="$XDG_CONFIG_HOME/vortellan/vortellan.conf"

hand_off_is() {  # expected lines of mission.bat, each ending in CR LF
  [ "$(od -An -c "$game/mission.bat" 2>/dev/null)" = "$(printf '%s\r\n' "$@" | od -An -c)" ]
}
quit_form() { hand_off_is "@echo off" "exit"; }
fly_form() { hand_off_is "@echo off" "fly -wworld6.fst" "war.bat"; }

# The runs that said their end so far; run_ended N: more than N have, or the program ended.
runs_ended() { grep -c '^vortellan: handed off: ' "$game.stderr"; }
run_ended() { [ "$(runs_ended)" -gt "$1" ] || game_ended; }

# The typical run by mouse, to FLY MISSION with Defend Ford Island (P-26), world 6. FLY MISSION
# is chosen on the press and ends the run; its button is let go as a player's finger does, after
# the window has gone: once the run has said its end (its window was hidden before), and with a
# fly command while the flight lasts (see land), so that the release reaches no window of the
# program. shown_at_release is the program's window then shown, if any. What comes next (the
# program again, a box that waits for the player) is waited for by each case.
fly_by_mouse() {
  local ended
  ended=$(runs_ended)
  click 15 10 80 15   # HISTORICAL MISSION
  click 15 25 80 15   # PEARL HARBOR
  click 160 10 90 15  # UNITED STATES
  click 65 55 190 15  # Defend Ford Island (P-26)
  geometry
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point $((65 + 90 / 2)) $((175 + 15 / 2))) mousedown 1
  wait_for run_ended "$ended"
  shown_at_release=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
  xdotool mouseup 1
}

# box_id TITLE: the window of that title, if one is up (SDL's boxes are not found by xdotool).
box_id() { xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | awk '{print $1}' | head -n 1; }
box_up() { [ -n "$(box_id "$1")" ]; }
box_or_end() { box_up "$1" || game_ended; }
# window_again: a program window shown again, after the one before went away (fly_by_mouse
# waits for that). The new window may have the old one's number: each run has a connection of
# its own to the X server, which gives a closed connection's numbers to the next.
window_again() {
  [ -n "$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)" ] || game_ended
}

# over X Y W H: the pointer moved onto a button's rectangle in screen pixels, no button down.
over() {
  geometry
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point $(($1 + $3 / 2)) $(($2 + $4 / 2)))
  settle
}
picture() { xwd -id "$wid" -silent | md5sum; }

# ---- Two flights and a quit through the fly command ------------------------------------------

record="$work/record.log"
recorder="$work/record flight"
landed="$work/landed"
# The flight lasts until the test lands it (two minutes at most, a bound only a hang reaches).
cat >"$recorder" <<EOS
#!/bin/sh
{ echo "flight"; echo "cwd=\$(pwd)"; for a in "\$@"; do echo "arg=\$a"; done; } >>'$record'
n=0
until [ -e '$landed' ] || [ \$n -ge 2400 ]; do sleep 0.05; n=\$((n + 1)); done
rm -f '$landed'
EOS
chmod +x "$recorder"
land() { touch "$landed"; }
printf '; my settings\nfly_command = "%s" -w{world} {mission_bat} "in {game_dir}"\n' "$recorder" >"$conf"
start two_flights
if [ -n "$wid" ]; then
  over 15 10 80 15  # HISTORICAL MISSION, lit
  lit=$(picture)
  fly_by_mouse
  check "FLY MISSION's button was let go during the flight, no window of the program shown" \
    test -z "$shown_at_release"
  land
  wait_for window_again
  wid=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
  check "after the flight the program is back in a window" test -n "$wid"
  expected=$(printf 'flight\ncwd=%s\narg=-w6\narg=%s\narg=in %s\n' "$game" "$game/mission.bat" "$game")
  check "the command ran once, in the game directory, with world 6 and the paths: $(tr '\n' '|' <"$record")" \
    test "$(cat "$record")" = "$expected"
  if [ -n "$wid" ]; then
    settle
    xwd -id "$wid" -silent | convert xwd:- "$keep/after_flight.png"
    # The button let go after the window went away is not held in the new one.
    over 15 10 80 15
    check "after the flight the pointer moved onto HISTORICAL MISSION only lights it, as before" \
      test "$(picture)" = "$lit"
    fly_by_mouse
    land
    wait_for window_again
    wid=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
    check "a second flight, and the program is back again" test "$(grep -c '^flight$' "$record")" -eq 2 -a -n "$wid"
  fi
  if [ -n "$wid" ]; then
    settle
    xdotool key Escape
    settle
    xdotool key y
  fi
  finish
  check "Esc then Y ends the loop with 0 (got $status)" test "$status" -eq 0
  check "with the quit form" quit_form
  check "and no third flight" test "$(grep -c '^flight$' "$record")" -eq 2
  check "each run said its end: $(tr '\n' '|' <"$game.stderr")" test "$(grep -c '^vortellan: handed off: fly world 6' \
    "$game.stderr")" -eq 2 -a "$(tail -n 1 "$game.stderr")" = "vortellan: quit"
  check "no box was shown with a fly command" test -z "$(box_id "VORTELLAN: mission handed off")"
  check "the settings keep the command as written" grep -qxF "fly_command = \"$recorder\" -w{world} {mission_bat} \"in {game_dir}\"" "$conf"
fi

# A command that is not there: one line, the loop ends, the fly form stays for a batch loop.
rm -f "$conf"
program_args=(--fly-command "$work/no-such-flight -w{world}")
start missing_command
program_args=()
if [ -n "$wid" ]; then
  fly_by_mouse
  finish
  check "a missing command ends the program with 0 (got $status)" test "$status" -eq 0
  check "in one line: $(tail -n 1 "$game.stderr")" test "$(tail -n 1 "$game.stderr")" = \
    "vortellan: cannot run the fly command ($work/no-such-flight -w6): $work/no-such-flight: No such file or directory; the loop ends, and mission.bat still holds the flight"
  check "and the fly form stays" fly_form
fi

# ---- The box after FLY MISSION without a fly command ------------------------------------------

start handed_off_box
if [ -n "$wid" ]; then
  fly_by_mouse
  wait_for box_or_end "VORTELLAN: mission handed off"
  box=$(box_id "VORTELLAN: mission handed off")
  check "a box titled 'VORTELLAN: mission handed off' comes up" test -n "$box"
  check "and the program waits for it" kill -0 "$game_pid"
  if [ -n "$box" ]; then
    xwd -root -silent | convert xwd:- "$keep/handed_off.png"
    xdotool key --window "$box" Return 2>/dev/null
  fi
  finish
  check "Return closes it and the program ends with 0 (got $status)" test "$status" -eq 0
  check "the fly form is handed off" fly_form
fi

# --quiet, and message_boxes = false in the settings: no box, the program ends at once.
for how in option setting; do
  if [ $how = option ]; then program_args=(--quiet); else printf 'message_boxes = false\n' >"$conf"; fi
  start "quiet_by_$how"
  program_args=()
  if [ -n "$wid" ]; then
    fly_by_mouse
    finish
    check "quiet by $how: the program ends by itself with 0 (got $status)" test "$status" -eq 0
    check "quiet by $how: no box" test -z "$(box_id "VORTELLAN: mission handed off")"
    check "quiet by $how: the line still says it" grep -q "^vortellan: handed off: fly world 6" "$game.stderr"
  fi
  rm -f "$conf"
done

# ---- A game directory without main.pcx ---------------------------------------------------------

# The box comes before any window: started here without waiting for one.
start_without_pictures() {  # name [option...]
  game="$work/$1"
  shift
  rm -rf "$game"
  mkdir -p "$game"
  (cd "$game" && exec "$program" "$@" . >"$game.stdout" 2>"$game.stderr") &
  game_pid=$!
  wid=
}
start_without_pictures no_pictures_quit
wait_for box_or_end "VORTELLAN: no start picture"
box=$(box_id "VORTELLAN: no start picture")
check "without main.pcx a box titled 'VORTELLAN: no start picture' asks first" test -n "$box"
check "before any window of the program" test -z "$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null)"
if [ -n "$box" ]; then
  xwd -root -silent | convert xwd:- "$keep/no_start_picture.png"
  xdotool key --window "$box" Escape 2>/dev/null  # Quit
fi
finish
check "Quit ends with 0 (got $status)" test "$status" -eq 0
check "with the quit form in place" quit_form
check "the warning is on standard error too: $(head -n 1 "$game.stderr")" \
  grep -q "^vortellan: no main.pcx in $game" "$game.stderr"

for how in play quiet; do
  if [ $how = play ]; then
    start_without_pictures no_pictures_play
    wait_for box_or_end "VORTELLAN: no start picture"
    box=$(box_id "VORTELLAN: no start picture")
    [ -n "$box" ] && xdotool key --window "$box" Return 2>/dev/null  # Play anyway
  else
    start_without_pictures no_pictures_quiet --quiet
  fi
  wait_for window_or_end
  check "$how: the program's window opens" test -n "$wid"
  check "$how: no box is left" test -z "$(box_id "VORTELLAN: no start picture")"
  if [ -n "$wid" ]; then
    settle
    xdotool key Escape
    settle
    xdotool key y
  fi
  finish
  check "$how: Esc then Y ends it with 0 (got $status)" test "$status" -eq 0
done

summary
