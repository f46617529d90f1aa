#!/usr/bin/env bash
# Takes a picture of the Crossfade Loop dialog (template 106) with its loop graphic: runs the
# disabled picture test of test_crossfade.exe under Xvfb with Wine's X11 driver, in a Wine prefix
# of its own (the shared one uses the null driver), and turns the BMP it writes into a PNG.
#
#   scripts/render_loop_dialog.sh [BUILD_DIR] [OUT.png]     defaults: build/loop docs/loop_dialog.png
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/loop}" && pwd)"
out="${2:-$root/docs/loop_dialog.png}"
exe="$build/bin/test_crossfade.exe"
[ -f "$exe" ] || { echo "render_loop_dialog: no $exe (build test_crossfade first)" >&2; exit 1; }

export WINEPREFIX="$root/out/wineprefix-render" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
display=":$(( 90 + RANDOM % 9 ))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
tmp="$(mktemp -d)"
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1

[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1
ZFX_PICTURE="$(winepath -w "$tmp/dialog.bmp")" \
    wine "$exe" --gtest_also_run_disabled_tests --gtest_filter='LoopDialogPicture.*' >"$tmp/log" 2>&1 \
    || { cat "$tmp/log" >&2; exit 1; }

python3 - "$tmp/dialog.bmp" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
offset, = struct.unpack_from('<I', data, 10)
w, h = struct.unpack_from('<ii', data, 18)
stride = (w * 3 + 3) & ~3
rows = []
for y in range(h - 1, -1, -1):          # BMP rows run bottom-up
    line = data[offset + y * stride: offset + y * stride + w * 3]
    rgb = bytearray()
    for x in range(w):
        b, g, r = line[3 * x: 3 * x + 3]
        rgb += bytes((r, g, b))
    rows.append(b'\0' + bytes(rgb))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
print(f"{sys.argv[2]}: {w} x {h}")
PY
