#!/usr/bin/env bash
# Crossfade Loop through the editor on WAV files with a sampler chunk: both crossfades at 25 %
# give the worked values frame by frame, the loop points survive the save, undo restores the
# file bit for bit, the preview copy equals the result, and a file without loops is refused.
source "$(dirname "$0")/../support/e2e.bash"

# 400 mono frames: 0 before the loop (frames 100 to 199), 10000 inside, -10000 after it.
python3 - "$work/loop.wav" <<'PY'
import struct, sys
data = b''.join(struct.pack('<h', 0 if f < 100 else 10000 if f < 200 else -10000) for f in range(400))
fmt = struct.pack('<HHIIHH', 1, 1, 8000, 16000, 2, 16)
smpl = struct.pack('<9I', 0, 0, 125000, 60, 0, 0, 0, 1, 0) + struct.pack('<6I', 0, 0, 100, 199, 0, 0)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
body += b'smpl' + struct.pack('<I', len(smpl)) + smpl
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY

check() {   # NAME COMMAND...
    local name=$1
    shift
    "$@" || fail "$name"
}

check "runs with undo check and preview" \
    zelmar run "Crossfade Loop" "$(winpath "$work/loop.wav")" -o "$(winpath "$work/out.wav")" \
    --params "100 1 25 1 25" --undo-check --preview "$(winpath "$work/preview.wav")"
check "undo restores the file" grep -q "undo check: passed" "$work/log.txt"

check "worked values and loop points" python3 - "$work/out.wav" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
chunks, at = {}, 12
while at + 8 <= len(raw):
    kind, size = raw[at:at + 4], struct.unpack_from('<I', raw, at + 4)[0]
    chunks[kind] = raw[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
samples = struct.unpack('<400h', chunks[b'data'])
expected = [0 if f < 100 else 10000 if f < 200 else -10000 for f in range(400)]
for i in range(25):
    expected[175 + i] = 400 * (25 - i)      # the pre-loop data fades into the loop end
    expected[200 + i] = 10000 - 800 * i     # the loop start runs on past the loop end
bad = [f for f in range(400) if samples[f] != expected[f]]
loop = struct.unpack_from('<II', chunks[b'smpl'], 36 + 8)
ok = not bad and struct.unpack_from('<I', chunks[b'smpl'], 28)[0] == 1 and loop == (100, 199)
print('frames differing:', bad[:10], 'loop:', loop)
sys.exit(0 if ok else 1)
PY
check "preview copy equals the result" cmp -s "$work/out.wav" "$work/preview.wav"

sox -n -r 8000 -c 1 -b 16 "$work/plain.wav" synth 100s sine 300
# On the command line the plug-in's message box (which sends the user to the window's menus)
# gives way to one line that names the option making a loop; in a chain it names the step.
refused() {
    run run "$@" "$(winpath "$work/plain.wav")" -o "$(winpath "$work/plain.out.wav")"
    [ "$rc" -eq 2 ] && [ ! -e "$work/plain.out.wav" ] && [ ! -s "$work/out.txt" ] &&
        [ "$(lines "$work/err.txt")" -eq 1 ] &&
        grep -qx "zelmar: $want: the sound has no sampler loop to crossfade; give it one with --loop FROM..TO; nothing written" "$work/err.txt" ||
        { cat "$work/out.txt" "$work/err.txt" >&2; return 1; }
}
want="Crossfade Loop"
check "a file without loops is refused in one line naming --loop" refused "Crossfade Loop"
want="step 2, Crossfade Loop"
check "a chain step without loops is refused in one line" refused Invert/Flip --then "Crossfade Loop"

finish
