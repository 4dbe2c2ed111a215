#!/usr/bin/env bash
# The install and the package as a user gets them: `cmake --install` into a DESTDIR gives the
# programs, the demo, the man pages, the desktop entry, the icons, the AppStream entry and the
# docs; the desktop files pass their validators and every man page passes `man --warnings`;
# the installed vortellan-headless plays the typical run on the installed demo to world 6; and
# the Debian package from `cpack -G DEB`, unpacked into a clean root, does the same.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vortellan-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/support/checks.sh"
for tool in desktop-file-validate appstreamcli man dpkg-deb dpkg-shlibdeps cpack identify lintian gzip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed and not installed (scripts/setup.sh lists it)"; exit 1; }
done

typical='click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n'
world6=$'@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'

# The files of an installed tree under ROOT/usr.
check_tree() {  # root what
  local root=$1 what=$2 usr="$1/usr"
  local expected=(games/vortellan games/vortellan-headless share/vortellan/demo/main.pcx
    share/vortellan/demo/pearl.pcx share/vortellan/demo/mission7.txt share/man/man6/vortellan.6.gz
    share/man/man6/vortellan-headless.6.gz share/applications/vortellan.desktop
    share/metainfo/org.vortellan.Vortellan.metainfo.xml share/doc/vortellan/README.md
    share/doc/vortellan/LICENSE share/doc/vortellan/copyright share/doc/vortellan/changelog.gz
    share/doc/vortellan/docs/architecture.md)
  [ -x "$build/vortellan-check" ] && expected+=(games/vortellan-check share/man/man6/vortellan-check.6.gz)
  check "$what: no program outside PREFIX/games, where Debian keeps games" test ! -e "$usr/bin"
  # Compressed as Debian keeps them: the same bytes from the same source.
  for page in "$source_dir"/man/*.6; do
    local name=$(basename "$page")
    check "$what: $name.gz is $name compressed" cmp -s <(gzip -dc "$usr/share/man/man6/$name.gz") "$page"
  done
  for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/vortellan.png"); done
  local missing=()
  for file in "${expected[@]}"; do [ -f "$usr/$file" ] || missing+=("$file"); done
  check "$what holds every file (missing: ${missing[*]:-none})" test ${#missing[@]} -eq 0
  local sizes=
  for size in 16 48 256; do
    sizes+="$(identify -format '%wx%h:%[channels] ' "$usr/share/icons/hicolor/${size}x${size}/apps/vortellan.png" 2>/dev/null)"
  done
  check "$what: the icons are drawn at their sizes with transparency ($sizes)" \
    test "$sizes" = "16x16:srgba 48x48:srgba 256x256:srgba "
  check "$what: the desktop entry passes desktop-file-validate" \
    desktop-file-validate "$usr/share/applications/vortellan.desktop"
  check "$what: the desktop entry is a game" grep -q "^Categories=Game;" "$usr/share/applications/vortellan.desktop"
  check "$what: the AppStream entry passes appstreamcli validate" \
    appstreamcli validate --no-net "$usr/share/metainfo/org.vortellan.Vortellan.metainfo.xml"
  # Its screenshots are pictures of docs/, at the sizes it gives.
  local shot size shots=0
  while read -r size shot; do
    shots=$((shots + 1))
    check "$what: the AppStream screenshot $shot is docs/$shot at $size" \
      test "$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$source_dir/docs/$shot" 2>/dev/null)" = "$size"
  done < <(sed -n 's|.*width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\.png\)</image>.*|\1x\2 \3|p' \
    "$usr/share/metainfo/org.vortellan.Vortellan.metainfo.xml")
  check "$what: the AppStream entry has screenshots ($shots)" test "$shots" -ge 1
  # The typical run, by the installed program on the installed demo.
  local demo="$usr/share/vortellan/demo"
  rm -f "$demo/mission.bat"
  printf "$typical" >"$work/typical.txt"
  (cd "$work" && "$usr/games/vortellan-headless" typical.txt "$demo") 2>"$work/run.err"
  local status=$?
  check "$what: the installed vortellan-headless plays the typical run with status 0 (got $status: $(head -c 200 "$work/run.err"))" \
    test $status -eq 0
  printf '%s' "$world6" >"$work/world6.bat"
  check "$what: it flies world 6" cmp -s "$demo/mission.bat" "$work/world6.bat"
  check "$what: it says its version" test "$("$usr/games/vortellan-headless" --version)" = "vortellan-headless 1.0.0"
}

# ---- The man pages, in the source --------------------------------------------------------------
for page in "$source_dir"/man/*.6; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  check "$(basename "$page") has no warnings from man --warnings${warnings:+: $warnings}" test -z "$warnings"
  check "$(basename "$page") renders" test -n "$(MANWIDTH=80 man -l "$page" 2>/dev/null | head -n 3)"
done

# ---- cmake --install into a DESTDIR -----------------------------------------------------------
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -n 3 "$work/install.log")"
check_tree "$work/destdir" "the DESTDIR install"
check "nothing is installed outside the prefix" test "$(ls "$work/destdir")" = usr

# ---- The Debian package -------------------------------------------------------------------------
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
  fail "cpack -G DEB failed: $(tail -n 5 "$work/cpack.log")"
deb=$(ls "$work"/package/vortellan_1.0.0_*.deb 2>/dev/null | head -n 1)
check "cpack made vortellan_1.0.0_ARCH.deb ($(basename "${deb:-none}"))" test -n "$deb"
if [ -n "$deb" ]; then
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for library in libc6 libpng16-16 libinih1 libnettle8 libminizip1; do
    check "the package depends on $library, found from the linked libraries" grep -q "$library" <<<"$depends"
  done
  [ -x "$build/vortellan" ] && check "and on libsdl2" grep -q "libsdl2-2.0-0" <<<"$depends"
  check "the package is in section games" test "$(dpkg-deb -f "$deb" Section)" = games
  # Debian's own package checker: no error and no warning.
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  problems=$(grep -E '^[EW]: ' "$work/lintian.log")
  check "lintian finds no error or warning in the package${problems:+: $problems}" test -z "$problems"
  check "the description shows no stray semicolons" bash -c '! dpkg-deb -f "$1" Description | grep -q ";"' _ "$deb"
  dpkg -x "$deb" "$work/root"
  check_tree "$work/root" "the unpacked package"
  # Every dependency can be met from this machine's package lists, as `apt-get install ./deb`
  # would meet them on a fresh Debian 12.
  # (Only where apt has package lists to look in.)
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null &&
    [[ "$(apt-cache policy libsdl2-2.0-0 2>/dev/null)" == *"Candidate: "[0-9]* ]]; then
    simulate() { apt-get install --simulate "$deb" >"$work/apt.log" 2>&1; }
    check "apt-get can install the package here" simulate || tail -n 5 "$work/apt.log"
  fi
fi

[ $failures = 0 ] && echo PASS || exit 1
