#!/usr/bin/env python3
"""Copies a PCM WAV file and appends a sampler chunk with one forward loop over the middle half
of its data, so that Crossfade Loop has a sustaining loop to work on; with LOOPS 2, a sustaining
loop over the second eighth to the third and a release loop over the fifth to the seventh; with
LOOPS 0, no sampler chunk.
Usage: add_loop.py IN.wav OUT.wav [LOOPS]"""
import struct
import sys

data = bytearray(open(sys.argv[1], "rb").read())
pos, frames, block_align = 12, 0, 1
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
    if cid == b"fmt ":
        block_align = struct.unpack_from("<H", data, pos + 8 + 12)[0]
    if cid == b"data":
        frames = size // block_align
    pos += 8 + size + (size & 1)
loops = int(sys.argv[3]) if len(sys.argv) > 3 else 1
if loops == 0:
    open(sys.argv[2], "wb").write(data)
    sys.exit(0)
spans = [(frames // 4, frames * 3 // 4)] if loops == 1 else [
    (frames // 8, frames * 3 // 8), (frames * 5 // 8, frames * 7 // 8)]
body = struct.pack("<9I", 0, 0, 22675, 60, 0, 0, 0, len(spans), 0)
for i, (start, end) in enumerate(spans):
    body += struct.pack("<6I", i, 0, start, end, 0, 0)
if len(data) % 2:
    data += b"\0"
data += b"smpl" + struct.pack("<I", len(body)) + body
struct.pack_into("<I", data, 4, len(data) - 8)
open(sys.argv[2], "wb").write(data)
