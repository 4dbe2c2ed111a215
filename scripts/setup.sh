# Sourced by every script here: installs what its build needs on a Debian machine.
# As root it uses apt-get; otherwise it names the packages to install and stops.
VORTELLAN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

vortellan_need() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
      || { echo "apt-get install failed for: ${missing[*]}" >&2; exit 1; }
  else
    echo "Please install these packages first (as root):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# The packages, by what they are for; each script installs the lists it uses. A list adds to the
# lists installed with it (the tests' to the default build's), and a package two purposes need
# of their own is named in both.
#
# Playing (scripts/run.sh): the window host vortellan. The compiler and build tools; libpng
# writes the screenshots, SDL2 is the window, libinih reads its settings file, libX11 only
# asks a bare X server whether a window manager runs (full screen without one), and nettle's
# SHA-256 gives the digests of screens and files that recordings carry; minizip (zlib's zip
# writer) writes the problem report's archive.
VORTELLAN_PLAY_PACKAGES=(cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev libinih-dev libx11-dev nettle-dev
  libminizip-dev)
# The authors' tools vortellan-check and vortellan-pcx, built unless -DVORTELLAN_TOOLS=OFF: ICU
# names and transliterates characters, nlohmann-json writes the JSON findings; SDL2_image reads
# authors' pictures (zlib checks a PNG's chunks first), pixman scales them, libimagequant
# chooses their palettes.
VORTELLAN_TOOLS_PACKAGES=(libicu-dev nlohmann-json3-dev libsdl2-image-dev libpixman-1-dev libimagequant-dev zlib1g-dev)
# The whole default build (cmake with no options, as in the README's Installing): both of the above.
VORTELLAN_BUILD_PACKAGES=("${VORTELLAN_PLAY_PACKAGES[@]}" "${VORTELLAN_TOOLS_PACKAGES[@]}")
# The tests (scripts/test.sh, with the default build and the web build): clang for its own build
# and clang-format for the format check; GoogleTest; ImageMagick compares and measures shots;
# an X server of the tests' own (Xvfb) with openbox as its window manager, xdotool to drive the
# window, xwd (x11-apps) and xprop (x11-utils) to look at it; valgrind and strace; python3 for
# the scripts; Chromium for the web page; and for the install and the package's checks
# desktop-file-validate, appstreamcli, man, dpkg-deb with dpkg-shlibdeps (dpkg-dev), file and
# lintian.
# (tests/fixtures/make_pcx_fixtures.sh, which draws the PCX fixtures again, also needs netpbm.)
VORTELLAN_TEST_PACKAGES=(clang clang-format libgtest-dev libgmock-dev imagemagick xvfb openbox xdotool x11-apps
  x11-utils valgrind strace python3 chromium desktop-file-utils appstream man-db dpkg-dev file lintian)
# The web build (scripts/web.sh): Debian's emscripten with its own clang, lld, binaryen and node,
# terser to minify the site's scripts, and python3 for the site's server.
VORTELLAN_WEB_PACKAGES=(cmake ninja-build emscripten terser python3)
# The benchmarks (scripts/bench.sh, with the default build: the tools are measured too): Google
# Benchmark, the peer decoders they are measured against (libavcodec, SDL2_image, FreeImage),
# python3 for the table, and an X server, xdotool, xwd, XTest, DAMAGE and MIT-SHM for the window
# host.
VORTELLAN_BENCH_PACKAGES=(libbenchmark-dev libavcodec-dev libsdl2-image-dev libfreeimage-dev python3 xvfb xdotool
  x11-apps libxtst6 libxdamage1 libxext6)
# Fuzzing (scripts/fuzz.sh, with the playing packages): clang with its libFuzzer and sanitizer
# runtimes.
VORTELLAN_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Windows (scripts/windows.sh, with the playing packages for the build machine's code generators):
# the mingw-w64 cross compiler and its zlib; dpkg-dev and the archive keyring to fetch and unpack
# Debian's sources of SDL2, libpng, libinih, nettle and zlib (for minizip; m4 for nettle's build); nsis makes
# the installer and zip the zip; wine64 runs the Windows programs for the tests, with Xvfb,
# xdotool, ImageMagick and unzip beside it.
VORTELLAN_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev debian-archive-keyring
  xz-utils m4 nsis zip unzip wine64 xvfb xdotool imagemagick)

vortellan_configure() {  # build-dir [cmake options...]
  local dir="$1"; shift
  cmake -S "$VORTELLAN_ROOT" -B "$dir" -G Ninja "$@" >/dev/null || exit 1
}

vortellan_build_web() {  # [cmake options...]: builds build-web/site/ with emscripten
  # emscripten's own tools need Debian's node modules when the machine's node is not Debian's.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  emcmake cmake -S "$VORTELLAN_ROOT" -B "$VORTELLAN_ROOT/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORTELLAN_TESTS=OFF "$@" >/dev/null || exit 1
  cmake --build "$VORTELLAN_ROOT/build-web" -j "${VORTELLAN_JOBS:-$(nproc)}" || exit 1
}
