#!/usr/bin/env bash
# Builds the window host alone, with only what playing needs (no authors' tools, no tests), in
# build-play/, and runs it in a window on a copy of the demo game directory (build-play/game/),
# so the source tree never gets a mission.bat. Its own build directory, because the tests'
# build/ is configured with the tools and the tests on, and neither build's options should
# reach the other. Arguments go to vortellan itself (for example --fullscreen or --scale 3).
# VORTELLAN_BUILD_ONLY=1 stops after the build and the copy, before the window opens;
# VORTELLAN_JOBS sets the build's parallelism (all processors by default).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_PLAY_PACKAGES[@]}"
build="$VORTELLAN_ROOT/build-play"
vortellan_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTELLAN_TOOLS=OFF -DVORTELLAN_TESTS=OFF
cmake --build "$build" -j "${VORTELLAN_JOBS:-$(nproc)}" --target vortellan
game="$build/game"
mkdir -p "$game"
cp -r "$VORTELLAN_ROOT/data/." "$game/"
if [ "${VORTELLAN_BUILD_ONLY:-0}" = 1 ]; then
  echo "Built $build/vortellan; the game directory is $game."
  exit 0
fi
cd "$game"
exec "$build/vortellan" "$@"
