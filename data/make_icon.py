#!/usr/bin/env python3
"""Draws data/icon.gif, the window icon: a ring of an astrolabe around a
small pattern of stars joined by lines, 32 by 32 pixels in four colours.

Standard library only: the GIF (LZW-compressed, one frame) is written here.
Run: python3 data/make_icon.py data/icon.gif
"""
import math
import struct
import sys

SIZE = 32
PALETTE = [(4, 0, 63), (255, 255, 255), (214, 170, 60), (90, 110, 200)]  # night, star, brass, line
NIGHT, STAR, BRASS, LINE = range(4)
STARS = [(10, 11), (21, 8), (23, 20), (12, 22)]


def draw():
    pixels = [[NIGHT] * SIZE for _ in range(SIZE)]
    centre = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            if 13.0 <= math.hypot(x - centre, y - centre) <= 15.2:
                pixels[y][x] = BRASS
    for (x0, y0), (x1, y1) in zip(STARS, STARS[1:] + STARS[:1]):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            pixels[round(y0 + (y1 - y0) * i / steps)][round(x0 + (x1 - x0) * i / steps)] = LINE
    for x, y in STARS:
        for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
            pixels[y + dy][x + dx] = STAR
    return [p for row in pixels for p in row]


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buffer, bit_count = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def fresh_table():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh_table()
    emit(clear, width)
    word = (indices[0],)
    for index in indices[1:]:
        longer = word + (index,)
        if longer in table:
            word = longer
            continue
        emit(table[word], width)
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            # The decoder adds each entry one code later: widen once the
            # entry numbered 2**width exists.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh_table()
        word = (index,)
    emit(table[word], width)
    emit(end, width)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif(indices):
    data = lzw(indices, 2)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0x81, 0, 0)  # global table of 4 colours
            + bytes(c for colour in PALETTE for c in colour)
            + b"," + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
            + bytes([2]) + blocks + b"\x00;")


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(gif(draw()))
