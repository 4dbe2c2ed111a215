#!/usr/bin/env bash
# Fuzzes every reader of hostile input for SECONDS each, all targets at once (one core each):
#   bash scripts/fuzz.sh SECONDS [TARGET...]
# Targets: pcx_loader, briefing, draw_text, script_reader, picture_tool_load (all by default). Builds them with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, seeds each
# from our fixtures, and prints the executions and findings of each. Exit status 1 when anything
# was found; the inputs are kept in build-fuzz/findings/TARGET/. See docs/robustness.md.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: bash scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 64
fi
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pcx_loader briefing draw_text script_reader picture_tool_load)

vortellan_need "${VORTELLAN_PLAY_PACKAGES[@]}" "${VORTELLAN_FUZZ_PACKAGES[@]}"
build="$VORTELLAN_ROOT/build-fuzz"
vortellan_configure "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTELLAN_FUZZ=ON -DVORTELLAN_TESTS=OFF -DVORTELLAN_TOOLS=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_seeds "${targets[@]/#/fuzz_}"
bin="$build/tests/fuzz"

# Seeds: the fixtures of the normal tests, the demo game directory, and every input a fuzzer
# found before. Corpora grow in build-fuzz/corpus/ from one run to the next.
seeds="$build/seeds"
rm -rf "$seeds"
"$bin/fuzz_seeds" "$seeds"
copy_seeds() {  # target files...
  local target="$1"; shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$seeds/$target/" || true; done
}
shopt -s nullglob
copy_seeds pcx_loader "$VORTELLAN_ROOT"/data/*.pcx "$VORTELLAN_ROOT"/tests/fixtures/*.pcx
copy_seeds briefing "$VORTELLAN_ROOT"/data/*.txt
mkdir -p "$seeds/picture_tool_load"
copy_seeds picture_tool_load "$VORTELLAN_ROOT"/tests/fixtures/*.png "$VORTELLAN_ROOT"/tests/fixtures/*.gif
for target in "${targets[@]}"; do
  copy_seeds "$target" "$VORTELLAN_ROOT"/tests/fuzz/regressions/"$target"/*
done

declare -A max_len=([pcx_loader]=131072 [briefing]=16384 [draw_text]=1024 [script_reader]=4096
  [picture_tool_load]=65536)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  "$bin/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "$seeds/$target" >"$build/fuzz-$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-14s %14s %10s %9s\n' target executions corpus findings
for target in "${targets[@]}"; do
  log="$build/fuzz-$target.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  found=("$build/findings/$target"/*)
  printf '%-14s %14s %10s %9s\n' "$target" "${runs:-?}" "$(ls "$build/corpus/$target" | wc -l)" "${#found[@]}"
  if [ ${#found[@]} -gt 0 ]; then
    status=1
    grep -m1 -E "^$target: |ERROR: " "$log" | sed 's/^/    /' || true
    printf '    %s\n' "${found[@]}"
  fi
done
[ $status -eq 0 ] || echo "Findings above; each log is in $build/fuzz-TARGET.log" >&2
exit $status
