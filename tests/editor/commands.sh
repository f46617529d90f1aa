#!/usr/bin/env bash
# The editor around the plug-in: the command list, runs on the demo sound and on files, the
# summary line, the undo check, failures rolled back with nothing written, bad command lines.
source "$(dirname "$0")/common.bash"
make_fixtures
out="$(winpath "$work/out.wav")"

# list: every command of the plug-in, the five without a dialog marked.
run list
[ "$rc" -eq 0 ] || fail "list: exit $rc: $(cat "$work/err.txt")"
count="$(plugin_commands | grep -c '')"
# (then, apart, the editor's own operations)
[ "$(sed "/^the editor's own operations/q" "$work/out.txt" | grep -c '^  ')" -eq "$count" ] || fail "list: not $count commands"
[ "$(sed "1,/^the editor's own operations/d" "$work/out.txt" | grep -c '^  ')" -eq 4 ] || fail "list: not 4 operations of the editor"
head -1 "$work/out.txt" | grep -q ": $count commands\$" || fail "list: header $(head -1 "$work/out.txt")"
grep -q '^  Delay/Echo/Simple\.\.\. *dialog  *Adds delay/echo' "$work/out.txt" || fail "list: Delay/Echo line"
nodialog="$(grep 'no dialog' "$work/out.txt" | awk '{print $1}' | sort | tr '\n' ' ')"
[ "$nodialog" = "Fade/In Fade/Out Invert/Flip Mute Reverse " ] || fail "list: commands without a dialog: $nodialog"

# run on the demo sound: summary line, output saved.
run run Mute -o "$out"
[ "$rc" -eq 0 ] || fail "Mute: exit $rc: $(cat "$work/err.txt")"
grep -q '^Mute: .*peak -inf dBFS; 0 clipped$' "$work/out.txt" || fail "Mute summary: $(cat "$work/out.txt")"
[ "$(sox "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" = "0.000000" ] || fail "Mute: output not silent"

# A selection on one channel changes only that range.
run run Mute "$(winpath "$work/fx/good/stereo16.wav")" -o "$out" --select 100s..200s --channel left
grep -q '^Mute: ok; 100 frames changed in 100s..200s (left channel), 00:00:00.005..00:00:00.009;' "$work/out.txt" || fail "Mute selection summary: $(cat "$work/out.txt")"

# Undo check on commands that record undo data, on the demo and with a small cache window.
for cmd in Mute Reverse "Fade In" Invert/Flip; do
    run run "$cmd" -o "$out" --undo-check --block-size 1024
    [ "$rc" -eq 0 ] || fail "$cmd --undo-check: exit $rc: $(cat "$work/err.txt")"
    grep -q '^undo check: passed' "$work/out.txt" || fail "$cmd --undo-check: $(cat "$work/out.txt")"
done

# A command cancelled from the progress display: exit 2, its code in words, nothing written,
# an existing output kept.
cp "$work/fx/good/mono8.wav" "$work/out.wav"
ZELMAR_FAULTS="cancel-at=3" run run Reverse -o "$out" --block-size 64
[ "$rc" -eq 2 ] || fail "cancelled Reverse: exit $rc"
grep -q 'answered -[0-9]* (' "$work/err.txt" || fail "cancelled Reverse message: $(cat "$work/err.txt")"
grep -q 'nothing written' "$work/err.txt" || fail "cancelled Reverse: not said that nothing was written"
cmp -s "$work/out.wav" "$work/fx/good/mono8.wav" || fail "cancelled Reverse: existing output changed"
[ -z "$(ls "$work" | grep -i '\.tmp$')" ] || fail "temporary file left"

# Without --undo-check nothing can undo a run, so no undo data is recorded: a command cancelled
# half-way cannot be rolled back, and still nothing is written and no changes are claimed undone.
sox -R -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 2 sine 440 sine 660
for cmd in "Volume|1" "Delay/Echo|1" "Channel Converter|9" "Convert to 8-Bit|1"; do
    name="${cmd%|*}"
    cp "$work/fx/good/mono8.wav" "$work/out.wav"
    ZELMAR_FAULTS="cancel-at=3" run run "$name" "$(winpath "$work/long.wav")" -o "$out" \
        --preset "${cmd#*|}" --block-size 64
    [ "$rc" -eq 2 ] || fail "cancelled $name: exit $rc: $(cat "$work/err.txt")"
    grep -q 'nothing written' "$work/err.txt" || fail "cancelled $name: $(cat "$work/err.txt")"
    grep -q 'undone' "$work/err.txt" && fail "cancelled $name claims an undo: $(cat "$work/err.txt")"
    cmp -s "$work/out.wav" "$work/fx/good/mono8.wav" || fail "cancelled $name: existing output changed"
    [ -z "$(ls "$work" | grep -i '\.tmp$')" ] || fail "cancelled $name: temporary file left"
done

# describe: the dialog's controls and presets; the file's loops and cues.
run describe Volume "$(winpath "$work/fx/good/stereo16_loops.wav")"
[ "$rc" -eq 0 ] || fail "describe Volume: exit $rc: $(cat "$work/err.txt")"
grep -q 'ZmFader' "$work/out.txt" || fail "describe Volume: no fader among the controls"
grep -q '6 dB Cut' "$work/out.txt" || fail "describe Volume: presets missing"
grep -q '^  loop 0: frames 500 to 2499' "$work/out.txt" || fail "describe: loops missing"
grep -q '^  cue 7: frame 2999' "$work/out.txt" || fail "describe: cues missing"
run describe Mute
grep -q '^no dialog' "$work/out.txt" || fail "describe Mute: $(cat "$work/out.txt")"

# Dialog scripts: a preset by index and by name, parameters, a preview copy.
in16="$(winpath "$work/fx/good/stereo16.wav")"
volume_cut() {
    run run Volume "$in16" -o "$out" "$@"
    [ "$rc" -eq 0 ] || fail "Volume $*: exit $rc: $(cat "$work/err.txt")"
    grep -q '^Volume: ok; 3000 frames changed' "$work/out.txt" || fail "Volume $*: $(cat "$work/out.txt")"
}
volume_cut --preset 1
volume_cut --preset "6 dB Cut (50 %)"
volume_cut --params -600
run run Volume "$in16" -o "$out" --preset 1 --preview "$(winpath "$work/preview.wav")"
[ "$rc" -eq 0 ] && [ -s "$work/preview.wav" ] || fail "Volume --preview: exit $rc, $(cat "$work/err.txt")"
cmp -s "$work/preview.wav" "$work/fx/good/stereo16.wav" && fail "Volume --preview: the preview copy was not processed"

# A boost clips: the summary's count is the number of full-scale samples in the result (every
# frame of this file changes), its peak 0 dBFS.
run run Volume "$in16" -o "$out" --preset 3
clipped="$(python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read()
i = d.index(b"data") + 8
n = struct.unpack("<I", d[i - 4:i])[0]
print(sum(1 for (v,) in struct.iter_unpack("<h", d[i:i + n]) if v in (32767, -32768)))' "$work/out.wav")"
[ "$clipped" -gt 0 ] || fail "Volume boost: nothing at full scale in the result"
grep -q "; peak 0.0 dBFS; $clipped clipped\$" "$work/out.txt" || fail "Volume boost summary, wanted $clipped clipped: $(cat "$work/out.txt")"

# Changes of shape are reported as such; Convert to 8-Bit saves an 8-bit file.
run run "Insert Silence" "$in16" -o "$out"
grep -q '^Insert Silence: ok; length 3000 -> [0-9]* frames, stereo, 16-bit' "$work/out.txt" || fail "Insert Silence summary: $(cat "$work/out.txt")"
[ "$(sox --i -s "$work/out.wav")" -gt 3000 ] || fail "Insert Silence: output not longer"
run run "Convert to 8-Bit" "$in16" -o "$out"
grep -q '^Convert to 8-Bit: ok; 3000 frames, stereo, 16-bit -> 8-bit' "$work/out.txt" || fail "Convert to 8-Bit summary: $(cat "$work/out.txt")"
[ "$(sox --i -b "$work/out.wav")" = 8 ] || fail "Convert to 8-Bit: output is not 8-bit"

# Scripts that cannot be played are bad command lines, and nothing is written.
rm -f "$work/out.wav"
for how in "--preset 99" "--preset Nonsense" "--control 999=1"; do
    run run Volume -o "$out" $how
    [ "$rc" -eq 1 ] || fail "Volume $how: exit $rc, wanted 1"
    grep -q 'could not be played' "$work/err.txt" || fail "Volume $how: $(cat "$work/err.txt")"
done
run run Volume -o "$out" --params abc
[ "$rc" -eq 1 ] || fail "Volume --params abc: exit $rc, wanted 1"
grep -q 'option --params: gain wants a whole number' "$work/err.txt" || fail "Volume --params abc: $(cat "$work/err.txt")"
run run "DC Offset" -o "$out" --preview "$(winpath "$work/preview2.wav")"
[ "$rc" -eq 1 ] || fail "DC Offset --preview: exit $rc, wanted 1"
[ -e "$work/out.wav" ] || [ -e "$work/preview2.wav" ] && fail "files written by refused runs"

# Bad command lines: exit 1, the reason on one line and the hint to the verb's help on the
# next, not the whole usage.
bad_line() {
    run "$@"
    [ "$rc" -eq 1 ] || fail "$*: exit $rc, wanted 1"
    [ "$(lines "$work/err.txt")" -eq 2 ] || fail "$*: wanted 2 lines on standard error: $(cat "$work/err.txt")"
    head -1 "$work/err.txt" | grep -q '^zelmar: ' || fail "$*: no reason: $(cat "$work/err.txt")"
    local topic="$1"
    [ "$topic" = frobnicate ] && topic=""
    [ "$(tail -1 "$work/err.txt")" = "try 'zelmar help${topic:+ $topic}'" ] ||
        fail "$*: hint: $(tail -1 "$work/err.txt")"
}
bad_line run Mute
bad_line run Nothing -o "$out"
bad_line run Fade -o "$out"
bad_line run Mute -o "$out" --select 0s..999999999s
bad_line run Mute -o "$out" --select 0:99
bad_line run Mute "$(winpath "$work/fx/good/mono8.wav")" -o "$out" --channel right
bad_line run Mute -o "$out" --preset 1
bad_line run Mute "$(winpath "$work/fx/good/mono8.wav")" -o "$(winpath "$work/fx/good/mono8.wav")"
bad_line run Mute -o "$(winpath "$work/no such folder/out.wav")"
bad_line run Mute -o "$(winpath "$work")"
bad_line copy -o "$(winpath "$work/no such folder/out.wav")"
bad_line frobnicate
finish
