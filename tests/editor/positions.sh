#!/usr/bin/env bash
# Positions and ranges through the real command line, at 8 kHz and at 44.1 kHz: loops and cues
# written with every form (times, frames, end, counting back, FROM..TO without TO, FROM+LENGTH,
# halves of a frame) land on the frames `info` reads back from the saved file.
source "$(dirname "$0")/common.bash"

loops=(0..2 0s..100s -1..end 0.5+1 0:01.5..0:02 0.0000625..0.005)
cues=(0 end -100s 1.5 0.005)
args=()
for l in "${loops[@]}"; do args+=(--loop "$l"); done
for c in "${cues[@]}"; do args+=(--cue "$c"); done

# rate, then each loop's first and last frame as stored (TO - 1), then each cue's frame.
check() {
    local rate=$1 want=$2
    sox -D -n -r "$rate" -c 1 -b 16 "$work/in$rate.wav" synth 3 sine 440
    zelmar copy "$(winpath "$work/in$rate.wav")" -o "$(winpath "$work/out$rate.wav")" "${args[@]}" ||
        { fail "$rate Hz: copy with loops and cues failed"; return; }
    zelmar info "$(winpath "$work/out$rate.wav")"
    local got
    got="$(sed -n 's/^  loop [0-9]*: frames \([0-9]*\) to \([0-9]*\) .*/\1-\2/p; s/^  cue [0-9]*: frame \([0-9]*\)$/\1/p' "$work/log.txt" | paste -sd' ')"
    [ "$got" = "$want" ] || fail "$rate Hz: loops and cues at $got, not $want"
}
check 8000 "0-15999 0-99 16000-23999 4000-11999 12000-15999 1-39 0 24000 23900 12000 40"
check 44100 "0-88199 0-99 88200-132299 22050-66149 66150-88199 3-220 0 132300 132200 66150 221"
finish
