#!/usr/bin/env bash
# Every command, each of its ways, on a temporary disk too small for the working data: a real
# 4 MB tmpfs given as --temp, a one-minute stereo file (10 MB of samples). Each run ends at once
# (well within the time limit) with exit status 2 and a line that names the full disk, writes
# no output and leaves nothing on the temporary disk or beside the output.
source "$(dirname "$0")/../support/e2e.bash"

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: mounting a tmpfs needs root"
    exit 0
fi
small="$work/small"
mkdir -p "$small" "$work/out"
mount -t tmpfs -o size=4m tmpfs "$small"
at_exit "umount '$small'"
sox -n -r 44100 -c 2 -b 16 "$work/minute.wav" synth 60 sine 440 sine 663 gain -6 dcshift 0.05

# command | options (one way of the command each)
cases=(
    "Volume|--preset 1"
    "Insert Silence|"
    "DC Offset|"
    "Delay/Echo|"
    "Delay/Echo|--preset 1"
    "Delay/Echo|--preset 1 --block-size 32768"
    "Delay/Echo|--preset 4"
    "Delay/Echo|--preset 6 --block-size 32768"
    "Distortion|"
    "Invert/Flip|"
    "Mute|"
    "Reverse|"
    "Smooth/Enhance|--preset 1"
    "Fade/In|"
    "Fade/Out|"
    "Crossfade Loop|--loop 28..58 --params 100,1,100,0,25"
    "Channel Converter|--preset 1"
    "Convert to 8-Bit|"
)
for case in "${cases[@]}"; do
    command="${case%%|*}"
    read -r -a options <<<"${case#*|}"
    what="$command ${case#*|}"
    rc=0
    SECONDS=0
    timeout -k 5 60 wine "$ZFX_BUILD/bin/zelmar.exe" run "$command" "${options[@]}" \
        "$(winpath "$work/minute.wav")" -o "$(winpath "$work/out/result.wav")" \
        --temp "$(winpath "$small")" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
    [ "$SECONDS" -le 20 ] || fail "$what: took $SECONDS s"
    [ "$rc" -eq 2 ] || fail "$what: exit $rc: $(cat "$work/err.txt")"
    grep -q -e 'the disk of the data file is full' -e "enough temporary disk space" "$work/err.txt" ||
        fail "$what: the full disk is not named: $(cat "$work/err.txt")"
    left="$(ls -A "$small")$(ls -A "$work/out")"
    [ -z "$left" ] || fail "$what: written or left: $left"
    rm -rf "${small:?}"/* "$work/out"/*
done
finish
