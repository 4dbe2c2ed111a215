#!/usr/bin/env bash
# vortellan.exe from the zip, in a window under wine's X11 driver on an X server of the test's
# own (Xvfb), driven by real input events (xdotool) as a player drives it.
#   bash tests/windows/wine_window_test.sh BUILD_DIR SOURCE_DIR
# Checks: the main menu at 4:3 (960 x 720), the window's picture sampled back to 320 x 200
# equal pixel for pixel to vortellan-headless.exe's shot of the same screen; the typical run
# clicked with the mouse flies world 6, with the box that says what was handed off; closing the
# window quits; started outside a game
# directory it plays the demo in its per-user copy, and its messages are in its log.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source "$source_dir/tests/windows/wine_support.sh"
source "$source_dir/tests/support/window_game.sh"
for tool in Xvfb xdotool xwd xwininfo convert compare unzip md5sum python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed and not installed"; exit 1; }
done
program_args=()
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-wine-window-XXXXXX")
xvfb_pid=
game_pid=
trap window_test_cleanup EXIT
source "$source_dir/tests/support/xvfb.sh"
start_xvfb "$work" || { echo "FAIL: no X server could be started (Xvfb: $xvfb_error)"; exit 1; }
export SDL_RENDER_DRIVER=software
unpack_zip "$work/zip"
program="$wine"
program_args=("$package/vortellan.exe")
keep="$build/wine_window"
mkdir -p "$keep"
settings="$(appdata)/vortellan"
# Under wine the program waits for its events in a read of the wine server's pipe.
event_wait_calls=" 0 "

# A click that the program answers with another picture: waits for the change, then settles.
click_changing() {  # X Y W H
  local before
  before=$(xwd -id "$wid" -silent 2>/dev/null | md5sum)
  click "$@"
  picture_changed() { game_ended || [ "$(xwd -id "$wid" -silent 2>/dev/null | md5sum)" != "$before" ]; }
  wait_for picture_changed
  settle
}

# ---- The main menu, against the scripted host's shot ---------------------------------------

rm -f "$settings/vortellan.conf"
start main_menu
if [ -n "$wid" ]; then
  geometry
  check "the window opens at 4:3, 960 x 720 (${WIDTH}x${HEIGHT})" test "$WIDTH" -eq 960 -a "$HEIGHT" -eq 720
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point 250 150)
  settle
  xwd -id "$wid" -silent | convert xwd:- "$keep/main_menu.png"
  echo "window screenshot: $keep/main_menu.png"
  # Each screen pixel's middle in the window is that pixel, whatever the scaler blends between.
  convert "$keep/main_menu.png" -sample '320x200!' "$work/sampled.png"
  cp -r "$source_dir/data" "$work/scripted"
  printf 'move 250 150\nwait 2\nshot menu.png\nkey esc\nkey y\n' >"$work/scripted/shot.txt"
  (cd "$work/scripted" && "$wine" "$package/vortellan-headless.exe" shot.txt >/dev/null 2>&1)
  check "vortellan-headless.exe took its shot of the main menu" test -f "$work/scripted/menu.png"
  differing=$(compare -metric AE "$work/sampled.png" "$work/scripted/menu.png" null: 2>&1 | awk '{print int($1)}')
  check "the window shows the scripted host's main menu, pixel for pixel ($differing differ)" test "$differing" = 0
  close_window "$wid"
  finish
fi

# ---- The typical run, with the mouse ------------------------------------------------------

# A box titled so says what was handed off when no fly command is set, and waits for the
# player; its one button (OK, across the bottom of the box) is clicked as a player clicks it.
box_id() { xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | awk '{print $1}' | head -n 1; }
box_or_end() { [ -n "$(box_id "$1")" ] || game_ended; }
start typical_run
if [ -n "$wid" ]; then
  click_changing 15 10 80 15   # HISTORICAL MISSION
  click_changing 15 25 80 15   # PEARL HARBOR
  click_changing 160 10 90 15  # UNITED STATES
  click_changing 65 55 190 15  # Defend Ford Island (P-26)
  xwd -id "$wid" -silent | convert xwd:- "$keep/briefing.png"
  click 65 175 90 15  # FLY MISSION
  wait_for box_or_end "VORTELLAN: mission handed off"
  box=$(box_id "VORTELLAN: mission handed off")
  check "a box titled 'VORTELLAN: mission handed off' comes up" test -n "$box"
  if [ -n "$box" ]; then
    xwd -root -silent | convert xwd:- "$keep/handed_off.png"
    eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')"
    xdotool mousemove "$((BOX_X + BOX_WIDTH / 2))" "$((BOX_Y + BOX_HEIGHT - 15))" click 1
  fi
  finish
  check "the typical run ends with status 0 (got $status)" test "$status" -eq 0
  check "the typical run leaves the 38-byte fly form of world 6" hand_off_is "$game/mission.bat" "$fly_bytes"
  check "and says what it handed off: $(tr -d '\r' <"$game.stderr")" \
    grep -q "vortellan: handed off: fly world 6 (Defend Ford Island (P-26)); mission.bat is in " "$game.stderr"
fi

# ---- Closing the window, started outside a game directory ---------------------------------

rm -rf "$settings/demo" "$settings/vortellan.log"
game="$package"
(cd "$package" && exec "$wine" vortellan.exe >"$work/outside.stdout" 2>"$work/outside.stderr") &
game_pid=$!
wid=
wait_for window_or_end
if [ -n "$wid" ]; then
  settle
  close_window "$wid"
  finish
  check "closing the window ends the program with status 0 (got $status)" test "$status" -eq 0
  check "started outside a game directory it played the per-user copy of the demo" test -f "$settings/demo/main.pcx"
  check "closing the window leaves the 17-byte quit form there" hand_off_is "$settings/demo/mission.bat" "$quit_bytes"
  check "nothing was written beside the programs" test ! -e "$package/mission.bat"
  check "its messages are in vortellan.log beside the settings" grep -q "playing the demo in" "$settings/vortellan.log"
  check "and on the standard error it was given" grep -q "vortellan: quit" "$work/outside.stderr"
else
  fail "started outside a game directory, no window appeared ($(head -c 300 "$work/outside.stderr"))"
fi
summary
