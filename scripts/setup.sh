# Sourced by run.sh and test.sh: installs what the build needs on a Debian machine.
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

VORTELLAN_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev)
VORTELLAN_TEST_PACKAGES=(clang libgtest-dev libgmock-dev netpbm imagemagick xvfb xdotool x11-apps valgrind python3 chromium strace)
# The web build (scripts/web.sh): Debian's emscripten with its own clang, lld and binaryen, and
# python3 for the site's server.
VORTELLAN_WEB_PACKAGES=(cmake ninja-build emscripten python3)
# The tools beside the program: ICU names and transliterates characters, nlohmann-json writes
# the JSON findings; SDL2_image reads authors' pictures, pixman scales them, libimagequant
# chooses their palettes.
VORTELLAN_BUILD_PACKAGES+=(libicu-dev nlohmann-json3-dev libsdl2-image-dev libpixman-1-dev libimagequant-dev)
# The benchmarks (scripts/bench.sh): Google Benchmark, the peer decoders they are measured
# against, python3 for the table, and an X server, xdotool, xwd and XTest for the window host.
VORTELLAN_BENCH_PACKAGES=(libbenchmark-dev libavcodec-dev libsdl2-image-dev libfreeimage-dev python3 xvfb xdotool x11-apps libxtst6)
# Fuzzing (scripts/fuzz.sh): clang with its libFuzzer and sanitizer runtimes.
VORTELLAN_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The window host's settings file; the install, the package and the desktop files' checks.
VORTELLAN_BUILD_PACKAGES+=(libinih-dev)
VORTELLAN_TEST_PACKAGES+=(desktop-file-utils appstream man-db dpkg-dev file x11-utils openbox lintian)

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
