#!/usr/bin/env python3
"""Turns one of the window's 32 x 32 palette pictures into the Windows icon resource form.

  png_to_ico.py INPUT.png OUTPUT.ico

The pictures use the classic sixteen icon colours, indices 0 to 15, and index 16 for
transparent pixels. The icon holds one 32 x 32 image in 16 colours: a 4-bit colour plane and a
1-bit mask in which transparent pixels are set.
"""
import struct
import sys
import zlib

SIZE = 32
TRANSPARENT = 16


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, width, height, palette, idat = 8, 0, 0, [], b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            if (width, height, depth, colour_type) != (SIZE, SIZE, 8, 3):
                raise SystemExit(f"{path}: expected a 32 x 32 8-bit palette picture")
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, previous = [], bytes(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up = previous[x]
            corner = previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[x] = (row[x] + near) & 0xFF
        rows.append(bytes(row))
        previous = row
    return rows, palette


def write_ico(rows, palette, path):
    colours = (palette + [(0, 0, 0)] * 16)[:16]
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    pixels, mask = b"", b""
    for row in reversed(rows):   # bitmaps run bottom-up
        nibbles = [0 if i == TRANSPARENT else i & 0x0F for i in row]
        pixels += bytes((nibbles[x] << 4) | nibbles[x + 1] for x in range(0, SIZE, 2))
        bits = 0
        for x, index in enumerate(row):
            if index == TRANSPARENT:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    image = header + table + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: png_to_ico.py INPUT.png OUTPUT.ico")
    write_ico(*read_png(sys.argv[1]), sys.argv[2])
