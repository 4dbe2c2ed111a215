#!/usr/bin/env bash
# The real program in a real window, driven as a player drives it: an X server of its own
# (Xvfb), real input events (xdotool), a fresh copy of the demo game directory for every run.
#
#   bash tests/window_host_acceptance_test.sh BUILD_DIR SOURCE_DIR
#
# Checks: the window and its first size; a screenshot of the window shows the main menu (kept
# in BUILD_DIR/window_host_acceptance/ for a person to look at) and matches the screenshot key's
# own picture; Esc then Y quits; the typical run clicked with the mouse in a resized window flies
# world 6; closing the window, SIGINT and SIGTERM quit with 0, 130 and 143; no display: exit 1.
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"
keep="$build/window_host_acceptance"
source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd convert compare identify python3 md5sum
for file in main.pcx pearl.pcx mission7.txt; do
  [ -f "$source_dir/data/$file" ] || { echo "FAIL: the demo game directory $source_dir/data has no $file"; exit 1; }
done

window_test_setup window
echo "X server on $DISPLAY"
mkdir -p "$keep"

# ---- Helpers ------------------------------------------------------------------------------

key() {  # xdotool key name
  xdotool key "$1"
  settle
}

hand_off_is() {  # expected lines of mission.bat, each ending in CR LF
  [ "$(od -An -c "$game/mission.bat" 2>/dev/null)" = "$(printf '%s\r\n' "$@" | od -An -c)" ]
}

quit_form() { hand_off_is "@echo off" "exit"; }
fly_form() { hand_off_is "@echo off" "fly -wworld6.fst" "war.bat"; }

