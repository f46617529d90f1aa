# An X server of the test's own, for the tests of what shows on a screen (sourced after e2e.bash;
# not a test itself). start_xvfb starts Xvfb on a free display, waits until it takes clients,
# sets DISPLAY and stops the server when the script ends; screenshot writes what is on it.
#
#   start_xvfb [WIDTHxHEIGHT]        default 1024x768
#   screenshot OUT.png [WINDOW_ID]   the whole screen, or one window
#   wait_window TITLE_REGEX          prints the X window id once a window with that title shows
#                                    (status 1 when none came within about 20 s)

start_xvfb() {
    local size="${1:-1024x768}" ready="$work/xvfb.display" i
    command -v Xvfb >/dev/null || { echo "start_xvfb: Xvfb is not installed" >&2; exit 1; }
    : >"$ready"
    # -displayfd: the server picks a free display and writes its number once it listens.
    Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp -noreset 9>"$ready" >/dev/null 2>&1 &
    local pid=$!
    at_exit "kill $pid 2>/dev/null; wait $pid 2>/dev/null"
    for i in $(seq 200); do
        [ -s "$ready" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "start_xvfb: Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "$ready" ] || { echo "start_xvfb: Xvfb gave no display" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$ready")"
}

screenshot() {
    local out="$1" target=(-root)
    [ -n "${2:-}" ] && target=(-id "$2")
    xwd -silent "${target[@]}" -display "$DISPLAY" | convert xwd:- "png:$out"
}

wait_window() {
    local i id
    for i in $(seq 200); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)" || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}
