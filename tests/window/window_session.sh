#!/usr/bin/env bash
# The editor window used as a person uses it, under Xvfb with real keys and mouse (xdotool):
# open a file, select a range of the left channel with the mouse, run Volume with a built-in
# preset through its dialog, undo, redo, save. The saved file must equal what `zelmar run` writes
# for the same selection and preset, bit for bit; undo then save must give the original bytes.
# Then every command of the Effects menu runs once through Alt+C and its access keys (dialogs
# confirmed with Enter, message boxes answered with Enter), and the file saved after them must
# equal the command line's chain of the same steps (the window's journal gives their ranges and
# the values confirmed in each dialog).
source "$ZFX_ROOT/tests/support/e2e.bash"
source "$ZFX_ROOT/tests/window/window.bash"

# Without a display: one line and exit 1, at once (never a window nobody sees).
rc=0
env -u DISPLAY -u ZELMAR_DISPLAY timeout 20 wine "$ZFX_BUILD/bin/zelmar.exe" edit >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 1 ] && [ "$(lines "$work/err.txt")" -eq 1 ] && grep -q 'DISPLAY is not set' "$work/err.txt" ||
    fail "edit without a display: status $rc, $(cat "$work/err.txt")"

zelmar copy -o "$work/orig.wav"
cp "$work/orig.wav" "$work/song.wav"
# What a killed run left in the temporary folder (2 MB, its owner's id free) goes when the
# window opens, with one line.
temp="$(echo "$WINEPREFIX"/drive_c/users/*/Temp)"
[ -d "$temp" ] || fail "no temporary folder in the prefix: $temp"
mkdir -p "$temp/zelmarfffffff0_1"
head -c 2097152 /dev/zero >"$temp/zelmarfffffff0_1/zkfffffff0_1.dat"
start_editor "$work/song.wav"
wait_title "song.wav - Zelmar" || fail "the title names the file"
[ ! -e "$temp/zelmarfffffff0_1" ] || fail "the killed run's files are still in the temporary folder"
grep -q 'removed 2.0 MB of temporary files left by runs that were stopped' "$work/editor.log" ||
    fail "the window's start said nothing of the files it removed: $(cat "$work/editor.log")"

# A drag from a quarter to a half of the width in the upper (left) lane.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 4)) $((HEIGHT * 30 / 100)) mousedown 1 \
    mousemove --window "$main" $((WIDTH * 3 / 8)) $((HEIGHT * 30 / 100)) \
    mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT * 32 / 100)) mouseup 1
sleep 0.3

# A dialog cancelled leaves the document as it was, and the title says so.
key alt+c v
dialog="$(wait_window '^Volume$')" || fail "Alt+C V opened no Volume dialog"
xdotool windowfocus --sync "$dialog" key Escape
wait_gone '^Volume$' || fail "the Volume dialog did not close on Esc"
wait_journal 1 || fail "the cancelled Volume left no line in the journal"
grep -q '# cancelled$' "$ZELMAR_JOURNAL" || fail "the cancelled Volume in the journal: $(cat "$ZELMAR_JOURNAL")"
sleep 0.3
[ "$(title)" = "song.wav - Zelmar" ] || fail "a cancelled dialog marked the document changed: $(title)"
: >"$ZELMAR_JOURNAL"

# Volume, preset row 2 chosen in the frame's preset list (Alt+P, two steps down), confirmed.
key alt+c v
wait_window '^Volume$' >/dev/null || fail "Alt+C V opened no Volume dialog"
key alt+p Down Down Return
wait_gone '^Volume$' || fail "the Volume dialog did not close on Enter"
wait_journal 1 || fail "Volume left no line in the journal"
line="$(sed -n 1p "$ZELMAR_JOURNAL")"
case "$line" in
    '"Volume" --select '*' --channel left '*'# ok') ;;
    *) fail "Volume in the journal: $line" ;;
esac
eval "words=(${line%%#*})"
select="${words[2]}"
# In frames (FROMs..TOs, TO not included), which read back exactly.
[[ "$select" =~ ^([0-9]+)s\.\.([0-9]+)s$ ]] || fail "the journal's selection is not in frames: $select"
first="${BASH_REMATCH[1]}" to="${BASH_REMATCH[2]}"
# The drag covers a quarter of the 132300 frames, give or take the border of the view.
[ "$first" -gt 28000 ] && [ "$first" -lt 38000 ] && [ "$to" -gt 60000 ] && [ "$to" -lt 70000 ] ||
    fail "the drag selected $select, not about 33075s..66150s"
