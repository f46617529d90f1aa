#!/usr/bin/env bash
# The editor's own operations as steps of run (Delete, Crop, Insert File, Paste Mix) and the cat
# verb: samples against sox doing the same cut, trim or join, loops and cues where they belong
# afterwards with the warning line, the undo check, chains with the plug-in's commands, a batch,
# and the refusals (nothing written).
source "$(dirname "$0")/common.bash"
cd "$work"
w() { winpath "$work/$1"; }

sox -n -r 8000 -c 2 -b 16 a.wav synth 2 sine 440 sine 660 gain -4
sox -n -r 8000 -c 2 -b 16 b.wav synth 1 square 200 gain -2
sox -n -r 8000 -c 1 -b 16 m.wav synth 0.5 sine 300
sox -n -r 11025 -c 2 -b 16 fast.wav synth 0.5 sine 300
# a.wav with loops and cues around the cut of 0.5..1 (frames 4000..8000).
zelmar copy "$(w a.wav)" -o "$(w marked.wav)" --loop 100s..200s --loop 4100s..4200s \
    --loop 3000s..5000s --loop 7000s..9000s --loop 10000s..12000s --cue 10s --cue 4500s --cue 9000s

same() { # same NAME A.wav B.wav: the samples of both agree
    [ "$(raw "$2" | md5sum)" = "$(raw "$3" | md5sum)" ] || fail "$1: samples differ from sox's"
}

run run Delete --select 0.5..1 "$(w marked.wav)" -o "$(w del.wav)" --undo-check
[ "$rc" -eq 0 ] || fail "Delete: exit $rc: $(cat err.txt)"
grep -q '^undo check: passed' out.txt || fail "Delete --undo-check: $(cat out.txt)"
sox a.wav part1.wav trim 0 0.5 && sox a.wav part2.wav trim 1 && sox part1.wav part2.wav del_sox.wav
same Delete del.wav del_sox.wav
grep -q 'warning: Delete: 2 loops cut through and shortened, 1 loop inside the range removed, 1 cue point inside the range removed' err.txt \
    || fail "Delete warning: $(cat err.txt)"
loops="$(wine "$ZFX_BUILD/bin/zelmar.exe" info --json "$(w del.wav)" | python3 -c '
import json, sys
d = json.load(sys.stdin)["files"][0]
print(" ".join("%d-%d" % (l["first"], l["last"]) for l in d["loops"]), "|",
      " ".join(str(c["frame"]) for c in d["cues"]))')"
[ "$loops" = "100-199 3000-3999 4000-4999 6000-7999 | 10 5000" ] || fail "Delete: loops and cues $loops"

run run Crop --select 1:00.5..1.5 "$(w a.wav)" -o "$(w crop.wav)" --undo-check
[ "$rc" -ne 0 ] || fail "Crop past the end: exit 0"
run run Crop --select 0.5..1.5 "$(w a.wav)" -o "$(w crop.wav)" --undo-check
[ "$rc" -eq 0 ] || fail "Crop: exit $rc: $(cat err.txt)"
sox a.wav crop_sox.wav trim 0.5 1
same Crop crop.wav crop_sox.wav

# Insert File at the cursor, in place of a selection, and a mono file into one lane.
run run "Insert File" --file "$(w b.wav)" --cursor 1 "$(w a.wav)" -o "$(w ins.wav)" --undo-check
[ "$rc" -eq 0 ] || fail "Insert File: exit $rc: $(cat err.txt)"
sox a.wav h.wav trim 0 1 && sox a.wav t.wav trim 1 && sox h.wav b.wav t.wav ins_sox.wav
same "Insert File" ins.wav ins_sox.wav
run run insert-file --file "$(w b.wav)" --select 1..1.5 "$(w a.wav)" -o "$(w rep.wav)"
sox a.wav t.wav trim 1.5 && sox h.wav b.wav t.wav rep_sox.wav
same "Insert File over a selection" rep.wav rep_sox.wav
run run "Insert File" --file "$(w m.wav)" --channel right --cursor 0.25 "$(w a.wav)" -o "$(w lane.wav)"
[ "$rc" -eq 0 ] || fail "Insert File into one lane: exit $rc: $(cat err.txt)"
[ "$(soxi -s lane.wav)" = 16000 ] || fail "Insert File into one lane changed the length"
[ "$(sox lane.wav -t raw - remix 1 | md5sum)" = "$(sox a.wav -t raw - remix 1 | md5sum)" ] || fail "one lane: the left lane changed"
sox a.wav r0.wav remix 2 trim 0 0.25 && sox a.wav r1.wav remix 2 trim 0.75 && sox r0.wav m.wav r1.wav rlane.wav
[ "$(sox lane.wav -t raw - remix 2 | md5sum)" = "$(raw rlane.wav | md5sum)" ] || fail "one lane: the right lane is not the file's"

