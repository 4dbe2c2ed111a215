#!/usr/bin/env bash
# The hand-off under wine with the process killed at random moments: vortellan-headless.exe
# writes the quit form over an old fly form at its start, then the fly form at the end of the
# typical run, its writes slowed between their steps; each run is killed (SIGKILL to the wine
# process, as TerminateProcess ends it) at a random moment of the time a whole run takes. Every
# kill leaves one of the forms, whole; a temporary file may stay beside it, never in its place.
# Usage: hand_off_kill_test.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)" source_dir="$(cd "$2" && pwd)"
host="$build/vortellan-headless.exe"
[ -f "$host" ] || { echo "FAIL: $host is not built"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runs="${VORTELLAN_KILL_RUNS:-48}" parallel=4
stale=$'@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n'
quit=$'@echo off\r\nexit\r\n'
fly=$'@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'
printf 'writedelay 100000\nclick 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n' >"$work/run.txt"

start() {  # dir: runs the host there, in the background
  rm -rf "$1"
  cp -r "$source_dir/data" "$1"
  printf '%s' "$stale" >"$1/mission.bat"
  (cd "$1" && exec "$build/wine-run" "$host" ../run.txt >/dev/null 2>&1) &
}

# One whole run first, to spread the kills over all of it; it hands off the fly form.
t0=$(date +%s%N)
start "$work/whole"
wait $!
status=$?
whole_ns=$(($(date +%s%N) - t0))
[ $status = 0 ] || { echo "FAIL: an unkilled run gave status $status"; exit 1; }
[ "$(cat "$work/whole/mission.bat")" = "$(printf '%s' "$fly")" ] || { echo "FAIL: an unkilled run left no fly form"; exit 1; }

wrong=0 in_write=0 ended=0
judge() {  # dir
  local left
  if ls -A "$1" | grep -q '^\.mission\.bat\.'; then in_write=$((in_write + 1)); fi
  if [ ! -f "$1/mission.bat" ] || [ -L "$1/mission.bat" ]; then
    echo "FAIL: $1: no regular mission.bat"
    wrong=$((wrong + 1))
    return
  fi
  left="$(od -An -c "$1/mission.bat")"
  case "$left" in
    "$(printf '%s' "$stale" | od -An -c)" | "$(printf '%s' "$quit" | od -An -c)" | "$(printf '%s' "$fly" | od -An -c)") ;;
    *)
      echo "FAIL: $1: mission.bat holds $left"
      wrong=$((wrong + 1))
      ;;
  esac
}

for ((i = 0; i < runs; i += parallel)); do
  pids=() dirs=()
  for ((w = 0; w < parallel && i + w < runs; ++w)); do
    dir="$work/run$((i + w))"
    start "$dir"
    pids+=($!) dirs+=("$dir")
  done
  killers=()
  for ((w = 0; w < ${#pids[@]}; ++w)); do
    # Moments of their own for each run, spread over the whole run, the same at every test.
    at=$(awk -v seed=$((i + w)) -v ns="$whole_ns" 'BEGIN { srand(seed * 7919 + 17); printf "%.3f", rand() * ns / 1e9 }')
    (sleep "$at" && kill -KILL "${pids[w]}" 2>/dev/null) &
    killers+=($!)
  done
  for ((w = 0; w < ${#pids[@]}; ++w)); do
    wait "${pids[w]}" 2>/dev/null
    [ $? = 0 ] && ended=$((ended + 1))
    wait "${killers[w]}" 2>/dev/null
    judge "${dirs[w]}"
  done
done
echo "$runs runs: $in_write killed inside a write, $ended ended before their kill, $wrong wrong"
[ $wrong = 0 ] || exit 1
# Enough kills must land inside a write, or the test shows nothing.
[ $in_write -ge $((runs / 8)) ] || { echo "FAIL: only $in_write kills landed inside a write"; exit 1; }
echo "every kill left a whole form"
