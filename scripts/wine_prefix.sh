#!/usr/bin/env bash
# Makes the Wine prefix that zfx runs the editor in, or brings one that zfx made up to date:
# 32-bit, no runtime installers asked for, and the graphics drivers "x11,null" (Wine takes the
# first that loads: x11 where a display can be opened, the null driver everywhere else; the
# editor chooses per run which of the two its windows get, see editor/run/desktop.h).
#
#   scripts/wine_prefix.sh PREFIX
#
# A prefix is changed only when zfx made it: it carries the file .zfx-ready, or it does not
# exist yet (or is an empty folder). Any other prefix is used as it is. The folders made for a
# new prefix are listed in its file .zfx-folders.
set -euo pipefail

prefix="${1:?usage: wine_prefix.sh PREFIX}"
marker="$prefix/.zfx-ready"
drivers="x11,null"
setup="graphics=$drivers"

if [ -d "$prefix" ] && [ ! -f "$marker" ] && [ -n "$(ls -A "$prefix" 2>/dev/null)" ]; then
    exit 0 # not ours
fi
[ -f "$marker" ] && [ "$(cat "$marker")" = "$setup" ] && exit 0

export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$marker" ]; then
    echo "zfx: creating Wine prefix in $prefix" >&2
    # The folders made for it, the deepest first, which `zfx uninstall` removes again when
    # they are left empty.
    made="" d="$prefix"
    while [ -n "$d" ] && [ ! -e "$d" ]; do
        made="$made$d"$'\n'
        [ "$d" = "${d%/*}" ] && break
        d="${d%/*}"
    done
    mkdir -p "$prefix"
    [ -z "$made" ] || printf '%s' "$made" >"$prefix/.zfx-folders"
    # Headless while it is made: wineboot's own windows need no display.
    env -u DISPLAY wineboot -i >/dev/null 2>&1 || true
fi
env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$drivers" /f >/dev/null 2>&1
printf '%s\n' "$setup" >"$marker"
