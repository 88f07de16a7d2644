#!/usr/bin/env python3
"""Draws the About box picture: a chip whose face holds a small algorithm of blocks and arrows,
with the letters ZK above it. Writes a 24-bit BMP to the path given."""
import struct
import sys

W, H = 120, 120


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


pixels = [[blend((28, 74, 120), (12, 30, 60), y / (H - 1)) for _ in range(W)] for y in range(H)]


def fill(x0, y0, x1, y1, colour):
    for y in range(max(y0, 0), min(y1, H)):
        for x in range(max(x0, 0), min(x1, W)):
            pixels[y][x] = colour


def frame(x0, y0, x1, y1, colour):
    fill(x0, y0, x1, y0 + 1, colour)
    fill(x0, y1 - 1, x1, y1, colour)
    fill(x0, y0, x0 + 1, y1, colour)
    fill(x1 - 1, y0, x1, y1, colour)


def disc(cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < W and 0 <= y < H:
                pixels[y][x] = colour


def arrow_down(x, y0, y1, colour):
    fill(x, y0, x + 1, y1, colour)
    for i in range(3):
        fill(x - i, y1 - 1 - i, x + i + 1, y1 - i, colour)


# Letters of a 5 x 7 pixel font.
GLYPHS = {
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
}


def text(x, y, word, scale, colour):
    for glyph in word:
        for row, bits in enumerate(GLYPHS[glyph]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale


SILVER, BODY, EDGE = (200, 204, 210), (38, 40, 46), (90, 94, 104)
WHITE, YELLOW, GREEN = (245, 245, 240), (250, 204, 60), (110, 220, 140)

# The letters, with a shadow.
text(34, 9, "ZK", 4, (8, 20, 40))
text(32, 7, "ZK", 4, YELLOW)

# The chip: pins on both sides, then the body with its notch.
for i in range(7):
    y = 44 + i * 10
    fill(18, y, 28, y + 5, SILVER)
    fill(92, y, 102, y + 5, SILVER)
fill(26, 40, 94, 116, BODY)
frame(26, 40, 94, 116, EDGE)
background = pixels[38][10]
disc(60, 40, 5, EDGE)
disc(60, 40, 4, background)
fill(54, 34, 67, 40, background)

# The algorithm on its face: a vertex, two fields, a condition that branches, and a label.
disc(44, 52, 4, GREEN)
arrow_down(44, 57, 62, WHITE)
frame(36, 62, 53, 70, WHITE)
arrow_down(44, 70, 75, WHITE)
frame(36, 75, 53, 83, YELLOW)
fill(53, 79, 72, 80, YELLOW)
arrow_down(72, 79, 89, YELLOW)
arrow_down(44, 83, 88, WHITE)
frame(36, 88, 53, 96, WHITE)
frame(64, 89, 81, 97, WHITE)
arrow_down(44, 96, 102, WHITE)
fill(40, 102, 49, 104, GREEN)

row = W * 3
pad = (4 - row % 4) % 4
data = bytearray()
for y in reversed(range(H)):
    for r, g, b in pixels[y]:
        data += bytes((b, g, r))
    data += b"\0" * pad
header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(header + info + data)
