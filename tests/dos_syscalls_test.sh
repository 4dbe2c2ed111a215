#!/usr/bin/env bash
# The emulated DOS asks the host for nothing its answer does not need: traced with strace, a
# picture costs its open, the size at the open, its block reads and its close; a briefing one
# read; a hand-off one write, its flushes and one rename.
# Usage: dos_syscalls_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
host="$build/vortellan-headless"
if [ ! -x "$host" ] || ! command -v strace >/dev/null; then
  echo "SKIP: needs $host and strace"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/game"
cp "$source_dir"/data/* "$work/game/"
cd "$work/game"
printf 'click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n' >../fly.txt
if ! strace -o ../trace.txt -e trace=%file,%desc "$host" ../fly.txt >/dev/null 2>&1; then
  echo "SKIP: strace cannot trace here"
  exit 77
fi
failures=0
# The calls on the descriptor a file was opened on, from its open to its close.
calls() {
  awk -v name="\"$1\"" -v here="\"./$1\"" '
    (index($0, name) || index($0, here)) && /^openat/ && !/= -1/ { fd = $NF; n = 1; next }
    fd != "" && $0 ~ "^[a-z0-9_]+\\(" fd "[,)]" { n++; if ($0 ~ /^close/) { print n; exit } }
  ' ../trace.txt
}
check() {  # file expected
  local got
  got="$(calls "$1")"
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1 took ${got:-no} system calls, want $2"
    failures=$((failures + 1))
  fi
}
blocks() { echo $(( ($(stat -c %s "$1") + 32766) / 32767 )); }
# open, the size, the reads, close
check main.pcx $((3 + $(blocks main.pcx)))
check pearl.pcx $((3 + $(blocks pearl.pcx)))
check mission7.txt 4
# The hand-off: the new file made, one write, its flush, closed, renamed; the directory flushed.
writes=$(grep -c '^write([0-9]*, "@echo off' ../trace.txt)
[ "$writes" = 2 ] || { echo "FAIL: $writes writes of the two forms, want one each"; failures=$((failures + 1)); }
renames=$(grep -c -E '^rename(at2?)?\(' ../trace.txt)
[ "$renames" = 2 ] || { echo "FAIL: $renames renames, want one for each form"; failures=$((failures + 1)); }
[ "$(cat mission.bat)" = "$(printf '@echo off\r\nfly -wworld6.fst\r\nwar.bat\r')" ] || {
  echo "FAIL: the traced run did not fly"
  failures=$((failures + 1))
}
if [ $failures -gt 0 ]; then
  sed -n '/main.pcx/,$p' ../trace.txt | head -60
  exit 1
fi
echo "ok: system calls as few as the answers need"
