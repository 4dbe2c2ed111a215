# Sourced by the window tests, after they define fail() and set work, source_dir and program.
#
# start NAME: copies the demo game directory to $work/NAME, runs the program there and waits up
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
  (cd "$game" && exec "$program" >"$game.stdout" 2>"$game.stderr") &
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
