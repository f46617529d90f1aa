#!/usr/bin/env bash
# A run without --temp keeps its working data beside the output, where the data file becomes the
# output: the sound is read and written once. Its results must be the classic save's (--temp, the
# working data in another folder, the output written anew), byte for byte, for every way a run
# can change the file's layout; and it must leave nothing beside the output when it fails, is
# interrupted or killed, or when the output's disk is full.
source "$(dirname "$0")/../support/e2e.bash"

python3 "$ZFX_ROOT/tests/data/make_wavs.py" "$work/fx" >/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 20 pinknoise gain -3
sox -n -r 22050 -c 1 -b 16 "$work/mono.wav" synth 3 sine 440 gain -6
sox -n -r 48000 -c 2 -b 24 "$work/wide.wav" synth 2 sine 300 gain -1
sox -n -r 8000 -c 1 -b 16 "$work/empty.wav" trim 0 0
mkdir -p "$work/one" "$work/two" "$work/tmp"
W() { winpath "$1"; }

# file | command | options: each changes the layout in its own way
cases=(
    "long.wav|Volume|--preset 1"
    "long.wav|Volume|--preset 2 --select 5..7 --channel left"
    "long.wav|Insert Silence|--preset 2"
    "long.wav|Delete|--select 1..3"
    "long.wav|Crop|--select 4+2"
    "long.wav|Channel Converter|--preset 1"
    "mono.wav|Channel Converter|--preset 7"
    "long.wav|Convert to 8-Bit|--preset 2"
    "long.wav|Delay/Echo|--preset 1 --block-size 32768"
    "long.wav|Reverse|--then Fade/Out --then Crop --select 0..10"
    "fx/good/stereo16_loops.wav|Insert Silence|--preset 2"
    "fx/good/stereo16_loops.wav|Volume|--preset 1 --loop 100s..400s --loop 500s..900s"
    "fx/good/mono16_cue_first.wav|Insert Silence|--preset 2"
    "fx/good/mono16_cue_first.wav|Invert/Flip|--cue 0.01 --cue 0.02"
    "fx/good/stereo8_smpl.wav|Volume|--preset 1"
    "wide.wav|Fade/In|--bits 16 --dither none"
    "wide.wav|Fade/In|--keep-format"
    "empty.wav|Insert Silence|--preset 2"
)
n=0
for case in "${cases[@]}"; do
    IFS='|' read -r file command options <<<"$case"
    read -r -a words <<<"$options"
    n=$((n + 1))
    what="$command $options on $file"
    rc1=0 rc2=0
    wine "$ZFX_BUILD/bin/zelmar.exe" run "$command" "${words[@]}" "$(W "$work/$file")" \
        -o "$(W "$work/one/$n.wav")" >"$work/one.txt" 2>&1 || rc1=$?
    wine "$ZFX_BUILD/bin/zelmar.exe" run "$command" "${words[@]}" "$(W "$work/$file")" \
        -o "$(W "$work/two/$n.wav")" --temp "$(W "$work/tmp")" >"$work/two.txt" 2>&1 || rc2=$?
    [ "$rc1" -eq 0 ] && [ "$rc2" -eq 0 ] || fail "$what: exit $rc1 and $rc2: $(cat "$work/one.txt")"
    cmp -s "$work/one/$n.wav" "$work/two/$n.wav" || fail "$what: the outputs differ"
    sed "s|/one/|/two/|g" "$work/one.txt" | cmp -s - "$work/two.txt" ||
        fail "$what: the summaries differ: $(cat "$work/one.txt") / $(cat "$work/two.txt")"
done
# A step that fails after the data file was made beside the output: nothing written or left.
run run Volume --preset 1 --then "Crossfade Loop" --preset 1 "$(W "$work/long.wav")" -o "$(W "$work/one/failed.wav")"
[ "$rc" -eq 2 ] && grep -q 'nothing written' "$work/err.txt" || fail "a failing chain: exit $rc: $(cat "$work/err.txt")"
left="$(ls -A "$work/one" | grep -v -x '[0-9]*\.wav' || true)"
[ -z "$left" ] || fail "left beside the outputs: $left"

# In place with a backup, and a preview saved with the output: the same files either way.
for way in one two; do
    cp "$work/long.wav" "$work/$way/in.wav"
    extra=()
    [ "$way" = two ] && extra=(--temp "$(W "$work/tmp")")
    zelmar run Volume --preset 1 "$(W "$work/$way/in.wav")" --in-place --backup .orig -q "${extra[@]}" ||
        fail "$way: the run in place failed"
    zelmar run Volume --preset 2 --preview "$(W "$work/$way/p.wav")" "$(W "$work/long.wav")" \
        -o "$(W "$work/$way/f.wav")" -q "${extra[@]}" || fail "$way: the run with a preview failed"
done
for f in in.wav in.wav.orig p.wav f.wav; do
    cmp -s "$work/one/$f" "$work/two/$f" || fail "$f differs from the classic save's"
done
cmp -s "$work/one/in.wav.orig" "$work/long.wav" || fail "the backup is not the input as it was"

