#!/usr/bin/env bash
# Files go through the kernel's document and come back byte for byte: loaded and saved as they
# are, and after Reverse twice. Reverse and Invert/Flip give SoX's samples.
source "$(dirname "$0")/common.bash"
make_fixtures
for f in "$work"/fx/good/*.wav; do
    name="$(basename "$f")"
    run copy "$(winpath "$f")" -o "$(winpath "$work/copy.wav")"
    [ "$rc" -eq 0 ] || fail "copy $name: exit $rc: $(cat "$work/err.txt")"
    cmp -s "$f" "$work/copy.wav" || fail "copy $name: the saved file differs"
    # In place, the samples are read from the file being replaced: the same bytes again, and
    # the backup the old file.
    cp "$f" "$work/inplace.wav"
    run copy "$(winpath "$work/inplace.wav")" --in-place --backup .orig
    [ "$rc" -eq 0 ] || fail "copy --in-place $name: exit $rc: $(cat "$work/err.txt")"
    cmp -s "$f" "$work/inplace.wav" || fail "copy --in-place $name: the file changed"
    cmp -s "$f" "$work/inplace.wav.orig" || fail "copy --in-place $name: the backup differs"
    rm -f "$work/inplace.wav.orig"

    run run Reverse "$(winpath "$f")" -o "$(winpath "$work/once.wav")" -q
    [ "$rc" -eq 0 ] || { fail "Reverse $name: exit $rc: $(cat "$work/err.txt")"; continue; }
    run run Reverse "$(winpath "$work/once.wav")" -o "$(winpath "$work/twice.wav")" -q
    [ "$rc" -eq 0 ] || { fail "Reverse twice $name: exit $rc"; continue; }
    cmp -s "$f" "$work/twice.wav" || fail "Reverse twice $name: not the original bytes"

    # The same samples as SoX's reverse, and as its inversion (which clips -32768 as we do).
    sox -D "$f" -t raw "$work/sox.raw" reverse
    sox "$work/once.wav" -t raw "$work/ours.raw"
    cmp -s "$work/sox.raw" "$work/ours.raw" || fail "Reverse $name: samples differ from SoX's reverse"
    run run Invert/Flip "$(winpath "$f")" -o "$(winpath "$work/inv.wav")" -q
    [ "$rc" -eq 0 ] || { fail "Invert/Flip $name: exit $rc: $(cat "$work/err.txt")"; continue; }
    sox -D "$f" -t raw "$work/sox.raw" vol -1 2>/dev/null
    sox "$work/inv.wav" -t raw "$work/ours.raw"
    cmp -s "$work/sox.raw" "$work/ours.raw" || fail "Invert/Flip $name: samples differ from SoX's vol -1"
done

# The demo sound: stereo 44.1 kHz with a loop and a cue, saved and read back.
run copy -o "$(winpath "$work/demo.wav")"
[ "$rc" -eq 0 ] || fail "copy of the demo sound: exit $rc: $(cat "$work/err.txt")"
run info "$(winpath "$work/demo.wav")"
grep -q "format: 16-bit stereo, 44100 Hz" "$work/out.txt" || fail "demo format: $(cat "$work/out.txt")"
grep -q "loops: 1" "$work/out.txt" || fail "demo has no loop"
grep -q "cues: 1" "$work/out.txt" || fail "demo has no cue"
[ "$(sox --i -s "$work/demo.wav")" -ge 88200 ] || fail "demo shorter than two seconds"
finish