# Paste Mix at -6 dB on both lanes: each sample plus the file's times 10^(-6/20), rounded.
run run "Paste Mix" --file "$(w b.wav)" --cursor 1.5 --level -6 "$(w a.wav)" -o "$(w mix.wav)" --undo-check
[ "$rc" -eq 0 ] || fail "Paste Mix: exit $rc: $(cat err.txt)"
[ "$(soxi -s mix.wav)" = 20000 ] || fail "Paste Mix past the end did not make the sound longer"
python3 - "$work" <<'EOF' || fail "Paste Mix: samples"
import math, subprocess, sys, array
def samples(name):
    data = subprocess.run(["sox", sys.argv[1] + "/" + name, "-t", "raw", "-e", "signed", "-b", "16", "-"],
                          capture_output=True, check=True).stdout
    return array.array("h", data)
a, b, got = samples("a.wav"), samples("b.wav"), samples("mix.wav")
g = 10 ** (-600 / 2000)
want = list(a) + [0] * (len(got) - len(a))
for i, s in enumerate(b):
    v = want[12000 * 2 + i] + s * g
    v = math.floor(v + 0.5) if v >= 0 else math.ceil(v - 0.5)
    want[12000 * 2 + i] = max(-32768, min(32767, v))
bad = [i for i in range(len(got)) if got[i] != want[i]]
if bad: sys.exit("first difference at %d: %d, not %d" % (bad[0], got[bad[0]], want[bad[0]]))
EOF

# A chain with the plug-in's commands, and a batch of two files at once.
run run Delete --select 0..0.25 --then Fade/In --select 0..0.5 "$(w a.wav)" -o "$(w clean.wav)"
[ "$rc" -eq 0 ] && [ "$(soxi -s clean.wav)" = 14000 ] || fail "Delete then Fade/In: exit $rc: $(cat err.txt)"
mkdir -p outs
run run Crop --select 0..0.5 "$(w a.wav)" "$(w b.wav)" -d "$(w outs)" -j 2
[ "$rc" -eq 0 ] && [ "$(soxi -s outs/a.wav)" = 4000 ] && [ "$(soxi -s outs/b.wav)" = 4000 ] \
    || fail "Crop batch: exit $rc: $(cat err.txt)"

# cat: samples as sox joins them; the later files' loops and cues move along.
zelmar copy "$(w b.wav)" -o "$(w bm.wav)" --loop 10s..20s --cue 5s
run cat "$(w marked.wav)" "$(w bm.wav)" "$(w a.wav)" -o "$(w cat.wav)"
[ "$rc" -eq 0 ] || fail "cat: exit $rc: $(cat err.txt)"
sox a.wav b.wav a.wav cat_sox.wav
same cat cat.wav cat_sox.wav
marks="$(wine "$ZFX_BUILD/bin/zelmar.exe" info --json "$(w cat.wav)" | python3 -c '
import json, sys
d = json.load(sys.stdin)["files"][0]
print(" ".join("%d-%d" % (l["first"], l["last"]) for l in d["loops"]), "|",
      " ".join("%d@%d" % (c["id"], c["frame"]) for c in d["cues"]))')"
[ "$marks" = "100-199 4100-4199 3000-4999 7000-8999 10000-11999 16010-16019 | 1@10 2@4500 3@9000 4@16005" ] \
    || fail "cat: loops and cues $marks"

# Refusals: a word, exit status, nothing written.
rm -f no.wav
for args in "Delete|$(w a.wav)" "Delete|--select|0..1|--channel|left|$(w a.wav)" \
    "Insert File|$(w a.wav)" "Insert File|--file|$(w fast.wav)|$(w a.wav)" \
    "Insert File|--file|$(w m.wav)|--no|$(w a.wav)" "Paste Mix|--file|$(w b.wav)|--level|-200|$(w a.wav)" \
    "Crop|--select|0..1|--preset|1|$(w a.wav)"; do
    IFS='|' read -r -a argv <<<"$args"
    run run "${argv[@]}" -o "$(w no.wav)"
    [ "$rc" -ne 0 ] || fail "${argv[*]}: exit 0"
    [ "$(lines err.txt)" -ge 1 ] || fail "${argv[*]}: no reason given"
    [ ! -e no.wav ] || fail "${argv[*]}: wrote an output"
done
run run "Insert File" --file "$(w fast.wav)" "$(w a.wav)" -o "$(w no.wav)"
grep -q 'wrong speed' err.txt || fail "another rate: $(cat err.txt)"
run cat "$(w a.wav)" "$(w m.wav)" -o "$(w no.wav)"
[ "$rc" -eq 2 ] && grep -q 'must have one format' err.txt && [ ! -e no.wav ] || fail "cat of two formats: $rc $(cat err.txt)"

# list and describe show the operations apart from the plug-in's commands.
run list
grep -q "^the editor's own operations" out.txt && grep -q '^  Paste Mix  ' out.txt || fail "list: $(cat out.txt)"
run describe "insert file"
grep -q '^Insert File: inserts a WAV file at the cursor' out.txt || fail "describe: $(cat out.txt)"
finish
