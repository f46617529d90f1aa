#!/usr/bin/env bash
# Every command, on mono and stereo files, on the whole file, a part and one channel: the run
# succeeds and undo takes the document back bit for bit (the editor's --undo-check).
source "$(dirname "$0")/../support/e2e.bash"

# Inputs: the demo sound (stereo, with a loop and a cue point) and its mono mix, both saved.
stereo="$(winpath "$work/stereo.wav")"
mono="$(winpath "$work/mono.wav")"
out="$(winpath "$work/out.wav")"
run copy -o "$stereo" -q
[ "$rc" -eq 0 ] || fail "copy of the demo sound: $(cat "$work/err.txt")"
run run "Channel Converter" "$stereo" -o "$mono" --preset 1 -q
[ "$rc" -eq 0 ] || fail "mono input: $(cat "$work/err.txt")"

# command | options | files it takes
table=(
    "Mute||mono stereo"
    "Invert/Flip||mono stereo"
    "Reverse||mono stereo"
    "Fade/In||mono stereo"
    "Fade/Out||mono stereo"
    "Volume|--preset 1|mono stereo"
    "Volume|--preset 3|mono stereo"
    "Insert Silence||mono stereo"
    "DC Offset||mono stereo"
    "Delay/Echo/Simple|--preset 1|mono stereo"
    "Delay/Echo/Simple|--preset 5|mono stereo"
    "Distortion|--preset 1|mono stereo"
    "Smooth/Enhance|--preset 1|mono stereo"
    "Crossfade Loop||mono stereo"
    "Channel Converter|--preset 1|stereo"
    "Channel Converter|--preset 2|mono"
    "Channel Converter|--preset 9|stereo"
    "Convert to 8-Bit|--yes|mono stereo"
)
# Every command of the plug-in has its rows.
while IFS= read -r cmd; do
    printf '%s\n' "${table[@]}" | grep -q "^$cmd|" || fail "$cmd has no row in the table"
done < <(plugin_commands)
for row in "${table[@]}"; do
    IFS='|' read -r cmd opts files <<<"$row"
    for file in $files; do
        input="$mono"; [ "$file" = stereo ] && input="$stereo"
        ranges=("" "--select 2000s..60001s")
        [ "$file" = stereo ] && ranges+=("--channel left" "--channel right --select 30000s..90001s")
        for range in "${ranges[@]}"; do
            # shellcheck disable=SC2086
            run run "$cmd" "$input" -o "$out" --undo-check --block-size 4096 $opts $range
            what="$cmd $opts on $file ${range:-whole}"
            if [ "$rc" -ne 0 ]; then
                fail "$what: exit $rc: $(head -3 "$work/err.txt")"
            elif ! grep -q '^undo check: passed' "$work/out.txt"; then
                fail "$what: $(cat "$work/out.txt")"
            fi
        done
    done
done
finish
