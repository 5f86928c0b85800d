#!/usr/bin/env python3
"""Writes another firmware image for the page's hosting test: the demonstration image with its
eight-byte group "KORVEL18" at 0x510 made "KORVEL19", so that a programmer updated by the next
build holds something the first build could not have written.

  next_image.py DEMO_HEX OUTPUT_HEX
"""
import sys

CHANGED_ADDRESS, CHANGED_BYTE = 0x517, ord("9")


def main():
    source, output = sys.argv[1:]
    upper, lines, changed = 0, [], False
    with open(source) as f:
        for line in f:
            line = line.strip()
            record = bytearray.fromhex(line[1:])
            count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
            if kind == 4:
                upper = ((record[4] << 8) | record[5]) << 16
            elif kind == 0 and upper + address <= CHANGED_ADDRESS < upper + address + count:
                record[4 + CHANGED_ADDRESS - upper - address] = CHANGED_BYTE
                record[-1] = (-sum(record[:-1])) & 0xFF
                changed = True
            lines.append(":" + record.hex().upper())
    if not changed:
        raise SystemExit(f"{source}: no byte at {CHANGED_ADDRESS:#x}")
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
