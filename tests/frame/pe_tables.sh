#!/usr/bin/env bash
# The built plug-in's export and import tables, read as a host's loader would see them.
set -euo pipefail
dll="$ZFX_BUILD/bin/ZELAFX32.DLL"
dump="$(i686-w64-mingw32-objdump -p "$dll")"

exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -nE 's/^\s*\[ *[0-9]+\] (.*)$/\1/p')"
if [ "$exports" != "ZelmarPlugIn" ]; then
    echo "exports are not exactly ZelmarPlugIn:"; echo "$exports"; exit 1
fi

allowed=" ZELKRN32.dll ZELUSR32.dll KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll ADVAPI32.dll "
status=0
while read -r name; do
    case "$allowed" in
        *" $name "*) ;;
        *) echo "unexpected import: $name"; status=1 ;;
    esac
done < <(grep 'DLL Name:' <<<"$dump" | awk '{print $3}')
grep -q 'DLL Name: ZELKRN32.dll' <<<"$dump" || { echo "ZELKRN32.dll not imported"; status=1; }
exit $status
