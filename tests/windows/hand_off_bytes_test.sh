#!/usr/bin/env bash
# vortellan-headless.exe under wine against the Linux build's vortellan-headless, on the demo
# game directory: the typical run to world 6 (from a file and from standard input), the quit,
# and a run-time error over an old fly form. Each leaves the same exit status and the same
# mission.bat, byte for byte.
# Usage: hand_off_bytes_test.sh WINDOWS_BUILD_DIR SOURCE_DIR [LINUX_BUILD_DIR]
# (the Linux build is SOURCE_DIR/build by default, where the README's test command makes it)
set -uo pipefail
build="$(cd "$1" && pwd)" source_dir="$(cd "$2" && pwd)"
linux="${3:-$source_dir/build}"
windows_host="$build/vortellan-headless.exe"
linux_host="$linux/vortellan-headless"
# Missing programs are a failure: this test is how the Windows build is known to hand off.
[ -f "$windows_host" ] || { echo "FAIL: $windows_host is not built"; exit 1; }
[ -x "$linux_host" ] || { echo "FAIL: $linux_host is not built (build the Linux tree first)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

typical=$'click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n'
stale=$'@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n'

# name script expected-status expected-bytes (printf form)
check() {
  local name="$1" script="$2" want_status="$3" want="$4" side status
  printf '%s' "$script" >"$work/$name.txt"
  printf "$want" >"$work/$name.want"
  for side in linux windows; do
    rm -rf "$work/$side"
    cp -r "$source_dir/data" "$work/$side"
    printf '%s' "$stale" >"$work/$side/mission.bat"
    # A script named *_stdin is read from standard input ("-"), which the host keeps in a
    # temporary file of its own while it plays.
    local script_arg="../$name.txt" input=/dev/null
    case $name in *_stdin) script_arg=- input="$work/$name.txt" ;; esac
    if [ $side = linux ]; then
      (cd "$work/$side" && "$linux_host" "$script_arg" <"$input" 2>"../$name.$side.err")
    else
      (cd "$work/$side" && "$build/wine-run" "$windows_host" "$script_arg" <"$input" 2>"../$name.$side.err")
    fi
    status=$?
    [ $status = "$want_status" ] || fail "$name: $side gave status $status, not $want_status: $(cat "$work/$name.$side.err")"
    cp "$work/$side/mission.bat" "$work/$name.$side.bat" 2>/dev/null || fail "$name: $side left no mission.bat"
    # Nothing but the demo's files and the hand-off: no temporary file stays.
    [ "$(ls -A "$work/$side" | sort)" = "$( (ls -A "$source_dir/data"; echo mission.bat) | sort -u)" ] ||
      fail "$name: $side left $(ls -A "$work/$side" | tr '\n' ' ')"
  done
  cmp -s "$work/$name.linux.bat" "$work/$name.want" || fail "$name: the Linux build handed off $(od -c "$work/$name.linux.bat" | head -3)"
  cmp -s "$work/$name.windows.bat" "$work/$name.linux.bat" ||
    fail "$name: the Windows build handed off $(od -c "$work/$name.windows.bat" | head -3)"
  # The same report on standard error, in Windows' line ends.
  cmp -s <(tr -d '\r' <"$work/$name.windows.err") "$work/$name.linux.err" ||
    fail "$name: standard error differs: $(cat "$work/$name.windows.err") / $(cat "$work/$name.linux.err")"
  echo "$name: status $want_status, mission.bat $(wc -c <"$work/$name.windows.bat") bytes, the same on both"
}

check typical "$typical" 0 '@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'
check quit $'key esc\nkey y\n' 0 '@echo off\r\nexit\r\n'
# The briefing page's off-screen page does not fit: run-time error 203 after the quit form was
# placed at the start, over the old fly form.
check runtime_error $'heap 60000\n'"$typical" 203 '@echo off\r\nexit\r\n'
check typical_stdin "$typical" 0 '@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'
# The temporary copy of standard input goes with the program that made it.
spools=$(find "$build/wine-prefix/drive_c" -name 'vortellan-headless-*.script' 2>/dev/null)
[ -z "$spools" ] || fail "standard input's temporary copy was left: $spools"
[ "$(wc -c <"$work/typical.windows.bat")" = 38 ] || fail "the fly form is not 38 bytes"
[ "$(wc -c <"$work/quit.windows.bat")" = 17 ] || fail "the quit form is not 17 bytes"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the Windows build hands off exactly the Linux bytes"
