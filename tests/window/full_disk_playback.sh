#!/usr/bin/env bash
# Playback into the WAV-file setting on a disk that fills up: a small tmpfs holding an earlier
# playback file. The player reports the failure and the earlier file stays as it was, with no
# temporary file beside it (the checks are the test program's, PlayerFullDisk).
source "$(dirname "$0")/../support/e2e.bash"

mkdir -p "$work/small"
if ! mount -t tmpfs -o size=96k tmpfs "$work/small" 2>/dev/null; then
    echo "note: no tmpfs could be mounted here; the full-disk playback was not run"
    finish
    exit 0
fi
trap 'umount "$work/small" 2>/dev/null; rm -rf "$work"' EXIT
sox -n -r 22050 -c 2 -b 16 "$work/small/played.wav" synth 0.5 sine 440 vol 0.5 # 44 kB
if ! ZFX_FULL_DIR="$(winpath "$work/small")" \
    wine "$ZFX_BUILD/bin/test_window.exe" --gtest_filter='PlayerFullDisk.*' >"$work/log.txt" 2>&1; then
    cat "$work/log.txt" >&2
    fail "playback on a full disk"
fi
[ "$(ls "$work/small")" = "played.wav" ] || fail "left on the full disk: $(ls "$work/small")"
finish
