#!/usr/bin/env bash
# Reverse through the editor equals SoX's reverse on whole files: stereo and mono, odd and even
# lengths, with the default cache block and with one small enough to need many block pairs.
source "$(dirname "$0")/../support/e2e.bash"

check() {   # name channels frames [block-size]
    local name=$1 channels=$2 frames=$3 block=${4:-}
    local in="$work/$name.wav" out="$work/$name.out.wav" ref="$work/$name.ref.wav"
    # Noise on the left, a tone on the right: every frame differs from its mirror image.
    sox -R -r 8000 -n -c "$channels" -b 16 "$in" synth "${frames}s" whitenoise sine 300 vol 0.8
    sox "$in" "$ref" reverse
    local args=(run Reverse "$(winpath "$in")" -o "$(winpath "$out")"
                --select "0s..${frames}s" --channel both)
    [ -n "$block" ] && args+=(--block-size "$block")
    zelmar "${args[@]}" || { fail "$name: zelmar failed"; return; }
    cmp -s <(raw "$out") <(raw "$ref") || fail "$name: differs from sox reverse"
}

check stereo_even 2 4000
check stereo_odd 2 3999
check mono_odd 1 2501
check mono_small_blocks 1 1001 64
check stereo_small_blocks 2 777 16

finish
