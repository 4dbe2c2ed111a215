# Sourced by the tests that run the Windows programs under wine, after they set build and
# source_dir. wine and its X server are part of what these tests test: a missing one fails.
source "$source_dir/tests/support/checks.sh"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "FAIL: wine64 is not installed (Debian: apt-get install wine64)"; exit 1; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# The prefix the fixture made for this run (wine_prefix.sh), or one of the test's own.
export WINEPREFIX="${WINEPREFIX:-$build/wine-programs}" WINEDEBUG=-all
# No menu entries, icons or file types for the desktop of the machine running the tests.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# and whatever wine keeps for the desktop stays in the build tree too.
export XDG_CONFIG_HOME="$build/wine-desktop/config" XDG_DATA_HOME="$build/wine-desktop/share"
# The prefix's own user folder, as Windows sees %APPDATA%.
appdata() {
  local user
  user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
  echo "$WINEPREFIX/drive_c/users/$user/AppData/Roaming"
}

# unpack_zip DIR: the zip, unpacked into DIR; sets package to its one folder.
unpack_zip() {
  local zips=("$build"/vortellan-*-windows-x64.zip)
  [ -f "${zips[0]}" ] || { echo "FAIL: no zip in $build"; exit 1; }
  unzip -q -o "${zips[0]}" -d "$1"
  package=$(echo "$1"/vortellan-*)
  [ -d "$package" ] || { echo "FAIL: the zip has no vortellan-VERSION folder"; exit 1; }
}

# The typical run of the scripted host's scripts: to the Pearl Harbor briefing of the P-26,
# then FLY MISSION; and the two hand-off forms, by their bytes.
typical_script='click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n'
fly_bytes=$'@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n'
quit_bytes=$'@echo off\r\nexit\r\n'
hand_off_is() {  # file bytes
  [ -f "$1" ] && [ "$(od -An -c "$1")" = "$(printf '%s' "$2" | od -An -c)" ]
}
