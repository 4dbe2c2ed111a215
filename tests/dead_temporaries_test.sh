#!/usr/bin/env bash
# What kills in the middle of a write leave behind: ".NAME.PROCESS.N" beside the file. At its
# start each program removes its own once their process is gone and they are older than itself;
# a live process's, a fresh one, another program's and anything that merely looks alike stay.
# vortellan-check names every dead one it sees.
#   bash tests/dead_temporaries_test.sh BUILD_DIR SOURCE_DIR
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source "$source_dir/tests/support/checks.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-dead-XXXXXX")
trap 'rm -rf "$work"' EXIT

# A process number that is certainly free now: a child that has ended.
sh -c 'exit 0' &
dead=$!
wait "$dead"
live=$$

# plant DIR NAME...: leftovers an hour old.
plant() {
  local dir=$1 name
  shift
  for name in "$@"; do
    printf 'cut' >"$dir/$name"
    touch -d '1 hour ago' "$dir/$name"
  done
}

# expect DESCRIPTION DIR GONE... -- KEPT...: the names gone and the names still there.
expect() {
  local what=$1 dir=$2 name wrong=""
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ -e "$dir/$1" ] && wrong+=" $1 stayed;"
    shift
  done
  shift
  for name in "$@"; do [ -e "$dir/$name" ] || wrong+=" $name was removed;"; done
  if [ -z "$wrong" ]; then pass "$what"; else fail "$what:$wrong"; fi
}

# The program (scripted host), beside mission.bat in any letter case.
game="$work/game"
cp -r "$source_dir/data" "$game"
plant "$game" ".mission.bat.$dead.1" ".MISSION.BAT.$dead.7" ".mission.bat.$live.2" \
  ".mission1.txt.$dead.3" ".mission.bat.x.4" ".mission.bat.$dead"
printf 'fresh' >"$game/.mission.bat.$dead.9"  # newer than the program: not a leftover
touch -d '+1 hour' "$game/.mission.bat.$dead.9"
printf 'wait 2\n' | "$build/vortellan-headless" - "$game" >/dev/null 2>&1
expect "the program removes its own dead hand-off temporaries" "$game" \
  ".mission.bat.$dead.1" ".MISSION.BAT.$dead.7" -- \
  ".mission.bat.$live.2" ".mission.bat.$dead.9" ".mission1.txt.$dead.3" ".mission.bat.x.4" ".mission.bat.$dead"

# vortellan-check names what is left that is dead, and --fix removes its own (the briefings').
"$build/vortellan-check" "$game" >"$work/check.txt" 2>&1
named=$(grep -c "temporary file left" "$work/check.txt")
if [ "$named" -eq 1 ] && grep -q "^$game/.mission1.txt.$dead.3: warning: " "$work/check.txt"; then
  pass "vortellan-check names the dead temporary it sees, once"
else
  fail "vortellan-check named $named: $(grep "temporary" "$work/check.txt")"
fi
expect "vortellan-check alone removes nothing" "$game" -- ".mission1.txt.$dead.3"
"$build/vortellan-check" --fix "$game" >/dev/null 2>&1
expect "vortellan-check --fix removes the briefings' dead temporaries" "$game" \
  ".mission1.txt.$dead.3" -- ".mission.bat.$live.2" ".mission.bat.$dead.9"

# vortellan-pcx, beside its output.
pics="$work/pics"
mkdir -p "$pics"
python3 -c "
import struct, zlib, sys
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
raw = b''.join(b'\0' + bytes([x % 256, 40, 200]) * 32 for x in range(20))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 32, 20, 8, 2, 0, 0, 0))
  + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))" "$pics/small.png"
plant "$pics" ".out.pcx.$dead.1" ".other.pcx.$dead.1"
"$build/vortellan-pcx" "$pics/small.png" "$pics/out.pcx" >/dev/null 2>&1
expect "vortellan-pcx removes its output's dead temporaries" "$pics" ".out.pcx.$dead.1" -- ".other.pcx.$dead.1"

# The window host's settings file, removed as it reads it (no display needed for that).
if [ -x "$build/vortellan" ]; then
  config="$work/config"
  mkdir -p "$config"
  printf '[window]\n' >"$config/vortellan.conf"
  plant "$config" ".vortellan.conf.$dead.1" ".vortellan.conf.$live.1"
  (unset DISPLAY WAYLAND_DISPLAY; SDL_VIDEODRIVER=x11 "$build/vortellan" --config "$config/vortellan.conf" \
    "$game" >/dev/null 2>&1)
  expect "the window host removes its settings' dead temporaries" "$config" \
    ".vortellan.conf.$dead.1" -- ".vortellan.conf.$live.1"
fi

summary
