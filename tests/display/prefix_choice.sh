#!/usr/bin/env bash
# Which Wine prefix zfx runs in, and which prefixes it changes: the project's own unless
# ZFX_WINEPREFIX names another, never $WINEPREFIX; a prefix zfx did not make keeps its graphics
# driver; in a prefix whose only driver cannot load, a run says in one line what to do.
source "$(dirname "$0")/../support/e2e.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
unset DISPLAY ZELMAR_DISPLAY

# $WINEPREFIX is not zfx's: a run works without making it.
rc=0
WINEPREFIX="$work/users-own" "$ZFX_ROOT/zfx" run Mute -o "$work/mute.wav" -q 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] && [ -s "$work/mute.wav" ] || fail "zfx with a user's WINEPREFIX: exit $rc: $(cat "$work/err.txt")"
[ ! -e "$work/users-own" ] || fail "zfx made the prefix \$WINEPREFIX names"

# A prefix of the user's (no mark of zfx), its driver x11 only: zfx leaves it as it is.
private_prefix "$work/theirs"
rm -f "$work/theirs/.zfx-ready"
WINEPREFIX="$work/theirs" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
WINEPREFIX="$work/theirs" wineserver -w
cp "$work/theirs/user.reg" "$work/user.reg.before"
"$ZFX_ROOT/scripts/wine_prefix.sh" "$work/theirs"
cmp -s "$work/theirs/user.reg" "$work/user.reg.before" || fail "wine_prefix.sh changed a prefix zfx did not make"
[ ! -e "$work/theirs/.zfx-ready" ] || fail "wine_prefix.sh marked a prefix zfx did not make"

# There, without a display, no window can be made: the first line says what to do.
rc=0
ZFX_WINEPREFIX="$work/theirs" "$ZFX_ROOT/zfx" run Volume -o "$work/v.wav" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -ne 0 ] || fail "a prefix without a usable driver: exit 0"
head -n1 "$work/err.txt" | grep -qF 'error 1400): Wine loaded no graphics driver; give the Wine prefix the drivers "x11,null"' ||
    fail "a prefix without a usable driver said: $(cat "$work/err.txt")"
[ ! -e "$work/v.wav" ] || fail "a failed dialog wrote a file"
WINEPREFIX="$work/theirs" wineserver -k 2>/dev/null || true

# A prefix that does not exist yet is made by zfx, with the drivers that fall back.
"$ZFX_ROOT/scripts/wine_prefix.sh" "$work/fresh" 2>/dev/null
grep -q '"Graphics"="x11,null"' "$work/fresh/user.reg" 2>/dev/null ||
    WINEPREFIX="$work/fresh" wine reg query 'HKCU\Software\Wine\Drivers' 2>/dev/null | grep -q 'x11,null' ||
    fail "a new prefix lacks the drivers x11,null"
WINEPREFIX="$work/fresh" wineserver -k 2>/dev/null || true
finish
