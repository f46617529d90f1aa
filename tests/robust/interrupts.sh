#!/usr/bin/env bash
# A run on a 10-minute file stopped for real while it loads, while its command is at work and
# while it saves: by SIGINT sent to the editor itself, by SIGINT, SIGTERM and SIGHUP sent to
# ./zfx, and by SIGKILL. The fault plan's holds ("hold-load=N" and so on) make the run wait at
# the point, and say so, until it is stopped; the signal comes after that line. Afterwards:
# the exit status, the one line, the output as it was before (absent, or the old file byte for
# byte), no temporary file in the output folder or the temporary folder; after SIGKILL, the
# files the killed run left and the next run removing them with its one line.
source "$(dirname "$0")/../support/e2e.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
# Background jobs of a script ignore SIGINT unless the script has job control.
set -m

sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 600 sine 440 sine 661 gain -6
printf 'an older output, to be kept\n' >"$work/old.wav"
mkdir -p "$work/out" "$work/tmp"
cp "$work/old.wav" "$work/out/old.wav"
tmp_win="$(winpath "$work/tmp")"

# The three points of a run and the hold that stops it there.
declare -A hold=([load]=hold-load=3 [command]=hold-progress=5 [save]=hold-save=3)

# Starts a run that holds at $1 with the output named $2; $starter is "wine" (the editor
# itself) or "zfx". Leaves the pid in $pid once the hold was reached.
start_held() {
    local point="$1" output="$2" i
    rm -f "$work/err.txt"
    if [ "$starter" = wine ]; then
        ZELMAR_FAULTS="${hold[$point]}" wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --preset 1 \
            "$(winpath "$work/long.wav")" -o "$(winpath "$output")" --temp "$tmp_win" \
            >/dev/null 2>"$work/err.txt" &
    else
        ZELMAR_FAULTS="${hold[$point]}" "$ZFX_ROOT/zfx" run Volume --preset 1 "$work/long.wav" \
            -o "$output" --temp "$work/tmp" >/dev/null 2>"$work/err.txt" &
    fi
    pid=$!
    for i in $(seq 600); do
        grep -q 'holding at' "$work/err.txt" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "$starter at $point: the hold was never reached: $(cat "$work/err.txt")"
    return 1
}

# Nothing of a run may be left: the temporary folder empty, the output folder holding only
# what the test put there.
check_clean() {
    local what="$1" left
    left="$(ls -A "$work/tmp")"
    [ -z "$left" ] || fail "$what: left in the temporary folder: $left"
    left="$(ls -A "$work/out" | grep -v -x -e old.wav -e new.wav || true)"
    [ -z "$left" ] || fail "$what: left in the output folder: $left"
}

# The output as it was: new.wav never existed, old.wav keeps its bytes.
check_outputs() {
    local what="$1"
    [ ! -e "$work/out/new.wav" ] || fail "$what: an output that did not exist was written"
    cmp -s "$work/old.wav" "$work/out/old.wav" || fail "$what: the old output was changed"
}

# Signals that stop the run cleanly: the editor's own handling (SIGINT sent to Wine) and the
# translation by ./zfx.
for case in "wine INT 130" "zfx INT 130" "zfx TERM 143" "zfx HUP 129"; do
    read -r starter sig want <<<"$case"
    for point in load command save; do
        for output in new old; do
            start_held "$point" "$work/out/$output.wav" || continue
            kill -"$sig" "$pid"
            rc=0
            wait "$pid" || rc=$?
            what="SIG$sig to $starter at $point (output $output)"
            [ "$rc" -eq "$want" ] || fail "$what: exit $rc, not $want: $(cat "$work/err.txt")"
            # Through zfx, messages begin with the launcher's name.
            name=zelmar
            [ "$starter" = zfx ] && name=zfx
            grep -q -x "$name: cancelled; nothing written" "$work/err.txt" ||
                fail "$what: no 'cancelled; nothing written': $(cat "$work/err.txt")"
            check_outputs "$what"
            check_clean "$what"
        done
    done
done

# Work that cannot notice the stop in time (the fault plan's stuck-load and stuck-save hold
# without listening): the interrupt ends the process itself, after the same clean-up.
starter=wine
hold[stuck-load]=stuck-load=3
hold[stuck-save]=stuck-save=3
for point in stuck-load stuck-save; do
    start_held "$point" "$work/out/new.wav" || continue
    kill -INT "$pid"
    rc=0
    wait "$pid" || rc=$?
    what="SIGINT to a run stuck at ${point#stuck-}"
    [ "$rc" -eq 130 ] || fail "$what: exit $rc: $(cat "$work/err.txt")"
    grep -q -x 'zelmar: cancelled; nothing written' "$work/err.txt" || fail "$what: $(cat "$work/err.txt")"
    check_outputs "$what"
    check_clean "$what"
done

