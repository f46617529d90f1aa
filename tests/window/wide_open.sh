#!/usr/bin/env bash
# Opening a 24-bit file in the window, as a person does, under Xvfb and openbox: a message box
# asks whether to open it converted to 16 bits; Cancel opens nothing, OK opens it, and Ctrl+S
# then saves the same bytes as the command line's 'copy --bits 16'.
source "$ZFX_ROOT/tests/support/e2e.bash"
WINDOW_PREFIX=window-wide
source "$ZFX_ROOT/tests/window/window.bash"
cd "$work"
sox -D -n -r 8000 -c 2 -b 24 wide.wav synth 1 sine 300 sine 450 gain -6
cp wide.wav take.wav
zelmar copy "$(winpath "$work/wide.wav")" --bits 16 -o "$(winpath "$work/expected.wav")"

# The question, and what each answer does.
ask() {
    wine "$ZFX_BUILD/bin/zelmar.exe" edit "$(winpath "$work/take.wav")" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    box="$(timeout 60 xdotool search --sync --onlyvisible --name '^Zelmar$' | head -1)" || {
        cat "$work/editor.log" >&2
        fail "no question on opening a 24-bit file"
        return 1
    }
}
ask && {
    import -window root "$work/question.png" 2>/dev/null || true
    key Escape
    for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    main="$(xdotool search --onlyvisible --name ' - Zelmar$' 2>/dev/null | head -1 || true)"
    if [ -n "$main" ]; then
        case "$(title)" in *take.wav*) fail "Cancel opened the file: $(title)" ;; esac
        quit_editor || kill "$editor_pid" 2>/dev/null || true
    fi
    wait "$editor_pid" 2>/dev/null || true
}
cmp -s wide.wav take.wav || fail "the file changed on Cancel"

ask && {
    key Return
    main="$(timeout 60 xdotool search --sync --onlyvisible --name '^take.wav\*? - Zelmar$' | head -1)" ||
        fail "OK did not open the file"
    if [ -n "$main" ]; then
        key ctrl+s
        for _ in $(seq 100); do [ "$(sox --i -b take.wav 2>/dev/null)" = 16 ] && break; sleep 0.1; done
        cmp -s take.wav expected.wav || fail "Ctrl+S did not save what copy --bits 16 gives ($(sox --i -b take.wav)-bit)"
        quit_editor || fail "the editor did not close"
    fi
}
finish
