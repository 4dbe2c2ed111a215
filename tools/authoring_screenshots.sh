#!/usr/bin/env bash
# Makes a game directory from scratch the way docs/authoring.md tells it, with ImageMagick
# standing in for an author's paint program, and writes the screenshots the guide shows to
# docs/authoring/. Usage: tools/authoring_screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target vortellan-check vortellan-pcx >/dev/null
out="$root/docs/authoring"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The author's own pictures: a dusk sky over the sea, and a "photograph" of the harbour.
convert -size 1600x1200 gradient:'#1b2a4a'-'#e08a3c' \
  \( -size 1600x420 gradient:'#20304a'-'#0a1420' \) -gravity south -composite \
  -fill '#f4d27a' -draw 'circle 1100,760 1100,700' title.png
convert -size 1920x1080 plasma:green-blue -seed 11 -blur 0x3 harbour.jpg
# What ImageMagick alone makes of the title, for the comparison.
mkdir naive
convert title.png -resize 320x200! -colors 256 pcx:naive/main.pcx

mkdir game
"$build/vortellan-pcx" title.png game/main.pcx >/dev/null
"$build/vortellan-pcx" harbour.jpg game/pearl.pcx >/dev/null
for n in 1 2 3 4 6 7 8 9; do
  printf 'MISSION %s\r\nAIRCRAFT: TO BE WRITTEN\r\n' "$n" >"game/mission$n.txt"
done
# A briefing as a modern editor saves it: LF line ends, curly quotes, a dash, a tab, and more
# lines than the page holds.
python3 - <<'PY'
lines = ["HAWAIIAN AIR FORCE \u2014 WHEELER FIELD", "MISSION: \u201cGet airborne\u201d",
         "AIRCRAFT:\tP-40B", ""]
lines += [f"NOTE {i}: KEEP CLEAR OF THE SHIPS' GUNS." for i in range(1, 24)]
open("game/mission8.txt", "wb").write(("\n".join(lines) + "\n").encode())
PY
cp -r game naive-game
cp naive/main.pcx naive-game/main.pcx

"$build/vortellan-check" --shots shots-naive naive-game >/dev/null || true
"$build/vortellan-check" --shots shots-before game >check-before.txt || true
"$build/vortellan-check" --fix game >check-fix.txt || true
"$build/vortellan-check" --shots shots-after game >/dev/null || true

cp shots-naive/01-main-menu.png "$out/naive-main-menu.png"
cp shots-before/01-main-menu.png "$out/main-menu.png"
cp shots-before/03-side-menu.png "$out/side-menu.png"
cp shots-before/12-briefing-mission8.png "$out/briefing-before.png"
cp shots-after/12-briefing-mission8.png "$out/briefing-after.png"
sed "s|$work/||" check-before.txt | grep -v ': note:' >"$out/check-before.txt"
sed "s|$work/||" check-fix.txt >"$out/check-fix.txt"
ls "$out"
