# Sourced by the window tests, after they set source_dir and program.
#
# The results are counted by fail, pass and check (tests/support/checks.sh).
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# finish: waits for the program to end (see wait_for); sets status (124 when it did not end).
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
finish() {
  status=124
  wait_for game_ended
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  else
    wait "$game_pid"
    status=$?
  fi
  game_pid=
  # An end the test may not expect is easier to read with what the program said.
  if [ "$status" -ne 0 ] && [ -s "$game.stderr" ]; then
    echo "note: the program ended with $status and said: $(tail -c 400 "$game.stderr" | tr '\n' ' ')"
  fi
}

# geometry: the window's size and place into WIDTH, HEIGHT, X and Y.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# wait_for COMMAND...: runs the command until it succeeds; answers 1 if it never does within
# two minutes, a bound only a hang reaches, so that no result depends on how busy the machine is.
wait_for() {
  local deadline=$((SECONDS + 120))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# window_point SX SY: the window point over the middle of screen pixel (sx, sy); the largest 4:3
# rectangle centred in the window holds the 320 x 200 screen.
window_point() {
  awk -v W="$WIDTH" -v H="$HEIGHT" -v sx="$1" -v sy="$2" 'BEGIN {
    if (W * 3 <= H * 4) { w = W; h = int(W * 3 / 4) } else { h = H; w = int(H * 4 / 3) }
    x0 = int((W - w) / 2); y0 = int((H - h) / 2)
    printf "%d %d", int(x0 + (sx + 0.5) * w / 320), int(y0 + (sy + 0.5) * h / 200) }'
}

# click X Y W H: a click in the middle of a button's rectangle in screen pixels.
click() {
  geometry
  # shellcheck disable=SC2046
  xdotool mousemove --window "$wid" $(window_point $(($1 + $3 / 2)) $(($2 + $4 / 2))) click 1
  settle
}

# start NAME: copies the demo game directory to $work/NAME, runs the program there (with the
# words of the array program_args, when a script sets it) and waits for its window (see
# wait_for: a sanitizer build on a loaded machine is slow to open it); sets game,
# game_pid and wid. A script may define prepare_game, called with the fresh directory before the
# program starts (it may export what the program should see). A heavily loaded X server now
# and then refuses a connection; that says nothing of the program, which then ends at once with
# its one-line report, so such a start is tried again, up to three times.
start() {
  local attempt
  for attempt in 1 2 3; do
    launch_game "$1" && return 0
    grep -q "cannot open a display" "$game.stderr" 2>/dev/null || return 1
    echo "note: $1: the X server refused the connection (attempt $attempt), starting again"
  done
  fail "$1: the program could not reach the X server in three starts"
  return 1
}

# The program's window is up (into wid), or the program has ended.
window_or_end() {
  wid=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || game_ended
}

launch_game() {
  game="$work/$1"
  rm -rf "$game"
  cp -r "$source_dir/data" "$game"
  if declare -F prepare_game >/dev/null; then prepare_game "$game"; fi
  (cd "$game" && exec "$program" "${program_args[@]}" >"$game.stdout" 2>"$game.stderr") &
  game_pid=$!
  wid=
  wait_for window_or_end
  [ -n "$wid" ] || {
    local status=running
    kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid"; status="ended with $?"; }
    grep -q "cannot open a display" "$game.stderr" 2>/dev/null && [ "$status" != running ] && return 1
    fail "$1: no window titled VORTELLAN appeared (program $status: $(head -c 300 "$game.stderr" 2>/dev/null))"
    return 1
  }
  settle
}

# The system calls the host's event wait sleeps in (poll, ppoll), by this machine's numbers.
case "$(uname -m)" in
  x86_64) event_wait_calls=" 7 271 " ;;
  aarch64 | arm64) event_wait_calls=" 73 " ;;
  *) event_wait_calls= ;;
esac

# The program waits for the player: its main thread is asleep in the host's event wait. It then
# has taken every event the X server sent it (a waiting thread is woken by the first) and drawn
# what they changed. Where the wait's calls are not known, any moment counts.
program_waiting() {
  [ -n "$event_wait_calls" ] || return 0
  local stat call
  stat=$(cat "/proc/$game_pid/task/$game_pid/stat" 2>/dev/null) || return 1
  read -r call _ <"/proc/$game_pid/task/$game_pid/syscall" 2>/dev/null || return 1
  [ "$(echo "${stat##*) }" | cut -d' ' -f1)" = S ] && [[ $event_wait_calls == *" $call "* ]]
}

waiting_or_ended() { game_ended || program_waiting; }

# One look: the program has ended, or it waited for the player before and after a grab of the
# window and the grab is the one before (a frame still due while it waited has been shown).
settled_once() {
  wait_for waiting_or_ended || return 0
  game_ended && return 0
  local current
  current=$(xwd -id "$wid" -silent 2>/dev/null | md5sum)
  waiting_or_ended || return 1
  game_ended && return 0
  [ "$current" = "${settle_previous:-}" ] && return 0
  settle_previous=$current
  return 1
}

# Waits until the program has dealt with the input sent so far (every xdotool call waits for
# the X server to take its events) and its window's picture has stopped changing.
settle() {
  settle_previous=
  wait_for settled_once
}

# window_test_needs TOOL...: skips the test (77) where no X server can be started, fails it
# where a tool it needs or the program is missing.
window_test_needs() {
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed, so no X server can be started (Debian: apt-get install xvfb)"
    exit 77
  fi
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed and not installed"; exit 1; }
  done
  [ -x "$program" ] || { echo "FAIL: $program was not built (is libsdl2-dev installed?)"; exit 1; }
}

# window_test_setup NAME: a work directory of the test's own, removed at exit with the program
# and the X server; a private Xvfb on which SDL draws without a GPU. Exits 77 (skip) when no X
# server can be started here.
window_test_setup() {
  program_args=()
  work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-$1-XXXXXX")
  xvfb_pid=
  game_pid=
  trap window_test_cleanup EXIT
  source "$source_dir/tests/support/xvfb.sh"
  if ! start_xvfb "$work"; then
    echo "SKIP: no X server could be started here (Xvfb: $xvfb_error)"
    exit 77
  fi
  # The window must not depend on a GPU driver being present.
  export SDL_RENDER_DRIVER=software
}

# run_cases_apart PROGRAM: each case of the GoogleTest program PROGRAM in a process of its own,
# as the window host starts SDL once a process; answers 1 when any failed. The X libraries
# behind SDL keep memory for the life of the process, so leaks are not checked.
run_cases_apart() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  local failed=0 test
  # The listing names each suite ("Suite.") and then its cases, indented.
  for test in $("$1" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'); do
    "$1" --gtest_filter="$test" || failed=1
  done
  return $failed
}

window_test_cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# close_window WID: what a window manager sends when the player clicks the close button,
# WM_DELETE_WINDOW.
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}
