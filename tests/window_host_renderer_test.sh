#!/usr/bin/env bash
# The window host's choice of renderer on an X server without a GPU (Xvfb, which offers no
# direct rendering): SDL's software renderer, with no GL library loaded; SDL_RENDER_DRIVER set
# by the user still wins. VORTELLAN_SHOW_RENDERER=1 makes the host say what it chose.
#   bash tests/window_host_renderer_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"

source "$source_dir/tests/support/window_game.sh"
window_test_needs xdotool xwd md5sum python3

window_test_setup renderer
export VORTELLAN_SHOW_RENDERER=1

gl_loaded() { grep -q 'libGL\.so\|libGLX_mesa\|swrast_dri' "/proc/$game_pid/maps" 2>/dev/null; }

# The host's own choice: window_test_setup asks for the software renderer, so take that back.
unset SDL_RENDER_DRIVER
if start chosen; then
  check "without a GPU the host chooses the software renderer ($(head -c 200 "$game.stderr"))" \
    grep -qx "vortellan: renderer: software (no direct rendering on the X server)" "$game.stderr"
  check "and loads no GL library" eval '! gl_loaded'
  kill -TERM "$game_pid"
  finish
  check "it still quits on SIGTERM (got $status)" test "$status" -eq 143
fi

export SDL_RENDER_DRIVER=opengl
if start asked; then
  check "SDL_RENDER_DRIVER=opengl is obeyed ($(head -c 200 "$game.stderr"))" \
    grep -q "^vortellan: renderer: opengl (SDL_RENDER_DRIVER=opengl)" "$game.stderr"
  check "and then the GL is loaded (what the check above looks for)" gl_loaded
  kill -TERM "$game_pid"
  finish
fi

summary
