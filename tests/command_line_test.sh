#!/usr/bin/env bash
# Both hosts' command lines as a user meets them: --help and --version answer on standard
# output with status 0; every mistake is one line on standard error with status 64, before a
# window opens (no display is reachable here) and before anything is written.
# Usage: command_line_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

check() {  # expected-status expected-stream pattern program args...
  local want="$1" stream="$2" pattern="$3"
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$want" ] || fail "$* ended with $got, not $want; stderr: $(cat "$work/err")"
  local other=err
  [ "$stream" = err ] && other=out
  grep -q -- "$pattern" "$work/$stream" || fail "$*: '$pattern' not on std$stream: $(cat "$work/$stream")"
  [ ! -s "$work/$other" ] || fail "$*: unexpected std$other: $(cat "$work/$other")"
  if [ "$stream" = err ]; then
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$*: not one line: $(cat "$work/err")"
    grep -q -- "--help" "$work/err" || fail "$*: no pointer to --help"
  fi
  [ ! -e "$work/mission.bat" ] || fail "$*: wrote mission.bat"
}

programs=("$build/vortellan-headless")
[ -x "$build/vortellan" ] && programs+=("$build/vortellan")
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  check 0 out "^Usage: $name \[OPTIONS\]" "$program" --help
  check 0 out "^Usage: $name \[OPTIONS\]" "$program" -h
  check 0 out "^$name 1\.0\.0$" "$program" --version
  check 64 err "^$name: unknown option '--bogus'" "$program" --bogus
  check 64 err "^$name: unexpected argument '" "$program" . . baz
done
v="$build/vortellan"
if [ -x "$v" ]; then
  check 64 err "^vortellan: --scale: '0' is not a whole number" "$v" --scale 0
  check 64 err "^vortellan: --scale needs a value" "$v" --scale
  check 64 err "^vortellan: --scaling: 'blurry' is not sharp, integer or stretch" "$v" --scaling blurry
  check 64 err "^vortellan: unexpected argument 'bar'" "$v" foo bar
  check 64 err "^vortellan: 'foo' is not a directory" "$v" foo
  check 64 err "^vortellan: --replay-speed: '0' is not a whole number" "$v" --replay x --replay-speed 0
  check 64 err "^vortellan: --replay-speed: '1000001' is not a whole number" "$v" --replay x --replay-speed 1000001
  check 64 err "^vortellan: --replay-speed needs --replay" "$v" --replay-speed 5
  check 64 err "^vortellan: --record and --replay go apart" "$v" --record a --replay b
  check 64 err "^vortellan: --replay: the file name is empty" "$v" --replay ''
  # A recording to replay is read and checked whole before a display is asked for: the scripted
  # host's statuses, one line naming the file (and the line), nothing written.
  printf 'key a\nkey hyper\n' >"$work/bad.script"
  while IFS="|" read -r want pattern file; do
    "$v" --replay "$file" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" = "$want" ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q -- "$pattern" "$work/err" &&
      [ ! -s "$work/out" ] && [ ! -e "$work/mission.bat" ] ||
      fail "--replay $file ended with $got, not $want, or said other than '$pattern': $(cat "$work/err")"
  done <<EOF2
66|^vortellan: $work/none.script: cannot read the script\$|$work/none.script
64|^vortellan: $work/bad.script:2: unknown key 'hyper'\$|$work/bad.script
EOF2
  check 64 err "^vortellan: --fly-command: the double quote at character 4 is never closed" "$v" --fly-command 'fly"x'
  check 64 err "^vortellan: --fly-command: '|' at character 5 works only in a shell" "$v" --fly-command 'fly | tee'
  # Good options get past the command line, to the missing display.
  "$v" --fullscreen --scale 2 --scaling integer --no-mouse --quiet --fly-command "fly '{world}'" . >/dev/null 2>"$work/err"
  [ $? = 1 ] && grep -q "cannot open a display" "$work/err" || fail "good options did not reach the display: $(cat "$work/err")"
  # There the program starts without a screen and stops at once, with the quit form in place.
  [ "$(od -An -c "$work/mission.bat" 2>/dev/null | tr -d ' \n')" = '@echooff\r\nexit\r\n' ] ||
    fail "without a display the quit form is not in place"
  rm -f "$work/mission.bat"
  # A game directory the program cannot write mission.bat into: one line and 73, before any
  # display is asked for. Root writes anywhere, so the program runs as another user there.
  mkdir "$work/readonly"
  cp "$2/data/main.pcx" "$work/readonly/"
  chmod 555 "$work/readonly"
  as_player=()
  if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  fi
  if ! "${as_player[@]}" test -x "$v"; then
    echo "note: the program cannot be run as another user from here; the read-only case is left out"
  else
    HOME="$work" "${as_player[@]}" "$v" "$work/readonly" >/dev/null 2>"$work/err"
    status=$?
    [ $status = 73 ] || fail "a read-only game directory ended with $status, not 73: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "vortellan: $work/readonly is read-only, and the program writes mission.bat there; copy the directory somewhere you can write" ] ||
      fail "a read-only game directory is not the one line: $(cat "$work/err")"
  fi
fi
h="$build/vortellan-headless"
check 64 err "^vortellan-headless: no SCRIPT named" "$h"
check 64 err "^vortellan-headless: 'nowhere' is not a directory" "$h" - nowhere

[ $failures = 0 ] && echo "PASS" || exit 1
