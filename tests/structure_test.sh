#!/usr/bin/env bash
# scripts/structure.py on small trees of its own, one a case: what counts as an edge, the
# floors it draws, the rings and the folders it leaves out; then on the source tree itself.
# Usage: structure_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source_dir="$(cd "$2" && pwd)"
script="$source_dir/scripts/structure.py"
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# tree NAME FILE=INCLUDES... : FILE holds one #include "X" line per comma-separated X; a leading
# < writes the include with angle brackets.
tree() {
  local dir="$work/$1"; shift
  mkdir -p "$dir"
  local entry file
  for entry in "$@"; do
    file="${entry%%=*}"
    mkdir -p "$dir/$(dirname "$file")"
    : >"$dir/$file"
    [ "$entry" = "$file" ] && continue
    local IFS=,
    for inc in ${entry#*=}; do
      if [ "${inc#<}" != "$inc" ]; then echo "#include <${inc#<}>"; else echo "#include \"$inc\""; fi
    done >"$dir/$file"
  done
}

# expect NAME STATUS LINE... : the script on tree NAME exits with STATUS and prints every LINE
# (a whole line, spaces squeezed); a LINE starting with ! must not be printed.
expect() {
  local name="$1" status="$2"; shift 2
  local out rc
  out="$(python3 "$script" "$work/$name" | tr -s ' ' | sed 's/^ //')"
  rc=${PIPESTATUS[0]}
  [ "$rc" = "$status" ] || fail "$name: exit status $rc, expected $status"
  local line
  for line in "$@"; do
    if [ "${line#!}" != "$line" ]; then
      grep -qxF -- "${line#!}" <<<"$out" && fail "$name: printed '${line#!}'"
    else
      grep -qxF -- "$line" <<<"$out" || fail "$name: no line '$line' in:"$'\n'"$out"
    fi
  done
}

# Includes counted per line, from every file of the folder; one beside the file wins over one
# from the root; a folder's includes of itself, system headers and unknown files are no edge.
tree counts base/b.h base/c.h top/d.h "top/a.cpp=base/b.h,base/c.h,d.h" "top/e.cpp=base/b.h,<base/c.h>,gone.h,<vector>"
expect counts 0 "top -> base 3" "1 top" "0 base" "!top -> top"
tree beside lib/x.h lib/sub/x.h "app/m.cpp=lib/x.h" "lib/sub/y.cpp=x.h" "lib/sub/z.cpp=../x.h"
expect beside 0 "app -> lib 1" "lib/sub -> lib 1" "!lib/sub -> lib/sub"

# Floors: one above the highest included folder, then raised right under the lowest includer:
# shared (which includes only ground) stands beside mid, under top, not at floor 1 beside low.
tree floors ground/g.h "low/l.h=ground/g.h" "mid/m.h=low/l.h" "shared/s.h=ground/g.h" \
  "top/t.cpp=mid/m.h,shared/s.h" "side/s.cpp=ground/g.h"
expect floors 0 "3 top" "2 mid shared" "1 low side" "0 ground" \
  "Every include runs down a floor or more: none within a floor, none up."

# Folders including each other share a floor and are named as a ring; the status says so.
tree ring "a/a.h=b/b.h" "b/b.h=c/c.h" "c/c.h=a/a.h,base/x.h" base/x.h "top/t.cpp=a/a.h"
expect ring 1 "Cycle: a <-> b <-> c" "2 top" "1 a b c" "0 base"

# tests/ and bench/ at the root, build directories and hidden ones are not the program's.
tree left_out base/b.h "app/a.cpp=base/b.h" "tests/t.cpp=app/a.h,base/b.h" "bench/b.cpp=base/b.h" \
  "build-x/g.cpp=base/b.h" ".cache/c.cpp=base/b.h" "app/tests/u.cpp=base/b.h"
expect left_out 0 "app -> base 1" "app/tests -> base 1" "!tests -> base 1" "!bench -> base 1" "!build-x -> base 1" \
  "!.cache -> base 1"

# The source tree: no ring, no include within a floor or up, and the three hosts on one floor.
out="$(python3 "$script" "$source_dir")" || fail "the source tree: exit status $?:"$'\n'"$out"
hosts_floor="$(grep -E '^ +[0-9]+ +.*hosts/sdl' <<<"$out" | tr -s ' ' | cut -d' ' -f3- | tr ' ' '\n' | grep '^hosts/' | sort | tr '\n' ' ')"
[ "$hosts_floor" = "hosts/headless hosts/sdl hosts/web " ] ||
  fail "the hosts' floor holds '$hosts_floor':"$'\n'"$out"

[ $failures = 0 ] && echo "structure: all cases passed"
exit $((failures > 0))
