#!/usr/bin/env bash
# The three scaling modes in a real 1280 x 1024 window on Xvfb, each compared with the screen
# the program drew (the screenshot key's own 320 x 200 picture): sharp is the 4:3 fit with black
# bars; integer shows uniform 4 x 5 blocks of exactly the screen's colours, centred with black
# borders, nothing blended; stretch fills the window. The window grabs are kept in
# BUILD_DIR/window_host_scaling/ (docs/scaling-*.png are these).
#   bash tests/window_host_scaling_shots_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
keep="$build/window_host_scaling"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd md5sum python3 convert compare

# Room for a 1280 x 1024 window.
xvfb_screen=1600x1200x24
window_test_setup scaling
mkdir -p "$keep"

# The largest channel value in a region of a picture: 0 when it is all black.
brightest() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/'; }
small() { awk -v e="$1" 'BEGIN { exit !(e < 0.06) }'; }

for mode in sharp integer stretch; do
  printf 'window_width = 1280\nwindow_height = 1024\n' >"$work/$mode.conf"
  program_args=(--scaling "$mode" --config "$work/$mode.conf")
  start "scaling_$mode"
  [ -n "$wid" ] || continue
  geometry
  check "$mode: the window is 1280 x 1024 (${WIDTH}x${HEIGHT})" test "$WIDTH" -eq 1280 -a "$HEIGHT" -eq 1024
  xdotool mousemove --window "$wid" 900 700
  settle
  # Shift+F12 saves the exact screen, F12 the picture as the window shows it.
  xdotool key shift+F12
  settle
  xdotool key F12
  settle
  shot="$game/vortellan-0001.png"
  shown="$game/vortellan-0002.png"
  xwd -id "$wid" -silent | convert xwd:- -alpha off "$keep/scaling-$mode.png"
  grab="$keep/scaling-$mode.png"
  case $mode in
    sharp) region=1280x960+0+32 ;;
    integer) region=1280x1000+0+12 ;;
    stretch) region=1280x1024+0+0 ;;
  esac
  convert "$grab" -crop "$region" +repage "$work/picture.png"
  check "$mode: F12 saved the picture as shown, ${region%%+*} ($(identify -format '%wx%h' "$shown" 2>/dev/null))" \
    test "$(identify -format '%wx%h' "$shown" 2>/dev/null)" = "${region%%+*}"
  [ -f "$shown" ] && check "$mode: the F12 picture is the window's, pixel for pixel" \
    test "$(compare -metric AE "$work/picture.png" "$shown" null: 2>&1 | awk '{print int($1)}')" -eq 0
  if [ ! -f "$shot" ]; then
    fail "$mode: Shift and the screenshot key saved no picture"
  else
    convert "$shot" -alpha off "$work/shot.png"
    case $mode in
      sharp)
        convert "$grab" -crop 1280x960+0+32 +repage -filter box -resize '320x200!' "$work/small.png"
        e=$(rmse "$work/small.png" "$work/shot.png")
        check "sharp: the 4:3 picture at 1280 x 960 is the screen (RMSE $e)" small "$e"
        check "sharp: black bars above and below" \
          test "$(brightest "$grab" 1280x32+0+0)" = 0 -a "$(brightest "$grab" 1280x32+0+992)" = 0
        ;;
      integer)
        convert "$work/shot.png" -filter point -resize '1280x1000!' "$work/blocks.png"
        convert "$grab" -crop 1280x1000+0+12 +repage "$work/picture.png"
        differ=$(compare -metric AE "$work/picture.png" "$work/blocks.png" null: 2>&1 | awk '{print int($1)}')
        check "integer: every screen pixel is a uniform 4 x 5 block of its own colour, no pixel blended ($differ differ)" \
          test "$differ" = 0
        check "integer: centred between black borders of 12 lines" \
          test "$(brightest "$grab" 1280x12+0+0)" = 0 -a "$(brightest "$grab" 1280x12+0+1012)" = 0
        ;;
      stretch)
        convert "$work/shot.png" -filter point -resize '1280x1024!' "$work/full.png"
        e=$(rmse "$grab" "$work/full.png")
        check "stretch: the screen fills the whole window (RMSE $e)" small "$e"
        check "stretch: no black bars" test "$(brightest "$grab" 1280x4+0+0)" != 0
        ;;
    esac
  fi
  close_window "$wid"
  finish
done
echo "window grabs: $keep/scaling-{sharp,integer,stretch}.png"
summary
