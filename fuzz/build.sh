#!/usr/bin/env bash
# Builds the native fuzz target of the WAV code: fuzz/build.sh OUT [coverage]. With "coverage",
# the target is instrumented for llvm-cov instead of the sanitizers (for the campaign's figures).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1"
mode="${2:-}"
cxx="${CXX_FUZZ:-clang++-14}"
flags=(-std=c++20 -g -O1 -I"$root/editor" -I"$root/hostlibs/kernel" -Wall -Wextra)
if [ "$mode" = coverage ]; then
    flags+=(-fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping)
else
    flags+=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
fi
mkdir -p "$(dirname "$out")"
"$cxx" "${flags[@]}" "$root/fuzz/wav_fuzz.cpp" "$root/editor/document/wav.cpp" -o "$out"
