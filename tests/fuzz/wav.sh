#!/usr/bin/env bash
# The WAV reader and writer under libFuzzer for 60 seconds, built natively with the address and
# undefined-behaviour sanitizers (fuzz/wav_fuzz.cpp says what must hold). Starts from the seed
# corpus in fuzz/corpus; a finding fails the test and is kept in the build folder to replay:
# "$ZFX_BUILD/fuzz/wav_fuzz FILE".
set -euo pipefail
: "${ZFX_BUILD:?ZFX_BUILD must name the build folder}" "${ZFX_ROOT:?ZFX_ROOT must name the source folder}"
target="$ZFX_BUILD/fuzz/wav_fuzz"
if [ ! -x "$target" ] || [ -n "$(find "$ZFX_ROOT/fuzz/wav_fuzz.cpp" "$ZFX_ROOT/editor/document" \
        "$ZFX_ROOT/fuzz/build.sh" -newer "$target" 2>/dev/null)" ]; then
    "$ZFX_ROOT/fuzz/build.sh" "$target"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/zfx_fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$ZFX_BUILD/fuzz/findings"
status=0
"$target" -max_total_time=60 -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$ZFX_BUILD/fuzz/findings/" "$work/corpus" "$ZFX_ROOT/fuzz/corpus" \
    >"$work/log.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log.txt" >&2
    echo "FAIL: the fuzz target found a fault (exit $status); the input is in $ZFX_BUILD/fuzz/findings" >&2
    exit 1
fi
grep -E '^stat::number_of_executed_units|^Done ' "$work/log.txt" || true
echo ok
