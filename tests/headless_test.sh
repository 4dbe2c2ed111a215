#!/usr/bin/env bash
# The scripted host as a user runs it: vortellan-headless SCRIPT in a game directory, its exit
# statuses, its shots, and the hand-off file the program leaves.
# Usage: headless_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
host="$build/vortellan-headless"
if [ ! -x "$host" ]; then
  echo "SKIP: $host is not built"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
have_python=0
command -v python3 >/dev/null && have_python=1

# A start picture of coloured squares, so that shots show something; without python3 the
# program runs on a black screen, which it handles as a missing picture.
if [ $have_python = 1 ]; then
  python3 - <<'PY'
import struct
w, h = 320, 200
header = bytearray(128)
header[0:4] = bytes([10, 5, 1, 8])
struct.pack_into('<4H', header, 4, 0, 0, w - 1, h - 1)
header[65] = 1
struct.pack_into('<2H', header, 66, w, 1)
data = bytearray()
for y in range(h):
    for x in range(w):
        v = (x // 20 + (y // 25) * 16) % 256
        data += bytes([0xC1, v]) if v >= 0xC0 else bytes([v])
palette = bytearray()
for i in range(256):
    palette += bytes([(i * 7) % 256, (i * 13) % 256, (i * 29) % 256])
open('main.pcx', 'wb').write(bytes(header) + bytes(data) + b'\x0c' + bytes(palette))
PY
fi

# A PNG is whole when every chunk's CRC holds and its image data inflates to the rows.
png_size() {  # file -> "WIDTHxHEIGHT" or nothing
  if [ $have_python = 1 ]; then
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, size = 8, b'', None
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
    if kind == b'IHDR':
        size = struct.unpack('>II', body[:8])
    if kind == b'IDAT':
        idat += body
    pos += 12 + length
assert len(zlib.decompress(idat)) == size[1] * (1 + size[0] * 3)
print('%dx%d' % size)
PY
  elif command -v identify >/dev/null; then
    identify -format '%wx%h' "$1"
  fi
}

run() {  # script-text args... : runs with the script on standard input
  local text="$1"
  shift
  printf '%s' "$text" | "$host" "$@" >out.txt 2>err.txt
}

# Usage and scripts that cannot run: nothing happens before the refusal.
"$host" >/dev/null 2>err.txt
[ $? = 64 ] || fail "no argument should give 64"
grep -q "no SCRIPT named.*--help" err.txt || fail "no usage message"
"$host" missing.txt 2>err.txt
[ $? = 66 ] || fail "an unreadable script should give 66"
printf 'shot early.png\nwait 3\nkey hyper\n' >bad.txt
"$host" bad.txt 2>err.txt
[ $? = 64 ] || fail "a bad script should give 64"
grep -q "bad.txt:3: unknown key 'hyper'" err.txt || fail "bad script message: $(cat err.txt)"
[ ! -e early.png ] && [ ! -e mission.bat ] || fail "a bad script ran"

# Quitting from the main menu: the program's own exit status and hand-off file; the shots
# before and after a key differ, so the key reached the program.
run $'shot menu.png\nkey esc\nshot confirm.png\nkey y\n' -
status=$?
[ $status = 0 ] || fail "quitting should give 0, gave $status: $(cat err.txt)"
printf '@echo off\r\nexit\r\n' >want.bat
cmp -s mission.bat want.bat || fail "mission.bat is not the quit form"
for shot in menu.png confirm.png; do
  [ -s $shot ] || { fail "$shot not written"; continue; }
  size="$(png_size $shot)" || fail "$shot is not a whole PNG"
  [ -z "$size" ] || [ "$size" = 320x200 ] || fail "$shot is $size"
done
cmp -s menu.png confirm.png && fail "the confirmation box did not appear"
rm -f mission.bat

# Without a mouse the start screen says so first; its OK takes Enter.
run $'nomouse\nshot nomouse.png\nkey enter esc y\n' -
status=$?
[ $status = 0 ] || fail "quitting without a mouse should give 0, gave $status: $(cat err.txt)"
[ -s mission.bat ] || fail "no mission.bat without a mouse"
cmp -s nomouse.png menu.png && fail "no message about the missing mouse"
rm -f mission.bat

# A run-time error's number is the exit status: two pages do not fit in 2000 bytes.
run $'heap 2000\n' -
status=$?
[ $status = 203 ] || fail "a heap of 2000 bytes should end with 203, gave $status"
grep -q "Runtime error 203" err.txt || fail "no run-time error report: $(cat err.txt)"

# A script that ends while the program waits: the host stops it and says so. The stop writes
# nothing itself: what stays is the quit form the program put in place when it started, over
# the fly form of an earlier run.
printf 'wait 20\n' >short.txt
printf '@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n' >mission.bat
"$host" short.txt 2>err.txt
status=$?
[ $status = 124 ] || fail "an ended script should give 124, gave $status"
grep -q "the script has ended" err.txt || fail "no message about the stop"
cmp -s mission.bat want.bat || fail "a stopped program did not leave the quit form"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all scripted-host checks passed"
