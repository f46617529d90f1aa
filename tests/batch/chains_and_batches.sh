#!/usr/bin/env bash
# Chains and batches from the command line: a chain equals its steps run one by one; a batch
# writes every good file and reports the bad ones; worker processes give the same bytes as one
# process; in-place runs replace an input only with a complete result.
source "$(dirname "$0")/../support/e2e.bash"
trap 'umount "$work/small" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# Short stereo files that differ, so a mix-up between files shows in the bytes.
for i in 1 2 3 4 5; do
    sox -n -r 22050 -c 2 -b 16 "in$i.wav" synth 0.3 sine $((200 * i)) sine $((310 * i)) vol 0.6
done
printf 'RIFF\x10\x00\x00\x00WAVEjunk' >bad.wav
same() { cmp -s "$1" "$2"; }

# ---- Chains ----

# Three steps in one run equal three single runs, bit for bit.
run run Volume --params -600 --then Reverse --then Fade/Out --select 1000s..5000s in1.wav -o chain.wav
[ "$rc" -eq 0 ] || fail "chain: exit $rc: $(cat err.txt)"
zelmar run Volume --params -600 in1.wav -o s1.wav
zelmar run Reverse s1.wav -o s2.wav
zelmar run Fade/Out --select 1000s..5000s s2.wav -o s3.wav
same chain.wav s3.wav || fail "chain: differs from three single runs"
# The summary: one line per step, then the file's line.
[ "$(sed -n 1p out.txt | cut -d';' -f1)" = "step 1, Volume: ok" ] &&
    [ "$(sed -n 2p out.txt | cut -d';' -f1)" = "step 2, Reverse: ok" ] &&
    [ "$(sed -n 3p out.txt | cut -d';' -f1)" = "step 3, Fade/Out: ok" ] &&
    [ "$(sed -n 4p out.txt | cut -d';' -f1)" = "Volume, Reverse, Fade/Out: ok" ] &&
    [ "$(lines out.txt)" -eq 4 ] || fail "chain summary: $(cat out.txt)"

# --undo-check checks every step.
run run Volume --params -600 --then Insert\ Silence --cursor 10s --then Reverse in2.wav -o u.wav --undo-check
[ "$rc" -eq 0 ] || fail "chain --undo-check: exit $rc: $(cat err.txt)"
for n in 1 2 3; do
    grep -q "^step $n, undo check: passed" out.txt || fail "chain --undo-check: step $n not checked: $(cat out.txt)"
done
grep -q '^step 2, Insert Silence: ok; length 6615 -> ' out.txt || fail "chain: the length change of step 2: $(cat out.txt)"

# A failing step fails the run, names the step, and writes nothing.
rm -f none.wav
ZELMAR_FAULTS=stream-fail=1 run run Volume --params -600 --then Reverse in1.wav -o none.wav
[ "$rc" -eq 2 ] || fail "failing step: exit $rc"
grep -q '^zelmar: step 2, Reverse answered .*nothing written$' err.txt || fail "failing step: message: $(cat err.txt)"
[ ! -e none.wav ] || fail "failing step: an output was written"

# ---- Batches ----

