#!/usr/bin/env bash
# ./zfx install PREFIX puts the programs and a zfx launcher under PREFIX, so that `zfx run`
# works from any folder and gives what the editor gives; the installed zfx runs no build or
# test, and stops the Wine server it keeps warm as ./zfx does; ./zfx uninstall removes exactly
# what install put there, and stops the server and desktop keeper of the Wine prefix the installed
# zfx made and, asked, removes that prefix; neither leaves a folder it made. All in a home of the
# test's own: nothing here may reach the real ~/.local.
source "$(dirname "$0")/../support/e2e.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1 ZFX_WINEPREFIX="$WINEPREFIX"
export HOME="$work/home" XDG_DATA_HOME="$work/home/share"
mkdir -p "$XDG_DATA_HOME"
prefix="$work/in stall"
mkdir -p "$prefix/bin" "$work/elsewhere"
echo keep >"$prefix/bin/other"

rc=0
"$ZFX_ROOT/zfx" install "$prefix" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "install: exit $rc: $(cat "$work/err.txt")"
for f in zelmar.exe ZELAFX32.DLL ZELKRN32.dll ZELUSR32.dll zfx; do
    [ -f "$prefix/lib/zelmar/bin/$f" ] || [ "$f" = zfx ] && [ -f "$prefix/lib/zelmar/zfx" ] ||
        fail "install: $f missing"
done
[ -x "$prefix/bin/zfx" ] || fail "install: no zfx launcher in PREFIX/bin"

cd "$work/elsewhere"
zelmar run Mute --select 10s..100s -o "$work/ref.wav" -q
rc=0
PATH="$prefix/bin:$PATH" zfx run Mute --select 10s..100s -o out.wav -q 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "installed zfx run: exit $rc: $(cat "$work/err.txt")"
cmp -s out.wav "$work/ref.wav" || fail "installed zfx run: another file than the editor's"
rc=0
PATH="$prefix/bin:$PATH" zfx test >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 1 ] && [ "$(lines "$work/err.txt")" -eq 1 ] && grep -q 'source tree only' "$work/err.txt" ||
    fail "installed zfx test: exit $rc: $(cat "$work/err.txt")"

# The installed zfx keeps Wine's server warm after a run as ./zfx does, and stop ends it (on a
# prefix of the test's own: the test prefix's server serves the other tests).
own="$work/own prefix"
private_prefix "$own"
at_exit 'WINEPREFIX="$own" wineserver -k 2>/dev/null'
rc=0
PATH="$prefix/bin:$PATH" ZFX_WINEPREFIX="$own" zfx run Mute -o own.wav -q 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] && server_running "$own" || fail "installed zfx run on its own prefix: exit $rc: $(cat "$work/err.txt")"
rc=0
PATH="$prefix/bin:$PATH" ZFX_WINEPREFIX="$own" zfx stop 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "installed zfx stop: exit $rc: $(cat "$work/err.txt")"
for _ in $(seq 50); do server_running "$own" || break; sleep 0.1; done
server_running "$own" && fail "installed zfx stop left the server running"

rc=0
"$ZFX_ROOT/zfx" uninstall "$prefix" >/dev/null 2>"$work/err.txt" </dev/null || rc=$?
[ "$rc" -eq 0 ] || fail "uninstall: exit $rc: $(cat "$work/err.txt")"
[ ! -e "$prefix/lib/zelmar" ] && [ ! -e "$prefix/bin/zfx" ] && [ ! -L "$prefix/bin/zfx" ] ||
    fail "uninstall left: $(ls -R "$prefix")"
[ "$(cat "$prefix/bin/other")" = keep ] || fail "uninstall touched a file it did not install"
rc=0
"$ZFX_ROOT/zfx" uninstall "$prefix" >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 1 ] && grep -q 'nothing of zfx is installed' "$work/err.txt" ||
    fail "second uninstall: exit $rc: $(cat "$work/err.txt")"

# The Wine prefix the installed zfx makes (XDG_DATA_HOME/zelmar/wineprefix), with the list of
# the folders made for it that wine_prefix.sh leaves in a new one.
wp="$XDG_DATA_HOME/zelmar/wineprefix"
private_prefix "$wp"
printf '%s\n' "$wp" "$XDG_DATA_HOME/zelmar" >"$wp/.zfx-folders"
at_exit 'WINEPREFIX="$wp" wineserver -k 2>/dev/null'
keeper_running() {
    local p
    for p in $(pgrep -f -- '--keep-desktop [0-9]+ [0-9]+$' 2>/dev/null); do
        grep -qzx "WINEPREFIX=$wp" "/proc/$p/environ" 2>/dev/null && return 0
    done
    return 1
}
deep="$work/deep/new prefix" # neither folder exists: install makes both
install_and_run() {
    "$ZFX_ROOT/zfx" install "$deep" >/dev/null 2>"$work/err.txt" || fail "install into $deep: $(cat "$work/err.txt")"
    rc=0
    (unset ZFX_WINEPREFIX; PATH="$deep/bin:$PATH" ZFX_WINE_IDLE=60 zfx run Mute -q -o "$work/x.wav") \
        2>"$work/err.txt" || rc=$?
    [ "$rc" -eq 0 ] && server_running "$wp" && keeper_running ||
        fail "installed zfx on its own prefix: exit $rc, server or keeper not running: $(cat "$work/err.txt")"
}
stopped() {
    for _ in $(seq 50); do server_running "$wp" || keeper_running || return 0; sleep 0.1; done
    return 1
}

# Answered no: the programs go, the server and keeper stop, the prefix stays.
install_and_run
rc=0
echo n | "$ZFX_ROOT/zfx" uninstall "$deep" >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] && grep -q "^zfx: remove the Wine prefix $wp ([^)]*) too? \[y/N\] zfx: kept $wp" "$work/err.txt" ||
    fail "uninstall answered no: exit $rc: $(cat "$work/err.txt")"
stopped || fail "uninstall left the server or the keeper of $wp running"
[ -f "$wp/.zfx-ready" ] || fail "uninstall answered no removed the prefix"
[ ! -e "$work/deep" ] || fail "uninstall left the folders install made: $(find "$work/deep")"

# --yes, from the installed zfx itself: the prefix goes, and the folder made for it; the data
# folder that was there before stays.
install_and_run
rc=0
(unset ZFX_WINEPREFIX; PATH="$deep/bin:$PATH" zfx uninstall --yes) >/dev/null 2>"$work/err.txt" </dev/null || rc=$?
[ "$rc" -eq 0 ] || fail "installed zfx uninstall --yes: exit $rc: $(cat "$work/err.txt")"
stopped || fail "uninstall --yes left the server or the keeper running"
[ ! -e "$XDG_DATA_HOME/zelmar" ] && [ -d "$XDG_DATA_HOME" ] && [ ! -e "$work/deep" ] ||
    fail "uninstall --yes: left $(find "$XDG_DATA_HOME" "$work/deep" 2>/dev/null)"

# Without an answer (no terminal, nothing on standard input) the prefix is kept.
private_prefix "$wp"
"$ZFX_ROOT/zfx" install "$deep" >/dev/null 2>&1
rc=0
"$ZFX_ROOT/zfx" uninstall "$deep" </dev/null >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] && [ -f "$wp/.zfx-ready" ] || fail "uninstall without an answer: exit $rc: $(cat "$work/err.txt")"
finish
