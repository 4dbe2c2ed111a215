#!/usr/bin/env bash
# The window host's peak resident memory over a whole short session, on an X server of its own
# (Xvfb), with the renderer the host chose there: the program is started in a copy of the demo
# game directory, left at its main menu for a second, and quit with Esc and Y typed into its
# window (if the keys do not arrive, SIGTERM ends it as a quit). Then the floor (window_floor:
# the least SDL2 program that opens the same window and shows one frame) is run as long, with
# the same renderer, and ended with SIGTERM. Writes OUT.json for bench/report.py.
# Usage: bench/window_memory.sh BUILD_DIR OUT.json
set -uo pipefail
build="$(cd "$1" && pwd)"
out="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

result() {  # status text
  printf '{"status": "%s"}\n' "$1" >"$out"
  echo "window host: $1"
  exit 0
}

[ -x "$build/vortellan" ] || result "not built (no SDL2 here)"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || result "not measured (needs Xvfb and xdotool)"
[ -x "$build/bench/run_measured" ] || result "not measured (run_measured not built)"

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || result "not measured (no free X display number)"

work="$(mktemp -d)"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
export DISPLAY="$display"

renderer="unknown"
if [ -x "$build/bench/sdl_renderer_probe" ]; then
  renderer="$("$build/bench/sdl_renderer_probe" 2>/dev/null)" || renderer="unknown"
fi

mkdir "$work/game"
cp -r "$root/data/." "$work/game/"
(cd "$work/game" && VORTELLAN_SHOW_RENDERER=1 exec "$build/bench/run_measured" "$work/host.json" "$work/host.pid" \
  "$build/vortellan" 2>"$work/host.stderr") &
runner=$!

how="SIGTERM"
window="$(timeout 10 xdotool search --sync --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -1)"
if [ -n "$window" ]; then
  sleep 1
  # No window manager: the keyboard follows the pointer.
  xdotool mousemove --window "$window" 40 40 >/dev/null 2>&1
  xdotool key Escape >/dev/null 2>&1
  sleep 0.5
  xdotool key y >/dev/null 2>&1
  how="Esc, Y"
fi
for _ in $(seq 100); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$runner" 2>/dev/null; then
  how="SIGTERM"
  [ -s "$work/host.pid" ] && kill -TERM "$(cat "$work/host.pid")" 2>/dev/null
fi
wait "$runner"
[ -s "$work/host.json" ] || result "not measured (the window host did not run)"
# Esc and Y arrived only if the quit form was written before any signal.
if [ "$how" = "Esc, Y" ] && ! grep -q '^exit' "$work/game/mission.bat" 2>/dev/null; then how="unknown"; fi

# The renderer the host itself chose, where it said (SDL's own pick, above, can differ from it).
chosen="$(sed -n 's/^vortellan: renderer: \([a-z0-9_]*\).*/\1/p' "$work/host.stderr" | head -n 1)"
[ -n "$chosen" ] && renderer="$chosen"

# The floor, as long at its frame as the host was at its menu, with the host's renderer.
if [ -x "$build/bench/window_floor" ]; then
  (
    cd "$work/game" || exit 1
    case "$renderer" in
      unknown) ;;
      software) export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ;;
      *) export SDL_RENDER_DRIVER="$renderer" ;;
    esac
    exec "$build/bench/run_measured" "$work/floor.json" "$work/floor.pid" "$build/bench/window_floor" 2>/dev/null
  ) &
  runner=$!
  if timeout 10 xdotool search --sync --onlyvisible --name '^FLOOR$' >/dev/null 2>&1; then sleep 1.5; fi
  [ -s "$work/floor.pid" ] && kill -TERM "$(cat "$work/floor.pid")" 2>/dev/null
  wait "$runner"
fi
python3 - "$work/host.json" "$out" "$renderer" "$how" "$work/floor.json" <<'EOF'
import json, os, sys
measured = json.load(open(sys.argv[1]))
measured.update(status="measured", renderer=sys.argv[3], ended_by=sys.argv[4])
if os.path.exists(sys.argv[5]):
    measured["floor_peak_rss_kib"] = json.load(open(sys.argv[5]))["peak_rss_kib"]
json.dump(measured, open(sys.argv[2], "w"))
print("window host:", measured)
EOF