# One malformed input among good ones: the others are written, exit 2, its name reported.
for j in 1 3; do
    mkdir -p "out$j" && rm -f "out$j"/*
    run run Volume --params -600 --then Reverse in1.wav bad.wav in2.wav in3.wav -d "out$j" -j "$j"
    [ "$rc" -eq 2 ] || fail "-j $j with a bad input: exit $rc"
    grep -q '^zelmar: 1 of 4 files failed: bad.wav$' err.txt || fail "-j $j: the failed names: $(cat err.txt)"
    grep -q '^zelmar: bad.wav: ' err.txt || fail "-j $j: the bad file's own line: $(cat err.txt)"
    [ "$(ls "out$j" | tr '\n' ' ')" = "in1.wav in2.wav in3.wav " ] || fail "-j $j: written: $(ls "out$j")"
    # The summaries come in the order of the inputs, each line naming its file.
    [ "$(grep -c ': Volume, Reverse: ok' out.txt)" -eq 3 ] &&
        [ "$(grep ': Volume, Reverse: ok' out.txt | cut -d: -f1 | tr '\n' ' ')" = "in1.wav in2.wav in3.wav " ] ||
        fail "-j $j: summaries: $(cat out.txt)"
done
zelmar run Volume --params -600 in2.wav -o v2.wav
zelmar run Reverse v2.wav -o vr2.wav
same out1/in2.wav vr2.wav || fail "batch: a file differs from its single run"

# Worker processes give the same bytes as one process, with more files than workers.
mkdir -p j1 j4
zelmar run Fade/In --then Volume --params -300 in1.wav in2.wav in3.wav in4.wav in5.wav -d j1 -j 1
zelmar run Fade/In --then Volume --params -300 in1.wav in2.wav in3.wav in4.wav in5.wav -d j4 -j 4
for i in 1 2 3 4 5; do
    same "j1/in$i.wav" "j4/in$i.wav" || fail "-j 4: in$i.wav differs from -j 1"
done

# A worker takes the settings chosen on the first file (--interactive) over its pipe: the block
# it is handed outranks the step's own values. Volume's block -1200 is "50fbffff". The stand-in
# parent keeps its end of the pipe open until the answer has come, as the editor does.
mkdir -p worker
worker_job() { printf 'B\t0\t50fbffff\nJ\t7\tin1.wav\tworker/in1.wav\n'; }
answered() {
    for _ in $(seq 600); do
        grep -q '^R' worker.txt 2>/dev/null && return
        sleep 0.05
    done
}
{ worker_job; answered; } |
    wine "$ZFX_BUILD/bin/zelmar.exe" --batch-worker run Volume --params -300 in1.wav -d worker >worker.txt 2>&1 || true
grep -q "^R	7	0	\$" worker.txt || fail "worker: its answer: $(cat worker.txt)"
zelmar run Volume --params -1200 in1.wav -o v1200.wav
same worker/in1.wav v1200.wav || fail "worker: the handed block was not what the file was processed with"
# The end of its input with a job unanswered means the parent has gone: the job stops, nothing
# is written (the load holds until the stop comes, so the job cannot finish first).
rm -f worker/in1.wav
worker_job | ZELMAR_FAULTS=hold-load=1 wine "$ZFX_BUILD/bin/zelmar.exe" --batch-worker run Volume \
    in1.wav -d worker >worker.txt 2>&1 || true
grep -q "^R	7	130	cancelled; nothing written\$" worker.txt && [ ! -e worker/in1.wav ] && [ -z "$(ls worker)" ] ||
    fail "worker whose parent has gone: $(cat worker.txt; ls worker)"

# A worker that dies fails the file it held; a new worker takes the rest. The fault plan ends
# any process that loads a sound of this file's length (no other input has it).
sox -n -r 22050 -c 2 -b 16 dies.wav synth 0.1 sine 500
mkdir -p lost
ZELMAR_FAULTS="exit-at-length=$(soxi -s dies.wav)" run run Invert/Flip in1.wav dies.wav in2.wav in3.wav in4.wav -d lost -j 2
[ "$rc" -eq 2 ] || fail "lost worker: exit $rc"
grep -q '^zelmar: dies.wav: the worker process stopped (exit status 3)' err.txt || fail "lost worker: its file's line: $(cat err.txt)"
grep -q '^zelmar: 1 of 5 files failed: dies.wav$' err.txt || fail "lost worker: the failed names: $(cat err.txt)"
[ "$(ls lost | tr '\n' ' ')" = "in1.wav in2.wav in3.wav in4.wav " ] || fail "lost worker: written: $(ls lost)"

# On a terminal one line of progress stands for the whole batch (Wine's console draws a blank
# as "erase, move right").
if command -v script >/dev/null; then
    mkdir -p tty
    script -qec "wine '$ZFX_BUILD/bin/zelmar.exe' run Mute in1.wav bad.wav in2.wav -d tty -j 1 >/dev/null" /dev/null >tty.txt || true
    sed 's/\x1b\[K\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' tty.txt | tr '\r' '\n' >tty-lines.txt
    for want in "0/3 files, 0 failed" "2/3 files, 1 failed" "3/3 files, 1 failed"; do
        grep -qx "$want" tty-lines.txt || fail "batch progress on a terminal, no '$want': $(cat -v tty.txt)"
    done
    # The workers' messages come through the parent, each on a line of its own, never glued
    # to the progress line.
    script -qec "wine '$ZFX_BUILD/bin/zelmar.exe' run 'Crossfade Loop' in1.wav in2.wav in3.wav -d tty -j 2 >/dev/null" /dev/null >tty.txt || true
    sed 's/\x1b\[K\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' tty.txt | tr '\r' '\n' >tty-lines.txt
    [ "$(grep -c '^zelmar: in[123].wav: Crossfade Loop: the sound has no sampler loop' tty-lines.txt)" -eq 3 ] &&
        ! grep -q 'failedzelmar' tty-lines.txt || fail "workers' messages on a terminal: $(cat -v tty.txt)"
fi

# Names with * and ? are expanded by the editor itself when they arrive unexpanded.
mkdir -p glob
zelmar run Invert/Flip 'in?.wav' -d glob -j 2
[ "$(ls glob | tr '\n' ' ')" = "in1.wav in2.wav in3.wav in4.wav in5.wav " ] || fail "wildcards: $(ls glob)"
run run Invert/Flip 'in*.wav' -o one.wav
[ "$rc" -eq 1 ] && grep -q 'use -d OUTDIR or --in-place' err.txt || fail "-o with a pattern of several files: exit $rc: $(cat err.txt)"
mkdir -p globp
run run Volume --params -600 --preview p.wav 'in*.wav' -d globp
[ "$rc" -eq 1 ] && grep -q 'preview works on one input, not 5' err.txt && [ ! -e p.wav ] &&
    [ -z "$(ls globp)" ] || fail "--preview with a pattern of several files: exit $rc: $(cat err.txt)"

# -d refuses a folder where a result would overwrite an input, and a folder that is not there.
cp in1.wav keep.wav
run run Mute in1.wav keep.wav -d .
[ "$rc" -eq 1 ] && grep -q 'would overwrite the input' err.txt || fail "-d onto the inputs: exit $rc: $(cat err.txt)"
same in1.wav keep.wav || fail "-d onto the inputs: an input changed"
run run Mute in1.wav in2.wav -d nowhere
[ "$rc" -eq 1 ] && grep -q 'nowhere does not exist' err.txt || fail "-d to a missing folder: exit $rc: $(cat err.txt)"
# The output folder is read once for the batch: a result whose name a folder there holds (in any
# case) fails that file only, with and without workers; the others are written.
for j in 1 3; do
    rm -rf taken && mkdir -p taken/IN2.WAV
    run run Mute in1.wav in2.wav in3.wav -d taken -j "$j"
    [ "$rc" -eq 2 ] && grep -q 'in2.wav is a folder' err.txt && [ -f taken/in1.wav ] && [ -f taken/in3.wav ] &&
        [ -d taken/IN2.WAV ] && [ -z "$(ls taken/IN2.WAV)" ] || fail "-d with a folder of a result's name, -j $j: exit $rc: $(cat err.txt; ls taken)"
done
# A result is put in place under its name as written unless another name there matches it
# without case: that file is replaced then, as a single run replaces it (never a second file).
for j in 1 3; do
    rm -rf cased && mkdir cased && printf 'old' >cased/IN1.WAV && printf 'old' >cased/in2.wav
    run run Mute in1.wav in2.wav in3.wav -d cased -j "$j"
    [ "$rc" -eq 0 ] || fail "-d into a folder with names in another case, -j $j: exit $rc: $(cat err.txt)"
    [ "$(ls cased | tr '\n' ' ')" = "IN1.WAV in2.wav in3.wav " ] ||
        fail "-d into a folder with names in another case, -j $j: $(ls cased | tr '\n' ' ')"
    for f in IN1.WAV in2.wav in3.wav; do [ "$(head -c 4 "cased/$f")" = RIFF ] || fail "-j $j: $f not written"; done
done
# Two results on one name, and one file twice in place: refused before anything runs.
mkdir -p a b same && cp in1.wav a/x.wav && cp in2.wav b/x.wav
cases=(
    "would both be written to|run Mute a/x.wav b/x.wav -d same"
    "is given twice|run Mute a/x.wav ./a/x.wav --in-place"
)
for c in "${cases[@]}"; do
    want="${c%%|*}"
    read -r -a argv <<<"${c#*|}"
    run "${argv[@]}"
    [ "$rc" -eq 1 ] && grep -q "$want" err.txt || fail "${c#*|}: exit $rc: $(cat err.txt)"
done
[ -z "$(ls same)" ] && same a/x.wav in1.wav && same b/x.wav in2.wav || fail "refused batches: something was written"

# copy and info take several files too.
mkdir -p copies
zelmar copy in1.wav in2.wav -d copies
[ "$(ls copies | tr '\n' ' ')" = "in1.wav in2.wav " ] || fail "copy -d: $(ls copies)"
run info in1.wav bad.wav in2.wav
[ "$rc" -eq 2 ] || fail "info with a bad file: exit $rc"
[ "$(grep -c '^file: ' out.txt)" -eq 2 ] || fail "info: the good files: $(cat out.txt)"
grep -q '^zelmar: 1 of 3 files failed: bad.wav$' err.txt || fail "info: failed names: $(cat err.txt)"

# ---- In place ----

# Success, without and with a backup: the input holds the result, the backup the old file.
cp in3.wav p1.wav && cp in3.wav p2.wav
zelmar run Volume --params -600 --then Reverse in3.wav -o want.wav
zelmar run Volume --params -600 --then Reverse p1.wav --in-place
same p1.wav want.wav || fail "--in-place: the result"
zelmar run Volume --params -600 --then Reverse p2.wav --in-place --backup .orig
same p2.wav want.wav || fail "--in-place --backup: the result"
same p2.wav.orig in3.wav || fail "--in-place --backup: the old file"
# A later run replaces the backup with the file as it was before that run.
cp want.wav p3.wav && cp in1.wav p3.wav.orig
zelmar run Mute p3.wav --in-place --backup .orig
same p3.wav.orig want.wav || fail "--in-place --backup twice: the backup is not the file before the run"

# A run that fails midway (after a step has changed the document) leaves the input untouched,
# makes no backup and leaves nothing beside it, with workers too.
for j in 1 2; do
    cp in4.wav f1.wav && cp in5.wav f2.wav && rm -f f1.wav.orig f2.wav.orig
    ZELMAR_FAULTS=stream-fail=1 run run Volume --params -600 --then Reverse f1.wav f2.wav --in-place --backup .orig -j "$j"
    [ "$rc" -eq 2 ] || fail "--in-place failing, -j $j: exit $rc"
    grep -q '^zelmar: 2 of 2 files failed: f1.wav, f2.wav$' err.txt || fail "--in-place failing, -j $j: $(cat err.txt)"
    same f1.wav in4.wav && same f2.wav in5.wav || fail "--in-place failing, -j $j: an input changed"
    [ "$(ls f1.wav* f2.wav* | tr '\n' ' ')" = "f1.wav f2.wav " ] || fail "--in-place failing, -j $j: left beside: $(ls f1.wav* f2.wav*)"
done

# A full disk during the in-place save: the input is untouched and nothing is left beside it.
mkdir -p small
if mount -t tmpfs -o size=160k tmpfs small 2>/dev/null; then
    sox -n -r 22050 -c 2 -b 16 small/big.wav synth 1 sine 300 vol 0.5 # 88 kB of 160 kB
    cp small/big.wav big.wav
    run run Volume --params -600 small/big.wav --in-place --backup .orig
    [ "$rc" -eq 2 ] || fail "--in-place on a full disk: exit $rc"
    same small/big.wav big.wav || fail "--in-place on a full disk: the input changed"
    [ "$(ls small | tr '\n' ' ')" = "big.wav " ] || fail "--in-place on a full disk: left: $(ls small)"
    umount small
else
    echo "note: no tmpfs could be mounted here; the full-disk case was not run"
fi

finish
