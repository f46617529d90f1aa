#!/usr/bin/env bash
# The shift presets of Delay/Echo through the editor move the sound of the chosen channel by
# exactly one second, as SoX builds it from the same file with trim, delay and pad: forwards
# inside the file and at its end (the file grows), backwards inside the file and at its start
# (room is inserted). Each case runs in memory and through the work file (--block-size).
set -euo pipefail

build="${ZFX_BUILD:?}"
export WINEPREFIX="${WINEPREFIX:-${ZFX_ROOT:?}/out/wineprefix}" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=8000
sec=$rate   # one second in frames
in="$tmp/in.wav"
# Three seconds: noise on the left, a sweep on the right (no second looks like another).
sox -R -r $rate -n -c 2 -b 16 "$in" synth 3 whitenoise sine 200-1800 vol 0.7
# No dither from here on: every sample is compared exactly.
sox -D "$in" "$tmp/L.wav" remix 1
sox -D "$in" "$tmp/R.wav" remix 2
sox -D -r $rate -n -c 1 -b 16 "$tmp/sil.wav" trim 0 "${sec}s"

# piece NAME CHANNEL FIRST COUNT: COUNT frames of one input channel from frame FIRST.
piece() { sox -D "$tmp/$2.wav" "$tmp/$1.wav" trim "${3}s" "${4}s"; }

failed=0 passed=0
# check NAME PRESET SELECTION CHANNEL EXPECTED_LEFT EXPECTED_RIGHT
check() {
    local name=$1 preset=$2 select=$3 channel=$4 left=$5 right=$6
    sox -D -M "$left" "$right" "$tmp/$name.ref.wav"
    sox -D "$tmp/$name.ref.wav" -t raw "$tmp/$name.ref.raw"
    for block in 1024 262144; do
        local out="$tmp/$name.$block.wav"
        if ! wine "$build/bin/zelmar.exe" run "Delay/Echo/Simple..." "$(winepath -w "$in")" \
                -o "$(winepath -w "$out")" --preset "$preset" --select "$select" \
                --channel "$channel" --block-size "$block" >"$tmp/$name.log" 2>&1; then
            echo "FAIL $name ($block): zelmar failed"; cat "$tmp/$name.log"
            failed=$((failed + 1)); continue
        fi
        sox -D "$out" -t raw "$tmp/$name.$block.raw"
        if cmp -s "$tmp/$name.$block.raw" "$tmp/$name.ref.raw"; then
            echo "ok   $name ($block)"; passed=$((passed + 1))
        else
            echo "FAIL $name ($block): differs from sox"; failed=$((failed + 1))
        fi
    done
}

# Forwards, the left channel from 1 s to 2 s: a second of silence, then that second's sound.
piece L_a L 0 $sec
piece L_b L $sec $sec
sox -D "$tmp/L_b.wav" "$tmp/L_b_late.wav" delay "${sec}s"
sox -D "$tmp/L_a.wav" "$tmp/L_b_late.wav" "$tmp/fwd_L.wav"
check forwards_inside 5 "${sec}s..$((2 * sec))s" left "$tmp/fwd_L.wav" "$tmp/R.wav"

# Forwards, the left channel's last second: the file grows by a second, the right channel is
# padded with silence.
piece L_ab L 0 $((2 * sec))
piece L_c L $((2 * sec)) $sec
sox -D "$tmp/L_ab.wav" "$tmp/sil.wav" "$tmp/L_c.wav" "$tmp/end_L.wav"
sox -D "$tmp/R.wav" "$tmp/end_R.wav" pad 0 "${sec}s"
check forwards_at_end 5 "$((2 * sec))s..$((3 * sec))s" left "$tmp/end_L.wav" "$tmp/end_R.wav"

# Backwards, the right channel from 1 s to 2 s: that second's sound a second earlier, then
# silence where it was.
piece R_b R $sec $sec
piece R_c R $((2 * sec)) $sec
sox -D "$tmp/R_b.wav" "$tmp/sil.wav" "$tmp/R_c.wav" "$tmp/back_R.wav"
check backwards_inside 6 "${sec}s..$((2 * sec))s" right "$tmp/L.wav" "$tmp/back_R.wav"

# Backwards, the right channel's first second: a second of room at the start of both
# channels; the sound stays first, followed by the silence where it was.
piece R_a R 0 $sec
piece R_bc R $sec $((2 * sec))
sox -D "$tmp/R_a.wav" "$tmp/sil.wav" "$tmp/R_bc.wav" "$tmp/start_R.wav"
sox -D "$tmp/L.wav" "$tmp/start_L.wav" pad "${sec}s" 0
check backwards_at_start 6 "0s..${sec}s" right "$tmp/start_L.wav" "$tmp/start_R.wav"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
