#!/usr/bin/env python3
"""Makes demo-firmware.hex, the demonstration image the updater carries when no release is given.

It is not a working programmer firmware. It is made to show faults: a road that sends a block
twice, skips one, swaps the bytes of a pair, shifts an address or mixes up the memories produces
a programmer whose memory differs from this image somewhere. So:
  - no two consecutive 64-byte (or 32-byte) blocks of program memory are alike;
  - the two bytes of every program word differ, outside the runs below, so a pair swap shows;
  - short runs of 0x00 and 0xFF, none as long as a block, one across a block boundary;
  - the first and last bytes of each memory are not 0xFF, so losing either end shows;
  - a distinct eight-byte group at 0x510-0x517 ("KORVEL18");
  - a data EEPROM in which all 256 bytes differ, ID locations and configuration bytes.

Usage: make_demo_firmware.py [--check] [output]   (default output: demo-firmware.hex beside it)
--check compares instead of writing, and fails when the file is not what this script makes.
Needs nothing but python3.
"""

import os
import sys

PROGRAM_SIZE = 0x8000
EIGHT_BYTE_GROUP = (0x510, b"KORVEL18")
# (first, last inclusive, value): shorter than a 64-byte block; 0x5FF0-0x600F crosses the block
# boundary at 0x6000, 0x2A31-0x2A3C starts and ends inside a word.
RUNS = [
    (0x1000, 0x101F, 0xFF),
    (0x2A31, 0x2A3C, 0xFF),
    (0x3000, 0x300F, 0x00),
    (0x5FF0, 0x600F, 0x00),
]
ID_LOCATIONS = b"K130DEMO"
# CONFIG1L..CONFIG7H: HS oscillator, power-up timer and brown-out on, watchdog off, CCP2 on RC1,
# stack-overflow reset on, low-voltage programming off, no code or table-read protection.
CONFIGURATION = bytes([0xFF, 0x22, 0x0E, 0x0E, 0xFF, 0x01, 0x81, 0xFF,
                       0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40])
REGIONS = [  # (HEX address, bytes) in address order
    (0x000000, None),  # program memory, filled in below
    (0x200000, ID_LOCATIONS),
    (0x300000, CONFIGURATION),
    (0xF00000, None),  # data EEPROM
]


def program_memory():
    memory = bytearray(PROGRAM_SIZE)
    state = 0x2545F491  # xorshift32: varied, and the same every time
    for offset in range(0, PROGRAM_SIZE, 2):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        low, high = state & 0xFF, (state >> 8) & 0xFF
        if high == low:
            high ^= 0x5A
        memory[offset:offset + 2] = bytes([low, high])
    # Reset vector: GOTO 0x000200, where the bootloader hands over.
    memory[0:4] = bytes([0x00, 0xEF, 0x01, 0xF0])
    first, group = EIGHT_BYTE_GROUP
    memory[first:first + len(group)] = group
    for first, last, value in RUNS:
        memory[first:last + 1] = bytes([value]) * (last - first + 1)
    return bytes(memory)


def data_eeprom():
    # 0x3B is odd, so n -> 0x3B n + 0x5D is a permutation of the bytes: every address distinct.
    return bytes((0x3B * n + 0x5D) & 0xFF for n in range(256))


def check_properties(program, eeprom):
    in_run = set()
    for first, last, _ in RUNS:
        in_run.update(range(first, last + 1))
    for size in (32, 64):
        for block in range(size, PROGRAM_SIZE, size):
            assert program[block - size:block] != program[block:block + size], hex(block)
    for offset in range(0, PROGRAM_SIZE, 2):
        if offset not in in_run and offset + 1 not in in_run:
            assert program[offset] != program[offset + 1], hex(offset)
    assert 0xFF not in (program[0], program[-1], eeprom[0], eeprom[-1])
    assert len(set(eeprom)) == 256


def record(offset, kind, data):
    body = bytes([len(data), offset >> 8, offset & 0xFF, kind]) + data
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper() + "\n"


def intel_hex(regions):
    lines = []
    for address, data in regions:
        lines.append(record(0, 0x04, bytes([address >> 24, (address >> 16) & 0xFF])))
        for start in range(0, len(data), 16):
            lines.append(record((address + start) & 0xFFFF, 0x00, data[start:start + 16]))
    lines.append(record(0, 0x01, b""))
    return "".join(lines)


def main(arguments):
    check = "--check" in arguments
    paths = [a for a in arguments if a != "--check"]
    path = paths[0] if paths else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "demo-firmware.hex")
    program, eeprom = program_memory(), data_eeprom()
    check_properties(program, eeprom)
    regions = [(address, data if data is not None else (program if address == 0 else eeprom))
               for address, data in REGIONS]
    text = intel_hex(regions)
    if check:
        with open(path, newline="") as existing:
            if existing.read() != text:
                print(f"{path} is not what {os.path.basename(__file__)} makes: run it again",
                      file=sys.stderr)
                return 1
        return 0
    with open(path, "w", newline="") as output:
        output.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