wait_title "song.wav* - Zelmar" || fail "the title shows the unsaved change"

zelmar run Volume "$(winpath "$work/orig.wav")" -o "$(winpath "$work/expected.wav")" \
    --select "$select" --channel left --preset 2
cmp -s "$work/orig.wav" "$work/expected.wav" && fail "preset 2 of Volume changed nothing"
# The journal's line as a shell reads it gives the same bytes.
zelmar run "${words[@]}" "$(winpath "$work/orig.wav")" -o "$(winpath "$work/pasted.wav")"
cmp "$work/expected.wav" "$work/pasted.wav" || fail "the journal's line pasted back differs: $line"

key ctrl+z
key ctrl+y
key ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S saved"
cmp "$work/song.wav" "$work/expected.wav" || fail "the window's Volume differs from zelmar run's"

key ctrl+z
wait_title "song.wav* - Zelmar" || fail "undo after a save makes the document differ from its file"
key ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S saved again"
cmp "$work/song.wav" "$work/orig.wav" || fail "undo then save did not give the original bytes"

# Space plays the selection: into the playback file, the samples of the whole sound.
key ctrl+a space
for _ in $(seq 100); do [ -s "$work/played.wav" ] && break; sleep 0.1; done
[ "$(raw "$work/played.wav" | od -An -tx1 | md5sum)" = "$(raw "$work/orig.wav" | od -An -tx1 | md5sum)" ] ||
    fail "what Space played is not the selection"

# Special > Edit Sample: a second loop from the selection, saved; undo and save: the original.
key alt+s e
wait_window '^Edit Sample$' >/dev/null || fail "Alt+S E opened no Edit Sample dialog"
key alt+a Return
wait_gone '^Edit Sample$' || fail "the Edit Sample dialog did not close on Enter"
wait_title "song.wav* - Zelmar" || fail "a new loop is an unsaved change"
key ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S after Edit Sample"
zelmar info "$(winpath "$work/song.wav")"
grep -q '^loops: 2$' "$work/log.txt" && grep -q 'loop 1: frames 0 to 132299 (0s..132300s), forward' "$work/log.txt" ||
    fail "the saved file lacks the loop added from the selection: $(grep loop "$work/log.txt")"
key ctrl+z ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S after undoing Edit Sample"
cmp "$work/song.wav" "$work/orig.wav" || fail "undoing Edit Sample did not give the original bytes"

# Every command of the Effects menu, by its access keys, on a selection dragged across both
# lanes (both channels) over the middle of the sound, so Mute leaves sound around it for the
# commands after it.
: >"$ZELMAR_JOURNAL"
xdotool mousemove --window "$main" $((WIDTH / 5)) $((HEIGHT * 30 / 100)) mousedown 1 \
    mousemove --window "$main" $((WIDTH * 2 / 5)) $((HEIGHT * 50 / 100)) \
    mousemove --window "$main" $((WIDTH * 3 / 5)) $((HEIGHT * 70 / 100)) mouseup 1
sleep 0.3
steps=0
for keys in "v" "i" "d" "e s" "s" "n" "m" "r" "o" "f i" "f o" "c" "h" "t" "p"; do
    # shellcheck disable=SC2086
    key alt+c $keys
    steps=$((steps + 1))
    # Confirm every dialog and message box until the command has run.
    for _ in $(seq 100); do
        [ "$(lines "$ZELMAR_JOURNAL")" -ge "$steps" ] && break
        for w in $(others); do xdotool key --window "$w" Return 2>/dev/null || true; done
        sleep 0.3
    done
    wait_journal "$steps" || fail "Alt+C $keys ran no command"
done
grep -q -- '--channel both' <(head -1 "$ZELMAR_JOURNAL") || fail "a drag across both lanes selects both channels"
if grep -v '# ok$' "$ZELMAR_JOURNAL" >"$work/not_ok.txt"; then
    fail "commands that did not run: $(cat "$work/not_ok.txt")"
fi
key ctrl+s
wait_title "song.wav - Zelmar" || fail "Ctrl+S after every command"

