#!/usr/bin/env bash
# Faults the window once had, each shown as a person meets it, under Xvfb and openbox with real
# keys and mouse: a modal dialog asks for no minimise or maximise button; DC Offset that finds
# nothing to change leaves the document as its file (no "*" in the title, no question on close);
# after Insert Silence the selection covers the sound it covered; Edit Sample shows and takes
# loop ends to the frame and is centred on the main window; the arrow keys and View > Go To...
# move the cursor.
source "$ZFX_ROOT/tests/support/e2e.bash"
WINDOW_PREFIX=window-faults
source "$ZFX_ROOT/tests/window/window.bash"
cd "$work"

# Starts the editor on $1 and waits until its window has the keyboard (the window manager gives
# a new window the focus in its own time).
open_editor() {
    start_editor "$1"
    wait_title "$(basename "$1") - Zelmar" || fail "the title names the file"
    activate "$main" || fail "the editor's window did not get the keyboard"
}

# The selection as the journal's line of a Volume dialog cancelled with Esc gives it
# ("FROMs..TOs CHANNEL"); cursor then gives the line's cursor.
selection() {
    : >"$ZELMAR_JOURNAL"
    key alt+c v
    local d
    d="$(wait_window '^Volume$')" || { fail "Alt+C V opened no Volume dialog"; return; }
    xdotool windowfocus --sync "$d" key Escape
    wait_gone '^Volume$' || fail "the Volume dialog did not close on Esc"
    wait_journal 1 || fail "the cancelled Volume left no line in the journal"
    sed -n 's/.* --select \([0-9]*s\.\.[0-9]*s\) --channel \([a-z]*\).*/\1 \2/p' "$ZELMAR_JOURNAL"
}
cursor() { sed -n 's/.* --cursor \([0-9]*\)s.*/\1/p' "$ZELMAR_JOURNAL"; }

# Gives window $1 the keyboard and waits until the window manager says it has it.
activate() {
    for _ in $(seq 50); do
        xdotool windowactivate --sync "$1" 2>/dev/null || true
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && { sleep 0.2; return 0; }
        sleep 0.2
    done
    return 1
}

# Presses Enter in the dialog titled $1 until it closes (under load Wine now and then drops the
# Return that follows typed text); status 1 when it is still there.
enter_until_gone() {
    for _ in 1 2 3 4 5; do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        key Return
        sleep 1
    done
    wait_gone "$1"
}

# Confirms every dialog and message box until the journal has $1 lines.
confirm_until() {
    for _ in $(seq 100); do
        [ "$(lines "$ZELMAR_JOURNAL")" -ge "$1" ] && return 0
        for w in $(others); do xdotool key --window "$w" Return 2>/dev/null || true; done
        sleep 0.3
    done
    return 1
}

# A modal dialog asks for neither a minimise nor a maximise button: the frame's Motif hints allow
# moving and closing only (0x24), and the window manager allows no maximising.
zelmar copy -o "$work/song.wav"
open_editor "$work/song.wav"
key alt+c v
dialog="$(wait_window '^Volume$')" || fail "Alt+C V opened no Volume dialog"
hints="$(xprop -id "$dialog" _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS _NET_WM_WINDOW_TYPE)"
grep -q '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24,' <<<"$hints" || fail "the dialog's hints: $hints"
grep -q 'MAXIMIZE' <<<"$hints" && fail "the window manager lets the dialog be maximised: $hints"
grep -q '_NET_WM_WINDOW_TYPE_DIALOG' <<<"$hints" || fail "the dialog is not a dialog to the window manager: $hints"
xdotool windowfocus --sync "$dialog" key Escape
wait_gone '^Volume$' || fail "the Volume dialog did not close on Esc"
quit_editor || fail "File > Exit did not end the editor"
: >"$ZELMAR_JOURNAL"

