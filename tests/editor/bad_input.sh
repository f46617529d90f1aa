#!/usr/bin/env bash
# Every bad input gives one line on standard error, exit status 2, no output file and no
# temporary file left behind; the input itself is not touched.
source "$(dirname "$0")/common.bash"
make_fixtures
mkdir -p "$work/outdir"
cp "$work/fx/good/stereo16.wav" "$work/outdir/existing.wav"
before_existing="$(md5sum <"$work/outdir/existing.wav")"

check_bad() {
    local input="$1" label="$2" sum
    sum=""
    [ -e "$input" ] && sum="$(md5sum <"$input")"
    for target in new.wav existing.wav; do
        run run Mute "$(winpath "$input")" -o "$(winpath "$work/outdir/$target")"
        [ "$rc" -eq 2 ] || fail "$label -> $target: exit $rc, wanted 2"
        [ "$(lines "$work/err.txt")" -eq 1 ] || fail "$label: stderr has $(lines "$work/err.txt") lines: $(cat "$work/err.txt")"
        grep -q '^zelmar: ' "$work/err.txt" || fail "$label: message not from zelmar: $(cat "$work/err.txt")"
        [ -s "$work/out.txt" ] && fail "$label: printed on standard output"
    done
    [ -e "$work/outdir/new.wav" ] && fail "$label: an output file was written"
    [ "$(ls "$work/outdir")" = "existing.wav" ] || fail "$label: files left in the output folder: $(ls "$work/outdir")"
    [ "$(md5sum <"$work/outdir/existing.wav")" = "$before_existing" ] || fail "$label: the existing output was changed"
    [ -e "$input" ] && [ "$(md5sum <"$input")" != "$sum" ] && fail "$label: the input was changed"
    return 0
}

for f in "$work"/fx/bad/*.wav; do
    check_bad "$f" "$(basename "$f")"
done
check_bad "$work/fx/no_such_file.wav" "missing file"

# The reasons users see for a few of them.
expect_reason() {
    run info "$(winpath "$work/fx/bad/$1")"
    grep -q -- "$2" "$work/err.txt" || fail "$1: wanted \"$2\", got: $(cat "$work/err.txt")"
}
expect_reason riffx.wav "a big-endian (RIFX) WAV file: only little-endian RIFF files are read"
expect_reason odd_fmt_no_pad.wav "the 'fmt ' chunk (17 bytes, an odd size) is written without its pad byte: the 'data' chunk after it starts one byte early"
expect_reason adpcm.wav "compressed"
# info describes a file of three channels; the editor cannot work on it.
run info "$(winpath "$work/fx/bad/three_channels.wav")"
grep -q "^editing: no: 3 channels (the editor works on mono and stereo)$" "$work/out.txt" ||
    fail "info three_channels.wav: $(cat "$work/out.txt" "$work/err.txt")"
run run Mute "$(winpath "$work/fx/bad/three_channels.wav")" -o "$(winpath "$work/outdir/new.wav")"
grep -q "3 channels (only mono and stereo are taken)" "$work/err.txt" || fail "run three_channels.wav: $(cat "$work/err.txt")"
expect_reason chunk_past_end.wav "runs past the end"
expect_reason extension_short.wav "an extension of 0 bytes"
expect_reason extension_ffff.wav "an extension of 65535 bytes"
expect_reason no_valid_bits.wav "0 valid bits in 16-bit samples"
expect_reason rate_zero.wav "invalid sample rate 0 Hz"
expect_reason byte_rate_too_big.wav "invalid sample rate 2147483647 Hz (1 to 1073741823"
# A sound too long for the editor: info describes it and says why; a command is refused.
run info "$(winpath "$work/fx/bad/too_long.wav")"
[ "$rc" -eq 0 ] && grep -q "^editing: no: the sound is too long" "$work/out.txt" || fail "info too_long.wav: exit $rc: $(cat "$work/out.txt" "$work/err.txt")"
run run Mute "$(winpath "$work/fx/bad/too_long.wav")" -o "$(winpath "$work/outdir/new.wav")"
grep -q "the sound is too long" "$work/err.txt" || fail "run too_long.wav: $(cat "$work/err.txt")"

# A format the editor opens only when told how: a command or a copy without that choice is a bad
# command line (exit 1) whose line names the way; info describes it.
for name in pcm24 float32; do
    f="$work/fx/wide/$name.wav"
    for verb in run copy; do
        rm -f "$work/outdir/new.wav"
        if [ "$verb" = run ]; then
            run run Mute "$(winpath "$f")" -o "$(winpath "$work/outdir/new.wav")"
        else
            run copy "$(winpath "$f")" -o "$(winpath "$work/outdir/new.wav")"
        fi
        [ "$rc" -eq 1 ] || fail "$name, $verb without a choice: exit $rc, wanted 1"
        grep -qF ": the editor works on 16-bit samples; open it with --bits 16 " "$work/err.txt" ||
            fail "$name, $verb: wanted the ways to open it, got: $(cat "$work/err.txt")"
        [ ! -e "$work/outdir/new.wav" ] || fail "$name, $verb: an output was written"
    done
    run info "$(winpath "$f")"
    [ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "info $name: exit $rc: $(cat "$work/err.txt")"
    grep -q "^editing: with --bits 16 " "$work/out.txt" || fail "info $name: $(cat "$work/out.txt")"
done
grep -q "^format: 32-bit floating point, mono, 44100 Hz$" "$work/out.txt" || fail "info float32: $(grep format "$work/out.txt")"
finish
