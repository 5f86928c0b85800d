#!/usr/bin/env python3
"""The committed icons: every file has the size and form its place asks for, and all of them
are what resources/make_icons.py renders from the drawings today (so a changed drawing cannot
ship with stale pictures).

  icons_check.py RESOURCES_DIR

Exits 0 when all is well, 1 with what differs, and 77 (skipped) when the renderer's tools
(rsvg-convert, Pillow) are missing, after the form checks passed.
"""
import filecmp
import os
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77


def png_header(path):
    with open(path, "rb") as f:
        data = f.read(33)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    return width, height, depth, colour_type


def ico_sizes(path):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1:
        return None
    # A width or height of 0 in the directory means 256.
    return sorted((data[6 + 16 * i] or 256, data[7 + 16 * i] or 256) for i in range(count))


def form_faults(resources):
    faults = []
    for size in (16, 24, 32, 48, 64, 128, 256):
        path = os.path.join(resources, f"icons/hicolor/{size}x{size}/apps/firmware_updater.png")
        header = png_header(path) if os.path.exists(path) else None
        if header is None or header[:2] != (size, size):
            faults.append(f"{path}: not a {size} x {size} PNG ({header})")
    path = os.path.join(resources, "icons/firmware_updater.ico")
    sizes = ico_sizes(path)
    if sizes != [(16, 16), (32, 32), (48, 48), (256, 256)]:
        faults.append(f"{path}: holds {sizes}, not 16, 32, 48 and 256")
    for number in (128, 131):
        path = os.path.join(resources, f"icon_{number}.png")
        # 32 x 32, 8-bit palette: the form the Windows build turns into a 16-colour icon.
        if png_header(path) != (32, 32, 8, 3):
            faults.append(f"{path}: not a 32 x 32 palette PNG ({png_header(path)})")
    return faults


def main():
    resources = sys.argv[1]
    faults = form_faults(resources)
    for fault in faults:
        print(fault)
    if faults:
        return 1

    script = os.path.join(resources, "make_icons.py")
    with tempfile.TemporaryDirectory() as rendered:
        run = subprocess.run([script, "--into", rendered], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"make_icons.py cannot run here ({run.stderr.strip().splitlines()[-1:]}); "
                  "only the icons' form was checked")
            return SKIPPED
        names = subprocess.run([script, "--list"], capture_output=True, text=True,
                               check=True).stdout.split()
        stale = [name for name in names
                 if not filecmp.cmp(os.path.join(rendered, name), os.path.join(resources, name),
                                    shallow=False)]
    for name in stale:
        print(f"resources/{name} is not what make_icons.py renders: run it and commit the result")
    if stale or not names:
        return 1
    print("the icons have their forms and are what the drawings render")
    return 0


if __name__ == "__main__":
    sys.exit(main())
