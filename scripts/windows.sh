#!/usr/bin/env bash
# Cross-builds the Windows programs on this Debian machine into build-windows/: vortellan.exe,
# vortellan-headless.exe, the zip and the installer. SDL2, libpng, libinih, nettle and minizip
# come from Debian's own source packages, fetched through an apt directory of our own (the machine's sources are
# not touched) and built once into build-windows/deps/prefix, static, so the programs need no
# DLL of theirs. The code generators the build runs (the font, the palette, the icon) are
# built for this machine in build-windows/native.
# Its arguments go to the cross build's cmake (scripts/test.sh: -DVORTELLAN_WERROR=ON).
# VORTELLAN_WINDOWS_DIR sets another build directory; VORTELLAN_JOBS the parallelism.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
vortellan_need "${VORTELLAN_PLAY_PACKAGES[@]}" "${VORTELLAN_WINDOWS_PACKAGES[@]}"
jobs="${VORTELLAN_JOBS:-$(nproc)}"
out="${VORTELLAN_WINDOWS_DIR:-$VORTELLAN_ROOT/build-windows}"
deps="$out/deps"
prefix="$deps/prefix"
toolchain="$VORTELLAN_ROOT/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
mkdir -p "$out"

# The source packages, by Debian's name and the release that has them; libinih is taken from
# the next release when the mirror no longer serves bookworm's tarballs.
sources=(libsdl2/bookworm libpng1.6/bookworm "libinih/bookworm libinih/trixie" nettle/bookworm zlib/bookworm)

fetch_sources() {
  local apt="$deps/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
  {
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main"
  } >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -qq)
  apt-get "${opts[@]}" update >/dev/null
  local choice name got
  for choice in "${sources[@]}"; do
    got=0
    for name in $choice; do
      if (cd "$deps/src" && apt-get "${opts[@]}" source "$name" >/dev/null 2>&1); then
        got=1
        break
      fi
    done
    [ $got = 1 ] || { echo "cannot fetch the source package of ${choice%%/*}" >&2; exit 1; }
  done
}

# Static libraries have no dependency list of their own: their pkg-config files get the private
# libraries in Libs. zlib's static archive is copied beside them, where the -L of libpng's file
# finds it before the cross root's DLL import library, so no zlib1.dll is needed.
static_pc() {  # file
  sed -i -e '/^Libs.private:/d' -e '/^Requires.private:/d' "$1"
  sed -i -e "s|^Libs:\(.*\)$|Libs:\1 $2|" "$1"
}

build_deps() {
  rm -rf "$deps/src" "$deps/work" "$prefix"
  fetch_sources
  local src="$deps/src" work="$deps/work"
  mkdir -p "$work" "$prefix/lib/pkgconfig" "$prefix/include"
  local cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR=)

  echo "== SDL2 for Windows"
  local sdl_libs
  cmake -S "$src"/libsdl2-2.* -B "$work/sdl2" "${cross[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF >/dev/null
  cmake --build "$work/sdl2" -j "$jobs" >/dev/null
  cmake --install "$work/sdl2" >/dev/null
  sdl_libs="$(sed -n 's/^Libs.private: *//p' "$prefix/lib/pkgconfig/sdl2.pc")"
  static_pc "$prefix/lib/pkgconfig/sdl2.pc" "$sdl_libs"

  echo "== libpng for Windows"
  local zlib="/usr/$triple/lib/libz.a"
  cmake -S "$src"/libpng1.6-1.6.* -B "$work/png" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
    >/dev/null
  cmake --build "$work/png" -j "$jobs" >/dev/null
  cmake --install "$work/png" >/dev/null
  cp "$zlib" "$prefix/lib/libz.a"
  local pc
  for pc in "$prefix"/lib/pkgconfig/libpng*.pc; do
    [ -L "$pc" ] || static_pc "$pc" -lz
  done

  echo "== libinih for Windows"
  # One C file; compiled as Debian's build does, with the library's own defaults.
  local inih=("$src"/libinih-*)
  mkdir -p "$work/inih"
  "$triple-gcc-posix" -Os -c "${inih[0]}/ini.c" -o "$work/inih/ini.o"
  "$triple-ar" rcs "$prefix/lib/libinih.a" "$work/inih/ini.o"
  cp "${inih[0]}/ini.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/inih.pc" <<EOF
