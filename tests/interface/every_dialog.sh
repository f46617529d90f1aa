#!/usr/bin/env bash
# Every command dialog of the plug-in inside the interface library's frame, through the editor:
# each opens from its template, lists its built-in presets (loaded through its own
# PDM_GETPARAMS), and takes presets, values and controls from the command line.
source "$(dirname "$0")/../support/e2e.bash"
out="$(winpath "$work/out.wav")"

# command | template | built-in preset rows
table='Volume|100|4
Insert Silence|101|4
DC Offset|102|3
Delay/Echo/Simple|103|8
Distortion|104|7
Convert to 8-Bit|105|4
Crossfade Loop|106|2
Smooth/Enhance|108|2
Channel Converter|109|16'
# Every command with a dialog has its row.
while IFS= read -r cmd; do
    grep -qF "$cmd|" <<<"$table" || fail "$cmd has no row in the table"
done < <(plugin_commands dialog)
while IFS='|' read -r cmd id rows; do
    run describe "$cmd"
    [ "$rc" -eq 0 ] || { fail "describe $cmd: exit $rc: $(cat "$work/err.txt")"; continue; }
    grep -q "^dialog $id \"" "$work/out.txt" || fail "describe $cmd: no dialog $id line"
    got="$(awk '/^presets:/ {on = 1; next} /^[a-z]/ {on = 0} on' "$work/out.txt" | grep -c '^  ' || true)"
    [ "$got" -eq "$rows" ] || fail "describe $cmd: $got presets, not $rows"
    awk '/^presets:/ {on = 1; next} on && /^ +0  \(defaults\)/ {found = 1} END {exit !found}' \
        "$work/out.txt" || fail "describe $cmd: row 0 is not the defaults"
done <<<"$table"

# Presets by name and index, values, and a fader dragged: the command runs with them.
for args in "--preset Mute" "--preset 2" "--params -6000" "--control 202=-6000"; do
    # shellcheck disable=SC2086
    run run Volume -o "$out" $args
    [ "$rc" -eq 0 ] || { fail "Volume $args: exit $rc: $(cat "$work/err.txt")"; continue; }
    peak="$(sox "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')"
    [ "$peak" = "0.000000" ] || fail "Volume $args: not silent (peak $peak)"
done

# What cannot be played is refused, and nothing is written.
rm -f "$work/out.wav"
for args in "--preset Nope" "--preset 9" "--params 1,2" "--control 999=1" "--control 202=loud"; do
    # shellcheck disable=SC2086
    run run Volume -o "$out" $args
    [ "$rc" -ne 0 ] || fail "Volume $args: accepted"
    want='dialog script could not be played'
    # The block's values are checked before the dialog is made.
    [ "$args" = "--params 1,2" ] && want='option --params "1,2": Volume takes 1 value (gain), not 2'
    grep -qF "$want" "$work/err.txt" || fail "Volume $args: $(cat "$work/err.txt")"
    [ ! -e "$work/out.wav" ] || fail "Volume $args: output written"
done

finish
