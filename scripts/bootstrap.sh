#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, then makes
# the Wine prefix (scripts/wine_prefix.sh). Quick when everything is already there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have_cmd cmake || need+=(cmake)
have_cmd i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
have_pkg wine || need+=(wine)
have_pkg wine32:i386 || need+=(wine32:i386)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have_cmd sox || need+=(sox)
have_cmd Xvfb || need+=(xvfb)
have_cmd python3 || need+=(python3)   # test fixtures and checks
have_cmd ninja || need+=(ninja-build)
have_cmd xdotool || need+=(xdotool)             # the window's tests: real keys and mouse
have_cmd openbox || need+=(openbox)             # the window tests run under a window manager, as users do
have_cmd xprop || need+=(x11-utils)             # ... and its readiness is read from the root window
have_cmd xwd || need+=(x11-apps)                # screenshots of the window
have_pkg imagemagick || need+=(imagemagick)     # ... turned into PNG files
have_cmd clang++-14 || need+=(clang-14)         # the native fuzz target of the WAV code
have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)
have_cmd llvm-profdata-14 || need+=(llvm-14)    # the fuzz campaign's coverage figures
have_cmd ffmpeg || need+=(ffmpeg)               # the wide formats' outputs read back by a second reader
have_cmd clang-format-14 || need+=(clang-format-14) # the tree's layout, checked by tests/style
have_cmd parallel || need+=(parallel)           # --shard handed out by GNU parallel over ssh
have_cmd ssh || need+=(openssh-client)          # ... to an sshd the test starts on 127.0.0.1
[ -x /usr/sbin/sshd ] || need+=(openssh-server)
# The benchmarks' plots only (bench/batch runs this with ZFX_BENCH=1); the tests need none.
if [ "${ZFX_BENCH:-0}" = 1 ]; then
    have_cmd gnuplot || need+=(gnuplot-nox)
    have_cmd strace || need+=(strace) # bench/run: bytes moved per byte of the file
fi

if [ "${#need[@]}" -gt 0 ]; then
    echo "bootstrap: installing ${need[*]}" >&2
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if have_cmd sudo; then
            sudo="sudo"
        else
            echo "bootstrap: run as root: dpkg --add-architecture i386 && apt-get update && apt-get install -y ${need[*]}" >&2
            exit 1
        fi
    fi
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The Wine prefix zfx runs in: ZFX_WINEPREFIX, or the project's own (never the user's
# $WINEPREFIX, which zfx does not change).
"$root/scripts/wine_prefix.sh" "${ZFX_WINEPREFIX:-$root/out/wineprefix}"
