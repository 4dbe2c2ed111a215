#!/usr/bin/env bash
# The zip as a player gets it: at most 4 MB; the two programs, the demo in data\ and the two
# texts with Windows' line ends, nothing else; programs that need no DLL beyond Windows' own,
# each with the icon and the version information; and vortellan.exe taking its options as on
# Linux, with its answers on the console it was given.
#   bash tests/windows/windows_zip_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source "$source_dir/tests/windows/wine_support.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vortellan-windows-zip-XXXXXX")
trap 'rm -rf "$work"' EXIT
unpack_zip "$work/zip"
zip=$(echo "$build"/vortellan-*-windows-x64.zip)
version=$(basename "$package")
version=${version#vortellan-}

size=$(stat -c %s "$zip")
check "the zip is at most 4 MB ($size bytes)" test "$size" -le 4000000
(cd "$source_dir/data" && ls *.pcx *.txt | sed 's|^|data/|'; printf '%s\n' vortellan.exe vortellan-headless.exe README.txt LICENSE.txt) |
  sort >"$work/expected"
(cd "$package" && find . -type f | sed 's|^\./||' | sort) >"$work/got"
check "it holds the programs, the demo and the two texts, nothing else ($(diff "$work/expected" "$work/got" | grep '^[<>]' | tr '\n' ' '))" \
  cmp -s "$work/expected" "$work/got"
for file in "$source_dir"/data/*.pcx "$source_dir"/data/*.txt; do
  cmp -s "$file" "$package/data/$(basename "$file")" || fail "data/$(basename "$file") differs from the demo's"
done
for text in README.txt LICENSE.txt; do
  bare=$(tr -d '\r' <"$package/$text" | wc -l)
  crlf=$(grep -c $'\r$' "$package/$text")
  check "$text ends every line with CR LF ($crlf of $bare)" test "$bare" -gt 0 -a "$crlf" -eq "$bare"
done
check "LICENSE.txt is the licence" cmp -s <(tr -d '\r' <"$package/LICENSE.txt") "$source_dir/LICENSE"

# Windows' own DLLs, which every Windows has; a program needing any other would not start from
# the unpacked folder.
system_dlls=" kernel32.dll msvcrt.dll advapi32.dll gdi32.dll imm32.dll ole32.dll oleaut32.dll "
system_dlls+="setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
# The subsystem, the imported DLLs and the resources of a PE file: icon, icon group, version.
pe_facts() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', data, 0x3C)[0]
sections, optional_size = struct.unpack_from('<H12xH', data, pe + 6)
opt = pe + 24
subsystem = struct.unpack_from('<H', data, opt + 68)[0]
dirs = opt + 112
rvas = [struct.unpack_from('<II', data, dirs + 8 * i) for i in range(16)]
table = [struct.unpack_from('<8sIIII', data, opt + optional_size + 40 * i) for i in range(sections)]
def offset(rva):
    for _, vsize, vaddr, rsize, raw in table:
        if vaddr <= rva < vaddr + max(vsize, rsize):
            return raw + rva - vaddr
    raise ValueError(rva)
def cstring(at):
    return data[at:data.index(b'\0', at)].decode()
dlls = []
imports = offset(rvas[1][0])
while True:
    name_rva = struct.unpack_from('<I', data, imports + 12)[0]
    if name_rva == 0:
        break
    dlls.append(cstring(offset(name_rva)).lower())
    imports += 20
types = []
root = offset(rvas[2][0])
named, ids = struct.unpack_from('<HH', data, root + 12)
for i in range(named + ids):
    ident = struct.unpack_from('<I', data, root + 16 + 8 * i)[0]
    types.append(ident)
version = data.find('ProductVersion'.encode('utf-16-le'))
shown = data[version + 30:version + 60].decode('utf-16-le', 'ignore').split('\0')[0] if version >= 0 else ''
print('subsystem', {2: 'gui', 3: 'console'}.get(subsystem, subsystem))
print('dlls', ' '.join(dlls))
print('resources', ' '.join(str(t) for t in sorted(types)))
print('version', shown)
PY
}
for program in vortellan:gui vortellan-headless:console; do
  name=${program%%:*}.exe
  facts=$(pe_facts "$package/$name")
  check "$name is a ${program##*:} program" grep -qx "subsystem ${program##*:}" <<<"$facts"
  others=""
  for dll in $(sed -n 's/^dlls //p' <<<"$facts"); do
    [[ $system_dlls == *" $dll "* ]] || others+="$dll "
  done
  check "$name needs no DLL but Windows' own (${others:-none other})" test -z "$others"
  # RT_ICON 3, RT_GROUP_ICON 14, RT_VERSION 16.
  check "$name carries its icon and version information" grep -qx "resources 3 14 16" <<<"$facts"
  check "$name's version is $version" grep -qx "version $version" <<<"$facts"
done

# The options, their answers and exit statuses, as on Linux; the answers reach the standard
# output and error the GUI program was given.
"$wine" "$package/vortellan.exe" --version >"$work/version.out" 2>"$work/version.err"
status=$?
check "vortellan.exe --version ends with status 0 (got $status)" test "$status" -eq 0
check "and says the version: $(head -c 80 "$work/version.out")" grep -q "$version" "$work/version.out"
"$wine" "$package/vortellan.exe" --help >"$work/help.out" 2>&1
check "vortellan.exe --help names where the settings are on Windows" grep -qF '%APPDATA%\vortellan\vortellan.conf' "$work/help.out"
"$wine" "$package/vortellan.exe" --scale=0 >"$work/bad.out" 2>"$work/bad.err"
status=$?
check "a wrong option ends with status 64 (got $status)" test "$status" -eq 64
check "and says what is wrong on the standard error: $(head -c 120 "$work/bad.err")" grep -q "scale" "$work/bad.err"
summary
