#!/usr/bin/env python3
"""Compares what korvel-sim's --dump wrote with the firmware the build carries.

  compare_memories.py FIRMWARE DUMP_DIR bootloader|socket|bootloader-before-eeprom

FIRMWARE is the build's firmware file: Intel HEX, mapped as the build maps it (program memory
0x000000-0x007FFF, data EEPROM 0xF00000-0xF000FF, everything unset 0xFF), or a raw image of
131590 bytes. The bootloader road must have written program memory from 0x200 on (the
bootloader's own 512 bytes stay erased) and the data EEPROM into the programmer; the socket
road the whole program memory and the data EEPROM into the socketed chip. A bootloader road that
broke at the program memory's read-back (bootloader-before-eeprom) has written the program
memory and left the data EEPROM erased, since the EEPROM comes after it. Prints one line
and exits 0 when the memories equal the image, 1 when they do not.
"""
import sys

PROGRAM_SIZE = 0x8000
EEPROM_ADDRESS, EEPROM_SIZE = 0xF00000, 0x100
EEPROM_IMAGE_OFFSET = 0x1FF00
IMAGE_SIZE = 131590
BOOTLOADER_SIZE = 0x200


def read_hex(path):
    memory, upper = {}, 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            if not line.startswith(":"):
                raise SystemExit(f"{path}:{number}: not an Intel HEX record")
            record = bytes.fromhex(line[1:])
            if sum(record) & 0xFF:
                raise SystemExit(f"{path}:{number}: bad checksum")
            count, address, kind = record[0], (record[1] << 8) | record[2], record[3]
            data = record[4:4 + count]
            if kind == 0:
                for i, byte in enumerate(data):
                    memory[upper + address + i] = byte
            elif kind == 4:
                upper = ((data[0] << 8) | data[1]) << 16
            elif kind == 2:
                upper = ((data[0] << 8) | data[1]) << 4
            elif kind == 1:
                break
    return memory


def span(memory, start, size):
    return bytes(memory.get(start + i, 0xFF) for i in range(size))


def carried(firmware):
    """The program memory and data EEPROM the build carries."""
    if not firmware.endswith(".bin"):
        with open(firmware, "rb") as f:
            first = f.read(1)
        if first == b":":
            memory = read_hex(firmware)
            return span(memory, 0, PROGRAM_SIZE), span(memory, EEPROM_ADDRESS, EEPROM_SIZE)
    with open(firmware, "rb") as f:
        image = f.read()
    if len(image) != IMAGE_SIZE:
        raise SystemExit(f"{firmware}: a raw image has {IMAGE_SIZE} bytes, not {len(image)}")
    return image[:PROGRAM_SIZE], image[EEPROM_IMAGE_OFFSET:EEPROM_IMAGE_OFFSET + EEPROM_SIZE]


def first_difference(actual, expected, base):
    for i, (a, e) in enumerate(zip(actual, expected)):
        if a != e:
            return f"0x{base + i:06X} holds 0x{a:02X}, the image 0x{e:02X}"
    return None


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("bootloader", "socket",
                                                 "bootloader-before-eeprom"):
        raise SystemExit(__doc__)
    firmware, dump, road = sys.argv[1:]
    program, eeprom = carried(firmware)
    if road == "bootloader-before-eeprom":
        eeprom = b"\xFF" * EEPROM_SIZE
    if road.startswith("bootloader"):
        flash = span(read_hex(f"{dump}/program-memory.hex"), 0, PROGRAM_SIZE)
        data = span(read_hex(f"{dump}/eeprom.hex"), EEPROM_ADDRESS, EEPROM_SIZE)
        checks = [("the bootloader's own memory", flash[:BOOTLOADER_SIZE],
                   b"\xFF" * BOOTLOADER_SIZE, 0),
                  ("program memory", flash[BOOTLOADER_SIZE:], program[BOOTLOADER_SIZE:],
                   BOOTLOADER_SIZE),
                  ("data EEPROM", data, eeprom, EEPROM_ADDRESS)]
    else:
        chip = read_hex(f"{dump}/socket-chip.hex")
        checks = [("the chip's program memory", span(chip, 0, PROGRAM_SIZE), program, 0),
                  ("the chip's data EEPROM", span(chip, EEPROM_ADDRESS, EEPROM_SIZE), eeprom,
                   EEPROM_ADDRESS)]
    for what, actual, expected, base in checks:
        difference = first_difference(actual, expected, base)
        if difference:
            print(f"{road} road: {what} differs from the image: {difference}")
            return 1
    print(f"{road} road: the simulator's memories equal the image")
    return 0


if __name__ == "__main__":
    sys.exit(main())
