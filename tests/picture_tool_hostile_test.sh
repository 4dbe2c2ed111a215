#!/usr/bin/env bash
# vortellan-pcx given what a hostile or careless user hands it. Each input below ends with exit 1
# and one line, writes nothing, crashes nothing and never hangs (the test's time-out is the only
# clock): the four small pictures of tests/fixtures/ (a GIF with an impossible code size, a
# 65535 x 65535 GIF, PNGs cut inside a chunk), a 60000 x 60000 PNG made here, a FIFO, a
# directory. Outputs that are not regular files (a FIFO, a character device) are refused with
# or without --force and stay what they were. MAIN.PCX written beside main.pcx is the file
# reported, with a warning that the program reads the other.
#   bash tests/picture_tool_hostile_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
converter="$build/vortellan-pcx"
[ -x "$converter" ] || { echo "SKIP: vortellan-pcx is not built"; exit 77; }
source "$source_dir/tests/support/checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-pcx-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT
fixtures="$source_dir/tests/fixtures"
python3 "$fixtures/make_hostile_pictures.py" --huge "$work/huge-60000.png"
mkfifo "$work/fifo-in.png"
mkdir "$work/directory.png"
# A small good picture, for the outputs.
python3 - "$work/small.png" <<'EOF'
import struct, sys, zlib
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
raw = b"".join(b"\0" + bytes([x % 256, 40, 200]) * 64 for x in range(40))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 40, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
EOF

# input | what the one line must say
inputs=(
  "$fixtures/hostile-code-size.gif|code size"
  "$fixtures/hostile-huge.gif|65535 x 65535"
  "$fixtures/hostile-cut-chrm.png|cut short inside its cHRM chunk"
  "$fixtures/hostile-cut-idat.png|cut short inside its IDAT chunk"
  "$fixtures/hostile-cut-header.png|cut short inside its"
  "$work/huge-60000.png|60000 x 60000"
  "$work/fifo-in.png|not a regular file"
  "$work/directory.png|not a regular file"
)
for case in "${inputs[@]}"; do
  input=${case%%|*}
  said=${case#*|}
  rm -f "$work/out.pcx"
  "$converter" "$input" "$work/out.pcx" >"$work/stdout" 2>"$work/stderr" </dev/null
  status=$?
  lines=$(cat "$work/stdout" "$work/stderr" | wc -l)
  if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && grep -q "$said" "$work/stderr" && [ ! -e "$work/out.pcx" ]; then
    pass "$(basename "$input"): exit 1 and one line"
  else
    fail "$(basename "$input"): exit $status, $lines lines: $(head -c 300 "$work/stdout" "$work/stderr" | tr '\n' ' ')"
  fi
done

# Outputs that are not files, with and without --force: refused, and still what they were.
mkfifo "$work/fifo-out.pcx"
outputs=("$work/fifo-out.pcx|p")
if [ "$(id -u)" -eq 0 ] && mknod "$work/null.pcx" c 1 3 2>/dev/null; then
  outputs+=("$work/null.pcx|c")
else
  echo "note: no character device could be made here (not root); the FIFO stands for both"
fi
for case in "${outputs[@]}"; do
  output=${case%%|*}
  kind=${case#*|}
  for force in "" --force; do
    "$converter" $force "$work/small.png" "$output" >"$work/stdout" 2>"$work/stderr" </dev/null
    status=$?
    now=$(stat -c %F "$output" | cut -c1)
    [ "$(stat -c %F "$output")" = fifo ] && now=p
    if [ "$status" -eq 1 ] && grep -q "not a file" "$work/stderr" && [ "$now" = "$kind" ]; then
      pass "$(basename "$output") ${force:-without --force}: refused and left as it was"
    else
      fail "$(basename "$output") ${force:-without --force}: exit $status, now $(stat -c %F "$output")"
    fi
  done
done

# A case twin: the program reads main.pcx, whatever MAIN.PCX holds.
twins="$work/twins"
mkdir "$twins"
cp "$source_dir/data/main.pcx" "$twins/main.pcx"
"$converter" "$work/small.png" "$twins/MAIN.PCX" >"$work/stdout" 2>"$work/stderr"
status=$?
if [ "$status" -eq 0 ] && grep -q "^vortellan-pcx: $twins/MAIN.PCX: warning: $twins/main.pcx is here too, and the program reads that one" "$work/stdout" &&
  ! grep -q "^$twins/main.pcx" "$work/stdout" && grep -q "^$twins/MAIN.PCX: note:" "$work/stdout" &&
  cmp -s "$source_dir/data/main.pcx" "$twins/main.pcx"; then
  pass "MAIN.PCX beside main.pcx: the file written reported, the twin warned of"
else
  fail "MAIN.PCX beside main.pcx: exit $status: $(head -c 600 "$work/stdout" "$work/stderr")"
fi

summary
