#!/usr/bin/env bash
# Makes the wine prefix the Windows tests of one run share (build-windows/wine-programs), afresh:
# creating one takes seconds, so it is made once and every test then starts programs in it.
#   bash tests/windows/wine_prefix.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/windows/wine_support.sh"
"$wineserver" -k 2>/dev/null
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >"$build/wine-programs.log" 2>&1
"$wineserver" -w
check "wine made a prefix with a user's roaming folder (see $build/wine-programs.log)" test -d "$(appdata)"
summary
