#!/usr/bin/env bash
# Checks first that every C++ file keeps the project's format (.clang-format), then builds and
# runs every test three ways, each with warnings as errors: GCC RelWithDebInfo, the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and clang Release.
# Then the web build, in a real headless Chromium, and the Windows build (scripts/windows.sh)
# with its tests under wine. VORTELLAN_SKIP_SANITIZE=1, VORTELLAN_SKIP_CLANG=1,
# VORTELLAN_SKIP_WEB=1 or VORTELLAN_SKIP_WINDOWS=1 leave a build out; VORTELLAN_JOBS sets the
# parallelism (all processors by default).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_BUILD_PACKAGES[@]}" "${VORTELLAN_TEST_PACKAGES[@]}" "${VORTELLAN_WEB_PACKAGES[@]}" \
  "${VORTELLAN_WINDOWS_PACKAGES[@]}"
jobs="${VORTELLAN_JOBS:-$(nproc)}"
# The format check costs seconds and fails at once, before minutes of builds.
echo "== format"
vortellan_cpp_files() {  # the C++ files of the tree: git's tracked ones, or any outside build dirs
  if git -C "$VORTELLAN_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$VORTELLAN_ROOT" ls-files -z -- '*.cpp' '*.h'
  else
    (cd "$VORTELLAN_ROOT" && find . -path './build*' -prune -o -path './.*' -prune -o \
      \( -name '*.cpp' -o -name '*.h' \) -type f -printf '%P\0')
  fi
}
mapfile -t unformatted < <(vortellan_cpp_files | (cd "$VORTELLAN_ROOT" && xargs -0 -r -n 20 -P "$jobs" \
  sh -c 'for f; do [ -f "$f" ] || continue; clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh) | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "These files do not match .clang-format (clang-format -i FILE... mends them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
status=0
failures=()  # "suite: test" for every test that failed, repeated at the very end
failed_dirs=()
run_suite() {  # name build-dir cmake-options...
  local name="$1" dir="$2"; shift 2
  echo "== $name build"
  # Every option named, so none stays from an earlier configure of the same directory (an older
  # run.sh configured build/ with the tests off); the suite's own options come after and win.
  vortellan_configure "$dir" -DVORTELLAN_WERROR=ON -DVORTELLAN_TESTS=ON -DVORTELLAN_TOOLS=ON \
    -DVORTELLAN_SANITIZE=OFF -DVORTELLAN_BENCH=OFF -DVORTELLAN_FUZZ=OFF "$@"
  cmake --build "$dir" -j "$jobs"
  echo "== $name tests"
  if ! (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs"); then
    status=1
    failed_dirs+=("$dir")
    local log="$dir/Testing/Temporary/LastTestsFailed.log" line
    if [ -s "$log" ]; then
      while IFS= read -r line; do failures+=("$name: $line"); done < "$log"
    else
      failures+=("$name: ctest failed without a list of tests")
    fi
  fi
}
run_suite normal "$VORTELLAN_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${VORTELLAN_SKIP_SANITIZE:-0}" != 1 ]; then
  run_suite sanitizer "$VORTELLAN_ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DVORTELLAN_SANITIZE=ON
fi
if [ "${VORTELLAN_SKIP_CLANG:-0}" != 1 ]; then
  run_suite clang "$VORTELLAN_ROOT/build-clang" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
# The site in a real Chromium, against the normal build's scripted host.
if [ "${VORTELLAN_SKIP_WEB:-0}" != 1 ]; then
  echo "== web build"
  vortellan_build_web -DVORTELLAN_WERROR=ON
  echo "== web tests"
  python3 "$VORTELLAN_ROOT/tests/web_page_test.py" "$VORTELLAN_ROOT/build-web/site" \
    "$VORTELLAN_ROOT/build/vortellan-headless" "$VORTELLAN_ROOT" "$VORTELLAN_ROOT/build-web/web_page_test" ||
    { status=1; failures+=("web: tests/web_page_test.py"); }
  # The recordings every host replays, in the page too.
  python3 "$VORTELLAN_ROOT/tests/web_recordings_test.py" "$VORTELLAN_ROOT/build-web/site" \
    "$VORTELLAN_ROOT/build/vortellan-headless" "$VORTELLAN_ROOT" ||
    { status=1; failures+=("web: tests/web_recordings_test.py"); }
fi
# The Windows programs, cross-built, and their tests under wine (a missing wine fails them).
if [ "${VORTELLAN_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== windows build"
  if VORTELLAN_JOBS="$jobs" bash "$VORTELLAN_ROOT/scripts/windows.sh" -DVORTELLAN_WERROR=ON -DVORTELLAN_TESTS=ON; then
    echo "== windows tests"
    if ! (cd "$VORTELLAN_ROOT/build-windows" && ctest --output-on-failure --no-tests=error -j "$jobs"); then
      status=1
      failed_dirs+=("$VORTELLAN_ROOT/build-windows")
      log="$VORTELLAN_ROOT/build-windows/Testing/Temporary/LastTestsFailed.log"
      if [ -s "$log" ]; then
        while IFS= read -r line; do failures+=("windows: $line"); done <"$log"
      else
        failures+=("windows: ctest failed without a list of tests")
      fi
    fi
  else
    status=1
    failures+=("windows: scripts/windows.sh failed")
  fi
fi
# A long log is often read from its end: the failed tests once more, their output last
# (whether they fail again, and why; the status stays failed either way), then their names.
if [ $status != 0 ]; then
  for dir in "${failed_dirs[@]}"; do
    echo "== rerun of the failed tests in $dir"
    (cd "$dir" && ctest --rerun-failed --output-on-failure 2>&1 | tail -n 80) || true
  done
  echo "== FAILED"
  printf '%s\n' "${failures[@]}"
fi
exit $status
