# Shared by the window's end-to-end scripts (sourced after tests/support/e2e.bash): an X server
# of their own (tests/support/xvfb.bash), a Wine prefix of their own whose server is theirs alone
# (the suite's prefix serves every other test at the same time), the editor started on a file,
# and the ways of finding its windows and waiting for them. Everything started here is stopped
# on exit.

# The prefix: made once (under a lock, so two runs do not make it at once). Its Wine server
# takes the display of the first program it runs, so only one window script runs in it at a
# time: each script names its own (WINDOW_PREFIX before this is sourced; default "window").
export WINEPREFIX="$ZFX_ROOT/out/wineprefix-${WINDOW_PREFIX:-window}"
mkdir -p "$ZFX_ROOT/out"
(
    flock 8
    if [ ! -f "$WINEPREFIX/.zfx-ready" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i </dev/null >/dev/null 2>&1 8>&- || true
        wineserver -w 8>&- || true
        touch "$WINEPREFIX/.zfx-ready"
    fi
) 8>"$WINEPREFIX.lock"

source "$ZFX_ROOT/tests/support/xvfb.bash"
start_xvfb 1024x768
# A window manager, as every user has: it decorates and places the windows, and gives the focus
# as a person's clicks and keys give it.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
at_exit "kill $openbox_pid 2>/dev/null; wait $openbox_pid 2>/dev/null"
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
at_exit "wineserver -k 2>/dev/null"

export ZELMAR_JOURNAL="$work/journal.txt"
export ZELMAR_SETTINGS="$(winpath "$work/editor.ini")"
export ZELMAR_PLAYBACK_FILE="$(winpath "$work/played.wav")"
: >"$ZELMAR_JOURNAL"

# Starts the editor on a file and waits for its window; $main is the window's X id.
start_editor() {
    wine "$ZFX_BUILD/bin/zelmar.exe" edit "$(winpath "$1")" >"$work/editor.log" 2>&1 &
    editor_pid=$!
    # Searched again and again rather than with --sync: a window that goes while xdotool reads
    # the list of windows ends a search with an X error (BadWindow), seen under load.
    main=""
    for _ in $(seq 120); do
        main="$(xdotool search --name "^$(basename "$1")\\*? - Zelmar\$" 2>/dev/null | head -1)" || true
        [ -n "$main" ] && return 0
        sleep 0.5
    done
    cat "$work/editor.log" >&2
    echo "FAIL: the editor's window did not appear" >&2
    exit 1
}

title() { xdotool getwindowname "$main"; }

# Waits until no window named $1 is shown any more.
wait_gone() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# The windows shown other than the main one (dialogs and message boxes of the editor).
others() {
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$main" || true
}
# Waits until the journal has $1 lines.
wait_journal() {
    for _ in $(seq 300); do
        [ "$(lines "$ZELMAR_JOURNAL")" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# Waits until the title is $1 (the saved state shows in the title's "*").
wait_title() {
    for _ in $(seq 100); do
        [ "$(title)" = "$1" ] && return 0
        sleep 0.1
    done
    echo "title is \"$(title)\", not \"$1\"" >&2
    return 1
}
key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
# Ends the editor through File > Exit (nothing may be unsaved) and waits for its process.
quit_editor() {
    key alt+f e
    for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$editor_pid" 2>/dev/null && return 1
    wait "$editor_pid" 2>/dev/null || true
}
