#!/usr/bin/env bash
# The command line as a user meets it through ./zfx: options anywhere, Linux paths handed over
# as they are and shown as written, one reason and one hint for a bad command line (and no file
# written), help and --version, positions as times, and loops and cues set from the command line.
source "$(dirname "$0")/common.bash"
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
zfx="$ZFX_ROOT/zfx"
out="$work/out.wav"

zrun() {
    rc=0
    "$zfx" "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
}

# Options before the command name, absolute Linux paths, the summary with the changed range's
# times in the run's time format.
zrun run -q Mute -o "$out" --select 0s..100s
[ "$rc" -eq 0 ] && [ -s "$out" ] || fail "-q before the command: exit $rc: $(cat "$work/err.txt")"
[ -s "$work/out.txt" ] && fail "-q before the command: printed $(cat "$work/out.txt")"
zrun run Mute --select 0.5..1.0 -o "$work/times.wav" --time-format seconds
[ "$rc" -eq 0 ] || fail "--select with times: exit $rc: $(cat "$work/err.txt")"
grep -q '22050 frames changed in 22050s..44100s (both channels), 0.500..1.000;' "$work/out.txt" ||
    fail "summary times: $(cat "$work/out.txt")"

# The same selection written five ways gives the same file.
for how in 22050s..44100s 22050s+22050s 0.5+0.5 0:00.5..0:01.0 -2.5..-2; do
    zrun run Mute -o "$work/sel.wav" --select "$how"
    [ "$rc" -eq 0 ] || fail "--select $how: exit $rc: $(cat "$work/err.txt")"
    cmp -s "$work/sel.wav" "$work/times.wav" || fail "--select $how differs from 0.5..1.0"
done
zrun run Mute -o "$work/end.wav" --select 2..end --time-format samples
grep -q 'changed in 88200s..132300s (both channels);' "$work/out.txt" ||
    fail "--select 2..end: $(cat "$work/out.txt")"

# A time and frames that make a range shorter than a millisecond: done, with a warning line.
zrun run Mute -o "$work/w.wav" --select 1+10s
[ "$rc" -eq 0 ] && [ -s "$work/w.wav" ] || fail "--select 1+10s: exit $rc: $(cat "$work/err.txt")"
grep -qx '[^ ]*: warning: --select 1+10s is 10 frames long (0.227 ms at 44100 Hz), from a time and a count of frames: a bare number is seconds, 12345s is frames' \
    "$work/err.txt" || fail "--select 1+10s warned: $(cat "$work/err.txt")"
zrun run Mute -o "$work/w.wav" --select 1+1
[ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "--select 1+1: exit $rc: $(cat "$work/err.txt")"

# Bad command lines: exit 1, the reason, the hint naming the program as called and the verb,
# and no output file.
rm -f "$out"
bad() {
    local want="$1"
    shift
    zrun "$@"
    [ "$rc" -eq 1 ] || fail "$*: exit $rc, wanted 1"
    [ "$(lines "$work/err.txt")" -eq 2 ] || fail "$*: wanted 2 lines: $(cat "$work/err.txt")"
    head -1 "$work/err.txt" | grep -qF -- "$want" || fail "$*: wanted \"$want\": $(head -1 "$work/err.txt")"
    local topic=" $1"
    case "$1" in help | frobnicate) topic="" ;; esac
    [ "$(tail -1 "$work/err.txt")" = "try '$zfx help$topic'" ] || fail "$*: hint: $(tail -1 "$work/err.txt")"
    [ -e "$out" ] && fail "$*: an output was written" && rm -f "$out"
    return 0
}
bad 'option --control wants ID=VALUE' run Volume -o "$out" --control 100
bad '--control 100=abc: edit 100 ("Delay time (0.00001 to 5.0 seconds):") takes a number' \
    run Delay/Echo -o "$out" --control 100=abc
bad '--control 100=9: edit 100 ("Delay time (0.00001 to 5.0 seconds):") is outside its range' \
    run Delay/Echo -o "$out" --control 100=9
bad '--control 202=2500: slider 202 takes a position from -6000 to 2000' \
    run Volume -o "$out" --control 202=2500
bad 'list 111 has no item "Middle" (its items: "Cursor", "Start of file", "End of file")' \
    run "Insert Silence" -o "$out" --control 111=Middle
bad 'option --params: gain 2500 is outside its range, -6000 to 2000 (0.01 dB)' \
    run Volume -o "$out" --params 2500
bad 'option --params: delayTime 0 is outside its range, 1 to 500000 (0.00001 s)' \
    run Delay/Echo --params "0 0 0 100 -60 -60" -o "$out"
bad '--select 0..3.5 reaches past the end of the sound: it ends at 154350s, the sound is 132300s long (00:00:03.000)' \
    run Mute -o "$out" --select 0..3.5
# The old FIRST:LAST form, with both readings of it in the new form.
bad 'option --select no longer takes FIRST:LAST (0:2): write 0s..3s for frames 0 to 2, or 0..2 for two seconds' \
    run Mute -o "$out" --select 0:2
bad 'option --loop no longer takes FIRST:LAST (1:30.5:end): write 1:30.5..end' copy -o "$out" --loop 1:30.5:end
bad 'check box 120 takes 0 or 1, not "2"' run Delay/Echo -o "$out" --control 120=2
# What holds for every file is checked once, before any file is read: a batch is refused.
mkdir -p "$work/batch"
cp "$work/times.wav" "$work/b1.wav"
cp "$work/times.wav" "$work/b2.wav"
bad 'step 2, option --params: gain 9000 is outside its range' \
    run Mute --then Volume --params 9000 "$work/b1.wav" "$work/b2.wav" -d "$work/batch"
