#!/usr/bin/env bash
# The window host on an X server of its own (Xvfb, no GPU), each figure against a program
# measured in the same run:
#   - exec to first frame and peak RSS, against the floor (window_floor: the least SDL2 program
#     that opens the host's window and shows one 320 x 200 frame in it). The time from exec to
#     the first frame as it then stays (bench/first_frame.py) over 15 starts of each, the two
#     programs taking turns: the ratio is the median of the 15 pairs' ratios (a pair's two starts
#     meet the machine in much the same state, which on a shared machine drifts by more than the
#     difference measured); the peak resident memory is the largest of each program's starts;
#   - wake-ups a second at an untouched main menu: the voluntary context switches of all its
#     threads over 5 seconds (/proc/PID/task/*/status), the floor's beside it; the target is 0;
#   - the CPU time of all its threads over 5 seconds of the pointer moving over the window at
#     250 events a second, against motion_reference (the least such a window can do when the
#     pointer moves: draw again on each move at the same 70-frame cap).
# All three programs run with the same renderer.
#   bench/pointer_cost.sh BUILD_DIR [OUT.json] [RENDERER...]
# RENDERER is an SDL_RENDER_DRIVER name, or "auto" for the host's own choice (the others then
# get the renderer the host chose); the default is "auto". OUT.json is for bench/report.py.
# Needs Xvfb, python3 and the X libraries (Debian: xvfb python3 libxtst6).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [OUT.json] [RENDERER...]}" && pwd)"
out="${2:-}"
shift $(($# >= 2 ? 2 : $#))
renderers=("$@")
[ ${#renderers[@]} -gt 0 ] || renderers=(auto)
motion_seconds=5
idle_seconds=5
first_frame_starts=15
rate=250

result() {  # status text, when nothing could be measured
  [ -n "$out" ] && printf '{"status": "%s"}\n' "$1" >"$out"
  echo "window host under a moving pointer: $1"
  exit 0
}
[ -x "$build/vortellan" ] || result "not built (no SDL2 here)"
[ -x "$build/bench/motion_reference" ] && [ -x "$build/bench/window_floor" ] && [ -x "$build/bench/run_measured" ] ||
  result "not measured (bench programs not built)"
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
wakes() {  # pid: the voluntary context switches of all its threads so far, each one a wake-up
  local total=0 t n
  for t in /proc/"$1"/task/*/status; do
    n=$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "$t" 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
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
  cp -r "${VORTELLAN_BENCH_GAME:-$root/data}" "$dir"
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

# first_frame LABEL TITLE RENDERER PROGRAM: one start, its first frame added to firsts[LABEL]
# and its peak resident memory (KiB) to peaks[LABEL].
declare -A firsts peaks
first_frame() {
  local dir wid first
  start_watched "$1" "$2" "$3" "$4" 1 || return 1
  firsts[$1]+="$first "
  kill -TERM "$(cat "$work/pid")" 2>/dev/null
  wait "$runner"
  runner=
  peaks[$1]+="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["peak_rss_kib"])' "$work/run.json") "
}

# measure LABEL TITLE RENDERER PROGRAM WHAT: one more start, watched as the others; WHAT says
# what follows, "idle" (the wake-ups over idle_seconds of an untouched window), "pointer" (the
# CPU time under the moving pointer) or both ("idle pointer"). Appends a JSON line to $work/rows.
measure() {
  local label=$1 title=$2 renderer=$3 program=$4 what=$5 dir wid first
  start_watched "$label" "$title" "$renderer" "$program" 2.5 || return 1
  local pid wakes0 wakes1 w0 w1 cpu0 cpu1 t0 t1 events
  pid=$(cat "$work/pid")
  local idle_wakes=-1 idle_ns=0 cpu=0 motion_ns=0 events=0
  if [[ " $what " == *" idle "* ]]; then
    wakes0=$(wakes "$pid")
    w0=$(now_ns)
    sleep "$idle_seconds"
    wakes1=$(wakes "$pid")
    w1=$(now_ns)
    idle_wakes=$((wakes1 - wakes0)) idle_ns=$((w1 - w0))
  fi
  if [[ " $what " == *" pointer "* ]]; then
    cpu0=$(cpu_ns "$pid")
    t0=$(now_ns)
    events=$(move_pointer "$wid" "$motion_seconds" "$rate")
    cpu1=$(cpu_ns "$pid")
    t1=$(now_ns)
    cpu=$((cpu1 - cpu0)) motion_ns=$((t1 - t0))
  fi
  kill -TERM "$pid" 2>/dev/null
  wait "$runner"
  runner=
  python3 - "$label" "$renderer" "$cpu" "$motion_ns" "$events" "$idle_wakes" "$idle_ns" \
    "$(grep -o 'renderer: [a-z0-9_]*' "$dir.stderr" | head -n 1 | cut -d' ' -f2)" \
    "${firsts[$label]:-}" "${peaks[$label]:-}" >>"$work/rows" <<'PY'
import json, statistics, sys
label, renderer, cpu, motion_ns, events, wakes, idle_ns, chosen, firsts, peaks = sys.argv[1:]
firsts = [float(x) for x in firsts.split()]
peaks = [int(x) for x in peaks.split()]
row = {"label": label, "renderer": renderer, "chosen": chosen}
if firsts:
    # The median, as one start varies by some milliseconds; memory varies little: the largest.
    row.update(first_frame_ms=statistics.median(firsts), first_frames_ms=firsts)
if peaks:
    row.update(peak_rss_kib=max(peaks), peaks_rss_kib=peaks)
if int(motion_ns):
    row.update(cpu_share=int(cpu) / int(motion_ns), events=int(events))
if int(wakes) >= 0:
    row.update(idle_wakes=int(wakes), idle_seconds=int(idle_ns) / 1e9,
               wakes_per_second=int(wakes) / (int(idle_ns) / 1e9))
print(json.dumps(row))
PY
}

: >"$work/rows"
for renderer in "${renderers[@]}"; do
  host=(host-"$renderer" VORTELLAN "$renderer" "$build/vortellan")
  export VORTELLAN_SHOW_RENDERER=1
  first_frame "${host[@]}" || continue
  unset VORTELLAN_SHOW_RENDERER
  others_renderer=$renderer
  if [ "$renderer" = auto ]; then
    chosen=$(grep -o 'renderer: [a-z0-9_]*' "$work/game-host-$renderer.stderr" | head -n 1 | cut -d' ' -f2)
    others_renderer=${chosen:-auto}
  fi
  floor=(floor-"$renderer" FLOOR "$others_renderer" "$build/bench/window_floor")
  reference=(reference-"$renderer" REFERENCE "$others_renderer" "$build/bench/motion_reference")
  # The starts take turns, so that both programs meet the machine in the same state, and the
  # pairs alternate which goes first (host floor, floor host, ...); the host's first start is
  # the one above.
  ok=1
  for ((k = 0; ok && k < first_frame_starts; k++)); do
    if ((k % 2 == 0)); then
      ((k == 0)) || first_frame "${host[@]}" || ok=0
      ((ok)) && { first_frame "${floor[@]}" || ok=0; }
    else
      first_frame "${floor[@]}" && first_frame "${host[@]}" || ok=0
    fi
  done
  [ "$ok" = 1 ] || continue
  export VORTELLAN_SHOW_RENDERER=1
  measure "${host[@]}" "idle pointer" || continue
  unset VORTELLAN_SHOW_RENDERER
  measure "${floor[@]}" idle || continue
  measure "${reference[@]}" pointer || continue
done

python3 - "$work/rows" "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
by = {r["label"]: r for r in rows}
pairs = []
for r in rows:
    if not r["label"].startswith("host-"):
        continue
    renderer = r["label"][5:]
    floor, ref = by.get("floor-" + renderer), by.get("reference-" + renderer)
    if not floor or not ref:
        continue
    ratios = [h / f for h, f in zip(r["first_frames_ms"], floor["first_frames_ms"])]
    pair = {"renderer": renderer, "chosen": r["chosen"], "host": r, "floor": floor, "reference": ref,
            "cpu_ratio": r["cpu_share"] / ref["cpu_share"] if ref["cpu_share"] else None,
            "first_frame_ratio": statistics.median(ratios), "first_frame_ratios": ratios,
            "first_frame_ratio_of_medians": r["first_frame_ms"] / floor["first_frame_ms"],
            "rss_ratio": r["peak_rss_kib"] / floor["peak_rss_kib"]}
    pairs.append(pair)
    print(f"renderer {renderer} (host chose {r['chosen'] or '?'}):")
    for name, x in (("host", r), ("floor", floor)):
        print(f"  {name:9}  first frame {x['first_frame_ms']:7.1f} ms (starts: "
              f"{' '.join(f'{v:.1f}' for v in x['first_frames_ms'])})  peak RSS {x['peak_rss_kib'] / 1024:6.1f} MiB"
              f"  idle {x['wakes_per_second']:5.1f} wakes/s")
    for name, x in (("host", r), ("reference", ref)):
        print(f"  {name:9}  moving pointer {100 * x['cpu_share']:6.2f}% of a core ({x['events']} events)")
    print(f"  pairs      first frame ratios {' '.join(f'{v:.2f}' for v in ratios)};"
          f" ratio of the medians {pair['first_frame_ratio_of_medians']:.2f}")
    print(f"  ratios     first frame {pair['first_frame_ratio']:.2f} (<= 1.1)  peak RSS {pair['rss_ratio']:.2f}"
          f" (<= 1.3)  CPU {pair['cpu_ratio']:.2f} (<= 1.5)  idle wakes {r['wakes_per_second']:.1f}/s (0)")
if sys.argv[2]:
    json.dump({"status": "measured", "pairs": pairs}, open(sys.argv[2], "w"))
PY
