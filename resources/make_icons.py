#!/usr/bin/env python3
"""Draws the window's two icons as 32 x 32 palette PNGs in the classic 16 colours.

Icon 128 (the program): a controller chip in its DIL package with an arrow pointing up.
Icon 131 (the Status group): the serial plug that leads to the programmer.
Run it from anywhere; it rewrites icon_128.png and icon_131.png beside itself.
"""
import os
import struct
import zlib

# The sixteen colours of the classic icon palette, then one transparent entry.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
    (0, 0, 0),
]
BLACK, DARK_GREEN, DARK_BLUE, SILVER, GREY = 0, 2, 4, 7, 8
GREEN, YELLOW, WHITE, CLEAR = 10, 11, 15, 16
SIZE = 32


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def fill(pixels, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def chip_with_arrow():
    p = canvas()
    # Pins: seven a side, silver with a grey shadow.
    for i in range(7):
        y = 6 + i * 3
        fill(p, 6, y, 9, y + 1, SILVER)
        fill(p, 22, y, 25, y + 1, SILVER)
        p[y + 1][6] = GREY
        p[y + 1][25] = GREY
    # The package, with a lighter top edge and the notch that marks pin 1.
    fill(p, 9, 3, 22, 28, GREY)
    fill(p, 10, 4, 21, 27, BLACK)
    fill(p, 10, 4, 21, 4, GREY)
    fill(p, 14, 4, 17, 5, GREY)
    p[7][12] = SILVER
    # The arrow: a green shaft and head with a dark green outline, over the chip.
    head = [(16, 7), (15, 8), (17, 8), (14, 9), (18, 9), (13, 10), (19, 10),
            (12, 11), (20, 11), (11, 12), (21, 12)]
    for y in range(7, 13):
        half = y - 7
        fill(p, 16 - half, y, 16 + half - 1 if half else 16, y, GREEN)
    for x, y in head:
        p[y][x] = DARK_GREEN
    fill(p, 11, 13, 21, 13, DARK_GREEN)
    fill(p, 14, 13, 18, 24, GREEN)
    fill(p, 13, 13, 13, 25, DARK_GREEN)
    fill(p, 19, 13, 19, 25, DARK_GREEN)
    fill(p, 13, 25, 19, 25, DARK_GREEN)
    fill(p, 14, 13, 18, 13, GREEN)
    return p


def serial_plug():
    p = canvas()
    # The metal shell of a nine-pin plug: a trapezoid, wider at the top.
    for y in range(8, 22):
        inset = (y - 8) // 3
        fill(p, 3 + inset, y, 28 - inset, y, SILVER)
        p[y][3 + inset] = GREY
        p[y][28 - inset] = GREY
    fill(p, 3, 8, 28, 8, WHITE)
    fill(p, 7, 21, 24, 21, GREY)
    # The insulator and its pins, five above four.
    for y in range(10, 20):
        inset = (y - 10) // 3
        fill(p, 6 + inset, y, 25 - inset, y, DARK_BLUE)
    for i in range(5):
        fill(p, 7 + i * 4, 12, 8 + i * 4, 13, YELLOW)
    for i in range(4):
        fill(p, 9 + i * 4, 16, 10 + i * 4, 17, YELLOW)
    # The cable leaving the hood.
    fill(p, 14, 22, 17, 24, GREY)
    fill(p, 15, 25, 16, 30, BLACK)
    return p


def write_png(path, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0)
    palette = b"".join(bytes(colour) for colour in PALETTE)
    alpha = bytes([255] * CLEAR + [0])
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
           + chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "icon_128.png"), chip_with_arrow())
    write_png(os.path.join(here, "icon_131.png"), serial_plug())
