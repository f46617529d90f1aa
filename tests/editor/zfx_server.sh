#!/usr/bin/env bash
# ./zfx starts Wine's server and services detached from the caller's standard handles and keeps
# them after the run. On a prefix of its own (the test prefix's registry and user folders
# copied, its system folders shared): a first run whose output goes into a pipe returns when the
# editor ends, the server and services left behind hold none of the caller's handles (a service
# holding the pipe keeps its reader waiting until the server ends), the server is still there
# afterwards with the process that keeps the default desktop (one, however many runs), and
# ./zfx stop ends both.
source "$(dirname "$0")/common.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1 ZFX_WINE_IDLE=300
zfx="$ZFX_ROOT/zfx"
prefix="$work/prefix"
private_prefix "$prefix"
export WINEPREFIX="$prefix" ZFX_WINEPREFIX="$prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

server_running "$prefix" && fail "a server for the new prefix runs before the first run"
# The guard only catches a hang (the server would stay ZFX_WINE_IDLE seconds); it measures nothing.
set +o pipefail
timeout 120 "$zfx" run Mute -o "$work/out.wav" 2>&1 | cat >"$work/log.txt"
status="${PIPESTATUS[0]}"
set -o pipefail
[ "$status" -eq 0 ] || fail "run into a pipe: exit $status: $(cat "$work/log.txt")"
grep -q '^Mute: ok' "$work/log.txt" || fail "run into a pipe: no summary: $(cat "$work/log.txt")"
[ -s "$work/out.wav" ] || fail "run into a pipe: no output"
server_running "$prefix" || fail "the server ended with the run"
# What stays of the prefix after the run (the server, the services) holds no pipe of a caller.
for p in $(pgrep -f -x '.*(wineserver|\.exe).*'); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
    for fd in 0 1 2; do
        case "$(readlink "/proc/$p/fd/$fd" 2>/dev/null)" in
            pipe:*) fail "$(tr '\0' ' ' <"/proc/$p/cmdline") kept a pipe as handle $fd" ;;
        esac
    done
done
# The default desktop is kept with the server: a process of the editor stays on it, so the
# desktop's own process is still there after the second in which Wine would have closed it.
of_prefix() { # PATTERN: the processes of the prefix whose command line matches it
    local p
    for p in $(pgrep -f -- "$1"); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$p"
    done
    return 0
}
[ -n "$(of_prefix 'zelmar\.exe --keep-desktop')" ] || fail "nothing keeps the default desktop"
sleep 2
[ -n "$(of_prefix 'explorer\.exe /desktop')" ] || fail "the default desktop closed after the run"
timeout 120 "$zfx" run Mute -o "$work/out2.wav" -q </dev/null | cat || fail "second run"
[ "$(of_prefix 'zelmar\.exe --keep-desktop' | wc -l)" -eq 1 ] || fail "a second desktop keeper"
"$zfx" stop
server_running "$prefix" && fail "./zfx stop left the server running"
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -z "$(of_prefix 'zelmar\.exe --keep-desktop')" ] && break; sleep 0.2; done
[ -z "$(of_prefix 'zelmar\.exe --keep-desktop')" ] || fail "./zfx stop left the desktop keeper running"
finish