# A batch into one folder, three workers: each output as the single run made it.
mkdir -p "$work/batch" "$work/single"
for i in 1 2 3 4; do cp "$work/long.wav" "$work/b$i.wav"; done
zelmar run Volume --preset 1 "$(W "$work/b1.wav")" "$(W "$work/b2.wav")" "$(W "$work/b3.wav")" \
    "$(W "$work/b4.wav")" -d "$(W "$work/batch")" -j 3 -q || fail "the batch failed"
for i in 1 2 3 4; do cmp -s "$work/batch/b$i.wav" "$work/one/1.wav" || fail "batch: b$i.wav differs"; done
[ "$(ls -A "$work/batch" | wc -l)" -eq 4 ] || fail "batch: left beside: $(ls -A "$work/batch")"

# Interrupted while it saves: the data file's folder beside the output is there while it holds,
# and goes with the run; an older output keeps its bytes.
rm -rf "$work/out" && mkdir -p "$work/out"
printf 'older\n' >"$work/out/kept.wav"
rm -f "$work/err.txt"
ZELMAR_FAULTS=hold-save=2 wine "$ZFX_BUILD/bin/zelmar.exe" run Volume --preset 1 "$(W "$work/long.wav")" \
    -o "$(W "$work/out/kept.wav")" >/dev/null 2>"$work/err.txt" &
pid=$!
for _ in $(seq 600); do grep -q 'holding at' "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
ls -d "$work"/out/zelmar*/zk*.dat >/dev/null 2>&1 || fail "no data file beside the output while it saves: $(ls -A "$work/out")"
kill -INT "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 130 ] || fail "SIGINT during the save: exit $rc: $(cat "$work/err.txt")"
[ "$(ls -A "$work/out")" = kept.wav ] || fail "SIGINT during the save: left: $(ls -A "$work/out")"
[ "$(cat "$work/out/kept.wav")" = older ] || fail "SIGINT during the save: the older output changed"

# Killed while Delay/Echo works (its work file beside the data file): the folder stays until the
# next run into that folder, which removes it.
sox -n -r 44100 -c 2 -b 16 "$work/hundred.wav" synth 100 sine 440 gain -6
rm -f "$work/err.txt"
ZELMAR_FAULTS=hold-progress=100 wine "$ZFX_BUILD/bin/zelmar.exe" run Delay/Echo \
    --params "0 0 100000 200000 -30 -90" --block-size 32768 "$(W "$work/hundred.wav")" \
    -o "$(W "$work/out/kept.wav")" >/dev/null 2>"$work/err.txt" &
pid=$!
for _ in $(seq 600); do grep -q 'holding at' "$work/err.txt" 2>/dev/null && break; sleep 0.1; done
ls "$work"/out/zelmar*/ZELMAWRK.TMP >/dev/null 2>&1 || fail "no work file beside the data file: $(ls -AR "$work/out")"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[ "$(cat "$work/out/kept.wav")" = older ] || fail "SIGKILL: the older output changed"
run run Invert/Flip "$(W "$work/mono.wav")" -o "$(W "$work/out/next.wav")"
[ "$rc" -eq 0 ] || fail "the run after SIGKILL: exit $rc: $(cat "$work/err.txt")"
grep -q 'removed [0-9.]* MB of temporary files left by runs that were stopped' "$work/err.txt" ||
    fail "the run after SIGKILL did not say what it removed: $(cat "$work/err.txt")"
[ "$(ls -A "$work/out" | sort | tr '\n' ' ')" = "kept.wav next.wav " ] ||
    fail "the killed run's files are still there: $(ls -A "$work/out")"

# The output's disk too small for the working data: a 4 MB tmpfs, 5.3 MB of samples.
if [ "$(id -u)" -eq 0 ]; then
    small="$work/small"
    mkdir -p "$small"
    mount -t tmpfs -o size=4m tmpfs "$small"
    at_exit "umount '$small'"
    sox -n -r 44100 -c 2 -b 16 "$work/mid.wav" synth 30 sine 440 gain -6
    printf 'older\n' >"$small/kept.wav"
    for case in "Volume|--preset 1" "Insert Silence|--preset 1" "Channel Converter|--preset 9" "Reverse|"; do
        command="${case%%|*}"
        read -r -a words <<<"${case#*|}"
        run run "$command" "${words[@]}" "$(W "$work/mid.wav")" -o "$(W "$small/kept.wav")"
        [ "$rc" -eq 2 ] || fail "$command on a full disk: exit $rc: $(cat "$work/err.txt")"
        grep -q -i 'full' "$work/err.txt" || fail "$command on a full disk: $(cat "$work/err.txt")"
        grep -q 'nothing written' "$work/err.txt" || fail "$command on a full disk: $(cat "$work/err.txt")"
        [ "$(ls -A "$small")" = kept.wav ] || fail "$command on a full disk: left: $(ls -A "$small")"
        [ "$(cat "$small/kept.wav")" = older ] || fail "$command on a full disk: the older output changed"
    done
else
    echo "the full disk skipped: mounting a tmpfs needs root"
fi
finish
