#!/usr/bin/env bash
# The editor runs the basic commands on a WAV file; where SoX does the same operation the two
# outputs agree: Invert/Flip is "vol -1" exactly, and Volume at -6 dB (ratio 501/1000) is
# "vol 0.501" to within one step of rounding. Mute gives digital silence over the selection only.
source "$(dirname "$0")/../support/e2e.bash"

sox -D -n -r 22050 -c 2 -b 16 "$work/in.wav" synth 0.4 sine 440 sine 660 vol 0.9

zelmar run "Invert/Flip" "$(winpath "$work/in.wav")" -o "$(winpath "$work/inv.wav")"
sox -D "$work/in.wav" "$work/inv_ref.wav" vol -1
cmp -s <(raw "$work/inv.wav") <(raw "$work/inv_ref.wav") || fail "Invert/Flip differs from vol -1"

zelmar run Volume "$(winpath "$work/in.wav")" -o "$(winpath "$work/vol.wav")" --preset "6 dB Cut (50 %)"
sox -D "$work/in.wav" "$work/vol_ref.wav" vol 0.501
d="$(maxdiff "$work/vol.wav" "$work/vol_ref.wav")"
[ "$d" -le 1 ] || fail "Volume -6 dB differs from vol 0.501 by $d steps"
cmp -s <(raw "$work/vol.wav") <(raw "$work/in.wav") && fail "Volume -6 dB left the file as it was"

zelmar run Mute "$(winpath "$work/in.wav")" -o "$(winpath "$work/mute.wav")" --select 1000s..2000s
sox -D "$work/mute.wav" "$work/mute_mid.wav" trim 1000s 1000s
sox -D "$work/mute.wav" "$work/mute_head.wav" trim 0s 1000s
sox -D "$work/in.wav" "$work/in_head.wav" trim 0s 1000s
[ "$(raw "$work/mute_mid.wav" | od -An -v -td2 -w2 | awk '$1 != 0' | wc -l)" -eq 0 ] || fail "Mute left sound in the selection"
cmp -s <(raw "$work/mute_head.wav") <(raw "$work/in_head.wav") || fail "Mute changed frames before the selection"

finish
