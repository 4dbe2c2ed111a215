# Sourced by the window tests, after they define fail() and set work, source_dir and program.
#
# start NAME: copies the demo game directory to $work/NAME, runs the program there (with the
# words of the array program_args, when a script sets it) and waits up
# to 30 s for its window (a sanitizer build on a loaded machine is slow to open it); sets game,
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

launch_game() {
  game="$work/$1"
  rm -rf "$game"
  cp -r "$source_dir/data" "$game"
  if declare -F prepare_game >/dev/null; then prepare_game "$game"; fi
  (cd "$game" && exec "$program" "${program_args[@]}" >"$game.stdout" 2>"$game.stderr") &
  game_pid=$!
  wid=
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name '^VORTELLAN$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$wid" ] || {
    local status=running
    kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid"; status="ended with $?"; }
    grep -q "cannot open a display" "$game.stderr" 2>/dev/null && [ "$status" != running ] && return 1
    fail "$1: no window titled VORTELLAN appeared (program $status: $(head -c 300 "$game.stderr" 2>/dev/null))"
    return 1
  }
  settle
}

# Waits until the window's picture has stopped changing (two equal grabs in a row).
settle() {
  local previous= current
  for _ in $(seq 50); do
    sleep 0.15
    current=$(xwd -id "$wid" -silent 2>/dev/null | md5sum)
    [ "$current" = "$previous" ] && return 0
    previous=$current
  done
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
