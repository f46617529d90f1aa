#!/usr/bin/env bash
# Command dialogs through `run --interactive` on a real (virtual) screen, worked with real keys:
# each frame shows wholly on the screen; Volume with a preset chosen in the frame's list gives
# the file the command line gives for that preset; Crossfade Loop confirmed with Return gives
# the scripted run's file; Escape in Channel Converter cancels and writes nothing. The
# screenshots are kept in ZFX_SCREENSHOTS when that names a folder.
source "$(dirname "$0")/../support/e2e.bash"
source "$(dirname "$0")/../support/xvfb.bash"
start_xvfb 1024x768
exe="$ZFX_BUILD/bin/zelmar.exe"
shots="${ZFX_SCREENSHOTS:-$work}"

# The window's place on the screen, "x y w h".
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '
        $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
        END { print x, y, w, h }'
}

# interactive NAME TITLE KEYS... -- run ARGS: runs the dialog on the screen, checks where it is,
# takes its picture, then types KEYS (xdotool key names) into it; the exit status is in $rc.
interactive() {
    local shot="$1" title="$2" keys=() id
    shift 2
    while [ "$1" != -- ]; do keys+=("$1"); shift; done
    shift
    rc=0
    timeout 120 wine "$exe" "$@" --interactive >"$work/out.txt" 2>"$work/err.txt" &
    local pid=$!
    if id="$(wait_window "^$title\$")"; then
        sleep 0.3 # its controls painted
        read -r x y w h < <(geometry "$id")
        [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] ||
            fail "$title: the frame at $x,$y size ${w}x$h is not wholly on the 1024x768 screen"
        xdotool windowfocus --sync "$id"
        local k
        for k in "${keys[@]}"; do
            case "$k" in
                shot) sleep 0.5; screenshot "$shots/$shot.png" ;;
                type:*) xdotool type "${k#type:}" ;;
                *) xdotool key "$k" ;;
            esac
        done
    else
        fail "$title: the dialog did not show"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid" || rc=$?
}

# Volume: preset 2 chosen in the list with the keyboard (Alt+P, two steps down), then OK.
zelmar run Volume --preset 2 -o "$work/volume_cli.wav" -q
interactive volume Volume shot alt+p Down Down Return -- run Volume -o "$work/volume.wav" -q
[ "$rc" -eq 0 ] || fail "Volume: exit $rc: $(cat "$work/err.txt")"
cmp -s "$work/volume.wav" "$work/volume_cli.wav" || fail "Volume: the dialog's preset gave another file than --preset 2"

# Crossfade Loop on the demo sound's loop, its defaults confirmed.
zelmar run "Crossfade Loop" -o "$work/loop_cli.wav" -q
interactive crossfade_loop "Crossfade Loop" shot Return -- run "Crossfade Loop" -o "$work/loop.wav" -q
[ "$rc" -eq 0 ] || fail "Crossfade Loop: exit $rc: $(cat "$work/err.txt")"
cmp -s "$work/loop.wav" "$work/loop_cli.wav" || fail "Crossfade Loop: another file than the scripted run"

# Channel Converter: a long preset name chosen with the keyboard, Save under that built-in name
# (the status line says why not), then Escape.
interactive channel_converter "Channel Converter" alt+p Down Down Down Down Down Down Down Down \
    Down Down Down Down alt+s shot Escape -- \
    run "Channel Converter" -o "$work/never.wav" -q
[ "$rc" -eq 2 ] || fail "Channel Converter: Escape gave exit $rc"
grep -q 'cancelled' "$work/err.txt" || fail "Channel Converter: $(cat "$work/err.txt")"
[ ! -e "$work/never.wav" ] || fail "Channel Converter: a cancelled dialog wrote a file"
finish
