#!/usr/bin/env bash
# vortellan-check as an author runs it: on the demo directory, and on a directory that holds the
# cases a mission author met (pictures made with ImageMagick, briefings typed in a modern
# editor), in text and JSON, with --fix twice and with --shots.
# Usage: game_check_cli_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
checker="$build/vortellan-check"
[ -x "$checker" ] || { echo "SKIP: $checker is not built"; exit 77; }
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/support/checks.sh"
expect_line() {  # output-file prefix text
  grep -F -- "$2" "$1" | grep -qF -- "$3" || fail "no line '$2 ... $3' in:"$'\n'"$(cat "$1")"
}

# The demo directory: nothing wrong, which the one summary line says; the notes (what was
# measured and found right) only with --verbose.
"$checker" "$source_dir/data" >"$work/demo.txt"
status=$?
[ $status = 0 ] || fail "demo directory: exit $status"
[ "$(cat "$work/demo.txt")" = "10 files checked: 0 errors, 0 warnings" ] ||
  fail "demo directory: not the summary alone:"$'\n'"$(cat "$work/demo.txt")"
"$checker" --werror "$source_dir/data" >/dev/null || fail "demo directory fails with --werror"
"$checker" --verbose "$source_dir/data" >"$work/demo-verbose.txt"
[ "$(grep -c ': note: .* distance 0$' "$work/demo-verbose.txt")" = 16 ] ||
  fail "--verbose does not give each picture's interface colour notes:"$'\n'"$(cat "$work/demo-verbose.txt")"
[ "$(tail -n 1 "$work/demo-verbose.txt")" = "10 files checked: 0 errors, 0 warnings" ] ||
  fail "--verbose does not end with the summary"