[ -z "$(ls "$work/batch")" ] || fail "a refused batch wrote $(ls "$work/batch")"
bad 'step 1, Mute has no dialog' run Mute --preset 1 --then Volume "$work/b1.wav" "$work/b2.wav" -d "$work/batch"
bad '--cursor 9 is at 396900s, past the end of the sound: the sound is 132300s long (00:00:03.000)' \
    run "Insert Silence" -o "$out" --cursor 9
bad 'option --block-size wants a number of bytes from 4 to 16777216' \
    run Mute -o "$out" --block-size 16777220
bad 'option -o given twice' run Mute -o "$out" -o "$work/other.wav"
bad 'options --loop and --no-loops exclude each other' copy -o "$out" --loop 0..10 --no-loops
bad '--cue 4 is at 176400s, past the end of the sound' copy -o "$out" --cue 4
bad '--loop 2..1 is empty: it runs from 88200s up to 44100s, which is not included' copy -o "$out" --loop 2..1
bad 'unknown verb "frobnicate"' frobnicate
# Paths are shown as the user wrote them, never as Z:\...
bad "the folder of the output $work/none/x.wav does not exist" run Mute -o "$work/none/x.wav"
zrun info "$work/none.wav"
[ "$rc" -eq 2 ] && grep -qF "cannot open $work/none.wav" "$work/err.txt" ||
    fail "missing input: exit $rc: $(cat "$work/err.txt")"
grep -q 'Z:' "$work/err.txt" && fail "a Windows path shown: $(cat "$work/err.txt")"
# The largest cache window the kernel takes is accepted.
zrun run Mute -q -o "$out" --block-size 16777216
[ "$rc" -eq 0 ] && [ -s "$out" ] || fail "--block-size 16777216: exit $rc: $(cat "$work/err.txt")"
rm -f "$out"
# From a folder on another drive than Z: (the prefix's C:), a Linux path still names the Linux
# file: the editor maps it with Wine's own table instead of taking it from the current drive.
(cd "$WINEPREFIX/drive_c" && "$zfx" copy "$work/times.wav" -o "$work/from_c.wav") >/dev/null 2>"$work/err.txt" ||
    fail "Linux paths from C:: $(cat "$work/err.txt")"
cmp -s "$work/from_c.wav" "$work/times.wav" || fail "Linux paths from C:: the copy differs"
# A launcher names the program in the hints.
rc=0
ZELMAR_PROGRAM=zfx "$zfx" run Mute --bogus 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 1 ] && [ "$(tail -1 "$work/err.txt")" = "try 'zfx help run'" ] ||
    fail "ZELMAR_PROGRAM: exit $rc: $(cat "$work/err.txt")"

# Help: of a verb, of a command, and the version.
zrun help run
[ "$rc" -eq 0 ] && grep -q '^step options:' "$work/out.txt" && grep -q '^run options:' "$work/out.txt" &&
    grep -q "^usage: $zfx run COMMAND" "$work/out.txt" || fail "help run: exit $rc: $(head -3 "$work/out.txt")"
# Every verb of the usage has its help, the window's too.
for verb in list describe run info copy edit help; do
    zrun help "$verb"
    [ "$rc" -eq 0 ] && grep -q "^usage: $zfx $verb" "$work/out.txt" || fail "help $verb: exit $rc: $(cat "$work/out.txt" "$work/err.txt")"
done
zrun help "fade out"
[ "$rc" -eq 0 ] && grep -q '^Fade/Out: Applies a linear fade-out' "$work/out.txt" || fail "help fade out: $(cat "$work/out.txt")"
zrun help Volume
grep -q "describe \"Volume\"" "$work/out.txt" || fail "help Volume: $(cat "$work/out.txt")"
bad 'no verb or command is named "Fade"' help Fade
zrun --version
[ "$rc" -eq 0 ] && grep -q '^[^ ]*zfx [0-9]' "$work/out.txt" || fail "--version: $(cat "$work/out.txt")"

# Loops and cues from the command line: Crossfade Loop on a file that has no loop.
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 vol 0.5
zrun run "Crossfade Loop" "$work/tone.wav" -o "$out"
[ "$rc" -eq 2 ] && [ ! -e "$out" ] || fail "Crossfade Loop without a loop: exit $rc"
zrun run "Crossfade Loop" "$work/tone.wav" --loop 1..2 --cue 0.25 --cue end -o "$out"
[ "$rc" -eq 0 ] || fail "Crossfade Loop with --loop: exit $rc: $(cat "$work/err.txt")"
zrun info "$out"
grep -q 'loop 0: frames 44100 to 88199 (44100s..88200s), forward' "$work/out.txt" &&
    grep -q 'cue 1: frame 11025' "$work/out.txt" && grep -q 'cue 2: frame 132300' "$work/out.txt" ||
    fail "loops and cues of the result: $(cat "$work/out.txt")"
cmp -s "$out" "$work/tone.wav" && fail "Crossfade Loop with --loop changed nothing"
zrun copy "$out" --no-loops --no-cues -o "$work/bare.wav"
zrun info "$work/bare.wav"
grep -q '^loops: 0' "$work/out.txt" && grep -q '^cues: 0' "$work/out.txt" ||
    fail "--no-loops --no-cues: $(cat "$work/out.txt")"
zrun copy "$out" --loop 100s+50s --loop 1000s..end -o "$work/two.wav"
zrun info "$work/two.wav"
grep -q 'loop 0: frames 100 to 149' "$work/out.txt" && grep -q 'loop 1: frames 1000 to 132299' "$work/out.txt" &&
    grep -q '^cues: 2' "$work/out.txt" || fail "two loops, cues kept: $(cat "$work/out.txt")"
finish
