#!/usr/bin/env python3
"""Writes the editor's WAV fixtures into a folder: small good files (8/16-bit, mono/stereo,
sampler loops, cue points, chunks the editor does not know), a set of bad ones, one fault
each, the mended ones (read with a warning) and the lowest and highest sample rates. Usage: make_wavs.py OUTDIR. The end-to-end tests call it; nothing binary is committed."""
import os
import struct
import sys


def chunk(cid, body):
    data = cid + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def riff(*chunks, size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def fmt(channels, rate, bits, tag=1, block=None, extra=b""):
    block = channels * bits // 8 if block is None else block
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, (rate * block) & 0xFFFFFFFF, block, bits) + extra)


def extensible(channels, rate, bits, valid, size=22):
    """An extensible PCM format chunk with the given valid bits and extension size."""
    block = channels * bits // 8
    body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, (rate * block) & 0xFFFFFFFF, block, bits, size, valid, 3)
    return chunk(b"fmt ", body + bytes.fromhex("0100000000001000800000aa00389b71"))


def smpl(loops, note=60):
    body = struct.pack("<9I", 0, 0, 22675, note, 0, 0, 0, len(loops), 0)
    for i, (start, end, *kind) in enumerate(loops):
        body += struct.pack("<6I", i, kind[0] if kind else 0, start, end, 0, 0)
    return chunk(b"smpl", body)


def cue(points):
    body = struct.pack("<I", len(points))
    for cid, pos in points:
        body += struct.pack("<II4sIII", cid, pos, b"data", 0, 0, pos)
    return chunk(b"cue ", body)


def pcm16(frames, channels):
    return b"".join(struct.pack("<h", ((f * 997 + c * 4099) % 65536) - 32768)
                    for f in range(frames) for c in range(channels))


def pcm8(frames, channels):
    return bytes((f * 7 + c * 101) % 256 for f in range(frames) for c in range(channels))


def info_list():
    return chunk(b"LIST", b"INFO" + chunk(b"INAM", b"fixture\0"))


GOOD = {
    "mono8.wav": riff(fmt(1, 8000, 8), chunk(b"data", pcm8(1001, 1))),
    "stereo16.wav": riff(fmt(2, 22050, 16), chunk(b"data", pcm16(3000, 2))),
    "stereo16_loops.wav": riff(fmt(2, 22050, 16), info_list(), chunk(b"data", pcm16(3000, 2)),
                               smpl([(500, 2499)]), cue([(1, 100), (7, 2999)]),
                               chunk(b"zfx1", b"odd!!")),
    "mono16_cue_first.wav": riff(chunk(b"zfx0", b"\1\2\3\4"), cue([(3, 0)]), fmt(1, 11025, 16),
                                 chunk(b"data", pcm16(777, 1)), smpl([(0, 776), (10, 20, 7)])),
    "stereo8_smpl.wav": riff(fmt(2, 11025, 8), smpl([(100, 899)]), chunk(b"data", pcm8(900, 2)),
                             info_list()),
}

