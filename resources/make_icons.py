#!/usr/bin/python3
"""Renders every icon file from the two drawings in icons/, so that all sizes show one picture.

  icons/firmware_updater.svg  the program's picture: the desktop's hicolor PNGs (16 to 256
                              pixels), the Windows program icon (16, 32, 48 and 256 in one
                              .ico) and icon 128, the window's own 32 x 32 picture;
  icons/status_plug.svg       icon 131, the picture inside the window's Status group.

Icons 128 and 131 are 32 x 32 palette PNGs in the classic sixteen icon colours with index 16
transparent: the form shell/win32/png_to_ico.py turns into the window's Windows icons.
Needs rsvg-convert (librsvg2-bin) and Pillow (python3-pil). Run it from anywhere after changing
a drawing, and commit what it rewrites; `make_icons.py --into DIR` writes the same files under
DIR instead, for comparing them with the committed ones; `--list` names those files.
"""
import argparse
import io
import os
import struct
import subprocess
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, "icons")
PROGRAM = "firmware_updater"
THEME_SIZES = [16, 24, 32, 48, 64, 128, 256]
ICO_SIZES = [16, 32, 48, 256]

# The sixteen colours of the classic icon palette; entry 16 is transparent.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
    (0, 0, 0),
]
CLEAR = 16
PALETTE_SIZE = 32


def render(drawing, size):
    png = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                          os.path.join(ICONS, drawing)],
                         check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def nearest_colour(red, green, blue):
    return min(range(CLEAR), key=lambda index: sum(
        (a - b) ** 2 for a, b in zip(PALETTE[index], (red, green, blue))))


def write_palette_png(path, image):
    """The 32 x 32 picture in the sixteen colours: each pixel takes the nearest one, and pixels
    less than half covered become transparent."""
    rows = []
    for y in range(PALETTE_SIZE):
        row = bytearray(b"\x00")
        for x in range(PALETTE_SIZE):
            red, green, blue, alpha = image.getpixel((x, y))
            row.append(nearest_colour(red, green, blue) if alpha >= 128 else CLEAR)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", PALETTE_SIZE, PALETTE_SIZE, 8, 3, 0, 0, 0)
    palette = b"".join(bytes(colour) for colour in PALETTE)
    alpha = bytes([255] * CLEAR + [0])
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
           + chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


def outputs():
    """Every file this script writes, relative to resources/."""
    names = [f"icons/hicolor/{size}x{size}/apps/{PROGRAM}.png" for size in THEME_SIZES]
    return names + [f"icons/{PROGRAM}.ico", "icon_128.png", "icon_131.png"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--into", default=HERE, help="where to write (default: resources/)")
    parser.add_argument("--list", action="store_true", help="name the files it writes, and stop")
    options = parser.parse_args()
    if options.list:
        print("\n".join(outputs()))
        return
    into = options.into
    drawing = PROGRAM + ".svg"
    renders = {size: render(drawing, size) for size in set(THEME_SIZES + ICO_SIZES)}
    for size in THEME_SIZES:
        folder = os.path.join(into, "icons", "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        renders[size].save(os.path.join(folder, PROGRAM + ".png"), optimize=True)
    # Each size rendered at its own size rather than scaled down from the largest.
    largest = max(ICO_SIZES)
    renders[largest].save(os.path.join(into, "icons", PROGRAM + ".ico"),
                          sizes=[(size, size) for size in ICO_SIZES],
                          append_images=[renders[size] for size in ICO_SIZES if size != largest])
    write_palette_png(os.path.join(into, "icon_128.png"), render(drawing, PALETTE_SIZE))
    write_palette_png(os.path.join(into, "icon_131.png"), render("status_plug.svg", PALETTE_SIZE))


if __name__ == "__main__":
    main()
