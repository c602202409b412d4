#!/usr/bin/env python3
"""Writes veltrix.gif, the window's decorative picture: a sine curve traced
from left to right over a faint grid, the area under it filling in as the
pen passes, then a short pause before it starts again.

Standard library only. Run once after changing the drawing and commit the
result beside this script:  python3 data/make_gif.py data/veltrix.gif
"""
import math
import struct
import sys

WIDTH, HEIGHT = 121, 81
X0, X1 = 8, 114          # the traced stretch of the x axis
AXIS_Y = 40              # the x axis
AMPLITUDE = 27
PERIODS = 1.5
TRACE_FRAMES = 36
HOLD_FRAMES = 12
DELAY_CS = 6             # hundredths of a second per frame

BACKGROUND, GRID, AXIS, AREA, CURVE, PEN = range(6)
PALETTE = [
    (0xF4, 0xF4, 0xF4),  # background
    (0xDC, 0xDC, 0xDC),  # grid
    (0x80, 0x80, 0x80),  # axes
    (0xC6, 0xDC, 0xF2),  # area under the curve
    (0x1F, 0x4E, 0x9A),  # curve
    (0xD0, 0x30, 0x30),  # pen
    (0x00, 0x00, 0x00),
    (0xFF, 0xFF, 0xFF),
]
MIN_CODE_SIZE = 3        # eight palette entries


def curve_y(x):
    t = (x - X0) / (X1 - X0)
    return round(AXIS_Y - AMPLITUDE * math.sin(2 * math.pi * PERIODS * t))


def draw(upto):
    """One frame with the curve traced up to column `upto`."""
    img = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]
    for y in range(AXIS_Y % 10, HEIGHT, 10):
        for x in range(WIDTH):
            img[y][x] = GRID
    for x in range(X0 % 10, WIDTH, 10):
        for y in range(HEIGHT):
            img[y][x] = GRID
    for x in range(X0 + 1, upto + 1):
        y = curve_y(x)
        for yy in range(min(y, AXIS_Y), max(y, AXIS_Y) + 1):
            img[yy][x] = AREA
    for x in range(WIDTH):
        img[AXIS_Y][x] = AXIS
    for y in range(4, HEIGHT - 4):
        img[y][X0] = AXIS
    previous = curve_y(X0)
    for x in range(X0, upto + 1):
        y = curve_y(x)
        # Join the column to the previous one so steep parts stay unbroken.
        for yy in range(min(y, previous), max(y, previous) + 1):
            img[yy][x] = CURVE
            if yy + 1 < HEIGHT:
                img[yy + 1][x] = CURVE
        previous = y
    py = curve_y(upto)
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            if dx * dx + dy * dy <= 5 and 0 <= upto + dx < WIDTH:
                img[py + dy][upto + dx] = PEN
    return [p for row in img for p in row]


def lzw(pixels):
    """The GIF variant of LZW: variable code width from MIN_CODE_SIZE + 1 up
    to 12 bits, packed least significant bit first, a clear code whenever
    the table is full."""
    clear, end = 1 << MIN_CODE_SIZE, (1 << MIN_CODE_SIZE) + 1
    out = bytearray()
    bits = nbits = 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, MIN_CODE_SIZE + 1

    table, next_code, size = fresh()
    emit(clear, size)
    word = ()
    for p in pixels:
        longer = word + (p,)
        if longer in table:
            word = longer
            continue
        emit(table[word], size)
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            # The decoder adds its entry one code later, hence ">" not ">=".
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = fresh()
        word = (p,)
    emit(table[word], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    chunks = [data[i:i + 255] for i in range(0, len(data), 255)]
    return b"".join(bytes([len(c)]) + c for c in chunks) + b"\x00"


def frame(pixels):
    control = b"\x21\xF9\x04\x00" + struct.pack("<H", DELAY_CS) + b"\x00\x00"
    descriptor = b"\x2C" + struct.pack("<HHHH", 0, 0, WIDTH, HEIGHT) + b"\x00"
    return control + descriptor + bytes([MIN_CODE_SIZE]) + sub_blocks(lzw(pixels))


def main(path):
    stops = [X0 + round((X1 - X0) * k / (TRACE_FRAMES - 1)) for k in range(TRACE_FRAMES)]
    stops += [X1] * HOLD_FRAMES
    header = b"GIF89a" + struct.pack("<HH", WIDTH, HEIGHT) + bytes([0xF0 | (MIN_CODE_SIZE - 1), 0, 0])
    palette = b"".join(bytes(c) for c in PALETTE)
    loop = b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    with open(path, "wb") as f:
        f.write(header + palette + loop)
        for upto in stops:
            f.write(frame(draw(upto)))
        f.write(b"\x3B")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "veltrix.gif")