# DC Offset on silence: nothing to change, so the document is as it was.
sox -n -r 44100 -c 2 -b 16 silent.wav trim 0 1
open_editor "$work/silent.wav"
key ctrl+a alt+c d
confirm_until 1 || fail "Alt+C D ran no DC Offset"
grep -q '"DC Offset" .*# ok$' "$ZELMAR_JOURNAL" || fail "DC Offset in the journal: $(cat "$ZELMAR_JOURNAL")"
sleep 0.5
[ "$(title)" = "silent.wav - Zelmar" ] || fail "DC Offset that changed nothing marked the document changed: $(title)"
quit_editor || fail "File > Exit asked about changes DC Offset never made"

# After Insert Silence the selection covers the sound it covered: one second (44100 frames) at the
# cursor (the selection's start, after a drag) or at the start moves it on by that much, at the
# end leaves it. One row a preset of the dialog: ROW (Down presses in the preset list) SHIFT.
start_editor "$work/song.wav"
wait_title "song.wav - Zelmar" || fail "the title names the file"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT * 70 / 100)) mousedown 1 \
    mousemove --window "$main" $((WIDTH * 5 / 8)) $((HEIGHT * 70 / 100)) \
    mousemove --window "$main" $((WIDTH * 3 / 4)) $((HEIGHT * 70 / 100)) mouseup 1
sleep 0.3
before="$(selection)"
[[ "$before" =~ ^([0-9]+)s\.\.([0-9]+)s\ right$ ]] || fail "the drag in the lower lane selected $before"
first="${BASH_REMATCH[1]}" to="${BASH_REMATCH[2]}"
while read -r row shift; do
    : >"$ZELMAR_JOURNAL"
    key alt+c i
    d="$(wait_window '^Insert Silence$')" || { fail "Alt+C I opened no Insert Silence dialog"; continue; }
    activate "$d" || fail "the Insert Silence dialog did not get the keyboard"
    # shellcheck disable=SC2046
    [ "$row" -gt 0 ] && key alt+p $(printf 'Down %.0s' $(seq "$row"))
    confirm_until 1 || fail "Insert Silence (preset row $row) did not run"
    grep -q '# ok$' "$ZELMAR_JOURNAL" || fail "Insert Silence (row $row): $(cat "$ZELMAR_JOURNAL")"
    after="$(selection)"
    want="$((first + shift))s..$((to + shift))s right"
    [ "$after" = "$want" ] || fail "after Insert Silence (preset row $row) the selection is $after, not $want"
    key ctrl+z
    [ "$(selection)" = "$before" ] || fail "undoing Insert Silence (row $row) did not give the selection back"
done <<'ROWS'
0 44100
1 0
2 44100
ROWS
key ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S after the undos"
quit_editor || fail "File > Exit did not end the editor"

# Edit Sample shows and takes a loop's ends to the frame, in the view's time format: the end of a
# loop from frame 1000 to 44123 (1.000522 s) is typed as 1.000567 s (frame 44125), OK, and the start,
# shown as 00:00:00.022676, reads back as frame 1000 (to the millisecond it read back as 1014).
# The dialog is centred on the main window and wholly inside it.
sox -n -r 44100 -c 2 -b 16 tone.wav synth 2 sine 440 gain -6
zelmar copy "$(winpath tone.wav)" -o "$(winpath looped.wav)" --loop 1000s..44124s
open_editor "$work/looped.wav"
key alt+s e
dialog="$(wait_window '^Edit Sample$')" || fail "Alt+S E opened no Edit Sample dialog"
activate "$dialog" || fail "the Edit Sample dialog did not get the keyboard"
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/M/')"
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/D/')"
[ "$DX" -ge "$MX" ] && [ "$DY" -ge "$MY" ] && [ $((DX + DWIDTH)) -le $((MX + MWIDTH)) ] &&
    [ $((DY + DHEIGHT)) -le $((MY + MHEIGHT)) ] ||
    fail "Edit Sample (${DWIDTH}x$DHEIGHT at $DX,$DY) runs past the main window (${MWIDTH}x$MHEIGHT at $MX,$MY)"
