#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_BUILD_PACKAGES[@]}" "${VORTELLAN_TEST_PACKAGES[@]}"
jobs="$(nproc)"
status=0
run_suite() {  # name build-dir cmake-options...
  local name="$1" dir="$2"; shift 2
  echo "== $name build"
  vortellan_configure "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  echo "== $name tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || status=1
}
run_suite normal "$VORTELLAN_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${VORTELLAN_SKIP_SANITIZE:-0}" != 1 ]; then
  run_suite sanitizer "$VORTELLAN_ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DVORTELLAN_SANITIZE=ON
fi
exit $status
