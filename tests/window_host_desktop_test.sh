#!/usr/bin/env bash
# The window host as a desktop program, on Xvfb: the settings file (full screen from it, a bad
# line reported by number, the window's size kept from one run to the next); the game
# directory's choice; the window's icon; Alt+Enter to full screen and back on a bare X server
# and under a window manager (openbox), and the minimum size the window manager keeps.
#   bash tests/window_host_desktop_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd xprop xwininfo md5sum python3 convert compare openbox

window_test_setup desktop
conf="$XDG_CONFIG_HOME/vortellan/vortellan.conf"

close_and_finish() { close_window "$wid"; finish; }

# ---- The settings file ----------------------------------------------------------------------

mkdir -p "$(dirname "$conf")"
printf 'fullscreen = true\nthis is not a setting\n' >"$conf"
start full_from_settings
if [ -n "$wid" ]; then
  geometry
  check "fullscreen = true starts full screen (${WIDTH}x${HEIGHT} on 1024x768)" \
    test "$WIDTH" -eq 1024 -a "$HEIGHT" -eq 768
  check "the bad line is reported with its number: $(head -c 200 "$game.stderr")" \
    grep -q "^vortellan: $conf:2: not a setting" "$game.stderr"
  close_and_finish
  check "the program ran and closed with 0 (got $status)" test "$status" -eq 0
  check "the file now says the window ended full screen" grep -qx "fullscreen = true" "$conf"
  check "the bad line is kept as the player wrote it" test "$(grep -cx "this is not a setting" "$conf")" -eq 1
fi

rm -f "$conf"
start resized
if [ -n "$wid" ]; then
  xdotool windowsize "$wid" 700 525
  settle
  close_and_finish
  check "closing keeps the size: $(tr '\n' ' ' <"$conf" 2>/dev/null)" \
    grep -qx "window_width = 700" "$conf"
  check "and the height" grep -qx "window_height = 525" "$conf"
  check "and that it was a window" grep -qx "fullscreen = false" "$conf"
  start resized_again
  if [ -n "$wid" ]; then
    geometry
    check "the next start opens at 700 x 525 (${WIDTH}x${HEIGHT})" test "$WIDTH" -eq 700 -a "$HEIGHT" -eq 525
    close_and_finish
  fi
fi

# A config directory that cannot be made never stops the game.
rm -rf "$XDG_CONFIG_HOME"
echo "a file" >"$XDG_CONFIG_HOME"
start unwritable_config
if [ -n "$wid" ]; then
  close_and_finish
  check "an unwritable config place still lets the game run and end with 0 (got $status)" test "$status" -eq 0
  check "and says the settings could not be kept" grep -q "cannot keep the settings" "$game.stderr"
fi
rm -f "$XDG_CONFIG_HOME"

# ---- Game directories ---------------------------------------------------------------------

# Started with no GAME_DIR from a directory with no game in it, as a desktop entry starts it:
# the demo is played in the per-user copy, and nothing is written where it was started.
empty_start() { find "$1" -mindepth 1 -delete; }
prepare_game=empty_start
prepare_game() { "$prepare_game" "$1"; }
copy="$XDG_DATA_HOME/vortellan/demo"
start from_nowhere
if [ -n "$wid" ]; then
  check "it says it plays the per-user copy: $(head -c 200 "$game.stderr")" \
    grep -qx "vortellan: playing the demo in $copy" "$game.stderr"
  check "the copy holds the demo" cmp -s "$copy/main.pcx" "$source_dir/data/main.pcx"
  xdotool key Escape
  settle
  xdotool key y
  finish
  check "Esc then Y ends it with 0 (got $status)" test "$status" -eq 0
  check "mission.bat lands in the copy" test -f "$copy/mission.bat"
  check "nothing is written where it was started: $(ls -A "$game")" test -z "$(ls -A "$game")"
fi

