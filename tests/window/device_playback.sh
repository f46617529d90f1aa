#!/usr/bin/env bash
# Playback through a real wave output device: Wine's ALSA driver given a null device (it takes
# the sound as Wine hands it over and throws it away), so the device tests of the window's
# player run instead of being skipped for want of a sound card.
source "$(dirname "$0")/../support/e2e.bash"

mkdir -p "$work/config/alsa"
printf 'pcm.!default {\n    type null\n}\n' >"$work/config/alsa/asoundrc"
if ! XDG_CONFIG_HOME="$work/config" ZFX_EXPECT_AUDIO=1 \
    wine "$ZFX_BUILD/bin/test_window.exe" --gtest_filter='PlayerDevice.*' >"$work/log.txt" 2>&1; then
    cat "$work/log.txt" >&2
    fail "the device tests failed"
fi
finish
