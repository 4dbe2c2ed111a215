#!/usr/bin/env bash
# Builds the program and runs it on a copy of the demo game directory (build/game), so the
# source tree never gets a mission.bat. Extra arguments go to the build type: none needed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_BUILD_PACKAGES[@]}"
build="$VORTELLAN_ROOT/build"
vortellan_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTELLAN_TESTS=OFF
cmake --build "$build" --target vortellan vortellan-headless
game="$build/game"
mkdir -p "$game"
cp -r "$VORTELLAN_ROOT/data/." "$game/"
cd "$game"
if [ -x "$build/vortellan" ]; then
  exec "$build/vortellan"
fi
echo "The window host is not built here; running the scripted host instead." >&2
exec "$build/vortellan-headless" "${1:--}"
