#!/usr/bin/env bash
# Insert Silence through the editor on WAV files equals SoX's "pad": at the start, at the end and
# at the cursor (also at the end and counted back from it), from presets, from a block and from
# lengths typed in each time format, mono and stereo. Each run also checks that undo brings the file back (--undo-check).
source "$(dirname "$0")/../support/e2e.bash"

sox -D -R -r 8000 -c 2 -n -b 16 "$work/stereo.wav" synth 2001s whitenoise sine 300 vol 0.8
sox -D -R -r 8000 -c 1 -n -b 16 "$work/mono.wav" synth 1999s whitenoise vol 0.8

check() {   # name input "pad arguments" editor options...
    local name=$1 in=$2 pad=$3
    shift 3
    if ! zelmar run "Insert Silence" "$(winpath "$in")" -o "$(winpath "$work/out.wav")" --undo-check "$@"; then
        fail "$name: the editor failed"
        return
    fi
    # shellcheck disable=SC2086
    sox -D "$in" "$work/ref.wav" pad $pad
    cmp -s <(raw "$work/out.wav") <(raw "$work/ref.wav") || fail "$name differs from pad $pad"
}

for in in "$work/stereo.wav" "$work/mono.wav"; do
    kind="$(basename "$in" .wav)"
    check "$kind, 1 second at the start" "$in" "1 0" --preset "1 second at start of file"
    check "$kind, 1 second at the end" "$in" "0 1" --preset 1
    check "$kind, 2 seconds at the start" "$in" "2 0" --preset 3
    check "$kind, 1 second at the cursor" "$in" "1@1000s" --preset 0 --cursor 1000s
    # A cursor stands between frames: at the end it is after the last one.
    check "$kind, 1 second at the cursor at the end" "$in" "0 1" --preset 0 --cursor end
    check "$kind, 1 second at the cursor 0.1 s before the end" "$in" "1@$(($(soxi -s "$in") - 800))s" \
        --preset 0 --cursor -0.1
    check "$kind, 0.25 s at the end from a block" "$in" "0 0.25" --params "1 250000"
    check "$kind, typed hh:mm:ss.xxx" "$in" "0:00:01.5 0" --preset 2 --control 100=00:00:01.500
    check "$kind, typed samples" "$in" "0 123s" --preset 1 --time-format samples --control 100=123
    check "$kind, typed seconds" "$in" "0.75 0" --preset 2 --time-format seconds --control 100=0.75
done

finish
