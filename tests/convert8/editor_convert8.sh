#!/usr/bin/env bash
# The editor runs Convert to 8-Bit on WAV files: the saved file is 8-bit, rounding agrees with
# SoX's own conversion to 8 bits, truncation never lies above the input, dither stays within
# its amount, and undo gives back the 16-bit input.
source "$(dirname "$0")/../support/e2e.bash"

sox -D -n -r 11025 -c 2 -b 16 "$work/in.wav" synth 0.5 sine 200-3000 sine 440 vol 0.97
samples "$work/in.wav" >"$work/in.txt"

zelmar run "Convert to 8-Bit" "$(winpath "$work/in.wav")" -o "$(winpath "$work/round.wav")" \
    --preset Round --undo-check
[ "$(soxi -b "$work/round.wav")" = 8 ] || fail "Round did not save an 8-bit file"
sox -D "$work/in.wav" -b 8 "$work/round_ref.wav"
cmp -s <(samples "$work/round.wav") <(samples "$work/round_ref.wav") ||
    fail "Round differs from SoX's conversion to 8 bits"

zelmar run "Convert to 8-Bit" "$(winpath "$work/in.wav")" -o "$(winpath "$work/trunc.wav")" \
    --preset Truncate --select 100s..201s --channel left --yes
samples "$work/trunc.wav" >"$work/trunc.txt"
paste "$work/in.txt" "$work/trunc.txt" |
    awk '{ d = $1 - $2; if (d < 0 || d > 255) bad++ } END { exit bad > 0 }' ||
    fail "Truncate is not the step at or below every sample of the whole file"

zelmar run "Convert to 8-Bit" "$(winpath "$work/in.wav")" -o "$(winpath "$work/dither.wav")" \
    --params "2 100" --undo-check
samples "$work/dither.wav" >"$work/dither.txt"
# Noise of -256..254 then rounding: within 384 steps of the input.
paste "$work/in.txt" "$work/dither.txt" |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > 384) bad++; if (d != 0) moved++ }
         END { exit bad > 0 || moved == 0 }' || fail "Dither strays beyond its amount"

if wine "$ZFX_BUILD/bin/zelmar.exe" run "Convert to 8-Bit" "$(winpath "$work/in.wav")" \
    -o "$(winpath "$work/no.wav")" --select 0s..100s --no >"$work/log.txt" 2>&1; then
    fail "answering No to the whole-file question still converted"
fi
[ ! -e "$work/no.wav" ] || fail "answering No wrote a file"

finish
