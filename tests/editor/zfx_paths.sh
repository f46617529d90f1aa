#!/usr/bin/env bash
# ./zfx hands Linux paths to the editor as Z:\ paths: relative names, folders with blanks, the
# input beside the command name, -o and --preview values; option values and command names go
# through untouched.
source "$(dirname "$0")/common.bash"
make_fixtures
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
zfx="$ZFX_ROOT/zfx"
mkdir -p "$work/a folder/out dir"
cp "$work/fx/good/stereo16.wav" "$work/a folder/in put.wav"
cd "$work/a folder"

rc=0
"$zfx" run "Fade In" "in put.wav" -o "out dir/faded.wav" --select 0s..100s >"$work/out.txt" 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "zfx run with relative paths: exit $rc: $(cat "$work/err.txt")"
[ -s "out dir/faded.wav" ] || fail "zfx run: no output in the relative folder"
grep -q '^Fade/In: ' "$work/out.txt" || fail "zfx run: summary: $(cat "$work/out.txt")"

rc=0
"$zfx" copy -o "../demo copy.wav" >/dev/null 2>"$work/err.txt" || rc=$?
[ "$rc" -eq 0 ] && [ -s "$work/demo copy.wav" ] || fail "zfx copy of the demo to ../: exit $rc: $(cat "$work/err.txt")"

rc=0
"$zfx" info "in put.wav" >"$work/out.txt" 2>&1 || rc=$?
grep -q 'length: 3000 frames' "$work/out.txt" || fail "zfx info: $(cat "$work/out.txt")"

# The exit status of the editor comes through.
rc=0
"$zfx" run Mute "no such.wav" -o out.wav 2>/dev/null || rc=$?
[ "$rc" -eq 2 ] || fail "zfx: missing input gave exit $rc"
rc=0
"$zfx" run Mute -o out.wav --channel sideways 2>/dev/null || rc=$?
[ "$rc" -eq 1 ] || fail "zfx: bad option gave exit $rc"
finish
