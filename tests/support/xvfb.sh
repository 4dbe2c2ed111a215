# Sourced by the scripts that need an X server: start_xvfb DIR starts a private Xvfb (its screen
# 1024x768x24, or xvfb_screen when set) whose display number the server chooses itself, so
# parallel runs never meet. It sets xvfb_pid and exports DISPLAY; when no server can be started
# it returns 1 with the server's last words in xvfb_error. It also points XDG_CONFIG_HOME and
# XDG_DATA_HOME into DIR. The caller stops the server (kill "$xvfb_pid") when it is done.
start_xvfb() {
  local dir=$1
  # -noreset: by default the server resets when its last client leaves, and refuses the next
  # one for that while: a test that closes SDL and opens it again would then find no display.
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  # A loaded machine may take long to start it; only a server that hangs takes two minutes.
  local deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! [ -s "$dir/display" ]; then
    xvfb_error=$(tail -n 2 "$dir/xvfb.log" | tr '\n' ' ')
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$dir/display")"
  unset WAYLAND_DISPLAY
  # A desktop of its own goes with the server: the window host's settings and per-user copies
  # stay in DIR, so one run's window size never reaches another's and the real home is untouched.
  export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/share"
}
