#!/usr/bin/env bash
# The files a run reads and writes, as a user sees them: a WAV on standard input and to standard
# output, files from a pipe or cut short and loops or cues outside the data read with one warning
# and saved valid, output names that are not WAV names refused, and the lowest and highest
# sample rates shown right.
source "$(dirname "$0")/common.bash"
make_fixtures
fx="$work/fx"
temp_dirs=("$WINEPREFIX"/drive_c/users/*/Temp)
spools() { find "${temp_dirs[@]}" -maxdepth 1 -name 'zelmar*_stdin.tmp' 2>/dev/null; }
zelmar_exe() { wine "$ZFX_BUILD/bin/zelmar.exe" "$@"; }

# ---- Standard input and output ----

# A file through standard input comes back byte for byte, and the spool goes.
in="$fx/good/stereo16_loops.wav"
rc=0
zelmar_exe copy - -o "$(winpath "$work/copy.wav")" <"$in" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "copy from standard input: exit $rc: $(cat "$work/err.txt")"
cmp -s "$in" "$work/copy.wav" || fail "copy from standard input: not the same bytes"
[ -z "$(spools)" ] || fail "the spool of standard input was left: $(spools)"

# In and out through pipes: standard output holds the WAV and nothing else; the summary goes to
# standard error. The same bytes as a run between files.
run run Invert/Flip "$(winpath "$in")" -o "$(winpath "$work/files.wav")"
[ "$rc" -eq 0 ] || fail "Invert/Flip between files: exit $rc: $(cat "$work/err.txt")"
rc=0
cat "$in" | zelmar_exe run Invert/Flip - -o - 2>"$work/err.txt" | cat >"$work/piped.wav" || rc=$?
[ "$rc" -eq 0 ] || fail "Invert/Flip through pipes: exit $rc: $(cat "$work/err.txt")"
cmp -s "$work/files.wav" "$work/piped.wav" || fail "Invert/Flip through pipes: not the bytes of a run between files"
grep -q '^Invert/Flip: ok; ' "$work/err.txt" || fail "the summary is not on standard error: $(cat "$work/err.txt")"
[ -z "$(spools)" ] || fail "the spool of standard input was left after a pipe run"

# sox on either side: what sox writes to a pipe (a data size it could not fix) is read to the
# end with one warning; what we write to a pipe is read by sox.
rc=0
sox -D -n -b 16 -c 2 -r 8000 -t wav - synth 0.5 sine 440 2>/dev/null |
    zelmar_exe copy - -o "$(winpath "$work/from_sox.wav")" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "copy of sox's pipe: exit $rc: $(cat "$work/err.txt")"
[ "$(lines "$work/err.txt")" -eq 1 ] && grep -q "^zelmar: warning: standard input: the 'data' chunk gives no size (0x7FFFF000, the size a writer to a pipe gives for an unknown length); read to the end of the file: 4000 frames$" "$work/err.txt" ||
    fail "copy of sox's pipe: wanted one warning (no bytes missing), got: $(cat "$work/err.txt")"
[ "$(sox --i -s "$work/from_sox.wav")" -eq 4000 ] || fail "copy of sox's pipe: not 4000 frames"
sox -D -n -b 16 -c 2 -r 8000 -t raw - synth 0.5 sine 440 2>/dev/null >"$work/sox.raw"
cmp -s "$work/sox.raw" <(raw "$work/from_sox.wav") || fail "copy of sox's pipe: not sox's samples"
zelmar_exe copy "$(winpath "$in")" -o - 2>"$work/err.txt" | sox -t wav - -t raw "$work/ours.raw" ||
    fail "sox cannot read what we write to a pipe: $(cat "$work/err.txt")"
cmp -s "$work/ours.raw" <(raw "$in") || fail "sox reads other samples from our pipe"

# Not a WAV on standard input: one line, exit 2, nothing written, no spool left.
rc=0
echo "not a sound" | zelmar_exe run Mute - -o "$(winpath "$work/x.wav")" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 2 ] || fail "text on standard input: exit $rc, wanted 2"
[ "$(cat "$work/err.txt")" = "zelmar: standard input: not a RIFF WAVE file" ] ||
    fail "text on standard input: $(cat "$work/err.txt")"
[ -e "$work/x.wav" ] && fail "text on standard input: an output was written"
[ -z "$(spools)" ] || fail "the spool was left after a refused input"

# Nothing on standard input (the null device is no terminal): the file is empty.
rc=0
zelmar_exe info - </dev/null >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 2 ] && [ "$(cat "$work/err.txt")" = "zelmar: standard input: the file is empty" ] ||
    fail "info - </dev/null: exit $rc: $(cat "$work/err.txt")"

# A run stopped while it reads standard input, by SIGINT (a clean stop: exit 130) or SIGKILL,
# leaves no spool and no output. Job control, so that the background run does not ignore
# SIGINT; started directly, so that $! is the process itself (wine execs the program).
set -m
mkdir -p "$work/stopped"
for signal in INT KILL; do
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    wine "$ZFX_BUILD/bin/zelmar.exe" run Mute - -o "$(winpath "$work/stopped/out.wav")" \
        <"$work/fifo" >/dev/null 2>"$work/err.txt" &
    victim=$!
    exec 3>"$work/fifo"
    head -c 4000 "$in" >&3
    for _ in $(seq 200); do [ -n "$(spools)" ] && break; sleep 0.05; done
    [ -n "$(spools)" ] || fail "SIG$signal: no spool seen while standard input was read"
    kill -"$signal" "$victim" 2>/dev/null || true
    rc=0
    wait "$victim" 2>/dev/null || rc=$?
    exec 3>&-
    if [ "$signal" = INT ]; then
        [ "$rc" -eq 130 ] || fail "SIGINT while reading standard input: exit $rc, wanted 130"
        grep -qx "zelmar: cancelled; nothing written" "$work/err.txt" ||
            fail "SIGINT while reading standard input: $(cat "$work/err.txt")"
    fi
    for _ in $(seq 200); do [ -z "$(spools)" ] && break; sleep 0.05; done
    [ -z "$(spools)" ] || fail "SIG$signal while reading standard input left the spool: $(spools)"
    [ -z "$(ls "$work/stopped")" ] || fail "SIG$signal left files in the output folder: $(ls "$work/stopped")"
done
set +m

# ---- Output names ----
for name in out.flac out.wav.txt out; do
    run run Mute "$(winpath "$in")" -o "$(winpath "$work/$name")"
    [ "$rc" -eq 1 ] || fail "-o $name: exit $rc, wanted 1"
    head -n1 "$work/err.txt" | grep -qx "zelmar: the output name .*$name does not end in .wav or .wave (only WAV files are written)" ||
        fail "-o $name: $(head -n1 "$work/err.txt")"
    [ -e "$work/$name" ] && fail "-o $name: a file was written"
done
run run Volume "$(winpath "$in")" --preset 1 --preview "$(winpath "$work/p.mp3")" -o "$(winpath "$work/v.wav")"
[ "$rc" -eq 1 ] || fail "--preview p.mp3: exit $rc, wanted 1"
grep -q "the preview name .*p.mp3 does not end in .wav or .wave" "$work/err.txt" || fail "--preview p.mp3: $(head -n1 "$work/err.txt")"
for name in OUT.WAV out.Wave; do
    run copy "$(winpath "$in")" -o "$(winpath "$work/$name")"
    [ "$rc" -eq 0 ] && cmp -s "$in" "$work/$name" || fail "-o $name: exit $rc: $(cat "$work/err.txt")"
done

# ---- Mended files: one warning, the command runs, the saved file is valid ----
expect_mended() {
    local name="$1" warning="$2" frames="$3" f="$fx/mended/$1"
    run run Invert/Flip "$(winpath "$f")" -o "$(winpath "$work/mended.wav")"
    [ "$rc" -eq 0 ] || { fail "$name: exit $rc: $(cat "$work/err.txt")"; return; }
    [ "$(lines "$work/err.txt")" -eq 1 ] || fail "$name: wanted one warning, got: $(cat "$work/err.txt")"
    grep -qF "zelmar: warning: $(winpath "$f"): $warning" "$work/err.txt" ||
        fail "$name: wanted \"$warning\", got: $(cat "$work/err.txt")"
    run info "$(winpath "$work/mended.wav")"
    [ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "$name: the saved file is not clean: $(cat "$work/err.txt")"
    grep -q "^length: $frames frames" "$work/out.txt" || fail "$name: saved length: $(grep length "$work/out.txt")"
    [ "$(sox --i -s "$work/mended.wav")" -eq "$frames" ] || fail "$name: sox reads another length"
    local riff size
    riff="$(od -An -tu4 -j4 -N4 "$work/mended.wav" | tr -d ' ')"
    size="$(stat -c %s "$work/mended.wav")"
    [ "$riff" -eq $((size - 8)) ] || fail "$name: RIFF size $riff in a file of $size bytes"
}
expect_mended pipe_ffff.wav "the 'data' chunk gives no size (0xFFFFFFFF, as written to a pipe); read to the end of the file: 300 frames" 300
expect_mended pipe_zero.wav "the 'data' chunk gives no size (0x00000000, as written to a pipe); read to the end of the file: 300 frames" 300
expect_mended pipe_7ffff000.wav "the 'data' chunk gives no size (0x7FFFF000, the size a writer to a pipe gives for an unknown length); read to the end of the file: 300 frames" 300
expect_mended cut_in_header.wav "the file ends inside the header of a chunk ('cue ', 5 of its 8 bytes); that chunk is left out" 100
expect_mended data_past_end.wav "the 'data' chunk (200 bytes) runs past the end of the file; read up to the last whole frame: 75 frames, 50 bytes missing (25 frames)" 75
expect_mended loop_end_exclusive.wav "loop 0 (frames 10 to 100) ends at the frame count (100 frames); taken as ending at the last frame, 99" 100
expect_mended loop_outside.wav "loop 0 (frames 10 to 200) lies outside the data (100 frames); left out" 100
expect_mended loop_backwards.wav "loop 0 (frames 50 to 40) starts after its end; left out" 100
expect_mended cue_outside.wav "cue point 1 at frame 500 lies outside the data (100 frames); left out" 100

# info shows the warning and the loops and cues as the document takes them.
run info "$(winpath "$fx/mended/loop_end_exclusive.wav")"
grep -q "^  loop 0: frames 10 to 99 (10s..100s)," "$work/out.txt" || fail "info of loop_end_exclusive: $(grep loop "$work/out.txt")"
grep -q "zelmar: warning: .*ends at the frame count" "$work/err.txt" || fail "info shows no warning: $(cat "$work/err.txt")"
# A loop type the format does not name is shown by its number.
run info "$(winpath "$fx/good/mono16_cue_first.wav")"
grep -qx "  loop 1: frames 10 to 20 (10s..21s), type 7, play count 0 (endless)" "$work/out.txt" ||
    fail "info of a loop of type 7: $(grep loop "$work/out.txt")"
run info "$(winpath "$fx/mended/cue_outside.wav")"
grep -q "^cues: 1$" "$work/out.txt" && grep -q "^  cue 2: frame 50$" "$work/out.txt" ||
    fail "info of cue_outside: $(grep cue "$work/out.txt")"

# ---- The lowest and highest rates ----
expect_rate() {
    local name="$1" format="$2" length="$3" f="$fx/rates/$1"
    run info "$(winpath "$f")"
    [ "$rc" -eq 0 ] || { fail "$name: exit $rc: $(cat "$work/err.txt")"; return; }
    grep -qx "format: $format" "$work/out.txt" || fail "$name: $(grep format "$work/out.txt")"
    grep -qx "length: $length" "$work/out.txt" || fail "$name: $(grep length "$work/out.txt")"
    run run Reverse "$(winpath "$f")" -o "$(winpath "$work/rate.wav")"
    [ "$rc" -eq 0 ] || { fail "$name: Reverse: exit $rc: $(cat "$work/err.txt")"; return; }
    grep -q "(${length#*(}" "$work/out.txt" || fail "$name: the summary's time: $(cat "$work/out.txt")"
    run copy "$(winpath "$f")" -o "$(winpath "$work/rate.wav")"
    cmp -s "$f" "$work/rate.wav" || fail "$name: not saved byte for byte"
}
expect_rate rate_1hz.wav "16-bit mono, 1 Hz" "90 frames (90.000 s)"
expect_rate rate_max_mono8.wav "8-bit mono, 2147483647 Hz" "90 frames (0.000 s)"
expect_rate rate_max_stereo16.wav "16-bit stereo, 1073741823 Hz" "90 frames (0.000 s)"
# Times parsed at both ends: rounded to the nearest frame (halves up), and shown back.
expect_select() {
    local name="$1" select="$2" want="$3"
    run run Mute "$(winpath "$fx/rates/$name")" --select "$select" -o "$(winpath "$work/rate.wav")"
    [ "$rc" -eq 0 ] || { fail "$name --select $select: exit $rc: $(cat "$work/err.txt")"; return; }
    grep -qF "$want" "$work/out.txt" || fail "$name --select $select: $(cat "$work/out.txt")"
}
expect_select rate_1hz.wav 0:01.5..0:59.4 "57 frames changed in 2s..59s (mono), 00:00:02.000..00:00:59.000"
expect_select rate_1hz.wav 2.5+10 "10 frames changed in 3s..13s (mono)"
expect_select rate_1hz.wav -0:01.5..-0:00.5 "1 frame changed in 88s..89s (mono)"
expect_select rate_max_mono8.wav 0.00000001..0.00000003 "43 frames changed in 21s..64s (mono)"
expect_select rate_max_stereo16.wav 0.00000001..end "79 frames changed in 11s..90s (both channels)"
finish
