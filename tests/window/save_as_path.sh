#!/usr/bin/env bash
# Save As in a window opened on a Linux path (zfx edit /home/u/take.wav): the dialog proposes the
# file's own name in the file's own folder, so Return saves over the file (after the overwrite
# question); a Linux path typed into the dialog saves there.
source "$ZFX_ROOT/tests/support/e2e.bash"
WINDOW_PREFIX=save-as
source "$ZFX_ROOT/tests/window/window.bash"
mkdir -p "$work/music"
sox -n -r 8000 -c 1 -b 16 "$work/music/take.wav" synth 0.5 sine 440 vol 0.5
cp "$work/music/take.wav" "$work/original.wav"

wine "$ZFX_BUILD/bin/zelmar.exe" edit "$work/music/take.wav" >"$work/editor.log" 2>&1 &
editor_pid=$!
main=""
for _ in $(seq 120); do
    main="$(xdotool search --name '^take.wav\*? - Zelmar$' 2>/dev/null | head -1)" || true
    [ -n "$main" ] && break
    sleep 0.5
done
[ -n "$main" ] || { cat "$work/editor.log"; echo "FAIL: no window"; exit 1; }
at_exit "kill $editor_pid 2>/dev/null"
focus() {
    for _ in $(seq 50); do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
}
# The save dialog's window, once shown.
dialog() {
    local d=""
    for _ in $(seq 100); do
        d="$(others | head -1)"
        [ -n "$d" ] && { echo "$d"; return 0; }
        sleep 0.1
    done
    return 1
}

# Return in the dialog: the proposed name is the file's own, in its folder.
focus "$main"
xdotool key --window "$main" ctrl+shift+s
d="$(dialog)" || fail "no Save As dialog"
sleep 0.5
screenshot "$work/save_as.png"
xdotool key Return
sleep 1
# The overwrite question: Yes.
q="$(dialog)" || true
[ -n "$q" ] && { xdotool key alt+y; sleep 0.5; }
wait_gone "Save As" || true
[ -z "$(others)" ] || { screenshot "$work/left.png"; fail "a window is still shown after Save As: $(for w in $(others); do xdotool getwindowname "$w"; done)"; }
cmp -s "$work/music/take.wav" "$work/original.wav" || fail "Save As over the file changed its bytes"

# Save As with a path typed into the dialog's name field over the proposed name.
save_as_typed() {
    focus "$main"
    xdotool key --window "$main" ctrl+shift+s
    dialog >/dev/null || fail "no Save As dialog for $1"
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 1
}

# A Linux path typed by the user.
save_as_typed "$work/music/copy.wav"
wait_gone "Save As" || true
[ -z "$(others)" ] || { screenshot "$work/left2.png"; fail "a typed Linux path was not taken: $(for w in $(others); do xdotool getwindowname "$w"; done)"; }
for _ in $(seq 50); do [ -f "$work/music/copy.wav" ] && break; sleep 0.1; done
cmp -s "$work/music/copy.wav" "$work/original.wav" || fail "the typed Linux path was not saved ($(ls "$work/music"))"
# The same typed path again: the file exists now, and the editor asks before it replaces it
# (the dialog asked about the name it saw, its folder and the text behind it); No saves nothing.
printf 'not a sound\n' >"$work/music/copy.wav"
save_as_typed "$work/music/copy.wav"
q="$(dialog)" || fail "no question before a typed path's file was replaced"
screenshot "$work/replace.png"
xdotool key alt+n
sleep 0.5
wait_gone "Save As" || true
[ "$(cat "$work/music/copy.wav")" = "not a sound" ] || fail "No to the question still replaced the file"
[ -n "${ZFX_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$ZFX_KEEP_SHOTS"/ 2>/dev/null
[ "$failures" -eq 0 ] || cat "$work/editor.log" >&2
finish
