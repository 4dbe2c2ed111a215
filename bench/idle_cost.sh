#!/usr/bin/env bash
# What the window host costs while the player does nothing, and how soon it shows the menu.
#
#   bench/idle_cost.sh [BUILD_DIR [GAME_DIR]]     (defaults: build, the demo game directory data/)
#
# On an X server of its own (Xvfb), for SDL's own choice of renderer and for the software one:
#   - start to first frame: from starting the program to the first grab of its window that shows
#     the main menu as it then stays (the window is grabbed with xwd as fast as xwd goes; the
#     typical interval between grabs is printed as the figure's resolution);
#   - idle cost: the CPU time of all the program's threads over 10 seconds of an untouched main
#     menu, from the scheduler's nanosecond counters, and as a share of one core.
# Needs Xvfb, xdotool and xwd (Debian: xvfb xdotool x11-apps).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
game_source="$(cd "${2:-$root/data}" && pwd)"
program="$build/vortellan"
idle_seconds=10

[ -x "$program" ] || { echo "$program is not built (cmake --build $build --target vortellan)" >&2; exit 1; }
for tool in Xvfb xdotool xwd md5sum; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (Debian: apt-get install xvfb xdotool x11-apps)" >&2; exit 1; }
done
[ -f "$game_source/main.pcx" ] || echo "note: $game_source has no main.pcx; the menu is drawn over a black screen" >&2

work="$(mktemp -d)"
xvfb_pid=
game=
cleanup() {
  [ -n "$game" ] && kill -KILL "$game" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$root/tests/support/xvfb.sh"
start_xvfb "$work" || { echo "Xvfb did not start: $xvfb_error" >&2; exit 1; }

now_ns() { date +%s%N; }

# Nanoseconds on a CPU so far, all threads of a process together.
cpu_ns() {  # pid
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" && total=$((total + run))
  done
  echo "$total"
}

measure() {  # label [renderer]
  local label=$1 renderer=${2:-}
  local dir="$work/game-$label"
  cp -r "$game_source" "$dir"
  local start
  start=$(now_ns)
  if [ -n "$renderer" ]; then
    (cd "$dir" && SDL_RENDER_DRIVER="$renderer" exec "$program" 2>"$dir.stderr") &
  else
    (cd "$dir" && exec "$program" 2>"$dir.stderr") &
  fi
  game=$!
  # Grab the window as fast as possible for three seconds, noting when each grab was taken.
  local wid= grabs="$work/grabs-$label"
  : >"$grabs"
  while [ $(($(now_ns) - start)) -lt 3000000000 ]; do
    [ -n "$wid" ] || wid=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
    if [ -n "$wid" ]; then
      sum=$(xwd -id "$wid" -silent 2>/dev/null | md5sum | cut -c1-32)
      echo "$(($(now_ns) - start)) $sum" >>"$grabs"
    else
      sleep 0.002
    fi
  done
  if [ -z "$wid" ]; then
    echo "$label: no window appeared: $(cat "$dir.stderr")"
    kill -KILL "$game" 2>/dev/null
    game=
    return
  fi
  local settled first count span
  settled=$(tail -n 1 "$grabs" | cut -d' ' -f2)
  # The first grab of the picture that then stays, taken at most one interval after it appeared.
  first=$(awk -v s="$settled" '$2 == s { print $1; exit }' "$grabs")
  count=$(wc -l <"$grabs")
  span=$(($(tail -n 1 "$grabs" | cut -d' ' -f1) - $(head -n 1 "$grabs" | cut -d' ' -f1)))
  local shown
  shown=$(head -n 1 "$grabs" | cut -d' ' -f1)

  # Then leave it alone and count what it spends.
  sleep 1
  local cpu0 cpu1 t0 t1
  cpu0=$(cpu_ns "$game")
  t0=$(now_ns)
  sleep "$idle_seconds"
  cpu1=$(cpu_ns "$game")
  t1=$(now_ns)
  kill -TERM "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=

  awk -v label="$label" -v shown="$shown" -v first="$first" -v count="$count" -v span="$span" \
    -v cpu=$((cpu1 - cpu0)) -v wall=$((t1 - t0)) 'BEGIN {
      printf "%s renderer%s:\n", label, (label == "default" ? " (as SDL picks it)" : "")
      printf "  window first grabbed:          %7.1f ms after start\n", shown / 1e6
      printf "  main menu first presented:     %7.1f ms after start (grabs every %.1f ms)\n", first / 1e6,
             (count > 1 ? span / (count - 1) / 1e6 : 0)
      printf "  idle main menu, %.1f s:        %7.2f ms of CPU = %.3f%% of a core\n", wall / 1e9, cpu / 1e6,
             100 * cpu / wall
    }'
}

echo "vortellan idle cost on Xvfb $DISPLAY (1024x768), window $(basename "$build")/vortellan"
measure default
measure software software