# Pixels that differ between two pictures, over an optional region WxH+X+Y of both.
differing() {  # a b [region]
  local a=$1 b=$2
  if [ $# -ge 3 ]; then
    convert "$a" -crop "$3" +repage "$work/a.png"
    convert "$b" -crop "$3" +repage "$work/b.png"
    a="$work/a.png"
    b="$work/b.png"
  fi
  # A little fuzz: the picture file's 8-bit colours went through the DAC's 6 bits.
  compare -metric AE -fuzz 3% "$a" "$b" null: 2>&1 | awk '{print int($1)}'
}

# ---- The main menu, the screenshot key, Esc then Y -----------------------------------------

start quit_by_keys
if [ -n "$wid" ]; then
  geometry
  check "the window opens at a whole multiple of 320 x 240 that fits the desktop (${WIDTH}x${HEIGHT})" \
    test "$WIDTH" -eq 960 -a "$HEIGHT" -eq 720
  xwd -id "$wid" -silent | convert xwd:- "$keep/main_menu.png"
  echo "window screenshot: $keep/main_menu.png"

  # Shift and the screenshot key: the exact screen, 320 x 200, 5:6 pixels.
  geometry
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point 250 150)
  settle
  xwd -id "$wid" -silent | convert xwd:- "$work/window.png"
  key shift+F12
  shot="$game/vortellan-0001.png"
  check "the screenshot key saved $shot" test -f "$shot"
  if [ -f "$shot" ]; then
    cp "$shot" "$keep/screenshot_key.png"
    check "the saved screen is 320 x 200 with a 5:6 pixel aspect" \
      test "$(identify -format '%wx%h %x %y' "$shot" 2>/dev/null | sed 's/ PixelsPerCentimeter//g; s/ Undefined//g')" \
      = "320x200 6 5"
    # The window shows exactly that screen, enlarged: shrunk back, it matches within the blur
    # of the smooth last fraction.
    convert "$work/window.png" -filter box -resize '320x200!' "$work/window_small.png"
    rmse=$(compare -metric RMSE "$work/window_small.png" "$shot" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
    check "the window shows the screen the program drew (RMSE $rmse)" awk -v e="$rmse" 'BEGIN { exit !(e < 0.06) }'
    # The main menu over the main picture: its panel covers the picture at x 10-99, y 5-89,
    # and the picture is untouched well away from the menu and the cursor.
    convert "$game/main.pcx" "$work/main.png"
    check "the main menu's panel is drawn over the picture" \
      test "$(differing "$shot" "$work/main.png" 90x85+10+5)" -gt 3000
    check "the rest of the screen is the main picture" \
      test "$(differing "$shot" "$work/main.png" 200x60+110+10)" -eq 0
  fi
  # The screenshot key alone: the picture as the window shows it, at its size (a 4:3 window:
  # all of it), pixel for pixel.
  key F12
  shown="$game/vortellan-0002.png"
  check "the screenshot key saved the picture as shown, 960 x 720 ($(identify -format '%wx%h' "$shown" 2>/dev/null))" \
    test "$(identify -format '%wx%h' "$shown" 2>/dev/null)" = 960x720
  [ -f "$shown" ] && check "it is the window's picture, pixel for pixel" \
    test "$(compare -metric AE "$shown" "$work/window.png" null: 2>&1 | awk '{print int($1)}')" -eq 0

  key Escape
  xwd -id "$wid" -silent | convert xwd:- "$keep/exit_question.png"
  key y
  finish
  check "Esc then Y ends the program with status 0 (got $status)" test "$status" -eq 0
  check "Esc then Y writes the quit form of mission.bat" quit_form
  check "and says at the end that it quit: $(cat "$game.stderr")" test "$(tail -n 1 "$game.stderr")" = "vortellan: quit"
  check "the window is gone" test -z "$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null)"
fi

# ---- The typical run, with the mouse, in a window of another shape -------------------------

# --quiet: with no fly command a box would say what was handed off and wait for the player
# (window_host_fly_loop_test.sh shows it).
program_args=(--quiet)
start typical_run
program_args=()
if [ -n "$wid" ]; then
  # Wider than 4:3, so the picture has bars at its sides and the clicks must allow for them.
  xdotool windowsize "$wid" 900 560
  settle
  geometry
  check "the window can be resized (${WIDTH}x${HEIGHT})" test "$WIDTH" -eq 900 -a "$HEIGHT" -eq 560
  click 15 10 80 15   # HISTORICAL MISSION
  click 15 25 80 15   # PEARL HARBOR
  click 160 10 90 15  # UNITED STATES
  click 65 55 190 15  # Defend Ford Island (P-26)
  xwd -id "$wid" -silent | convert xwd:- "$keep/briefing.png"
  click 65 175 90 15  # FLY MISSION
  finish
  check "the typical run ends with status 0 (got $status)" test "$status" -eq 0
  check "the typical run writes the fly form of mission.bat with world 6" fly_form
  check "and says what it handed off, and where: $(cat "$game.stderr")" test "$(cat "$game.stderr")" = \
    "vortellan: handed off: fly world 6 (Defend Ford Island (P-26)); mission.bat is in $game"
fi

# ---- The ways out the desktop adds ---------------------------------------------------------

start close_window
if [ -n "$wid" ]; then
  close_window "$wid"
  finish
  check "closing the window ends the program with status 0 (got $status)" test "$status" -eq 0
  check "closing the window writes the quit form of mission.bat" quit_form
fi

for way in INT:130 TERM:143; do
  signal=${way%%:*}
  expected=${way##*:}
  start "signal_$signal"
  [ -n "$wid" ] || continue
  kill -"$signal" "$game_pid"
  finish
  check "SIG$signal ends the program with status $expected (got $status)" test "$status" -eq "$expected"
  check "SIG$signal writes the quit form of mission.bat" quit_form
done

# ---- No display ----------------------------------------------------------------------------

game="$work/no_display"
cp -r "$source_dir/data" "$game"
# A fly form an earlier run left: a start that cannot show anything must not leave it to be flown.
printf '@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n' >"$game/mission.bat"
unused=$(( $(head -n 1 "$work/display") + 1000 ))
# Bounded: a program that settled for an invisible display would otherwise wait for ever (only
# such a program reaches the bound).
(cd "$game" && DISPLAY=":$unused" exec timeout -s KILL 300 "$program" >"$game.stdout" 2>"$game.stderr")
status=$?
check "without a display the program ends with status 1 (got $status)" test "$status" -eq 1
check "without a display it says so in one line: $(head -c 200 "$game.stderr")" \
  test "$(wc -l <"$game.stderr")" -eq 1 -a -s "$game.stderr"
check "without a display the quit form replaces the earlier fly form" quit_form
check "without a display nothing else is written" \
  test "$(ls -A "$game")" = "$( (ls -A "$source_dir/data"; echo mission.bat) | sort -u)"

summary