# The same chain on the command line.
chain=()
while read -r l; do
    eval "step=(${l%%#*})"
    [ "${#chain[@]}" -gt 0 ] && chain+=(--then)
    chain+=("${step[@]}")
done <"$ZELMAR_JOURNAL"
zelmar run "${chain[@]}" "$(winpath "$work/orig.wav")" -o "$(winpath "$work/chain.wav")"
cmp "$work/song.wav" "$work/chain.wav" || fail "every command at the window differs from the chain"

quit_editor || fail "File > Exit did not end the editor"

# A window killed while it saves leaves the file as it was and its temporary file beside it;
# the next window that opens the file removes that.
cp "$work/orig.wav" "$work/k.wav"
ZELMAR_FAULTS=hold-save=1 start_editor "$work/k.wav"
wait_title "k.wav - Zelmar" || fail "the editor opens k.wav"
: >"$ZELMAR_JOURNAL"
key ctrl+a alt+c n
wait_journal 1 || fail "Alt+C N ran no Invert/Flip"
key ctrl+s
for _ in $(seq 100); do grep -q 'holding at hold-save' "$work/editor.log" && break; sleep 0.1; done
grep -q 'holding at hold-save' "$work/editor.log" || fail "the save did not stop at its first piece"
compgen -G "$work/zmr*.tmp" >/dev/null || fail "no temporary file beside the file while it is saved"
# The window runs in a second process (started again on the display's desktop): kill that.
window_pid="$(pgrep -n -f "zelmar\.exe edit .*$(basename "$work").k\.wav")" || fail "no window process"
kill -9 $window_pid
wait "$editor_pid" 2>/dev/null || true
for _ in $(seq 50); do xdotool getwindowname "$main" >/dev/null 2>&1 || break; sleep 0.1; done
cmp "$work/k.wav" "$work/orig.wav" || fail "a save killed half way changed the file"
start_editor "$work/k.wav"
wait_title "k.wav - Zelmar" || fail "the editor opens k.wav after the kill"
compgen -G "$work/zmr*.tmp" >/dev/null && fail "the killed save's temporary file is still there: $(ls "$work"/zmr*.tmp)"
quit_editor || fail "File > Exit did not end the editor"

# A second session with recent files and an undo store bound of 1 MB in the settings: room for
# two entries of the whole sound (529 KB each), not three.
for f in a b; do cp "$work/orig.wav" "$work/$f.wav"; done
printf '[recent]\r\n1=%s\r\n2=%s\r\n3=%s\r\n[undo]\r\nlimit-mb=1\r\n' \
    "$(winpath "$work/b.wav")" "$(winpath "$work/a.wav")" "$(winpath "$work/orig.wav")" >"$work/editor.ini"
start_editor "$work/song.wav"
wait_title "song.wav - Zelmar" || fail "the second session opens song.wav"
# The third recent file (a.wav) opens and goes to the top; the others keep their order.
key alt+f 3
wait_title "a.wav - Zelmar" || fail "File > 3 opens the third recent file"
recent="$(tr -d '\r' <"$work/editor.ini" | sed -n 's/^[1-4]=.*\\//p' | paste -sd' ')"
[ "$recent" = "a.wav song.wav b.wav orig.wav" ] ||
    fail "the recent files after opening the third: $recent, not a.wav song.wav b.wav orig.wav"

# Invert/Flip three times on the whole sound: the third entry drops the first. Two undos bring
# the sound back to one inversion, which is not the file: the title keeps its mark, and the
# save gives the command line's single Invert/Flip.
: >"$ZELMAR_JOURNAL"
key ctrl+a alt+c n
wait_journal 1 || fail "Alt+C N ran no Invert/Flip"
key ctrl+r
wait_journal 2 || fail "Ctrl+R repeated nothing"
key ctrl+r
wait_journal 3 || fail "the second Ctrl+R repeated nothing"
key ctrl+z ctrl+z
sleep 0.5
wait_title "a.wav* - Zelmar" || fail "undoing two of three entries, the first one dropped, shows the file as saved"
key ctrl+s
wait_title "a.wav - Zelmar" || fail "Ctrl+S after the undos"
zelmar run Invert/Flip "$(winpath "$work/orig.wav")" -o "$(winpath "$work/inverted.wav")"
cmp "$work/a.wav" "$work/inverted.wav" || fail "two undos of three inversions did not save one inversion"

xdotool windowclose "$main" 2>/dev/null || true
finish
