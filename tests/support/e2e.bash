# Shared by the end-to-end scripts (sourced; not a test itself): the Wine settings, a work
# folder removed on exit, failures counted by fail and summed up by finish, and the ways of
# running the editor and reading its output files.
set -euo pipefail
: "${ZFX_BUILD:?ZFX_BUILD must name the build folder}" "${ZFX_ROOT:?ZFX_ROOT must name the source folder}"
export WINEPREFIX="${ZFX_WINEPREFIX:-$ZFX_ROOT/out/wineprefix}" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

work="$(mktemp -d "${TMPDIR:-/tmp}/zfx_$(basename "$(dirname "$0")").XXXXXX")"
# Commands run on exit before the work folder goes (at_exit CMD adds one; the last added runs
# first).
exit_commands=()
at_exit() { exit_commands=("$1" "${exit_commands[@]}"); }
on_exit() {
    local c
    for c in "${exit_commands[@]}"; do eval "$c" || true; done
    rm -rf "$work"
}
trap on_exit EXIT
failures=0

# A Wine prefix of the test's own in DIR, whose server the test may start and stop at will: the
# test prefix's registry, marks and user folders copied, its system folders shared.
private_prefix() {
    local prefix="$1" d
    mkdir -p "$prefix/drive_c"
    cp -a "$WINEPREFIX"/*.reg "$WINEPREFIX/.update-timestamp" "$WINEPREFIX/dosdevices" "$prefix/"
    [ -f "$WINEPREFIX/.zfx-ready" ] && cp -a "$WINEPREFIX/.zfx-ready" "$prefix/"
    for d in windows "Program Files" ProgramData; do ln -s "$WINEPREFIX/drive_c/$d" "$prefix/drive_c/$d"; done
    tar -C "$WINEPREFIX/drive_c" --exclude='users/*/Temp/*' -cf - users | tar -C "$prefix/drive_c" -xf -
}

# Whether a Wine server works for the prefix DIR (one runs in a folder named after the prefix's
# device and inode).
server_running() {
    local id p
    id="$(printf 'server-%x-%x' "$(stat -c %d "$1")" "$(stat -c %i "$1")")"
    for p in $(pgrep -x 'wineserver(32|64)?'); do
        case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$id") return 0 ;; esac
    done
    return 1
}

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
    if [ "$failures" -ne 0 ]; then echo "$failures failure(s)" >&2; exit 1; fi
    echo "ok"
}
# The Windows name of a Unix path, on Wine's Z: drive.
winpath() {
    local p
    p="$(realpath -m -- "$1")"
    printf 'Z:%s' "${p//\//\\}"
}

# Runs zelmar with its output kept in $work/log.txt and shown only when it fails; the exit
# status is the editor's.
zelmar() {
    wine "$ZFX_BUILD/bin/zelmar.exe" "$@" >"$work/log.txt" 2>&1 || { cat "$work/log.txt" >&2; return 1; }
}
# Runs zelmar, keeping the exit status in $rc, standard output in $work/out.txt and standard
# error in $work/err.txt.
run() {
    rc=0
    wine "$ZFX_BUILD/bin/zelmar.exe" "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
}
lines() { grep -c '' "$1" || true; }
# The names of the plug-in's commands as the editor lists them (its command list, which the
# editor's tests check row by row), one a line; with "dialog" or "no-dialog" only those.
plugin_commands() {
    wine "$ZFX_BUILD/bin/zelmar.exe" list --json | python3 -c '
import json, sys
want = sys.argv[1] if len(sys.argv) > 1 else ""
for c in json.load(sys.stdin)["commands"]:
    if want == "" or c["hasDialog"] == (want == "dialog"):
        print(c["name"])' "$@"
}

# The samples of a sound file as raw signed 16-bit data, and as one decimal number a line.
raw() { sox -D "$1" -t raw -e signed -b 16 -; }
samples() { raw "$1" | od -An -v -td2 -w2; }
# Largest absolute difference between two 16-bit files, in sample steps.
maxdiff() {
    sox -D -m -v 1 "$1" -v -1 "$2" -t raw -e signed -b 16 - | od -An -v -td2 -w2 |
        awk 'BEGIN { m = 0 } { v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m }'
}
