#!/usr/bin/env bash
# Formats wider than 16 bits, written by the test (tests/data/make_wide_wavs.py: 24- and 32-bit,
# 20 valid bits of 24, float 32 and 64, RF64, 12 bits in 16) and by sox: info describes each and
# says how the editor takes it; --bits 16 --dither none gives the 16-bit samples the test works
# out (rounded to the nearest step), the dithered default lies within one step of them; sox and
# ffmpeg read every output.
source "$(dirname "$0")/common.bash"
w="$work/wide"
mkdir -p "$w"
sox -D -n -b 24 -r 8000 -c 2 "$w/sox24.wav" synth 0.5 sine 440 sine 660 vol 0.9
sox -D -n -b 32 -r 8000 -c 1 "$w/sox32.wav" synth 0.5 sine 440 vol 0.9
sox -D -n -e float -b 32 -r 8000 -c 2 "$w/soxf32.wav" synth 0.5 sine 440 vol 0.9
sox -D -n -e float -b 64 -r 8000 -c 1 "$w/soxf64.wav" synth 0.5 sine 440 vol 0.9
python3 "$ZFX_ROOT/tests/data/make_wide_wavs.py" "$w" "$w"/sox*.wav

# The largest difference between two raw 16-bit files, and how many samples differ.
compare() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
if len(a) != len(b):
    print("length %d %d" % (len(a), len(b))); sys.exit()
x, y = (struct.unpack("<%dh" % (len(s) // 2), s) for s in (a, b))
d = [abs(p - q) for p, q in zip(x, y)]
print(max(d or [0]), sum(1 for v in d if v))
PY
}

# NAME FORMAT-LINE EDITING-LINE
while IFS='|' read -r -u 3 name format editing; do
    f="$w/$name.wav"
    run info "$(winpath "$f")"
    [ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || { fail "info $name: exit $rc: $(cat "$work/err.txt")"; continue; }
    grep -qxF "format: $format" "$work/out.txt" || fail "info $name: $(grep format: "$work/out.txt"), wanted $format"
    grep -qxF "editing: $editing" "$work/out.txt" || fail "info $name: $(grep editing: "$work/out.txt")"
    bits=(--bits 16 --dither none)
    [ "$editing" = "as it is" ] && bits=()
    # Rounded to the nearest step: the samples worked out.
    run copy "$(winpath "$f")" "${bits[@]}" -o "$(winpath "$work/out.wav")"
    [ "$rc" -eq 0 ] || { fail "copy $name ${bits[*]}: exit $rc: $(cat "$work/err.txt")"; continue; }
    if [ -f "$w/$name.clip" ]; then
        grep -qF "warning: $(winpath "$f"): $(cat "$w/$name.clip") of " "$work/err.txt" ||
            fail "copy $name: wanted $(cat "$w/$name.clip") samples clipped, got: $(cat "$work/err.txt")"
    else
        [ ! -s "$work/err.txt" ] || fail "copy $name: $(cat "$work/err.txt")"
    fi
    [ "$(sox --i -b "$work/out.wav")" = 16 ] || fail "copy $name: the output is not 16-bit"
    raw "$work/out.wav" >"$work/out.raw"
    [ "$(compare "$work/out.raw" "$w/$name.ref")" = "0 0" ] ||
        fail "copy $name ${bits[*]}: not the rounded samples: $(compare "$work/out.raw" "$w/$name.ref")"
    ffmpeg -v error -i "$work/out.wav" -f s16le - >"$work/ff.raw" 2>"$work/ff.txt" && cmp -s "$work/ff.raw" "$work/out.raw" ||
        fail "copy $name: ffmpeg reads other samples: $(cat "$work/ff.txt")"
    [ "$editing" = "as it is" ] && continue
    # Dithered (the default), through a command: within one step of the rounded samples, and
    # not all of them equal.
    run run Invert/Flip "$(winpath "$f")" --bits 16 -o "$(winpath "$work/out.wav")"
    [ "$rc" -eq 0 ] || { fail "run $name --bits 16: exit $rc: $(cat "$work/err.txt")"; continue; }
    sox -D "$work/out.wav" -t raw -e signed -b 16 - vol -1 2>/dev/null >"$work/back.raw"
    read -r most differ <<<"$(compare "$work/back.raw" "$w/$name.ref")"
    [ "$most" -le 1 ] && [ "$differ" -gt 0 ] || fail "run $name --bits 16: $most steps at most, $differ samples differ from rounding"
done 3<<'TABLE'
pcm24|24-bit PCM, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
pcm32|32-bit PCM, mono, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
ext20in24|24-bit PCM (20 bits valid), extensible, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
float32|32-bit floating point, mono, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
float64|64-bit floating point, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
rf64_24|24-bit PCM, RF64, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
pcm12|16-bit PCM (12 bits valid), mono, 8000 Hz|as it is
sox24|24-bit PCM, extensible, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
sox32|32-bit PCM, extensible, mono, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
soxf32|32-bit floating point, stereo, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
soxf64|64-bit floating point, mono, 8000 Hz|with --bits 16 (converted to 16 bits as it is read; the output is 16-bit)
TABLE

# info --json gives the fields of the format.
run info --json "$(winpath "$w/rf64_24.wav")"
for field in '"bits":24' '"coding":"pcm"' '"validBits":24' '"extensible":false' '"rf64":true' '"frames":4000'; do
    grep -qF "$field" "$work/out.txt" || fail "info --json rf64_24: no $field in $(cat "$work/out.txt")"
done
# The options' own faults are a bad command line.
run copy "$(winpath "$w/pcm24.wav")" --bits 24 -o "$(winpath "$work/x.wav")"
[ "$rc" -eq 1 ] && grep -qF "option --bits takes 16" "$work/err.txt" || fail "--bits 24: exit $rc: $(cat "$work/err.txt")"
run copy "$(winpath "$w/pcm24.wav")" --dither none -o "$(winpath "$work/x.wav")"
[ "$rc" -eq 1 ] && grep -qF "option --dither needs --bits 16" "$work/err.txt" || fail "--dither alone: exit $rc: $(cat "$work/err.txt")"
finish