# A named directory without main.pcx: one line, and the program runs as designed, on black
# (--quiet: the box that asks first is tested in window_host_fly_loop_test.sh).
mkdir -p "$work/no_pictures"
program_args=(--quiet "$work/no_pictures")
start named_without_pictures
program_args=()
if [ -n "$wid" ]; then
  check "one line names the directory: $(head -c 300 "$game.stderr")" \
    grep -qx "vortellan: no main.pcx in $work/no_pictures: the screen will stay black; start VORTELLAN in a game directory or name one" "$game.stderr"
  xdotool key Escape
  settle
  xdotool key y
  finish
  check "the program runs and quits with 0 (got $status)" test "$status" -eq 0
  check "its mission.bat is in the named directory" test -f "$work/no_pictures/mission.bat"
fi
prepare_game=true

# ---- The window: icon, full screen and back, minimum size ------------------------------------

# The screen as the window shows it, shrunk back to 320 x 200: a picture drawn enlarged and
# cropped, or at the wrong place, no longer matches the one from a plain window.
screen_of() {  # out.png [root]
  if [ "${2:-}" = root ]; then xwd -root -silent; else xwd -id "$wid" -silent; fi |
    convert xwd:- -filter box -resize '320x200!' "$1"
}
difference() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/'; }
small() { awk -v e="$1" 'BEGIN { exit !(e < 0.05) }'; }

# placed_at WxH+X+Y: the window is there now.
placed_at() { geometry && test "${WIDTH}x${HEIGHT}+$X+$Y" = "$1"; }
# resized_from WxH: the window's size is no longer that.
resized_from() { geometry && test "${WIDTH}x${HEIGHT}" != "$1"; }

alt_enter_round() {  # what
  local what=$1
  geometry
  local before="${WIDTH}x${HEIGHT}+$X+$Y"
  screen_of "$work/windowed.png"
  xdotool key alt+Return
  # Until the window covers the display (the checks below say so when it never does), and its
  # picture is drawn at that size.
  wait_for placed_at "1024x768+0+0"
  settle
  geometry
  check "$what: Alt+Enter covers the display (${WIDTH}x${HEIGHT}+$X+$Y)" \
    test "${WIDTH}x${HEIGHT}+$X+$Y" = "1024x768+0+0"
  screen_of "$work/full.png" root
  local e
  e=$(difference "$work/windowed.png" "$work/full.png")
  check "$what: full screen shows the whole picture, not a crop (RMSE $e)" small "$e"
  xdotool key alt+Return
  wait_for placed_at "$before"
  settle
  geometry
  check "$what: a second Alt+Enter restores the window ($before, now ${WIDTH}x${HEIGHT}+$X+$Y)" \
    test "${WIDTH}x${HEIGHT}+$X+$Y" = "$before"
  screen_of "$work/back.png"
  e=$(difference "$work/windowed.png" "$work/back.png")
  check "$what: and the picture in it (RMSE $e)" small "$e"
}

start bare_x
if [ -n "$wid" ]; then
  check "the window carries the icon, 64 x 64" grep -q "Icon (64 x 64)" <(xprop -id "$wid" _NET_WM_ICON 2>/dev/null)
  check "the window asks for its minimum size, 320 x 240" \
    grep -q "minimum size: 320 by 240" <(xprop -id "$wid" WM_NORMAL_HINTS 2>/dev/null)
  alt_enter_round "bare X server"
  close_and_finish
fi

openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# framed WID: the window manager has put a frame round the window.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
# openbox names itself on the root window early in its start, before it takes new windows in;
# a window mapped in that moment may never be shown, which says nothing of the program. So it
# counts as up once a window of another program has been given its frame.
xlogo -name vortellan-wm-probe &
probe_pid=$!
probe_framed() {
  local probe
  probe=$(xdotool search --name '^vortellan-wm-probe$' 2>/dev/null | head -n 1)
  [ -n "$probe" ] && framed "$probe"
}
wm_up=0
wait_for probe_framed && wm_up=1
kill "$probe_pid" 2>/dev/null
wait "$probe_pid" 2>/dev/null
check "openbox came up as the window manager" test $wm_up = 1
start managed
managed=0
[ -n "$wid" ] && wait_for framed "$wid" && managed=1
check "openbox manages the window (it has a frame)" test $managed = 1
if [ -n "$wid" ] && [ $managed = 1 ]; then
  alt_enter_round "window manager"
  geometry
  was="${WIDTH}x${HEIGHT}"
  xdotool windowsize "$wid" 100 80
  # Until the window manager has answered the request with a size of its own.
  wait_for resized_from "$was"
  settle
  geometry
  check "the window manager refuses a size below 320 x 240 (${WIDTH}x${HEIGHT})" \
    test "$WIDTH" -ge 320 -a "$HEIGHT" -ge 240
  close_and_finish
