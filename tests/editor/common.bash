# Shared by the editor's end-to-end scripts (sourced; not a test itself).
set -euo pipefail
: "${ZFX_BUILD:?ZFX_BUILD must name the build folder}" "${ZFX_ROOT:?ZFX_ROOT must name the source folder}"
export WINEPREFIX="${WINEPREFIX:-$ZFX_ROOT/out/wineprefix}" WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

work="$(mktemp -d "${TMPDIR:-/tmp}/zelmar_e2e.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

winpath() {
    local p
    p="$(realpath -m -- "$1")"
    printf 'Z:%s' "${p//\//\\}"
}
zelmar() { wine "$ZFX_BUILD/bin/zelmar.exe" "$@"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
finish() {
    if [ "$failures" -ne 0 ]; then echo "$failures failure(s)" >&2; exit 1; fi
    echo "ok"
}
# The good and bad WAV fixtures, made fresh for each script.
make_fixtures() { python3 "$ZFX_ROOT/tests/data/make_wavs.py" "$work/fx"; }
# Runs zelmar, keeping the exit status in $rc, standard output in $work/out.txt and standard
# error in $work/err.txt.
run() {
    rc=0
    zelmar "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
}
lines() { grep -c '' "$1" || true; }
