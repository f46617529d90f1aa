#!/usr/bin/env python3
"""Writes large or strange-sized WAV inputs into a folder, most of them sparse so that they take
almost no room on disk: a zero tail of 256 MB after the data (what a recording whose sizes wrapped
past 4 GB and that ended in silence looks like), a sparse file of 6 GB whose RIFF size is unknown,
a million tiny chunks, a chunk whose size points past 4 GB, and a file with a zero gap between
its chunks, and an RF64 file of 5 GB of 24-bit samples. Usage: make_large_wavs.py OUTDIR. Each file holds one second of 16-bit stereo at
8 kHz."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wavs import chunk, fmt, pcm16, riff  # noqa: E402

MB = 1 << 20
GB = 1 << 30
SOUND = riff(fmt(2, 8000, 16), chunk(b"data", pcm16(8000, 2)))


def with_riff_size(data, size):
    return data[:4] + struct.pack("<I", size) + data[8:]


def write(path, head, size=None, tail=b""):
    with open(path, "wb") as f:
        f.write(head)
        f.write(tail)
        if size is not None:
            f.truncate(size)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    n = len(SOUND)
    write(os.path.join(out, "zero_tail.wav"), with_riff_size(SOUND, n - 8 + 256 * MB), n + 256 * MB)
    write(os.path.join(out, "sparse_6gb.wav"), with_riff_size(SOUND, 0xFFFFFFFF), 6 * GB)
    tiny = chunk(b"tiny", b"") * 1000000
    write(os.path.join(out, "tiny_chunks.wav"), with_riff_size(SOUND, n - 8 + len(tiny)), tail=tiny)
    past = b"JUNK" + struct.pack("<I", 0xFFFFFFF0)
    write(os.path.join(out, "past_4gb.wav"), with_riff_size(SOUND, n), tail=past)
    # RF64, 24-bit stereo, 5 GB of (sparse) samples: 894784853 frames, past the 32-bit frame
    # positions' reach
    data = 894784853 * 6
    fmt24 = fmt(2, 48000, 24)
    ds64 = chunk(b"ds64", struct.pack("<QQQI", 4 + 36 + len(fmt24) + 8 + data, data, 894784853, 0))
    head = b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt24 + b"data" + struct.pack("<I", 0xFFFFFFFF)
    write(os.path.join(out, "rf64_5gb.wav"), head, len(head) + data)
    gap = bytes(4096) + chunk(b"LIST", b"INFO")
    write(os.path.join(out, "zero_gap.wav"), with_riff_size(SOUND, n - 8 + len(gap)), tail=gap)


if __name__ == "__main__":
    main()
