#!/usr/bin/env bash
# The graphics driver is chosen per run, also while one Wine server serves run after run: a
# Wine server kept alive, started first by a headless run and then by a run on a display (and
# the other way round), serves each later run with the driver it needs. A headless run works
# without a display; `run --interactive` on the display shows the real dialog, which is worked
# with real keys and gives the same file as the scripted run; without a display it says so in
# one line and exits with 1.
source "$(dirname "$0")/../support/e2e.bash"
source "$(dirname "$0")/../support/xvfb.bash"
start_xvfb
display="$DISPLAY"

private_prefix "$work/prefix"
export WINEPREFIX="$work/prefix"
at_exit "wineserver -k 2>/dev/null"
exe="$ZFX_BUILD/bin/zelmar.exe"

headless() {
    rc=0
    env -u DISPLAY timeout 120 wine "$exe" run Volume --preset 1 -o "$work/headless.wav" -q \
        2>"$work/err.txt" || rc=$?
    [ "$rc" -eq 0 ] || fail "$1: headless run: exit $rc: $(cat "$work/err.txt")"
    rc=0
    env -u DISPLAY timeout 60 wine "$exe" run Volume --interactive -o "$work/never.wav" \
        >"$work/out.txt" 2>"$work/err.txt" || rc=$?
    [ "$rc" -eq 1 ] || fail "$1: --interactive without a display: exit $rc"
    [ "$(lines "$work/err.txt")" -eq 1 ] && grep -q 'DISPLAY is not set' "$work/err.txt" ||
        fail "$1: --interactive without a display said: $(cat "$work/err.txt")"
    [ ! -e "$work/never.wav" ] || fail "$1: --interactive without a display wrote a file"
}

on_display() { # what it is after; how (the editor through wine, or zfx as a user types it)
    rm -f "$work/shown.wav"
    local how=(wine "$exe")
    [ "${2:-}" = zfx ] && how=(env ZFX_WINEPREFIX="$WINEPREFIX" ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1 "$ZFX_ROOT/zfx")
    DISPLAY="$display" timeout 120 "${how[@]}" run Volume --interactive --preset 1 \
        -o "$work/shown.wav" -q >"$work/shown.log" 2>&1 &
    local pid=$! id rc=0
    if id="$(wait_window '^Volume$')"; then
        screenshot "$work/volume.png" "$id"
        xdotool windowfocus --sync "$id" key Return
    else
        fail "$1: the Volume dialog did not show on the display: $(xdotool search --name . getwindowname %@ 2>&1 | tr "\n" "|")"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "$1: run --interactive on the display: exit $rc: $(cat "$work/shown.log")"
}

for order in "headless on_display headless on_display" "on_display headless on_display headless"; do
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p
    for step in $order; do
        $step "after '${order%% *}' first"
    done
    cmp -s "$work/headless.wav" "$work/shown.wav" ||
        fail "${order%% *} first: the dialog confirmed with Return gave another file than the script"
done
# zfx hands the display only to the runs that show windows; the dialog shows all the same.
on_display "through zfx" zfx
cmp -s "$work/headless.wav" "$work/shown.wav" || fail "through zfx: the dialog gave another file than the script"
headless "after a run through zfx"
finish
