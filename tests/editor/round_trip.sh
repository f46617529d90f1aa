#!/usr/bin/env bash
# Files go through the kernel's document and come back byte for byte: loaded and saved as they
# are, and after commands that undo themselves (Invert/Flip twice, Reverse twice). Reverse's
# samples match SoX's reverse.
source "$(dirname "$0")/common.bash"
make_fixtures
for f in "$work"/fx/good/*.wav; do
    name="$(basename "$f")"
    run copy "$(winpath "$f")" -o "$(winpath "$work/copy.wav")"
    [ "$rc" -eq 0 ] || fail "copy $name: exit $rc: $(cat "$work/err.txt")"
    cmp -s "$f" "$work/copy.wav" || fail "copy $name: the saved file differs"

    for cmd in Invert/Flip Reverse; do
        run run "$cmd" "$(winpath "$f")" -o "$(winpath "$work/once.wav")" -q
        [ "$rc" -eq 0 ] || { fail "$cmd $name: exit $rc: $(cat "$work/err.txt")"; continue; }
        run run "$cmd" "$(winpath "$work/once.wav")" -o "$(winpath "$work/twice.wav")" -q
        [ "$rc" -eq 0 ] || { fail "$cmd twice $name: exit $rc"; continue; }
        cmp -s "$f" "$work/twice.wav" || fail "$cmd twice $name: not the original bytes"
    done

    run run Reverse "$(winpath "$f")" -o "$(winpath "$work/rev.wav")" -q
    if [ "$rc" -eq 0 ]; then
        sox "$f" -t raw "$work/sox.raw" reverse
        sox "$work/rev.wav" -t raw "$work/ours.raw"
        cmp -s "$work/sox.raw" "$work/ours.raw" || fail "Reverse $name: samples differ from SoX's reverse"
    fi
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
