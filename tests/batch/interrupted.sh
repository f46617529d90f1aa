#!/usr/bin/env bash
# A batch stopped for real by SIGINT while a file loads, in one process (-j 1) and with worker
# processes (-j 2): exit status 130 and its one line, the files done before stay written (each
# the same bytes as an uninterrupted run gives), no further file is begun, nothing half written
# is left in the output folder, and the inputs are untouched; and a batch whose parent process is
# killed outright. The fault plan's hold makes a load wait, and say so, until the stop comes.
source "$(dirname "$0")/../support/e2e.bash"
# Background jobs of a script ignore SIGINT unless the script has job control.
set -m
cd "$work"
for i in 1 2 3 4 5 6 7 8; do
    sox -n -r 22050 -c 2 -b 16 "in$i.wav" synth 0.2 sine $((150 * i)) vol 0.5
done
mkdir want
zelmar run Volume --params -600 in?.wav -d want -j 1
sums() { for f in in?.wav; do md5sum <"$f"; done; }
before="$(sums)"

for j in 1 2; do
    out="out$j-$$" # a name no other run of this test has, for pgrep below
    mkdir "$out"
    # -j 1: the third file holds; -j 2: each worker's second file holds.
    hold=$((j == 1 ? 3 : 2))
    ZELMAR_FAULTS="hold-load=$hold" wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --params -600 \
        in?.wav -d "$out" -j "$j" >/dev/null 2>"err$j.txt" &
    pid=$!
    for _ in $(seq 600); do
        grep -q 'holding at' "err$j.txt" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q 'holding at' "err$j.txt" || fail "-j $j: the hold was never reached: $(cat "err$j.txt")"
    kill -INT "$pid"
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 130 ] || fail "-j $j: exit $rc after SIGINT: $(cat "err$j.txt")"
    grep -q '^zelmar: cancelled after [0-9]* of 8 files' "err$j.txt" || fail "-j $j: the last line: $(cat "err$j.txt")"
    ! grep -q 'unexpected fault' "err$j.txt" || fail "-j $j: a process crashed on the way out: $(cat "err$j.txt")"
    written="$(ls "$out" | wc -l)"
    [ "$written" -ge 1 ] && [ "$written" -lt 8 ] || fail "-j $j: $written files written, not some of 8"
    for f in "$out"/*; do
        case "$(basename "$f")" in
        in?.wav) cmp -s "$f" "want/$(basename "$f")" || fail "-j $j: $f differs from an uninterrupted run" ;;
        *) fail "-j $j: left in the output folder: $f" ;;
        esac
    done
    [ "$(sums)" = "$before" ] || fail "-j $j: an input changed"
    # The parent waited for its workers; their Unix processes may take a moment to go.
    for _ in $(seq 50); do
        pgrep -f -- '--batch-worker.*'"$out" >/dev/null || break
        sleep 0.1
    done
    ! pgrep -f -- '--batch-worker.*'"$out" >/dev/null || fail "-j $j: a worker is still running: $(pgrep -af -- --batch-worker) $(cat "err$j.txt")"
done

# Waits until a run says it holds (in the error file $1), at most a minute.
wait_held() {
    for _ in $(seq 600); do
        grep -q 'holding at' "$1" 2>/dev/null && return 0
        sleep 0.1
    done
}

# A parent killed outright (no interrupt, no stop message): its workers see their input end with
# a file in hand, stop it, and go; nothing half written is left.
out="killed-$$"
mkdir "$out"
ZELMAR_FAULTS="hold-load=2" wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --params -600 \
    in?.wav -d "$out" -j 2 >/dev/null 2>err-kill.txt &
pid=$!
wait_held err-kill.txt
grep -q 'holding at' err-kill.txt || fail "killed parent: the hold was never reached: $(cat err-kill.txt)"
kill -KILL "$pid"
wait "$pid" || true
# A held worker would wait for a minute: gone within a few seconds means it stopped.
for _ in $(seq 50); do
    pgrep -f -- '--batch-worker.*'"$out" >/dev/null || break
    sleep 0.1
done
! pgrep -f -- '--batch-worker.*'"$out" >/dev/null || fail "killed parent: a worker is still running: $(pgrep -af -- --batch-worker)"
for f in "$out"/*; do
    [ -e "$f" ] || continue
    case "$(basename "$f")" in
    in?.wav) cmp -s "$f" "want/$(basename "$f")" || fail "killed parent: $f differs from an uninterrupted run" ;;
    *) fail "killed parent: left in the output folder: $f" ;;
    esac
done
[ "$(sums)" = "$before" ] || fail "killed parent: an input changed"

# A worker killed outright while it holds a file: that file fails, named as killed (Wine gives
# a process a signal ended the exit status 0), and the others are written by a fresh worker.
out="worker-$$"
mkdir "$out"
ZELMAR_FAULTS="hold-load=2" wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --params -600 \
    in?.wav -d "$out" -j 2 >/dev/null 2>err-worker.txt &
pid=$!
wait_held err-worker.txt
worker="$(pgrep -f -- '--batch-worker.*'"$out" | head -1)"
[ -n "$worker" ] && kill -KILL "$worker" || fail "killed worker: no worker to kill"
# The other worker holds as well: the batch is stopped once the killed one's file is reported.
for _ in $(seq 100); do
    grep -q 'worker process' err-worker.txt && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid" || true
grep -q ': the worker process was killed (it ended without an exit status) while it worked on this file$' \
    err-worker.txt || fail "killed worker: $(cat err-worker.txt)"

# A one-file in-place run stopped once its file is in place has stopped nothing: exit 0, the
# result written, no "cancelled" line.
cp in1.wav inplace.wav
ZELMAR_FAULTS="hold-committed=1" wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --params -600 \
    inplace.wav --in-place >/dev/null 2>err-inplace.txt &
pid=$!
wait_held err-inplace.txt
kill -INT "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "in place, stopped once written: exit $rc: $(cat err-inplace.txt)"
! grep -q cancelled err-inplace.txt || fail "in place, stopped once written: $(cat err-inplace.txt)"
cmp -s inplace.wav want/in1.wav || fail "in place, stopped once written: the result is not in place"

finish
