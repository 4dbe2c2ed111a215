#!/usr/bin/env bash
# vortellan-check's peak memory on briefings no author would write: 1 GiB of ordinary lines, the
# same with a tab and a lone LF on every line repaired by --fix, and 32 MB of tabs (one line of
# them, and lines of seven), against the demo directory as the
# reference measured in the same run. Prints the peak resident set of each (GNU time) and the
# report's length; the memory must stay within 64 MiB whatever the file's size.
#   bash bench/check_memory.sh BUILD_DIR [SCRATCH_DIR]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [SCRATCH_DIR]}" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=${2:-$(mktemp -d "${TMPDIR:-/tmp}/vortellan-check-memory-XXXXXX")}
trap 'rm -rf "$scratch"' EXIT
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian: apt-get install time)" >&2; exit 1; }

measure() {  # name dir [option]
  local out="$scratch/$1.out" times="$scratch/$1.time"
  /usr/bin/time -f '%M' -o "$times" "$build/vortellan-check" ${3:+"$3"} "$2" >"$out" 2>&1 || true
  printf '%-28s %8d KiB peak, %6d report lines, %9d bytes of report\n' "$1" "$(tail -1 "$times")" \
    "$(wc -l <"$out")" "$(wc -c <"$out")"
}

game() { mkdir -p "$scratch/$1" && cp "$source_dir"/data/* "$scratch/$1/"; }
game reference
game lines
python3 - "$scratch/lines/mission1.txt" <<'PY'
import sys
line = b"The convoy sails at dawn; keep the escorts close and watch the sky.\r\n"
block = line * (1 << 14)
with open(sys.argv[1], "wb") as f:
    for _ in range((1 << 30) // len(block)):
        f.write(block)
PY
game repair
python3 - "$scratch/repair/mission1.txt" <<'PY'
import sys
line = b"The convoy sails at dawn;\tkeep the escorts close and watch the sky.\n"
block = line * (1 << 14)
with open(sys.argv[1], "wb") as f:
    for _ in range((1 << 30) // len(block)):
        f.write(block)
PY
game tabs
python3 - "$scratch/tabs" <<'PY'
import sys
open(sys.argv[1] + "/mission1.txt", "wb").write(b"\t" * (32 * 1000 * 1000))
open(sys.argv[1] + "/mission2.txt", "wb").write((b"\t" * 7 + b"\r\n") * (32 * 1000 * 1000 // 9))
PY
measure "demo directory (reference)" "$scratch/reference"
measure "1 GiB briefing" "$scratch/lines"
measure "1 GiB briefing, --fix" "$scratch/repair" --fix
measure "32 MB of tabs, twice" "$scratch/tabs"
