#!/usr/bin/env bash
# The typical run of the scripted host under valgrind, in a copy of the demo game directory: no
# invalid read or write, no use of an undefined value, nothing lost, in the program or in its
# emulated heap (the heap marks its free areas for valgrind). First the check itself is checked:
# stray accesses into the emulated heap, made on purpose, must be reported.
#   bash tests/valgrind_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"

if ! command -v valgrind >/dev/null; then
  echo "SKIP: valgrind is not installed"
  exit 77
fi
if grep -q '^VORTELLAN_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "SKIP: a sanitizer build; valgrind runs on the normal build"
  exit 77
fi
for f in main.pcx pearl.pcx mission7.txt; do
  if [ ! -f "$source_dir/data/$f" ]; then
    echo "SKIP: the demo game directory has no $f yet"
    exit 77
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
vg=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
    --track-origins=yes)

# The check bites: each fault is one valgrind error.
for fault in ReadAfterRelease ReadPastTheEnd WriteIntoFreeMemory; do
  status=0
  "${vg[@]}" "$build/heap_guard_test" --gtest_also_run_disabled_tests \
    --gtest_filter="HeapGuardUnderValgrind.DISABLED_$fault" >"$work/$fault.log" 2>&1 || status=$?
  if [ "$status" -ne 99 ] || ! grep -qE "Invalid (read|write)" "$work/$fault.log"; then
    echo "FAIL: valgrind did not report $fault in the emulated heap (status $status)"
    cat "$work/$fault.log"
    exit 1
  fi
done

run() {  # name script expected-status expected-hand-off (empty: none) [file to remove]
  local name="$1" script="$2" want_status="$3" want="$4" remove="${5:-}"
  local game="$work/$name"
  mkdir -p "$game"
  cp -r "$source_dir/data/." "$game/"
  rm -f "$game/mission.bat"
  [ -z "$remove" ] || rm -f "$game/$remove"
  printf '%b' "$script" >"$work/$name.script"
  local status=0
  (cd "$game" && "${vg[@]}" --log-file="$work/$name.valgrind" "$build/vortellan-headless" "$work/$name.script") \
    2>"$work/$name.stderr" || status=$?
  if [ -s "$work/$name.valgrind" ]; then
    echo "FAIL: valgrind found errors in the $name:"
    cat "$work/$name.valgrind"
    exit 1
  fi
  if [ "$status" -ne "$want_status" ]; then
    echo "FAIL: the $name ended with $status, expected $want_status"
    cat "$work/$name.stderr"
    exit 1
  fi
  if [ -z "$want" ]; then
    if [ -e "$game/mission.bat" ]; then
      echo "FAIL: the $name wrote a mission.bat"
      exit 1
    fi
  elif [ "$(od -An -c "$game/mission.bat" | tr -s ' ')" != "$(printf '%b' "$want" | od -An -c | tr -s ' ')" ]; then
    echo "FAIL: the $name left another mission.bat:"
    od -c "$game/mission.bat" || true
    exit 1
  fi
  echo "ok: the $name is clean under valgrind"
}

typical='click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n'
run "typical run" "$typical" 0 '@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'
run "quit" 'key esc\nkey y\n' 0 '@echo off\r\nexit\r\n'
# A run-time error on the way: its exit chain under valgrind too.
run "run with a missing briefing" "$typical" 2 '@echo off\r\nexit\r\n' mission7.txt
