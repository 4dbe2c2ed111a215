#!/usr/bin/env bash
# vortellan-pcx as an author runs it: a photograph-like and a flat-colour PNG become pictures
# that vortellan-check passes, with every interface colour at distance 0, and the menus over
# them (scripted host shots) show exactly the colours they show over the demo pictures. Bad
# input writes nothing and leaves an existing output as it was, and an output that would lose an
# author's file (the names swapped, the input itself, a file that is not a PCX) is refused.
# Usage: picture_tool_cli_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
converter="$build/vortellan-pcx"
checker="$build/vortellan-check"
[ -x "$converter" ] && [ -x "$checker" ] || { echo "SKIP: vortellan-pcx or vortellan-check is not built"; exit 77; }
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/support/checks.sh"

convert -size 1024x768 plasma:fractal -seed 3 -blur 0x1 "$work/photo.png" 2>/dev/null ||
  convert -size 1024x768 gradient:navy-orange "$work/photo.png"
convert -size 1280x720 xc:'#336699' -fill '#cc3322' -draw 'rectangle 100,100 500,500' \
  -fill '#eecc00' -draw 'circle 900,360 1000,460' "$work/flat.png"

game="$work/game"
cp -r "$source_dir/data" "$game"
"$converter" "$work/photo.png" "$game/pearl.pcx" >"$work/photo.txt" || fail "photo: exit $?"
"$converter" --fit letterbox --filter lanczos "$work/flat.png" "$game/main.pcx" >"$work/flat.txt" || fail "flat: exit $?"
for report in photo flat; do
  [ "$(grep -c ': note: .* distance 0$' "$work/$report.txt")" = 8 ] ||
    fail "$report: not every interface colour at distance 0:"$'\n'"$(cat "$work/$report.txt")"
  grep -E ': (warning|error):' "$work/$report.txt" && fail "$report: the report has warnings or errors"
done
# The loader's view of the results: loaded, 64,000 bytes, no warnings at all.
"$checker" --werror "$game" >"$work/check.txt" || fail "vortellan-check fails on the results: $(grep -v note: "$work/check.txt")"

# The menus over the results, beside the menus over the demo pictures: the side menu's panel
# and the mission list cover the picture and must be the very same pixels.
"$checker" --shots "$work/demo-shots" "$source_dir/data" >/dev/null
"$checker" --shots "$work/new-shots" "$game" >/dev/null
for shot_region in 03-side-menu:200x25+60+5 09-united-states-list:200x25+60+5 09-united-states-list:200x160+60+35; do
  shot=${shot_region%%:*} region=${shot_region#*:}
  {
    convert "$work/demo-shots/$shot.png" -crop "$region" +repage "$work/a.png"
    convert "$work/new-shots/$shot.png" -crop "$region" +repage "$work/b.png"
    differ=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
    [ "$differ" = 0 ] || fail "$shot $region: $differ pixels differ from the demo's menus"
  }
done
# And the main menu's panel over the flat picture.
convert "$work/demo-shots/01-main-menu.png" -crop 90x85+10+5 +repage "$work/a.png"
convert "$work/new-shots/01-main-menu.png" -crop 90x85+10+5 +repage "$work/b.png"
differ=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
[ "$differ" = 0 ] || fail "main menu: $differ pixels differ from the demo's menu"

# Bad input: one line, exit 1, nothing written, an existing output untouched.
printf 'not a picture' >"$work/text.png"
: >"$work/empty.png"
cp "$game/main.pcx" "$work/keep.pcx"
for bad in "$work/text.png" "$work/empty.png" "$work/missing.png"; do
  "$converter" "$bad" "$work/new.pcx" 2>"$work/err.txt"
  status=$?
  [ $status = 1 ] || fail "$bad: exit $status, not 1"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || fail "$bad: not one line: $(cat "$work/err.txt")"
  [ -e "$work/new.pcx" ] && fail "$bad: an output was written"
  "$converter" "$bad" "$game/main.pcx" 2>/dev/null
  cmp -s "$game/main.pcx" "$work/keep.pcx" || fail "$bad: the existing output was changed"
done
ls -A "$game" | grep -q '^\..*\.pcx\.' && fail "a temporary file was left: $(ls -A "$game")"

# An output that would lose an author's file: one line, exit 1, every file as it was. Each case:
# the arguments, then the file that must stay byte for byte.
cp "$work/flat.png" "$work/art.jpg"
cp "$game/pearl.pcx" "$work/ours.pcx"
printf 'my notes\n' >"$work/notes.PCX"
ln -s art.jpg "$work/art-link.pcx"
ln -s ours.pcx "$work/ours-link.pcx"
while IFS='|' read -r what args keep; do
  cp "$work/$keep" "$work/before"
  # shellcheck disable=SC2086
  (cd "$work" && "$converter" $args 2>"$work/err.txt")
  status=$?
  [ $status = 1 ] || fail "$what: exit $status, not 1"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || fail "$what: not one line: $(cat "$work/err.txt")"
  cmp -s "$work/$keep" "$work/before" || fail "$what: $keep was changed"
done <<'CASES'
the two names swapped|ours.pcx art.jpg|art.jpg
the picture named twice|art.jpg art.jpg|art.jpg
an output that is not a PCX of ours|art.jpg notes.PCX|notes.PCX
an output that is a link to the input|art.jpg art-link.pcx|art.jpg
a PCX given as its own output, even with --force|--force ours.pcx ours-link.pcx|ours.pcx
CASES
ls -A "$work" | grep -q '^\..*\.\(pcx\|PCX\)\.' && fail "a refused output left a temporary file"
# What may be replaced: a picture of ours, in any letter case of .pcx, and anything with --force.
(cd "$work" && "$converter" art.jpg ours.pcx >/dev/null 2>&1) || fail "a PCX of ours is not replaced"
cmp -s "$work/ours.pcx" "$game/pearl.pcx" && fail "the PCX of ours was not written anew"
(cd "$work" && "$converter" --force art.jpg notes.PCX >/dev/null 2>&1) || fail "--force does not replace"
[ "$(head -c 1 "$work/notes.PCX" | od -An -tu1 | tr -d ' ')" = 10 ] || fail "--force did not write a PCX"

"$converter" --fit sideways "$work/flat.png" "$work/x.pcx" 2>/dev/null
[ $? = 64 ] || fail "a bad --fit does not exit 64"
"$converter" "$work/flat.png" 2>/dev/null
[ $? = 64 ] || fail "a missing OUTPUT does not exit 64"
"$converter" --version | grep -q "^vortellan-pcx " || fail "--version"

[ $failures = 0 ] && echo "PASS" || exit 1
