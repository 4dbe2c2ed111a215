#!/usr/bin/env bash
# The window host against the least a window like it can do (motion_reference), on an X server
# of its own (Xvfb, no GPU): for each program, the time from exec to its first frame as it then
# stays (bench/first_frame.py; the median of 7 starts, the two programs taking turns), the CPU
# time of all its threads over 5 seconds of the pointer moving over the window at 250 events a
# second, and its peak resident memory. Both programs run with the same renderer.
#   bench/pointer_cost.sh BUILD_DIR [OUT.json] [RENDERER...]
# RENDERER is an SDL_RENDER_DRIVER name, or "auto" for the host's own choice (the reference
# then gets the renderer the host chose); the default is "auto". OUT.json is for bench/report.py.
# Needs Xvfb, python3 and the X libraries (Debian: xvfb python3 libxtst6).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [OUT.json] [RENDERER...]}" && pwd)"
out="${2:-}"
shift $(($# >= 2 ? 2 : $#))
renderers=("$@")
[ ${#renderers[@]} -gt 0 ] || renderers=(auto)
motion_seconds=5
first_frame_starts=7
rate=250

result() {  # status text, when nothing could be measured
  [ -n "$out" ] && printf '{"status": "%s"}\n' "$1" >"$out"
  echo "window host under a moving pointer: $1"
  exit 0
}
[ -x "$build/vortellan" ] || result "not built (no SDL2 here)"
[ -x "$build/bench/motion_reference" ] && [ -x "$build/bench/run_measured" ] || result "not measured (bench programs not built)"
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || result "not measured (needs $tool)"
done

work="$(mktemp -d)"
xvfb_pid=
runner=
cleanup() {
  [ -n "$runner" ] && [ -s "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/support/xvfb.sh"
start_xvfb "$work" || result "not measured (Xvfb did not start: $xvfb_error)"

now_ns() { date +%s%N; }
cpu_ns() {  # pid: nanoseconds on a CPU so far, all threads together
  local total=0 t run
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && total=$((total + run))
  done
  echo "$total"
}

# Moves the pointer round a circle over the window's middle, RATE events a second, for SECONDS.
move_pointer() {  # window seconds rate
  python3 - "$@" <<'PY'
import ctypes, math, sys, time
window, seconds, rate = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
d = x11.XOpenDisplay(None)
ox, oy, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
x11.XTranslateCoordinates(d, window, x11.XDefaultRootWindow(d), 0, 0, ctypes.byref(ox), ctypes.byref(oy),
                          ctypes.byref(child))
cx, cy = ox.value + 400, oy.value + 300
start = time.monotonic()
n = 0
while True:
    due = start + n / rate
    now = time.monotonic()
    if now - start >= seconds:
        break
    if due > now:
        time.sleep(due - now)
    a = n * 0.05
    xtst.XTestFakeMotionEvent(d, -1, int(cx + 200 * math.cos(a)), int(cy + 150 * math.sin(a)), 0)
    x11.XFlush(d)
    n += 1
print(n)
PY
}

# start_watched LABEL TITLE RENDERER PROGRAM SECONDS: starts PROGRAM under run_measured in a fresh
# copy of the demo game directory and watches its window for SECONDS; sets dir (that copy), wid
# and first (ms) in the caller.
start_watched() {
  local label=$1 title=$2 renderer=$3 program=$4 seconds=$5
  dir="$work/game-$label"
  rm -rf "$dir" "$work/pid" "$work/run.json"
  cp -r "$root/data" "$dir"
  # The watcher is up and waiting before the program starts, so its own start costs nothing.
  rm -f "$work/go" "$work/ready" && mkfifo "$work/go" "$work/ready"
  python3 "$root/bench/first_frame.py" "$title" "$work/ready" "$work/go" "$seconds" >"$work/first" 2>/dev/null &
  local watcher=$! start state
  read -r state <"$work/ready"
  [ "$state" = ready ] || { echo "$label: the frame watcher cannot reach the display" >&2; return 1; }
  start=$(now_ns)
  (
    cd "$dir" || exit 1
    [ "$renderer" = auto ] || export SDL_RENDER_DRIVER="$renderer"
    # The software renderer drawing straight into the window, as the host has it.
    [ "$renderer" = software ] && export SDL_FRAMEBUFFER_ACCELERATION=0
    exec "$build/bench/run_measured" "$work/run.json" "$work/pid" "$program" 2>"$dir.stderr"
  ) &
  runner=$!
  echo "$start" >"$work/go"
  wait "$watcher"
  wid= first=
  read -r wid first _ <"$work/first"
  [ -n "$wid" ] || { echo "$label: no window appeared: $(cat "$dir.stderr")" >&2; return 1; }
}

# first_frame LABEL TITLE RENDERER PROGRAM: one start, its first frame added to firsts[LABEL].
declare -A firsts
first_frame() {
  local dir wid first
  start_watched "$1" "$2" "$3" "$4" 1.5 || return 1
  firsts[$1]+="$first "
  kill -TERM "$(cat "$work/pid")" 2>/dev/null
  wait "$runner"
  runner=
}

# measure LABEL TITLE RENDERER PROGRAM: one more start, the median of its first frame and the
# ones before, then the moving pointer and the memory of this start; appends a JSON line to
# $work/rows.
measure() {
  local label=$1 title=$2 renderer=$3 program=$4 dir wid first
  start_watched "$label" "$title" "$renderer" "$program" 2.5 || return 1
  firsts[$label]+="$first "
  # The median, as one start varies by some milliseconds.
  first=$(printf '%s\n' ${firsts[$label]} | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  local pid cpu0 cpu1 t0 t1 events
  pid=$(cat "$work/pid")
  cpu0=$(cpu_ns "$pid")
  t0=$(now_ns)
  events=$(move_pointer "$wid" "$motion_seconds" "$rate")
  cpu1=$(cpu_ns "$pid")
  t1=$(now_ns)
  kill -TERM "$pid" 2>/dev/null
  wait "$runner"
  runner=
  python3 - "$work/run.json" "$label" "$renderer" "$first" "$((cpu1 - cpu0))" "$((t1 - t0))" "$events" \
    "$(grep -o 'renderer: [a-z0-9_]*' "$dir.stderr" | head -n 1 | cut -d' ' -f2)" >>"$work/rows" <<'PY'
import json, sys
run = json.load(open(sys.argv[1]))
print(json.dumps({"label": sys.argv[2], "renderer": sys.argv[3], "first_frame_ms": float(sys.argv[4]),
                  "cpu_share": int(sys.argv[5]) / int(sys.argv[6]), "events": int(sys.argv[7]),
                  "peak_rss_kib": run["peak_rss_kib"], "chosen": sys.argv[8]}))
PY
}

: >"$work/rows"
for renderer in "${renderers[@]}"; do
  host=(host-"$renderer" VORTELLAN "$renderer" "$build/vortellan")
  export VORTELLAN_SHOW_RENDERER=1
  first_frame "${host[@]}" || continue
  reference_renderer=$renderer
  if [ "$renderer" = auto ]; then
    chosen=$(grep -o 'renderer: [a-z0-9_]*' "$work/game-host-$renderer.stderr" | head -n 1 | cut -d' ' -f2)
    reference_renderer=${chosen:-auto}
  fi
  reference=(reference-"$renderer" REFERENCE "$reference_renderer" "$build/bench/motion_reference")
  # The starts take turns, so that both programs meet the machine in the same state.
  ok=1
  first_frame "${reference[@]}" || ok=0
  for ((k = 2; ok && k < first_frame_starts; k++)); do
    first_frame "${host[@]}" && first_frame "${reference[@]}" || ok=0
  done
  [ "$ok" = 1 ] || continue
  measure "${host[@]}" || continue
  unset VORTELLAN_SHOW_RENDERER
  measure "${reference[@]}" || continue
done

python3 - "$work/rows" "$out" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
by = {r["label"]: r for r in rows}
pairs = []
for r in rows:
    if not r["label"].startswith("host-"):
        continue
    ref = by.get("reference-" + r["label"][5:])
    if not ref:
        continue
    pair = {"renderer": r["label"][5:], "chosen": r["chosen"], "host": r, "reference": ref,
            "cpu_ratio": r["cpu_share"] / ref["cpu_share"] if ref["cpu_share"] else None,
            "first_frame_ratio": r["first_frame_ms"] / ref["first_frame_ms"],
            "rss_ratio": r["peak_rss_kib"] / ref["peak_rss_kib"]}
    pairs.append(pair)
    print(f"renderer {pair['renderer']} (host chose {r['chosen'] or '?'}):")
    for name, x in (("host", r), ("reference", ref)):
        print(f"  {name:9}  moving pointer {100 * x['cpu_share']:6.2f}% of a core ({x['events']} events)"
              f"  first frame {x['first_frame_ms']:7.1f} ms  peak RSS {x['peak_rss_kib'] / 1024:6.1f} MiB")
    print(f"  ratios     CPU {pair['cpu_ratio']:.2f} (target <= 1.5)  first frame {pair['first_frame_ratio']:.2f}"
          f" (<= 1.2)  peak RSS {pair['rss_ratio']:.2f} (<= 1.5)")
if sys.argv[2]:
    json.dump({"status": "measured", "pairs": pairs}, open(sys.argv[2], "w"))
PY