off=$(((DX + DWIDTH / 2) - (MX + MWIDTH / 2)))
offy=$(((DY + DHEIGHT / 2) - (MY + MHEIGHT / 2)))
[ "${off#-}" -le 30 ] && [ "${offy#-}" -le 30 ] || fail "Edit Sample is not centred on the main window: off by $off, $offy"
sleep 0.3
key alt+e Home shift+End
xdotool type --delay 40 "00:00:01.000567"
# OK takes the typed end as Set Start/End does.
enter_until_gone '^Edit Sample$' || {
    fail "the Edit Sample dialog did not close on Enter"
    # ZFX_WINDOW_SHOTS=DIR keeps a picture of what the dialog showed.
    [ -n "${ZFX_WINDOW_SHOTS:-}" ] && screenshot "$ZFX_WINDOW_SHOTS/edit_sample.png" "$dialog"
}
key ctrl+s
wait_title "looped.wav - Zelmar" || fail "Ctrl+S after Edit Sample"
zelmar info "$(winpath looped.wav)"
grep -q 'loop 0: frames 1000 to 44125 ' "$work/log.txt" ||
    fail "the loop after setting its end: $(grep 'loop 0' "$work/log.txt")"
quit_editor || fail "File > Exit did not end the editor"

# The arrow keys: Left and Right move the cursor a pixel column's frames (about 148 here: 132300
# frames in the view's width) and drop the selection; Shift grows the selection on that side from
# the cursor; Ctrl moves by the view's width (the whole sound here).
open_editor "$work/song.wav"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 4)) $((HEIGHT * 30 / 100)) click 1
sleep 0.3
whole="0s..132300s both"
[ "$(selection)" = "$whole" ] || fail "a click selected something"
c0="$(cursor)"
key Right Right Right Right
[ "$(selection)" = "$whole" ] || fail "Right selected something"
c1="$(cursor)"
step=$(((c1 - c0) / 4))
[ $((c1 - c0)) -eq $((4 * step)) ] && [ "$step" -ge 120 ] && [ "$step" -le 180 ] ||
    fail "four presses of Right moved the cursor from $c0 to $c1, not by four columns of about 148 frames"
while read -r keys want_sel want_cursor; do
    # ('_' stands for a space in a row.)
    # shellcheck disable=SC2086
    key ${keys//_/ }
    got="$(selection) $(cursor)"
    want="$(eval echo "${want_sel//_/ }") $((want_cursor))"
    [ "$got" = "$want" ] || fail "after $keys: $got, not $want"
done <<'ROWS'
shift+Right_shift+Right $((c1))s..$((c1+2*step))s_both c1+2*step
shift+Left $((c1-step))s..$((c1+2*step))s_both c1-step
Left 0s..132300s_both c1-2*step
ctrl+Right 0s..132300s_both 132300
ctrl+Left 0s..132300s_both 0
ctrl+shift+Right 0s..132300s_both 132300
ROWS
# View > Go To... (Ctrl+G) takes a position in the view's time format: a text that is none keeps
# the dialog open; 00:00:01.5 puts the cursor on frame 66150 and selects nothing.
key ctrl+g
d="$(wait_window '^Go To$')" || fail "Ctrl+G opened no Go To dialog"
activate "$d" || fail "the Go To dialog did not get the keyboard"
xdotool type --delay 40 "later"
key Return
sleep 0.5
xdotool search --onlyvisible --name '^Go To$' >/dev/null || fail "Go To closed on a text that is no position"
key Home shift+End
xdotool type --delay 40 "00:00:01.5"
enter_until_gone '^Go To$' || fail "the Go To dialog did not close on Enter"
[ "$(selection) $(cursor)" = "$whole 66150" ] || fail "after Go To 00:00:01.5: $(selection) $(cursor)"
quit_editor || fail "File > Exit did not end the editor"

xdotool windowclose "$main" 2>/dev/null || true
finish
