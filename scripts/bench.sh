#!/usr/bin/env bash
# Builds the benchmarks in release mode (build-bench/), runs them all and prints one table:
# every figure as a ratio against its reference measured in the same run, with the targets
# marked met or missed. Extra arguments go to every benchmark program (for example
# --benchmark_min_time=1). VORTELLAN_BENCH_REPETITIONS sets the repetitions (default 5).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_BUILD_PACKAGES[@]}" "${VORTELLAN_BENCH_PACKAGES[@]}"
build="$VORTELLAN_ROOT/build-bench"
vortellan_configure "$build" -DCMAKE_BUILD_TYPE=Release -DVORTELLAN_BENCH=ON -DVORTELLAN_TESTS=OFF -DVORTELLAN_TOOLS=ON
# Build output goes to standard error with the benchmarks' own, the table alone to standard output.
cmake --build "$build" --target benchmarks >&2
# The window host is built wherever the configure step found SDL2; that is in the cache. (Asking
# Ninja's "--target help" would not do: it lists only phony targets, never the programs.)
if grep -q '^SDL2_FOUND:INTERNAL=1$' "$build/CMakeCache.txt"; then
  cmake --build "$build" --target vortellan >&2
fi

# VORTELLAN_BENCH_RESULTS=DIR keeps the programs' JSON output there; otherwise it is temporary.
if [ -n "${VORTELLAN_BENCH_RESULTS:-}" ]; then
  results="$VORTELLAN_BENCH_RESULTS"
  mkdir -p "$results"
else
  results="$(mktemp -d)"
  trap 'rm -rf "$results"' EXIT
fi
repetitions="${VORTELLAN_BENCH_REPETITIONS:-5}"
for name in pcx screen text colours scroll program tools; do
  echo "== ${name}_bench" >&2
  "$build/bench/${name}_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/${name}_bench.json" --benchmark_out_format=json "$@" >&2
done
echo "== window host" >&2
bash "$VORTELLAN_ROOT/bench/window_memory.sh" "$build" "$results/window.json" >&2 || true
echo "== window host under a moving pointer" >&2
bash "$VORTELLAN_ROOT/bench/pointer_cost.sh" "$build" "$results/pointer.json" auto >&2 || true
# The Windows build's scripted host under wine, when scripts/windows.sh has made it.
if [ -f "$VORTELLAN_ROOT/build-windows/vortellan-headless.exe" ]; then
  echo "== vortellan-headless.exe under wine" >&2
  python3 "$VORTELLAN_ROOT/bench/wine_cost.py" "$build" "$VORTELLAN_ROOT/build-windows" "$results/wine.json" \
    "$repetitions" >&2 || true
fi
echo >&2
python3 "$VORTELLAN_ROOT/bench/report.py" "$results"
