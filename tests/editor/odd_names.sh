#!/usr/bin/env bash
# File names that a Unix file system allows and a Windows path does not (" * ? | \ and a tab):
# a file so named opens, given as a Linux path, a relative name or in Windows form, and an
# output so named is written; a pattern that matches nothing says so.
source "$(dirname "$0")/common.bash"
names="$work/names"
mkdir -p "$names"
silent() { [ "$(sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" = "0.000000" ]; }

# label, the character (as printf writes it)
for row in 'quote \042' 'star *' 'question ?' 'bar |' 'backslash \134' 'tab \t'; do
    label="${row%% *}"
    char="$(printf "${row#* }")"
    # The character after the first few letters: Wine's short name of a name with a backslash
    # keeps the first four (below).
    in="$names/input${char}one.wav"
    sox -R -n -r 8000 -c 1 -b 16 "$in" synth 0.2 sine 440
    # Linux path in, Linux path out (a new file), then a relative name and the Windows form.
    out="$names/output${char}one.wav"
    run run Mute "$in" -o "$out" -q
    if [ "$label" = backslash ]; then
        # Wine makes no file with a backslash in its name: refused before anything runs.
        [ "$rc" -eq 1 ] && grep -qF "zelmar: cannot write $out: Wine makes no file whose name holds a backslash" "$work/err.txt" ||
            fail "$label: new output: exit $rc: $(cat "$work/err.txt")"
        [ -e "$out" ] && fail "$label: a file was made"
        cp "$in" "$out" # one that exists is replaced
        run run Mute "$in" -o "$out" -q
    fi
    [ "$rc" -eq 0 ] || { fail "$label: exit $rc: $(cat "$work/err.txt")"; rm -f "$names"/*; continue; }
    silent "$out" || fail "$label: the output is not the muted input"
    [ "$(find "$names" -type f | grep -c '')" -eq 2 ] || fail "$label: other files made: $(ls "$names")"
    rm -f "$out"
    if [ "$label" != backslash ]; then
        rc=0
        (cd "$names" && wine "$ZFX_BUILD/bin/zelmar.exe" run Mute "input${char}one.wav" -o "rel${char}out.wav" -q) 2>"$work/err.txt" || rc=$?
        [ "$rc" -eq 0 ] && silent "$names/rel${char}out.wav" || fail "$label, relative names: exit $rc: $(cat "$work/err.txt")"
        run run Mute "$(winpath "$in")" -o "$(winpath "$names/win${char}out.wav")" -q
        [ "$rc" -eq 0 ] && silent "$names/win${char}out.wav" || fail "$label, Windows form: exit $rc: $(cat "$work/err.txt")"
    fi
    run info "$in"
    [ "$rc" -eq 0 ] && grep -q '^format: 16-bit mono, 8000 Hz' "$work/out.txt" || fail "$label: info: exit $rc: $(cat "$work/err.txt")"
    rm -f "$names"/*
done

# A backslash among a name's first characters is in its short name too: no name opens it, and
# the line says why.
sox -R -n -r 8000 -c 1 -b 16 "$names/in\\put.wav" synth 0.1 sine 440
run run Mute "$names/in\\put.wav" -o "$work/none.wav"
[ "$rc" -eq 2 ] && grep -qF "only through its short name" "$work/err.txt" || fail "in\\put.wav: exit $rc: $(cat "$work/err.txt")"
rm -f "$names"/*

# A batch by pattern finds every such file and writes each under its own name.
for c in '"' '*' '?' '|' $'\t'; do sox -R -n -r 8000 -c 1 -b 16 "$names/a${c}b.wav" synth 0.1 sine 440; done
mkdir -p "$work/muted"
run run Mute "$names/*.wav" -d "$work/muted" -q -j 2
[ "$rc" -eq 0 ] || fail "batch: exit $rc: $(cat "$work/err.txt")"
[ "$(cd "$names" && ls | sort)" = "$(cd "$work/muted" && ls | sort)" ] || fail "batch: wrote $(ls "$work/muted")"

# A pattern that matches nothing: that line, nothing written; the others of a batch go on.
for pattern in "$names/zz*.wav" "$names/a?c.wav"; do
    run run Mute "$pattern" -o "$work/none.wav"
    [ "$rc" -eq 2 ] && [ "$(cat "$work/err.txt")" = "zelmar: no file matches $pattern" ] ||
        fail "$pattern: exit $rc: $(cat "$work/err.txt")"
    [ -e "$work/none.wav" ] && fail "$pattern: an output was written"
done
finish
