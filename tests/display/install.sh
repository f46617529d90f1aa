#!/usr/bin/env bash
# ./zfx install PREFIX puts the programs and a zfx launcher under PREFIX, so that `zfx run`
# works from any folder and gives what the editor gives; the installed zfx runs no build or
# test, and stops the Wine server it keeps warm as ./zfx does; ./zfx uninstall removes exactly
# what install put there.
source "$(dirname "$0")/../support/e2e.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1 ZFX_WINEPREFIX="$WINEPREFIX"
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
"$ZFX_ROOT/zfx" uninstall "$prefix" >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "uninstall: exit $rc: $(cat "$work/err.txt")"
[ ! -e "$prefix/lib/zelmar" ] && [ ! -e "$prefix/bin/zfx" ] && [ ! -L "$prefix/bin/zfx" ] ||
    fail "uninstall left: $(ls -R "$prefix")"
[ "$(cat "$prefix/bin/other")" = keep ] || fail "uninstall touched a file it did not install"
rc=0
"$ZFX_ROOT/zfx" uninstall "$prefix" >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 1 ] && grep -q 'nothing of zfx is installed' "$work/err.txt" ||
    fail "second uninstall: exit $rc: $(cat "$work/err.txt")"
finish
