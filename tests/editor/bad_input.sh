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
expect_reason pcm24.wav "24-bit PCM"
expect_reason float32.wav "floating point"
expect_reason adpcm.wav "compressed"
expect_reason three_channels.wav "3 channels"
expect_reason chunk_past_end.wav "runs past the end"
expect_reason extension_short.wav "an extension of 0 bytes"
expect_reason extension_ffff.wav "an extension of 65535 bytes"
expect_reason no_valid_bits.wav "0 valid bits in 16-bit samples"
expect_reason rate_zero.wav "invalid sample rate 0 Hz"
expect_reason byte_rate_too_big.wav "invalid sample rate 2147483647 Hz (1 to 1073741823"
expect_reason too_long.wav "too long"
finish
