#!/usr/bin/env bash
# When a command's dialog reads a value back through a control that rounds or clamps it, the
# block the command receives differs from what --params or a preset gave: one warning line
# names the field and both values. A block that comes through as given says nothing.
source "$(dirname "$0")/common.bash"

# rate | command | params | frames the run adds | the warning, or nothing
while IFS='|' read -r rate cmd params added want; do
    in="$work/in$rate.wav"
    [ -e "$in" ] || sox -R -n -r "$rate" -c 1 -b 16 "$in" synth 0.5 sine 440
    run run "$cmd" "$(winpath "$in")" -o "$(winpath "$work/out.wav")" --params "$params" -q
    what="$cmd --params \"$params\" at $rate Hz"
    [ "$rc" -eq 0 ] || { fail "$what: exit $rc: $(cat "$work/err.txt")"; continue; }
    if [ -n "$want" ]; then
        [ "$(cat "$work/err.txt")" = "zelmar: warning: $want" ] || fail "$what: $(cat "$work/err.txt")"
    else
        [ ! -s "$work/err.txt" ] || fail "$what: $(cat "$work/err.txt")"
    fi
    [ "$(soxi -s "$work/out.wav")" -eq $((rate / 2 + added)) ] || fail "$what: $(soxi -s "$work/out.wav") frames"
done <<'TABLE'
44100|Insert Silence|1 500|1|Insert Silence: its dialog rounds or clamps what --params gave: length 500 became 23 (microseconds)
8000|Insert Silence|1 500|8|Insert Silence: its dialog rounds or clamps what --params gave: length 500 became 1000 (microseconds)
8000|Insert Silence|1 1000|8|
44100|Insert Silence|0 1000000|44100|
44100|Volume|-1234|0|
44100|Delay/Echo|0 0 12345 100000 -61 -33|5444|
8000|Convert to 8-Bit|2 37|0|
TABLE

# Every built-in preset of every dialog command comes through as it stands, on a stereo file
# with a loop (Crossfade Loop needs one).
sox -R -n -r 44100 -c 2 -b 16 "$work/st.wav" synth 1 sine 440 sine 660
mapfile -t dialogs < <(plugin_commands dialog)
for cmd in "${dialogs[@]}"; do
    run describe "$cmd" --json
    rows="$(python3 -c 'import json,sys; print(sum(1 for p in json.load(open(sys.argv[1]))["presets"] if not p["stored"]))' "$work/out.txt")"
    for ((i = 0; i < rows; i++)); do
        run run "$cmd" "$(winpath "$work/st.wav")" -o "$(winpath "$work/out.wav")" --preset "$i" --loop 0.2..0.6 --yes -q
        [ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "$cmd --preset $i: exit $rc: $(cat "$work/err.txt")"
    done
done
finish
