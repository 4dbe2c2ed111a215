#!/usr/bin/env bash
# Walks the demo game directory with the scripted host and writes a shot of every screen to
# docs/screens/. Usage: tools/take_screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target vortellan-headless >/dev/null
out="$root/docs/screens"
mkdir -p "$out"
game="$(mktemp -d)"
trap 'rm -rf "$game"' EXIT
cp -r "$root/data/." "$game/"
run() { (cd "$game" && "$build/vortellan-headless" -) || true; }
run <<EOF2 >/dev/null 2>&1
move 150 150
shot $out/1-main-menu.png
move 55 17
shot $out/2-main-menu-lit.png
click 55 47
shot $out/3-encyclopedia.png
key enter
key esc
shot $out/4-exit-question.png
key n
click 55 17
move 150 185
shot $out/5-campaign-menu.png
click 55 32
move 290 100
shot $out/6-side-menu.png
click 205 17
move 290 20
shot $out/7-united-states-list.png
click 160 62
move 300 100
shot $out/8-briefing.png
key esc
key esc
click 55 32
click 110 17
move 290 20
shot $out/9-japan-list.png
EOF2
run <<EOF2 >/dev/null 2>&1
nomouse
shot $out/0-no-mouse.png
EOF2
ls "$out"
