#!/usr/bin/env bash
# Reverse through the editor equals SoX's reverse on whole files: stereo and mono, odd and even
# lengths, with the default cache block and with one small enough to need many block pairs.
set -euo pipefail

build="${ZFX_BUILD:?}"
export WINEPREFIX="${WINEPREFIX:-${ZFX_ROOT:?}/out/wineprefix}" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

failed=0 passed=0
check() {   # name channels frames [block-size]
    local name=$1 channels=$2 frames=$3 block=${4:-}
    local in="$tmp/$name.wav" out="$tmp/$name.out.wav" ref="$tmp/$name.ref.wav"
    # Noise on the left, a tone on the right: every frame differs from its mirror image.
    sox -R -r 8000 -n -c "$channels" -b 16 "$in" synth "${frames}s" whitenoise sine 300 vol 0.8
    sox "$in" "$ref" reverse
    local args=(run Reverse "$(winepath -w "$in")" -o "$(winepath -w "$out")"
                --select "0:$((frames - 1))" --channel both)
    [ -n "$block" ] && args+=(--block-size "$block")
    if ! wine "$build/bin/zelmar.exe" "${args[@]}" >"$tmp/$name.log" 2>&1; then
        echo "FAIL $name: zelmar failed"; cat "$tmp/$name.log"; failed=$((failed + 1)); return
    fi
    sox "$out" -t raw "$tmp/$name.out.raw"
    sox "$ref" -t raw "$tmp/$name.ref.raw"
    if cmp -s "$tmp/$name.out.raw" "$tmp/$name.ref.raw"; then
        echo "ok   $name"; passed=$((passed + 1))
    else
        echo "FAIL $name: differs from sox reverse"; failed=$((failed + 1))
    fi
}

check stereo_even 2 4000
check stereo_odd 2 3999
check mono_odd 1 2501
check mono_small_blocks 1 1001 64
check stereo_small_blocks 2 777 16

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