# The author's directory.
game="$work/game"
mkdir "$game"
cp "$source_dir"/data/*.pcx "$source_dir"/data/*.txt "$game/"
# A picture quantised by ImageMagick alone: its palette has no room for the interface colours.
convert -size 320x200 gradient:'#607060'-'#98a888' -colors 256 pcx:"$game/main.pcx"
convert -size 640x480 plasma:fractal -seed 4 -colors 256 pcx:"$game/pearl.pcx" 2>/dev/null ||
  convert -size 640x480 gradient:navy-sienna -colors 256 pcx:"$game/pearl.pcx"
python3 - "$game" <<'PY'
import sys
d = sys.argv[1]
def put(name, data):
    open(f"{d}/{name}", "wb").write(data)
put("mission1.txt", "MISSION: \u201cHold the line\u201d \u2014 at dawn\r\nAIRCRAFT:\tP-40B\r\n".encode())
put("mission2.txt", b"ONE\nTWO\nTHREE\n")
put("mission3.txt", b"".join(b"LINE %d\r\n" % i for i in range(1, 28)))
put("mission4.txt", b"THE LONGEST LINE OF THEM ALL GOES ON AND ON AND ON, WELL PAST THE RIGHT EDGE OF THE SCREEN\r\n")
PY
"$checker" "$game" >"$work/game.txt"
status=$?
[ $status = 1 ] || fail "author's directory: exit $status, not 1"
expect_line "$work/game.txt" "$game/main.pcx: error:" "greyed-out captions"
expect_line "$work/game.txt" "$game/main.pcx: warning:" "palette index 15"
expect_line "$work/game.txt" "$game/pearl.pcx: error:" "640 x 480"
expect_line "$work/game.txt" "$game/mission1.txt:1:10: warning:" "LEFT DOUBLE QUOTATION MARK"
expect_line "$work/game.txt" "$game/mission1.txt:2:10: warning:" "a tab"
expect_line "$work/game.txt" "$game/mission2.txt:1:4: error:" "these lines join into one"
expect_line "$work/game.txt" "$game/mission3.txt:24:1: error:" "lines 24 to 26 are drawn over FLY MISSION and CANCEL, line 27 is at the bottom edge"
expect_line "$work/game.txt" "$game/mission4.txt:1:" "pixels wide"
summary=$(tail -n 1 "$work/game.txt")
errors=$(grep -c ': error:' "$work/game.txt") warnings=$(grep -c ': warning:' "$work/game.txt")
[ "$summary" = "10 files checked: $errors errors, $warnings warnings" ] ||
  fail "the summary does not count the findings ($errors errors, $warnings warnings): $summary"
"$checker" --werror "$game" >"$work/werror.txt"
[ "$(tail -n 1 "$work/werror.txt")" = "10 files checked: $((errors + warnings)) errors, 0 warnings" ] ||
  fail "with --werror the summary does not count the warnings as errors: $(tail -n 1 "$work/werror.txt")"

# A PNG named .pcx, a PCX cut short, a 24-bit PCX.
for case in png short truecolour; do
  one="$work/$case"
  cp -r "$source_dir/data" "$one"
  case $case in
    png) convert -size 320x200 xc:teal png:"$one/main.pcx"; says="is a PNG image" ;;
    short) head -c 30000 "$source_dir/data/main.pcx" >"$one/main.pcx"; says="no palette marker 12" ;;
    truecolour) convert -size 320x200 gradient:red-blue -type truecolor pcx:"$one/main.pcx"; says="24-bit colour" ;;
  esac
  "$checker" "$one" >"$work/$case.txt"
  [ $? = 1 ] || fail "$case: exit status not 1"
  expect_line "$work/$case.txt" "$one/main.pcx: error:" "$says"
done

# JSON lines: one object a line, the same findings.
"$checker" --format json "$game" >"$work/game.json"
python3 - "$work/game.json" "$work/game.txt" <<'PY' || fail "JSON output does not parse or differs"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
texts = open(sys.argv[2], encoding="utf-8").read().splitlines()[:-1]  # less the summary
assert len(objects) == len(texts), (len(objects), len(texts))
for o in objects:
    assert set(o) == {"file", "line", "column", "severity", "message", "hint"}, o
    assert o["severity"] in ("note", "warning", "error"), o
assert any(o["line"] == 24 and o["file"].endswith("mission3.txt") for o in objects)
PY

# --fix: the mechanical repairs, then only what it cannot mend; a second run changes nothing.
cp "$game/main.pcx" "$work/main-before.pcx"
"$checker" --fix "$game" >"$work/fix1.txt"
cmp -s "$game/main.pcx" "$work/main-before.pcx" || fail "--fix changed a picture"
expect_line "$work/fix1.txt" "$game/mission1.txt:1:10: note:" "fixed: U+201C"
expect_line "$work/fix1.txt" "$game/mission2.txt:1:4: note:" "fixed: 3 lone LFs became CR LF"
left=$(grep -E 'mission[0-9]\.txt.*: (warning|error):' "$work/fix1.txt" | grep -vE 'pixels wide|lines and the page shows')
[ -z "$left" ] || fail "--fix left findings other than too wide and too many: $left"
grep -q "mission4.txt.*pixels wide" "$work/fix1.txt" || fail "the long line is no longer reported"
sums=$(md5sum "$game"/*.txt)
"$checker" --fix "$game" >"$work/fix2.txt"
[ "$(md5sum "$game"/*.txt)" = "$sums" ] || fail "a second --fix changed a file"
grep -q "fixed:" "$work/fix2.txt" && fail "a second --fix reports repairs"

# --shots: every screen of the walk.
"$checker" --shots "$work/shots" "$source_dir/data" >"$work/shots.txt" || fail "--shots: exit $?"
count=$(ls "$work/shots"/*.png 2>/dev/null | wc -l)
[ "$count" = 14 ] || fail "--shots wrote $count shots, not 14: $(ls "$work/shots")"
[ "$(tail -n 1 "$work/shots.txt")" = "10 files checked: 0 errors, 0 warnings; 14 shots written to $work/shots" ] ||
  fail "--shots does not say what it wrote and where: $(tail -n 1 "$work/shots.txt")"
[ -e "$source_dir/data/mission.bat" ] && fail "--shots left a mission.bat in the game directory"

# A directory with only two briefings: the walk takes every screen it can reach (the menus, the
# two briefings, the exit question), and each missing briefing is a finding naming its mission.
mkdir "$work/two"
cp "$source_dir"/data/*.pcx "$source_dir/data/mission1.txt" "$source_dir/data/mission6.txt" "$work/two/"
"$checker" --shots "$work/two-shots" "$work/two" >"$work/two.txt"
[ $? = 1 ] || fail "missing briefings do not exit 1"
shots=$(cd "$work/two-shots" && ls | tr '\n' ' ')
[ "$shots" = "01-main-menu.png 02-campaign-menu.png 03-side-menu.png 04-japan-list.png 05-briefing-mission1.png 06-united-states-list.png 07-briefing-mission6.png 08-exit-question.png " ] ||
  fail "the walk did not take every reachable screen: $shots"
for missing in 2 3 4 7 8 9; do
  expect_line "$work/two.txt" "$work/two/mission$missing.txt: error: missing; choosing its mission \"" "run-time error 2"
done
[ "$(tail -n 1 "$work/two.txt")" = "4 files checked: 6 errors, 0 warnings; 8 shots written to $work/two-shots (6 briefings left out: the program cannot read them)" ] ||
  fail "the summary does not say what the walk left out: $(tail -n 1 "$work/two.txt")"
grep -q "walk stopped" "$work/two.txt" && fail "the walk stopped: $(cat "$work/two.txt")"

# A briefing that is not a file (a directory of its name) is passed by as well.
cp -r "$source_dir/data" "$work/cut"
rm "$work/cut/mission1.txt"
mkdir "$work/cut/mission1.txt"
"$checker" --shots "$work/cut-shots" "$work/cut" >"$work/cut.txt"
[ $? = 1 ] || fail "a briefing that is a directory does not exit 1"
[ "$(tail -n 1 "$work/cut.txt")" = "9 files checked: 1 error, 0 warnings; 13 shots written to $work/cut-shots (1 briefing left out: the program cannot read it)" ] ||
  fail "a briefing that is a directory stops the walk: $(cat "$work/cut.txt")"

# Usage.
"$checker" --help | grep -q "Usage: vortellan-check" || fail "--help"
"$checker" --version | grep -q "^vortellan-check " || fail "--version"
"$checker" --bogus 2>"$work/bad.txt"
[ $? = 64 ] || fail "a bad option does not exit 64"
[ "$(wc -l <"$work/bad.txt")" = 1 ] || fail "a bad option gives more than one line"

[ $failures = 0 ] && echo "PASS" || exit 1
