#!/usr/bin/env bash
# Interrupts at ten moments of a run's first half second, from ./zfx's first command to the
# run's end (Volume on a 5-minute file takes about that long), sent the ways a user or a script
# sends them: SIGINT, SIGTERM and SIGHUP to ./zfx; SIGINT, SIGTERM and SIGHUP to its process
# group (a terminal's Ctrl+C or hang-up, `timeout`); SIGINT to the Windows process. Each run
# either stops (the signal's status, "cancelled; nothing written", the old output byte for byte)
# or, when the signal came after its output was in place, ends as it would have (status 0, the
# whole result); never a silent 0 without the result. Either way nothing of the run is left in
# the output folder or the temporary folder.
source "$(dirname "$0")/../support/e2e.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
# Each run in a process group of its own, as a terminal's job is (the group's signals then reach
# ./zfx and the editor together).
set -m

sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 300 sine 440 sine 661 gain -6
printf 'an older output, to be kept\n' >"$work/old.wav"
mkdir -p "$work/out" "$work/tmp"
volume=("$ZFX_ROOT/zfx" run Volume --preset 1 "$work/long.wav" --temp "$work/tmp" -q -o)
"${volume[@]}" "$work/result.wav" || fail "the run without an interrupt failed"
rm -rf "$work/tmp"/*

declare -A status=([INT]=130 [TERM]=143 [HUP]=129)
# No editor of this test outlives it (one would hold the test's output open).
at_exit "pkill -KILL -f '$work/long.wav' 2>/dev/null"
# Whether the shell of ./zfx ($1) catches SIGINT, SIGTERM and SIGHUP (bits 2, 15 and 1 of its
# caught-signals mask): its trap is in force about then.
traps_set() {
    local name value mask=0
    [ -r "/proc/$1/status" ] || return 1
    while read -r name value; do
        [ "$name" = SigCgt: ] && mask=$((16#$value))
    done <"/proc/$1/status" 2>/dev/null
    [ $((mask & 0x4003)) -eq $((0x4003)) ]
}

# Each moment with each way in turn (every way of sending reaches several moments, every moment
# several ways, over runs of the test: ZFX_EARLY_TURN picks where the turn starts).
ways=("zfx INT" "zfx TERM" "zfx HUP" "group INT" "group TERM" "group HUP" "windows INT")
turn="${ZFX_EARLY_TURN:-$((RANDOM % ${#ways[@]}))}"
for delay in 0 0.01 0.02 0.04 0.06 0.08 0.1 0.15 0.25 0.4; do
    for how in "${ways[$((turn++ % ${#ways[@]}))]}" "${ways[$(((turn + 2) % ${#ways[@]}))]}"; do
        read -r to sig <<<"$how"
        cp "$work/old.wav" "$work/out/o.wav"
        "${volume[@]}" "$work/out/o.wav" 2>"$work/err.txt" &
        pid=$!
        # The moments count from the first command of ./zfx; Wine's program gets its signal
        # once it runs under its own name with Wine's threads started (a SIGINT in Wine's own
        # first milliseconds now and then breaks Wine's heap: a fault of Wine, not of the run).
        SECONDS=0
        until traps_set "$pid" || [ "$SECONDS" -gt 5 ]; do :; done
        sleep "$delay"
        case "$to" in
            zfx) kill -"$sig" "$pid" 2>/dev/null || true ;;
            group) kill -"$sig" -- "-$pid" 2>/dev/null || true ;;
            windows)
                target=""
                for i in $(seq 200); do
                    for p in $(pgrep -P "$pid" 2>/dev/null); do
                        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = zelmar.exe ] &&
                            [ "$(ls "/proc/$p/task" 2>/dev/null | wc -l)" -ge 3 ] && target="$p"
                    done
                    [ -n "$target" ] || ! kill -0 "$pid" 2>/dev/null && break
                    sleep 0.005
                done
                [ -n "$target" ] && kill -INT "$target" 2>/dev/null || true ;;
        esac
        # A watchdog: a run that has not ended after a minute, or whose error output runs past
        # 1 MB, is killed. Wine's heap, broken by a SIGINT in Wine's own first milliseconds,
        # makes the process print one line forever; that is Wine's fault and is said so, every
        # other hang fails the test.
        (
            for _ in $(seq 240); do
                kill -0 "$pid" 2>/dev/null || exit 0
                [ "$(stat -c %s "$work/err.txt" 2>/dev/null || echo 0)" -lt 1048576 ] || break
                sleep 0.25
            done
            kill -KILL -- "-$pid" 2>/dev/null
            # The editor runs in a session of its own, out of the group's reach.
            pkill -KILL -f "$work/long.wav" 2>/dev/null
        ) &
        dog=$!
        rc=0
        wait "$pid" 2>/dev/null || rc=$?
        kill -- "-$dog" 2>/dev/null || true
        wait "$dog" 2>/dev/null || true
        what="SIG$sig to $to after ${delay}s"
        if [ "$rc" -eq 137 ]; then
            if grep -q -m1 'Fatal glibc error' "$work/err.txt"; then
                echo "note: $what: Wine's heap broke (its own fault); the run was killed"
                cmp -s "$work/out/o.wav" "$work/old.wav" || cmp -s "$work/out/o.wav" "$work/result.wav" ||
                    fail "$what: killed, and the output is neither the old one nor the result"
                rm -rf "$work/out"/* "$work/tmp"/*
                continue
            fi
            fail "$what: the run hung and was killed: $(head -c 2000 "$work/err.txt")"
        elif [ "$rc" -eq 0 ]; then
            cmp -s "$work/out/o.wav" "$work/result.wav" ||
                fail "$what: exit 0 without the whole result: $(cat "$work/err.txt")"
        elif [ "$rc" -eq "${status[$sig]}" ]; then
            # (In its first hundredth of a second the shell may still be starting, or a command
            # of the script die of the group's signal first: the signal then ends it before
            # anything began, with its status alone, now and then.)
            grep -q -x 'zfx: cancelled; nothing written' "$work/err.txt" || [ "$delay" = 0 ] ||
                [ "$delay" = 0.01 ] ||
                fail "$what: exit $rc without 'cancelled; nothing written': $(cat "$work/err.txt")"
            cmp -s "$work/out/o.wav" "$work/old.wav" || fail "$what: exit $rc, but the output changed"
        else
            fail "$what: exit $rc: $(cat "$work/err.txt")"
        fi
        left="$(ls -A "$work/out" | grep -v -x o.wav || true)$(ls -A "$work/tmp")"
        [ -z "$left" ] || fail "$what: left behind: $left"
        rm -rf "$work/out"/* "$work/tmp"/*
    done
done
finish
