#!/usr/bin/env bash
# The editor runs DC Offset on WAV files: the automatic mode reads the working data file itself
# and removes the mean (mono files come with both channels selected by default), and the adjust
# mode is SoX's dcshift by the same amount. Undo restores the input in every run.
source "$(dirname "$0")/../support/e2e.bash"

# Mean of the samples of channel $2 (1-based) of a file, in 16-bit steps.
mean() {
    sox -D "$1" -t raw -e signed -b 16 - remix "$2" | od -An -v -td2 -w2 |
        awk '{ s += $1; n++ } END { printf "%.2f\n", s / n }'
}

# A mono tone 1000 steps above zero, and a stereo one with 600 on the left and -900 on the right.
sox -D -n -r 8000 -c 1 -b 16 "$work/mono.wav" synth 2 sine 300 vol 0.5 dcshift 0.030517578125
sox -D -n -r 8000 -c 1 -b 16 "$work/left.wav" synth 2 sine 300 vol 0.5 dcshift 0.018310546875
sox -D -n -r 8000 -c 1 -b 16 "$work/right.wav" synth 2 sine 450 vol 0.5 dcshift -0.0274658203125
sox -D -M "$work/left.wav" "$work/right.wav" "$work/stereo.wav"
[ "$(mean "$work/stereo.wav" 2)" != "0.00" ] || fail "the stereo input has no offset"

for block in 4096 60; do
    zelmar run "DC Offset" "$(winpath "$work/mono.wav")" -o "$(winpath "$work/mono_out.wav")" \
        --block-size "$block" --undo-check
    m="$(mean "$work/mono_out.wav" 1)"
    awk -v m="$m" 'BEGIN { exit !(m > -1 && m < 1) }' || fail "mono mean $m after removal (block $block)"
done

zelmar run "DC Offset" "$(winpath "$work/stereo.wav")" -o "$(winpath "$work/stereo_out.wav")" \
    --preset 2 --undo-check
for c in 1 2; do
    m="$(mean "$work/stereo_out.wav" "$c")"
    awk -v m="$m" 'BEGIN { exit !(m > -2 && m < 2) }' || fail "stereo channel $c mean $m after removal"
done

zelmar run "DC Offset" "$(winpath "$work/stereo.wav")" -o "$(winpath "$work/shift.wav")" \
    --params "0 0 -1000 0" --undo-check
sox -D "$work/stereo.wav" "$work/shift_ref.wav" dcshift -0.030517578125
d="$(maxdiff "$work/shift.wav" "$work/shift_ref.wav")"
[ "$d" -le 1 ] || fail "adjust by -1000 differs from dcshift by $d steps"

finish
