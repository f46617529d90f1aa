#!/usr/bin/env bash
# ./zfx starts Wine's server, its services and the desktop keeper detached from the caller's
# standard handles and keeps them after the run. On a prefix of its own (the test prefix's
# registry and user folders copied, its system folders shared): a first run whose output goes
# into a pipe returns when the editor ends, the programs left behind hold none of the caller's
# handles (a service holding the pipe keeps its reader waiting until the server ends), the server
# is still there afterwards with the process that keeps the default desktop (one, however many
# runs); a run after a pause long enough for an unheld desktop to close finds the desktop kept,
# and its pipe's reader sees the end while that desktop still runs; so does a run after the
# keeper was killed; a second keeper leaves the first alone; ./zfx stop ends everything; and
# with nothing run for ZFX_WINE_IDLE seconds the server ends by itself.
source "$(dirname "$0")/common.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1 ZFX_WINE_IDLE=300
zfx="$ZFX_ROOT/zfx"
prefix="$work/prefix"
private_prefix "$prefix"
export WINEPREFIX="$prefix" ZFX_WINEPREFIX="$prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

of_prefix() { # PATTERN: the processes of the prefix whose command line matches it
    local p
    for p in $(pgrep -f -- "$1"); do
        { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$p"
    done
    return 0
}
keepers() { of_prefix 'zelmar\.exe --keep-desktop' | wc -l; }
# What stays of the prefix after a run (the server, the services, the desktop and its keeper)
# holds no pipe of a caller.
no_pipes_kept() {
    local p fd
    for p in $(of_prefix '^.*(wineserver|\.exe).*$'); do
        for fd in 0 1 2; do
            case "$(readlink "/proc/$p/fd/$fd" 2>/dev/null)" in
                pipe:*) fail "$1: $(tr '\0' ' ' <"/proc/$p/cmdline") kept a pipe as handle $fd" ;;
            esac
        done
    done
}
# A run of Mute into a pipe whose reader notes, when its input ends, which desktop processes
# of the prefix run: run_into_pipe NAME (the output NAME.wav, the log NAME.txt, the desktop
# processes NAME.desktop).
run_into_pipe() {
    local status
    set +o pipefail
    timeout 120 "$zfx" run Mute -o "$work/$1.wav" 2>&1 </dev/null |
        { cat >"$work/$1.txt"; of_prefix 'explorer\.exe /desktop' >"$work/$1.desktop"; }
    status="${PIPESTATUS[0]}"
    set -o pipefail
    [ "$status" -eq 0 ] || fail "$1: exit $status: $(cat "$work/$1.txt")"
    grep -q '^Mute: ok' "$work/$1.txt" || fail "$1: no summary: $(cat "$work/$1.txt")"
    [ -s "$work/$1.wav" ] || fail "$1: no output"
    no_pipes_kept "$1"
}

server_running "$prefix" && fail "a server for the new prefix runs before the first run"
# The timeouts only catch a hang (the server would stay ZFX_WINE_IDLE seconds); they measure
# nothing.
run_into_pipe first-run
server_running "$prefix" || fail "the server ended with the run"
[ "$(keepers)" -eq 1 ] || fail "after the first run $(keepers) processes keep the default desktop, not 1"
desktop="$(of_prefix 'explorer\.exe /desktop')"
[ -n "$desktop" ] || fail "no desktop process after the first run"

# Unheld, the default desktop closes a second after the last run, and the next run would start
# its process again, handing it the run's standard error. Kept, the desktop process from before
# still runs when the next run's pipe ends.
sleep 2
[ -n "$(of_prefix 'explorer\.exe /desktop')" ] || fail "the default desktop closed after the run"
run_into_pipe after-a-pause
[ "$(cat "$work/after-a-pause.desktop")" = "$desktop" ] ||
    fail "after a pause: the desktop process was '$desktop' before the run and '$(cat "$work/after-a-pause.desktop")' when the pipe's reader saw its end"
[ "$(keepers)" -eq 1 ] || fail "after the second run $(keepers) processes keep the default desktop, not 1"

# A keeper gone while the server runs: the next run starts one that holds the desktop before
# the run needs it (a run that started the desktop's process would hand it its pipe, and the
# keeper would then keep that for its whole life).
kill $(of_prefix 'zelmar\.exe --keep-desktop')
sleep 2
run_into_pipe keeper-killed
[ -n "$(cat "$work/keeper-killed.desktop")" ] ||
    fail "keeper killed: no desktop process ran when the pipe's reader saw its end"
[ "$(keepers)" -eq 1 ] || fail "keeper killed: $(keepers) processes keep the desktop after the next run, not 1"

# A keeper started while one runs (two zfx calls that both found none) leaves at once: two
# would each count the other as a program that runs and never end.
(cd / && setsid -w wine "$ZFX_BUILD/bin/zelmar.exe" --keep-desktop 300 </dev/null >/dev/null 2>&1) ||
    fail "a second keeper's start failed"
for _ in $(seq 1 100); do [ "$(keepers)" -le 1 ] && break; sleep 0.1; done
[ "$(keepers)" -eq 1 ] || fail "a second keeper did not leave: $(keepers) keepers run"

timeout 120 "$zfx" run Mute -o "$work/out3.wav" -q </dev/null | cat || fail "a run with -q"
"$zfx" stop
server_running "$prefix" && fail "./zfx stop left the server running"
for _ in 1 2 3 4 5 6 7 8 9 10; do [ "$(keepers)" -eq 0 ] && break; sleep 0.2; done
[ "$(keepers)" -eq 0 ] || fail "./zfx stop left the desktop keeper running"

# The keeper ends once nothing else has run for ZFX_WINE_IDLE seconds, and the server follows.
ZFX_WINE_IDLE=1 timeout 120 "$zfx" list >/dev/null 2>&1 </dev/null || fail "a run with a short idle time"
for _ in $(seq 1 120); do
    server_running "$prefix" || break
    sleep 0.5
done
server_running "$prefix" && fail "the server still runs a minute after a run with ZFX_WINE_IDLE=1"
[ "$(keepers)" -eq 0 ] || fail "the desktop keeper outlived its server"
finish