prefix=$prefix
Name: inih
Description: simple .INI file parser
Version: ${inih[0]##*-}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -linih
EOF
  echo "== nettle for Windows"
  # Only the hashes are used (SHA-256); the public-key half would need GMP.
  local nettle=("$src"/nettle-*)
  mkdir -p "$work/nettle"
  # Debian's patch touches aclocal.m4 and configure only; their outputs are dated after them so
  # that make does not ask for autoheader.
  touch "${nettle[0]}/configure" "${nettle[0]}/config.h.in" "${nettle[0]}/stamp-h.in"
  (cd "$work/nettle" && "${nettle[0]}/configure" --host="$triple" --prefix="$prefix" \
    CC="$triple-gcc-posix" --disable-shared --enable-static --disable-documentation \
    --disable-openssl --disable-public-key --libdir="$prefix/lib" >/dev/null &&
    make -j "$jobs" libnettle.a >/dev/null 2>&1 &&
    make install-headers install-static install-pkgconfig >/dev/null 2>&1)
  for pc in "$prefix"/lib/pkgconfig/nettle.pc "$prefix"/lib/pkgconfig/hogweed.pc; do
    [ -f "$pc" ] && static_pc "$pc" ""
  done

  echo "== minizip for Windows"
  # zlib's own zip writer, from zlib's source package as Debian's libminizip is built; zlib
  # itself is the cross root's. Only writing is used, and no encryption.
  local zlib_src=("$src"/zlib-*)
  local minizip="${zlib_src[0]}/contrib/minizip" unit
  mkdir -p "$work/minizip" "$prefix/include/minizip"
  for unit in zip ioapi; do
    "$triple-gcc-posix" -Os -DNOCRYPT -I"/usr/$triple/include" -c "$minizip/$unit.c" -o "$work/minizip/$unit.o"
  done
  "$triple-ar" rcs "$prefix/lib/libminizip.a" "$work/minizip/zip.o" "$work/minizip/ioapi.o"
  cp "$minizip/zip.h" "$minizip/ioapi.h" "$prefix/include/minizip/"
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<EOF
prefix=$prefix
Name: minizip
Description: zip file writing with zlib
Version: ${zlib_src[0]##*-}
Cflags: -I\${prefix}/include/minizip
Libs: -L\${prefix}/lib -lminizip -lz
EOF

  rm -rf "$work"
  # Written last: a cache without it is built again from the start.
  find "$src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort >"$prefix/complete"
}

# A cache made before a library joined the list is built again.
cache_complete() {
  [ -f "$prefix/complete" ] || return 1
  local name
  for name in libsdl2 libpng1.6 libinih nettle zlib; do
    grep -q "^$name-" "$prefix/complete" || return 1
  done
}
if cache_complete; then
  echo "== dependencies for Windows: in $prefix ($(tr '\n' ' ' <"$prefix/complete"))"
  # A cache copied from another build tree names that tree in its pkg-config files: the cross
  # build, which searches only its own roots, would miss the cache's zlib there and link the
  # cross root's DLL import library instead.
  built_in="$(sed -n 's/^prefix=//p' "$prefix/lib/pkgconfig/sdl2.pc")"
  if [ "$built_in" != "$prefix" ]; then
    sed -i --follow-symlinks "s|$built_in|$prefix|g" "$prefix"/lib/pkgconfig/*.pc
    rm -f "$out/CMakeCache.txt"  # which holds the libraries found before
  fi
else
  build_deps
fi

# The generators (and the icon drawer) run here, so they are built for this machine and imported by the cross build.
echo "== code generators for this machine"
native="$out/native"
vortellan_configure "$native" -DCMAKE_BUILD_TYPE=Release -DVORTELLAN_TESTS=OFF -DVORTELLAN_TOOLS=OFF
cmake --build "$native" -j "$jobs" --target font_compiler palette_compiler window_icon_table make_icon >/dev/null
{
  echo "# The build machine's code generators, for the cross build (made by scripts/windows.sh)."
  for tool in font_compiler palette_compiler window_icon_table make_icon; do
    echo "add_executable($tool IMPORTED)"
    echo "set_target_properties($tool PROPERTIES IMPORTED_LOCATION \"$native/$tool\")"
  done
} >"$native/generators.cmake"

echo "== Windows build"
# The tests of the programs under wine are always there; the unit tests only when asked for
# (-DVORTELLAN_TESTS=ON, as scripts/test.sh does), as they build GoogleTest from libgtest-dev's
# source. The script's arguments come last and win.
vortellan_configure "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$prefix" \
  -DVORTELLAN_GENERATORS="$native/generators.cmake" -DVORTELLAN_TOOLS=OFF -DVORTELLAN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE="${VORTELLAN_WINDOWS_BUILD_TYPE:-Release}" "$@"
cmake --build "$out" -j "$jobs"
echo "== made in $out:"
ls -l "$out"/vortellan-*-windows-x64.zip "$out"/vortellan-*-setup.exe