# Delay/Echo at work on a long delay keeps its delay line in its work file beside the data file:
# an interrupt there removes it with the rest; after SIGKILL the next run removes it.
for sig in INT KILL; do
    rm -f "$work/err.txt"
    # One second of delay on 100 s of stereo through a 32 KB cache: the file-based way.
    ZELMAR_FAULTS=hold-progress=100 wine "$ZFX_BUILD/bin/zelmar.exe" run Delay/Echo \
        --params "0 0 100000 200000 -30 -90" --select 0s..4410001s --block-size 32768 \
        "$(winpath "$work/long.wav")" \
        -o "$(winpath "$work/out/new.wav")" --temp "$tmp_win" >/dev/null 2>"$work/err.txt" &
    pid=$!
    for i in $(seq 600); do grep -q 'holding at' "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
    what="SIG$sig to Delay/Echo at work"
    ls "$work"/tmp/zelmar*/ZELMAWRK.TMP >/dev/null 2>&1 || fail "$what: no work file while it works"
    kill -"$sig" "$pid"
    rc=0
    wait "$pid" 2>/dev/null || rc=$?
    if [ "$sig" = KILL ]; then
        ls "$work"/tmp/zelmar*/ZELMAWRK.TMP >/dev/null 2>&1 || fail "$what: the work file went with the process"
        wine "$ZFX_BUILD/bin/zelmar.exe" copy -o "$(winpath "$work/out/new.wav")" --temp "$tmp_win" \
            -q >/dev/null 2>&1 || fail "$what: the next run failed"
        rm -f "$work/out/new.wav"
    else
        [ "$rc" -eq 130 ] || fail "$what: exit $rc: $(cat "$work/err.txt")"
    fi
    check_outputs "$what"
    check_clean "$what"
done

# A batch, in this process and with worker processes: the files being worked on stop, the rest
# are not started, nothing of any is written or left.
mkdir -p "$work/batch"
ln "$work/long.wav" "$work/long2.wav"
ln "$work/long.wav" "$work/long3.wav"
for jobs in 1 3; do
    rm -f "$work/err.txt"
    ZELMAR_FAULTS=hold-save=3 "$ZFX_ROOT/zfx" run Volume --preset 1 "$work/long.wav" "$work/long2.wav" \
        "$work/long3.wav" -d "$work/batch" -j "$jobs" --temp "$work/tmp" >/dev/null 2>"$work/err.txt" &
    pid=$!
    for i in $(seq 600); do grep -q 'holding at' "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
    kill -TERM "$pid"
    rc=0
    wait "$pid" || rc=$?
    what="SIGTERM to a batch with -j $jobs"
    [ "$rc" -eq 143 ] || fail "$what: exit $rc: $(cat "$work/err.txt")"
    grep -q '^zfx: cancelled after 0 of 3 files (0 failed); the files in progress and the rest were not written$' "$work/err.txt" ||
        fail "$what: $(cat "$work/err.txt")"
    [ -z "$(ls -A "$work/batch")" ] || fail "$what: written or left: $(ls -A "$work/batch")"
    check_clean "$what"
done

# A batch whose second file is stuck when the interrupt comes: the first file's result stays,
# the interrupt ends the process (the first file's finished save does not keep it from that).
sox -n -r 22050 -c 2 -b 16 "$work/short.wav" synth 1 sine 300
rm -f "$work/err.txt"
ZELMAR_FAULTS=stuck-save=5 wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --preset 1 \
    "$(winpath "$work/short.wav")" "$(winpath "$work/long.wav")" -d "$(winpath "$work/batch")" -j 1 \
    --temp "$tmp_win" >/dev/null 2>"$work/err.txt" &
pid=$!
for i in $(seq 600); do grep -q 'holding at' "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
kill -INT "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 130 ] || fail "SIGINT to a batch stuck at its second file: exit $rc: $(cat "$work/err.txt")"
[ "$(ls -A "$work/batch")" = short.wav ] || fail "SIGINT to a batch stuck at its second file: $(ls -A "$work/batch")"
rm -f "$work/batch/short.wav"
check_clean "SIGINT to a batch stuck at its second file"

# SIGKILL: no handler runs. The output is still as it was; the killed run's files stay until the
# next run, which removes them and says how much it freed.
starter=wine
for point in load command save; do
    start_held "$point" "$work/out/old.wav" || continue
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    what="SIGKILL at $point"
    check_outputs "$what"
    [ -n "$(ls -A "$work/tmp")" ] || fail "$what: the killed run left no working files (was it at work?)"
    if [ "$point" = save ]; then
        ls "$work/out" | grep -q '^zmr.*\.tmp$' || fail "$what: no half-written save beside the output"
    fi
    rc=0
    wine "$ZFX_BUILD/bin/zelmar.exe" copy -o "$(winpath "$work/out/new.wav")" --temp "$tmp_win" \
        >"$work/next.txt" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || fail "$what: the next run failed: $(cat "$work/next.txt")"
    grep -q '^zelmar: removed [0-9.]* MB of temporary files left by runs that were stopped$' \
        "$work/next.txt" || fail "$what: the next run did not say what it removed: $(cat "$work/next.txt")"
    rm -f "$work/out/new.wav"
    check_outputs "$what, then the next run"
    check_clean "$what, then the next run"
done
finish
