#!/usr/bin/env python3
"""Writes WAV files of the formats wider than 16 bits (and 12 bits in a 16-bit container, RF64)
into a folder, and for each the 16-bit samples a conversion rounding to the nearest step must
give (NAME.ref, raw signed 16-bit little-endian). Usage: make_wide_wavs.py OUTDIR [SOX_FILE...]:
the files given after the folder (written by sox) get their .ref as well."""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wavs import chunk, fmt, extensible, riff  # noqa: E402

RATE = 8000
FRAMES = 4000  # half a second


def ints(bits, valid, channels):
    """Integers on the container's scale: a sweep, the extremes, values between two 16-bit steps."""
    top = (1 << (bits - 1)) - 1
    out = []
    for f in range(FRAMES):
        for c in range(channels):
            v = int(top * 0.9 * math.sin(2 * math.pi * (220 + 110 * c) * f / RATE)) + f * 37
            v = max(-top - 1, min(top, v))
            if f < 4:
                v = [top, -top - 1, 1 << (bits - 17), -(1 << (bits - 17))][f] if bits > 16 else v
            out.append(v & ~((1 << (bits - valid)) - 1))
    return out


def floats(channels):
    out = []
    for f in range(FRAMES):
        for c in range(channels):
            x = 1.2 * math.sin(2 * math.pi * (330 + 55 * c) * f / RATE)  # beyond full scale at the peaks
            out.append(x)
    return out


def round_int(v, bits):
    shift = bits - 16
    return min(32767, (v + (1 << (shift - 1))) >> shift) if shift > 0 else v


def round_float(x):
    return int(max(-32768, min(32767, math.floor(x * 32768 + 0.5))))


def pack_int(values, bits):
    n = bits // 8
    return b"".join((v & ((1 << bits) - 1)).to_bytes(n, "little") for v in values)


def rf64(fmt_chunk, data):
    ds64 = struct.pack("<QQQI", 4 + 36 + len(fmt_chunk) + 8 + len(data) + (len(data) & 1), len(data), 0, 0)
    body = b"WAVE" + chunk(b"ds64", ds64) + fmt_chunk + b"data" + struct.pack("<I", 0xFFFFFFFF) + data
    if len(data) & 1:
        body += b"\0"
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body


def ref_of_wav(path):
    """The rounded 16-bit samples of a plain or extensible PCM / float file (sox's files)."""
    data = open(path, "rb").read()
    pos, fmt_body, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt_body = body
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    tag, _, _, _, _, bits = struct.unpack("<HHIIHH", fmt_body[:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt_body[24:26])[0]
    if tag == 3:
        code = "f" if bits == 32 else "d"
        values = struct.unpack("<%d%s" % (len(samples) // (bits // 8), code), samples)
        return [round_float(x) for x in values]
    n = bits // 8
    values = [int.from_bytes(samples[i:i + n], "little", signed=True) for i in range(0, len(samples), n)]
    return [round_int(v, bits) for v in values]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {}
    v24 = ints(24, 24, 2)
    files["pcm24.wav"] = (riff(fmt(2, RATE, 24), chunk(b"data", pack_int(v24, 24))), [round_int(v, 24) for v in v24])
    v32 = ints(32, 32, 1)
    files["pcm32.wav"] = (riff(fmt(1, RATE, 32), chunk(b"data", pack_int(v32, 32))), [round_int(v, 32) for v in v32])
    v20 = ints(24, 20, 2)
    ext = extensible(2, RATE, 24, 20)
    files["ext20in24.wav"] = (riff(ext, chunk(b"data", pack_int(v20, 24))), [round_int(v, 24) for v in v20])
    f1 = floats(1)
    f32 = [struct.unpack("<f", struct.pack("<f", x))[0] for x in f1]
    files["float32.wav"] = (riff(fmt(1, RATE, 32, tag=3), chunk(b"data", struct.pack("<%df" % len(f1), *f1))),
                            [round_float(x) for x in f32])
    f2 = floats(2)
    files["float64.wav"] = (riff(fmt(2, RATE, 64, tag=3), chunk(b"data", struct.pack("<%dd" % len(f2), *f2))),
                            [round_float(x) for x in f2])
    files["rf64_24.wav"] = (rf64(fmt(2, RATE, 24), pack_int(v24, 24)), [round_int(v, 24) for v in v24])
    v12 = ints(16, 12, 1)
    files["pcm12.wav"] = (riff(fmt(1, RATE, 12, block=2), chunk(b"data", pack_int(v12, 16))), v12)
    for name, values in (("float32.wav", f32), ("float64.wav", f2)):
        with open(os.path.join(out, name[:-4] + ".clip"), "w") as f:
            f.write("%d\n" % sum(1 for x in values if not -32768 <= x * 32768 <= 32767))
    for name, (data, ref) in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name[:-4] + ".ref"), "wb") as f:
            f.write(struct.pack("<%dh" % len(ref), *ref))
    for path in sys.argv[2:]:
        ref = ref_of_wav(path)
        with open(path[:-4] + ".ref", "wb") as f:
            f.write(struct.pack("<%dh" % len(ref), *ref))


if __name__ == "__main__":
    main()
