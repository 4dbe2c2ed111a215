#!/usr/bin/env bash
# vortellan-check --fix where repairing would lose what an author wrote, and the checker's report
# on files no author would write. --fix leaves a read-only briefing and a link to a file outside
# the game directory as they are (one warning each), gives a repaired file back to its owner,
# and says "fixed" only once the write has gone through. A briefing of tabs gives a bounded
# report: a repeated finding once per line with its count, at most a few hundred per file, then
# "and N more".
#   bash tests/game_check_hostile_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
checker="$build/vortellan-check"
[ -x "$checker" ] || { echo "SKIP: $checker is not built"; exit 77; }
source "$source_dir/tests/support/checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-check-hostile-XXXXXX")
trap 'chattr -i "$work"/*/ 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT

tabbed=$'A\tbriefing with a tab\r\n'
fresh_game() {  # name: a copy of the demo with mission1.txt holding a tab
  game="$work/$1"
  cp -r "$source_dir/data" "$game"
  printf '%s' "$tabbed" >"$game/mission1.txt"
}
said() { grep -c "$1" "$work/out.txt"; }
printf '%s' "$tabbed" >"$work/tabbed.txt"
unchanged() { cmp -s "$work/tabbed.txt" "$1"; }

# Each case: how the briefing is planted, what it must still be after --fix, what is said.
fresh_game read-only
chmod 0444 "$game/mission1.txt"
"$checker" --fix "$game" >"$work/out.txt" 2>&1
if unchanged "$game/mission1.txt" && [ "$(stat -c %a "$game/mission1.txt")" = 444 ] &&
  [ "$(said 'mission1.txt: warning: read-only; --fix leaves it')" = 1 ] && [ "$(said 'fixed:')" = 0 ]; then
  pass "a read-only briefing is left as it is, with one warning"
else
  fail "read-only briefing: mode $(stat -c %a "$game/mission1.txt"): $(grep mission1 "$work/out.txt")"
fi

fresh_game link-outside
printf '%s' "$tabbed" >"$work/shared-template.txt"
rm "$game/mission1.txt"
ln -s "$work/shared-template.txt" "$game/mission1.txt"
"$checker" --fix "$game" >"$work/out.txt" 2>&1
if unchanged "$work/shared-template.txt" && [ -L "$game/mission1.txt" ] &&
  [ "$(said 'outside the game directory; --fix leaves it')" = 1 ] && [ "$(said 'fixed:')" = 0 ]; then
  pass "a link to a file outside the game directory is left, with one warning"
else
  fail "link outside: $(grep mission1 "$work/out.txt")"
fi

fresh_game link-inside
mv "$game/mission1.txt" "$game/mission1-source.txt"
ln -s mission1-source.txt "$game/mission1.txt"
"$checker" --fix "$game" >"$work/out.txt" 2>&1
if [ -L "$game/mission1.txt" ] && ! grep -q $'\t' "$game/mission1-source.txt" && [ "$(said 'fixed:')" -ge 1 ]; then
  pass "a link within the game directory is followed and its file repaired"
else
  fail "link inside: $(grep mission1 "$work/out.txt")"
fi

if [ "$(id -u)" -eq 0 ]; then
  fresh_game owner
  chown 1234:2345 "$game/mission1.txt"
  "$checker" --fix "$game" >"$work/out.txt" 2>&1
  if [ "$(stat -c %u:%g "$game/mission1.txt")" = 1234:2345 ] && ! grep -q $'\t' "$game/mission1.txt"; then
    pass "root's repair gives the file back to its owner"
  else
    fail "owner: now $(stat -c %u:%g "$game/mission1.txt")"
  fi
fi

# A directory the repair cannot write into: read-only for a user, immutable for root.
fresh_game cannot-write
chmod a-w "$game"
blocked=no
if [ "$(id -u)" -ne 0 ]; then blocked=yes; elif chattr +i "$game" 2>/dev/null; then blocked=yes; fi
if [ "$blocked" = yes ]; then
  "$checker" --fix "$game" >"$work/out.txt" 2>&1
  if [ "$(said 'fixed:')" = 0 ] && [ "$(said 'mission1.txt: error: cannot write the repaired file')" = 1 ] &&
    unchanged "$game/mission1.txt"; then
    pass "a repair that cannot be written is not said to be fixed"
  else
    fail "cannot write: $(grep mission1 "$work/out.txt")"
  fi
  chattr -i "$game" 2>/dev/null
else
  echo "note: no directory can be made unwritable here (root, and no chattr): that case is left out"
fi
chmod u+w "$game"

# A briefing far larger than the memory --fix may take: 256 MiB of lines of 64 KiB, each with a
# tab and a lone LF. Repaired whole under a 128 MiB address-space limit, where holding the file
# (let alone its repair) cannot fit. A sanitizer build reserves more than that for itself: there
# the limit is left out, as the probe on the demo directory tells.
fresh_game huge
python3 -c "
import sys
line = b' ' * 65535 + b'\t\n'
with open(sys.argv[1], 'wb') as f:
    for _ in range(4096):
        f.write(line)" "$game/mission1.txt"
memory_kib=131072
if (ulimit -v "$memory_kib" && "$checker" "$source_dir/data" >/dev/null 2>&1); then
  (ulimit -v "$memory_kib" && exec "$checker" --fix "$game") >"$work/out.txt" 2>&1
  size=$(stat -c %s "$game/mission1.txt")
  # Each tab becomes one space (the line is past the 255 the page measures), each LF a CR LF.
  if ! grep -q $'\t' "$game/mission1.txt" && [ "$size" = $((4096 * 65538)) ] &&
    [ "$(tr -cd '\r' <"$game/mission1.txt" | wc -c)" = 4096 ] &&
    [ "$(said 'mission1.txt:1:65536: note: fixed: a tab became 1 space')" = 1 ] &&
    [ "$(said 'fixed: 4096 lone LFs became CR LF')" = 1 ]; then
    pass "--fix repairs a 256 MiB briefing within $((memory_kib / 1024)) MiB"
  else
    fail "huge --fix: size $size: $(grep -v '^[^:]*main\|^[^:]*mission[2-9]' "$work/out.txt" | head -3)"
  fi
else
  echo "note: the checker cannot start within $((memory_kib / 1024)) MiB here (a sanitizer build): that case is left out"
fi
rm -rf "$game"

# Tabs: 20,000 on one line, then a tab on each of 5,000 lines.
fresh_game tabs
python3 -c "
import sys
with open(sys.argv[1], 'wb') as f:
    f.write(b'\t' * 20000 + b'\r\n' + b'x\ty\r\n' * 5000)" "$game/mission1.txt"
"$checker" "$game" >"$work/out.txt" 2>&1
lines=$(grep -c '^.*mission1.txt' "$work/out.txt")
if [ "$lines" -le 301 ] && grep -q 'mission1.txt:1:1: warning: .*(20000 times on this line)' "$work/out.txt" &&
  grep -q 'mission1.txt: [a-z]*: and [0-9]* more findings in this file, not shown' "$work/out.txt"; then
  pass "a briefing of tabs gives a bounded report ($lines lines of it)"
else
  fail "tabs: $lines lines: $(grep mission1 "$work/out.txt" | head -3)"
fi

summary
