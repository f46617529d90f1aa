#!/usr/bin/env bash
# The editor runs Distortion with each named preset on a loud sweep: the preview made in the
# dialog is the same as the result (the dialog's block survives the preview unconverted), the
# limiter and the clippers keep their ceilings, and undo restores the input.
source "$(dirname "$0")/../support/e2e.bash"

peak() { raw "$1" | od -An -v -td2 -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'; }

sox -D -n -r 11025 -c 2 -b 16 "$work/in.wav" synth 0.5 sine 100-2000 sine 300 vol 0.95

# preset, highest peak allowed
while IFS='|' read -r preset ceiling; do
    name="${preset// /_}"
    zelmar run Distortion "$(winpath "$work/in.wav")" -o "$(winpath "$work/$name.wav")" \
        --preset "$preset" --preview "$(winpath "$work/${name}_preview.wav")" --undo-check
    cmp -s <(raw "$work/$name.wav") <(raw "$work/${name}_preview.wav") ||
        fail "$preset: the preview differs from the result"
    cmp -s <(raw "$work/$name.wav") <(raw "$work/in.wav") && fail "$preset: nothing changed"
    p="$(peak "$work/$name.wav")"
    [ "$p" -le "$ceiling" ] || fail "$preset: peak $p above $ceiling"
done <<'TABLE'
50 % limiter|16417
Hard clip|8230
Soft clip|8376
Grunge|10362
Dirty|32767
Fuzz|32767
TABLE

finish
