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

# --keep-format with Fade/Out over the last 0.1 s (800 frames): the data before it is the input's
# byte for byte, the output is in the input's format (RF64 written as plain RIFF: it fits), its
# samples are those of the same fade on the rounded 16-bit samples, the summary counts the frames
# written at 16-bit precision, and sox and ffmpeg read it.
data_bytes() {
    python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
pos = 12
while pos + 8 <= len(d):
    cid, size = d[pos:pos + 4], struct.unpack("<I", d[pos + 4:pos + 8])[0]
    if cid == b"ds64":
        big = struct.unpack("<Q", d[pos + 16:pos + 24])[0]
    if cid == b"data":
        if size == 0xFFFFFFFF:
            size = big
        sys.stdout.buffer.write(d[pos + 8:pos + 8 + size]); break
    pos += 8 + size + (size & 1)
PY
}
for name in pcm24 pcm32 ext20in24 float32 float64 rf64_24 sox24 soxf64; do
    f="$w/$name.wav"
    run run Fade/Out "$(winpath "$f")" --select -0.1..end --keep-format -o "$(winpath "$work/kept.wav")"
    [ "$rc" -eq 0 ] || { fail "keep-format $name: exit $rc: $(cat "$work/err.txt")"; continue; }
    grep -q "; 800 frames written at 16-bit precision, the others as they were$" "$work/out.txt" ||
        grep -q "; 79[0-9] frames written at 16-bit precision, the others as they were$" "$work/out.txt" ||
        fail "keep-format $name: $(cat "$work/out.txt")"
    run run Fade/Out "$(winpath "$f")" --select -0.1..end --bits 16 --dither none -o "$(winpath "$work/ref16.wav")"
    data_bytes "$f" >"$work/in.data"
    data_bytes "$work/kept.wav" >"$work/kept.data"
    frame="$(( $(stat -c %s "$work/in.data") / 4000 ))"
    [ "$(stat -c %s "$work/kept.data")" -eq "$(stat -c %s "$work/in.data")" ] || fail "keep-format $name: another data size"
    cmp -s -n $((3200 * frame)) "$work/in.data" "$work/kept.data" || fail "keep-format $name: the frames before the fade changed: $(cmp "$work/in.data" "$work/kept.data")"
    head -c 4 "$work/kept.wav" | grep -q RIFF || fail "keep-format $name: not a RIFF file"
    run info "$(winpath "$work/kept.wav")"
    [ "$(grep '^format:' "$work/out.txt" | cut -d, -f1)" = "$(grep -F "$name|" "$0" | head -1 | cut -d'|' -f2 | cut -d, -f1 | sed 's/^/format: /')" ] ||
        fail "keep-format $name: $(grep '^format:' "$work/out.txt")"
    # Read back rounded to 16 bits: the same fade of the same 16-bit samples.
    run copy "$(winpath "$work/kept.wav")" --bits 16 --dither none -o "$(winpath "$work/back16.wav")"
    cmp -s <(raw "$work/back16.wav") <(raw "$work/ref16.wav") ||
        fail "keep-format $name: not the fade of the 16-bit samples: $(compare <(raw "$work/back16.wav") <(raw "$work/ref16.wav"))"
    [ "$name" = ext20in24 ] || sox -D "$work/kept.wav" -n 2>"$work/sox.txt" || fail "keep-format $name: sox: $(cat "$work/sox.txt")"
    ffmpeg -v error -i "$work/kept.wav" -f null - 2>"$work/ff.txt" || fail "keep-format $name: ffmpeg: $(cat "$work/ff.txt")"
done
run copy "$(winpath "$w/pcm24.wav")" --keep-format --bits 16 -o "$(winpath "$work/x.wav")"
[ "$rc" -eq 1 ] && grep -qF "options --bits 16 and --keep-format exclude each other" "$work/err.txt" ||
    fail "--keep-format --bits 16: exit $rc: $(cat "$work/err.txt")"
# Frames moved by an insertion keep their bytes: 0.1 s of silence at the start, and the data
# after it is the input's.
run run "Insert Silence" --params "0 100000" "$(winpath "$w/pcm24.wav")" --keep-format -o "$(winpath "$work/kept.wav")"
grep -q "; length 4000 -> 4800 frames, .*; [0-9]* frames written at 16-bit precision" "$work/out.txt" &&
    [ "$(sed 's/.*; \([0-9]*\) frames written.*/\1/' "$work/out.txt")" -le 800 ] ||
    fail "Insert Silence --keep-format: $(cat "$work/out.txt" "$work/err.txt")"
data_bytes "$w/pcm24.wav" >"$work/in.data"
data_bytes "$work/kept.wav" >"$work/kept.data"
cmp -s "$work/in.data" <(tail -c +$((800 * 6 + 1)) "$work/kept.data") || fail "Insert Silence --keep-format: the frames after the silence changed"
# A file the editor takes as it is: --keep-format changes nothing, and the summary has no count.
run run Invert/Flip "$(winpath "$w/pcm12.wav")" --keep-format -o "$(winpath "$work/x.wav")"
[ "$rc" -eq 0 ] && ! grep -q "16-bit precision" "$work/out.txt" || fail "--keep-format on 12-in-16: $(cat "$work/out.txt" "$work/err.txt")"
# Without a change, a copy in the file's own format is the input's data byte for byte.
run copy "$(winpath "$w/float64.wav")" --keep-format -o "$(winpath "$work/kept.wav")"
data_bytes "$w/float64.wav" >"$work/in.data"
data_bytes "$work/kept.wav" >"$work/kept.data"
cmp -s "$work/in.data" "$work/kept.data" || fail "copy --keep-format float64: the data changed"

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
