#!/usr/bin/env python3
"""Draws the plug-in's command image strip: 37 x 682 pixels, 4 bits per pixel.

Two columns of 18 x 22 cells with a one-pixel gutter: the left column holds each command's
image in colour, the right column the same image greyed (for a disabled menu item). Fourteen
commands take the first fourteen rows; the rows below repeat the strip's frame only.

Run from the repository root; writes resources/strip.bmp.
"""
import math
import struct

WIDTH, HEIGHT = 37, 682
CELL_W, CELL_H = 18, 22

# The 16 standard colours.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, DARK_GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, GREEN, YELLOW, \
    BLUE, MAGENTA, CYAN, WHITE = range(16)

pixels = [[SILVER] * WIDTH for _ in range(HEIGHT)]


def put(x, y, c):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT:
        pixels[y][x] = c


def wave(ox, oy, f, c):
    """Plots y = f(x) for x in 1..16 around the cell's middle line (f gives -8..8)."""
    prev = None
    for x in range(1, CELL_W - 1):
        y = int(round(CELL_H / 2 - f(x)))
        if prev is not None:
            for yy in range(min(prev, y), max(prev, y) + 1):
                put(ox + x, oy + yy, c)
        put(ox + x, oy + y, c)
        prev = y


def sine(x, amp=7.0, cycles=1.5):
    return amp * math.sin(2 * math.pi * cycles * (x - 1) / (CELL_W - 3))


def axis(ox, oy):
    for x in range(1, CELL_W - 1):
        put(ox + x, oy + CELL_H // 2, GREY)


def draw(index, ox, oy, c):
    axis(ox, oy)
    if index == 0:    # Volume: a rising wedge
        for x in range(2, 16):
            h = (x - 1) * 8 // 15
            for y in range(CELL_H // 2 - h, CELL_H // 2 + h + 1):
                put(ox + x, oy + y, c)
    elif index == 1:  # Insert Silence: sound, a gap, sound
        wave(ox, oy, lambda x: sine(x) if x < 6 or x > 12 else 0, c)
    elif index == 2:  # DC Offset: a wave lifted above the axis
        wave(ox, oy, lambda x: 4 + sine(x, 4), c)
    elif index == 3:  # Delay/Echo: decaying repeats
        wave(ox, oy, lambda x: (7, 4, 2)[min((x - 1) // 6, 2)] * math.sin(math.pi * ((x - 1) % 6) / 5), c)
    elif index == 4:  # Distortion: a clipped sine
        wave(ox, oy, lambda x: max(-4, min(4, sine(x, 8))), c)
    elif index == 5:  # Invert/Flip: a wave and its mirror
        wave(ox, oy, lambda x: sine(x, 6, 1), c)
        wave(ox, oy, lambda x: -sine(x, 6, 1), GREY if c != GREY else SILVER)
    elif index == 6:  # Mute: a flat line with a stroke
        for x in range(2, 16):
            put(ox + x, oy + CELL_H // 2, c)
            put(ox + x, oy + 3 + x, RED if c != GREY else GREY)
    elif index == 7:  # Reverse: a left arrow
        for x in range(3, 16):
            put(ox + x, oy + CELL_H // 2, c)
        for d in range(5):
            put(ox + 3 + d, oy + CELL_H // 2 - d, c)
            put(ox + 3 + d, oy + CELL_H // 2 + d, c)
    elif index == 8:  # Smooth/Enhance: a rough and a smooth wave
        wave(ox, oy, lambda x: sine(x, 6, 1) + (1.5 if x % 2 else -1.5), c)
    elif index == 9:  # Fade In
        wave(ox, oy, lambda x: sine(x, 7 * (x - 1) / 15, 3), c)
    elif index == 10:  # Fade Out
        wave(ox, oy, lambda x: sine(x, 7 * (16 - x) / 15, 3), c)
    elif index == 11:  # Crossfade Loop: two crossing ramps
        for x in range(2, 16):
            put(ox + x, oy + 3 + (x - 2), c)
            put(ox + x, oy + 17 - (x - 2), c)
    elif index == 12:  # Channel Converter: two waves joining
        wave(ox, oy, lambda x: 4 + sine(x, 2, 2) if x < 9 else 0, c)
        wave(ox, oy, lambda x: -4 + sine(x, 2, 2) if x < 9 else 0, c)
    elif index == 13:  # Convert to 8-Bit: a staircase
        wave(ox, oy, lambda x: 2 * round(sine(x, 7, 1) / 2), c)


COLOURS = [BLUE, NAVY, TEAL, PURPLE, RED, DARK_GREEN, BLACK, NAVY, TEAL, GREEN, DARK_RED,
           MAGENTA, BLUE, OLIVE]

for row in range(HEIGHT // CELL_H):
    for col in range(2):
        ox, oy = col * (CELL_W + 1), row * CELL_H
        for x in range(CELL_W):
            put(ox + x, oy, WHITE)
            put(ox + x, oy + CELL_H - 1, GREY)
        if row < 14:
            draw(row, ox, oy, COLOURS[row] if col == 0 else GREY)
for y in range(HEIGHT):
    put(CELL_W, y, GREY)

# BMP: bottom-up rows, two pixels per byte (high nibble first), rows padded to 4 bytes.
row_bytes = ((WIDTH * 4 + 31) // 32) * 4
data = bytearray()
for y in reversed(range(HEIGHT)):
    line = bytearray(row_bytes)
    for x in range(WIDTH):
        if x % 2 == 0:
            line[x // 2] |= pixels[y][x] << 4
        else:
            line[x // 2] |= pixels[y][x]
    data += line
palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(data), 2835, 2835, 16, 0)
offset = 14 + len(info) + len(palette)
header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
with open("resources/strip.bmp", "wb") as f:
    f.write(header + info + palette + data)