BAD = {
    "empty.wav": b"",
    "text.wav": b"this is not a sound file\n",
    "short_header.wav": b"RIFF\x10\0\0\0WA",
    "riffx.wav": b"RIFX" + riff(fmt(1, 8000, 16), chunk(b"data", pcm16(10, 1)))[4:],
    # an fmt chunk of 17 bytes written without its pad byte
    "odd_fmt_no_pad.wav": riff(b"fmt " + struct.pack("<I", 17) + fmt(1, 8000, 16)[8:] + b"\0",
                               chunk(b"data", pcm16(10, 1))),
    "adpcm.wav": riff(fmt(1, 44100, 4, tag=2, block=256), chunk(b"data", b"\0" * 256)),
    "three_channels.wav": riff(fmt(3, 44100, 16), chunk(b"data", b"\0" * 60)),
    "no_data.wav": riff(fmt(1, 44100, 16), chunk(b"LIST", b"INFO")),
    "no_fmt.wav": riff(chunk(b"data", b"\0" * 40)),
    "chunk_past_end.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(10, 1)),
                               b"LIST" + struct.pack("<I", 1000) + b"INFO"),
    "partial_frame.wav": riff(fmt(2, 8000, 16), chunk(b"data", b"\0" * 10)),
    "extension_short.wav": riff(extensible(2, 44100, 16, 16, size=0), chunk(b"data", b"\0" * 8)),
    "extension_ffff.wav": riff(extensible(2, 44100, 16, 16, size=0xFFFF), chunk(b"data", b"\0" * 8)),
    "no_valid_bits.wav": riff(extensible(1, 44100, 16, 0), chunk(b"data", b"\0" * 8)),
    "rate_zero.wav": riff(fmt(1, 0, 16), chunk(b"data", b"\0" * 8)),
    "byte_rate_too_big.wav": riff(fmt(2, 0x7FFFFFFF, 16), chunk(b"data", b"\0" * 8)),
}


def streamed(riff_size, data_size, samples):
    """What a writer to a pipe leaves: sizes it could not go back to fix."""
    head = riff(fmt(2, 8000, 16), size=riff_size)
    return head + b"data" + struct.pack("<I", data_size) + samples


# Formats the editor opens only when told how (--bits 16).
WIDE = {
    "pcm24.wav": riff(fmt(2, 44100, 24), chunk(b"data", b"\0" * 60)),
    "float32.wav": riff(fmt(1, 44100, 32, tag=3), chunk(b"data", b"\0" * 40)),
}

# Read with one warning each, and saved as valid files.
MENDED = {
    "pipe_ffff.wav": streamed(0xFFFFFFFF, 0xFFFFFFFF, pcm16(300, 2)),
    "pipe_zero.wav": streamed(0, 0, pcm16(300, 2)),
    "data_past_end.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)))[:-50],
    "loop_end_exclusive.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)), smpl([(10, 100)])),
    "loop_outside.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)), smpl([(10, 200)])),
    "loop_backwards.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)), smpl([(50, 40)])),
    "cue_outside.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)), cue([(1, 500), (2, 50)])),
    # sox to a pipe: the largest size it writes, for a length it cannot know
    "pipe_7ffff000.wav": streamed(0x7FFFF024, 0x7FFFF000, pcm16(300, 2)),
    # cut 5 bytes into the cue chunk's header
    "cut_in_header.wav": riff(fmt(1, 8000, 16), chunk(b"data", pcm16(100, 1)), cue([(1, 5)]))[:-31],
}

# The lowest and the highest rates taken, where every time shown must still be right.
RATES = {
    "rate_1hz.wav": riff(fmt(1, 1, 16), chunk(b"data", pcm16(90, 1))),
    "rate_max_mono8.wav": riff(fmt(1, 0x7FFFFFFF, 8), chunk(b"data", pcm8(90, 1))),
    "rate_max_stereo16.wav": riff(fmt(2, 0x3FFFFFFF, 16), chunk(b"data", pcm16(90, 2))),
}


def huge(path):
    """8-bit stereo whose 16-bit working data would pass the record's 32-bit offsets; a sparse
    file, so it takes no room on disk."""
    size = 0x50000000
    with open(path, "wb") as f:
        f.write(riff(fmt(2, 44100, 8), size=4 + 24 + 8 + size))
        f.write(b"data" + struct.pack("<I", size))
        f.truncate(f.tell() + size)


def main():
    out = sys.argv[1]
    for folder, files in (("good", GOOD), ("bad", BAD), ("mended", MENDED), ("rates", RATES),
                          ("wide", WIDE)):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(out, folder, name), "wb") as f:
                f.write(data)
    huge(os.path.join(out, "bad", "too_long.wav"))


if __name__ == "__main__":
    main()
