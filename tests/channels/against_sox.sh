#!/usr/bin/env bash
# The Channel Converter through the editor on WAV files, against SoX where it does the same:
# swapping the channels is "remix 2 1" exactly, the plain mono to stereo conversion "remix 1 1",
# and the plain stereo to mono conversion (the average) "remix 1v0.5,2v0.5" within one step of
# rounding. Each run also checks that undo brings the file back (--undo-check).
source "$(dirname "$0")/../support/e2e.bash"

channels() { sox --i -c "$1"; }

# Noise on the left and a tone on the right, so that a swap cannot pass by accident.
sox -D -R -r 8000 -c 2 -n -b 16 "$work/stereo.wav" synth 3001s whitenoise sine 300 vol 0.8
sox -D -R -r 8000 -c 1 -n -b 16 "$work/mono.wav" synth 2999s whitenoise vol 0.8

for block in "" 64; do
    extra=()
    [ -n "$block" ] && extra=(--block-size "$block")
    name="swap${block:+ (block $block)}"
    if zelmar run "Channel Converter" "$(winpath "$work/stereo.wav")" -o "$(winpath "$work/swap.wav")" \
        --preset "Stereo to Stereo - Swap Channels" --undo-check "${extra[@]}"; then
        sox -D "$work/stereo.wav" "$work/swap_ref.wav" remix 2 1
        cmp -s <(raw "$work/swap.wav") <(raw "$work/swap_ref.wav") || fail "$name differs from remix 2 1"
    else
        fail "$name: the editor failed"
    fi
done

if zelmar run "Channel Converter" "$(winpath "$work/mono.wav")" -o "$(winpath "$work/m2s.wav")" \
    --preset 2 --undo-check; then
    [ "$(channels "$work/m2s.wav")" = 2 ] || fail "mono to stereo did not make two channels"
    sox -D "$work/mono.wav" "$work/m2s_ref.wav" remix 1 1
    cmp -s <(raw "$work/m2s.wav") <(raw "$work/m2s_ref.wav") || fail "mono to stereo differs from remix 1 1"
else
    fail "mono to stereo: the editor failed"
fi

if zelmar run "Channel Converter" "$(winpath "$work/stereo.wav")" -o "$(winpath "$work/s2m.wav")" \
    --preset 1 --undo-check; then
    [ "$(channels "$work/s2m.wav")" = 1 ] || fail "stereo to mono did not make one channel"
    sox -D "$work/stereo.wav" "$work/s2m_ref.wav" remix 1v0.5,2v0.5
    d="$(maxdiff "$work/s2m.wav" "$work/s2m_ref.wav")"
    [ "$d" -le 1 ] || fail "stereo to mono differs from the average by $d steps"
else
    fail "stereo to mono: the editor failed"
fi

finish
