#!/usr/bin/env bash
# The installer under wine, silently (/S), per machine and per user (/CurrentUser): what it puts
# in place is the zip's folder, its uninstaller and a Start-menu shortcut, registered in
# Add/Remove Programs; the installed program plays the typical run; the uninstaller removes
# exactly what was installed, and the player's settings, demo copy and screenshots stay.
#   bash tests/windows/wine_installer_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source "$source_dir/tests/windows/wine_support.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-wine-installer-XXXXXX")
trap 'rm -rf "$work"' EXIT
setups=("$build"/vortellan-*-setup.exe)
[ -f "${setups[0]}" ] || { echo "FAIL: no installer in $build"; exit 1; }
setup=${setups[0]}
unpack_zip "$work/zip"
drive="$WINEPREFIX/drive_c"
settings="$(appdata)/vortellan"

# Every file of the prefix's drive but the temporary ones, as paths under it.
files_of_drive() {
  (cd "$drive" && find . \( -type f -o -type l \) ! -path '*/Temp/*' ! -path './windows/*' | sort)
}
# A program of the prefix, waited for with everything it started (the uninstaller runs a copy
# of itself from the temporary folder and ends at once).
run_to_the_end() {
  "$wine" "$@" >"$work/run.out" 2>&1
  local status=$?
  "$wineserver" -w
  return $status
}
registered() {  # HKLM or HKCU
  local entry
  entry=$("$wine" reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\vortellan" 2>/dev/null) &&
    tr -d '\r' <<<"$entry"
}

# The player's own files, which no uninstall may touch.
mkdir -p "$settings/demo" "$settings/screenshots"
printf '[window]\nscale=2\n' >"$settings/vortellan.conf"
printf '@echo off\r\nexit\r\n' >"$settings/demo/mission.bat"
printf 'not really a PNG' >"$settings/screenshots/vortellan-0001.png"
(cd "$settings" && find . -type f -exec md5sum {} + | sort) >"$work/user_files"
# The zip's folder, which the installer puts in place with its uninstaller.
(cd "$package" && find . -type f | sort; echo ./uninstall.exe) | sort >"$work/package_files"

for mode in AllUsers:HKLM CurrentUser:HKCU; do
  option=/${mode%%:*}
  hive=${mode##*:}
  if [ "$hive" = HKLM ]; then
    place="Program Files/vortellan"
    menu="ProgramData/Microsoft/Windows/Start Menu/Programs/VORTELLAN.lnk"
  else
    user=$(basename "$(dirname "$(dirname "$(appdata)")")")
    place="users/$user/AppData/Local/Programs/vortellan"
    menu="users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VORTELLAN.lnk"
  fi
  files_of_drive >"$work/before"
  run_to_the_end "$setup" /S "$option"
  status=$?
  check "$option: the silent install ends with status 0 (got $status)" test "$status" -eq 0
  files_of_drive >"$work/after"
  comm -13 "$work/before" "$work/after" >"$work/installed"
  # What was installed: the package's files in the folder, and the shortcut.
  { sed "s|^\./|./$place/|" "$work/package_files"; echo "./$menu"; } | sort >"$work/expected"
  check "$option: it installs the zip's files, the uninstaller and the shortcut, and nothing else ($(diff "$work/expected" "$work/installed" | grep '^[<>]' | head -n 4 | tr '\n' ' '))" \
    cmp -s "$work/expected" "$work/installed"
  echo "installed ($option):"
  sed 's/^/  /' "$work/installed"
  check "$option: the shortcut starts the installed vortellan.exe" \
    grep -aq "vortellan.exe" "$drive/$menu"
  entry=$(registered "$hive")
  check "$option: Add/Remove Programs lists it in $hive" grep -q "DisplayName *REG_SZ *VORTELLAN$" <<<"$entry"
  check "$option: with its uninstaller" grep -q "UninstallString *REG_SZ *\".*\\\\vortellan\\\\uninstall.exe\" $option$" <<<"$entry"
  check "$option: and its icon" grep -q "DisplayIcon *REG_SZ *.*\\\\vortellan.exe,0$" <<<"$entry"

  # The installed program plays the typical run on a copy of the installed demo.
  rm -rf "$work/game"
  cp -r "$drive/$place/data" "$work/game"
  printf "$typical_script" >"$work/game/typical.txt"
  (cd "$work/game" && "$wine" "$drive/$place/vortellan-headless.exe" typical.txt >"$work/typical.out" 2>&1)
  status=$?
  check "$option: the installed vortellan-headless.exe plays the typical run with status 0 (got $status)" \
    test "$status" -eq 0
  check "$option: it leaves the fly form of world 6" hand_off_is "$work/game/mission.bat" "$fly_bytes"

  run_to_the_end "$drive/$place/uninstall.exe" /S "$option"
  status=$?
  check "$option: the silent uninstall ends with status 0 (got $status)" test "$status" -eq 0
  files_of_drive >"$work/after_uninstall"
  comm -12 "$work/installed" "$work/after_uninstall" >"$work/left"
  check "$option: the uninstaller leaves no installed file behind ($(head -n 3 "$work/left" | tr '\n' ' '))" \
    test ! -s "$work/left"
  check "$option: and removes nothing else" cmp -s "$work/before" "$work/after_uninstall"
  check "$option: the folder is gone" test ! -e "$drive/$place"
  check "$option: Add/Remove Programs no longer lists it" test -z "$(registered "$hive")"
  check "$option: the player's settings, demo copy and screenshots stay as they were" \
    cmp -s "$work/user_files" <(cd "$settings" && find . -type f -exec md5sum {} + | sort)
done
summary