fi
# ---- The window's place under the window manager ---------------------------------------------

# frame_place: the frame's outer rectangle into FRAME (WxH+X+Y), from the window's place and the
# borders the window manager says it drew. (xdotool adds the frame's offset to a framed window's
# place once more; xwininfo tells it as the X server has it.)
frame_place() {
  geometry || return 1
  X=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *//p')
  Y=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left Y: *//p')
  local extents
  extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  local left right top bottom
  IFS=, read -r left right top bottom <<<"$extents"
  FRAME_W=$((WIDTH + left + right))
  FRAME_H=$((HEIGHT + top + bottom))
  FRAME_X=$((X - left))
  FRAME_Y=$((Y - top))
  FRAME="${FRAME_W}x${FRAME_H}+$FRAME_X+$FRAME_Y"
}
framed_start() {  # name: a start whose window openbox has framed, its frame into FRAME
  start "$1" || return 1
  [ -n "$wid" ] && wait_for framed "$wid" && settle && frame_place
}
within_display() {
  test "$FRAME_X" -ge 0 -a "$FRAME_Y" -ge 0 -a $((FRAME_X + FRAME_W)) -le 1024 -a $((FRAME_Y + FRAME_H)) -le 768
}

# Ten starts in a row from a kept place, each closed where it opened: the frame opens exactly
# there every time, and never creeps by its borders.
printf 'window_width = 640\nwindow_height = 480\nwindow_x = 100\nwindow_y = 40\n' >"$conf"
places=()
for run in $(seq 10); do
  framed_start "place_$run" || break
  places+=("$FRAME")
  close_and_finish
done
check "ten starts open the frame at the kept corner 100, 40: ${places[*]}" \
  test ${#places[@]} -eq 10 -a "$(printf '%s\n' "${places[@]}" | sed 's/^[0-9]*x[0-9]*//' | sort -u)" = "+100+40"
check "and keep it there: $(grep '^window_[xy]' "$conf" 2>/dev/null | tr '\n' ' ')" \
  test "$(sed -n 's/^window_x = //p' "$conf")+$(sed -n 's/^window_y = //p' "$conf")" = "100+40"
# A first start, with no place kept, is centred and its whole frame on the display.
rm -f "$conf"
if framed_start centred_first; then
  check "a first start's frame is on the display ($FRAME)" within_display
  close_and_finish
fi

# A kept place partly off the display is pulled onto it, frame and all; one no display shows any
# more (a screen unplugged since) is given up for the middle of the display.
placed_from() {  # name x y: a start from a settings file that kept the window at x, y
  printf 'window_width = 640\nwindow_height = 480\nwindow_x = %s\nwindow_y = %s\n' "$2" "$3" >"$conf"
  framed_start "$1"
}
if placed_from off_the_corner 700 500; then
  check "a place partly off the display is pulled onto it ($FRAME on 1024x768)" within_display
  check "against its right and bottom edges ($FRAME)" \
    test $((FRAME_X + FRAME_W)) -eq 1024 -a $((FRAME_Y + FRAME_H)) -eq 768
  close_and_finish
fi
if placed_from display_gone 3000 2000; then
  check "a place on no display opens in the middle ($FRAME)" \
    test $(((1024 - WIDTH) / 2 - X)) -ge -2 -a $(((1024 - WIDTH) / 2 - X)) -le 2
  check "and on the display ($FRAME)" within_display
  close_and_finish
fi

kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null

summary
