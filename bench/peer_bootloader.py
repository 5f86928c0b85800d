#!/usr/bin/python3
"""The bootloader road as a user would script it with pyserial: the same exchanges as
korvel-update (state probe, "SV", challenge entry, bootloader version, 504 + 504 program blocks
written and read back, 4 + 4 EEPROM blocks, close) with the same pauses, one blocking
write-then-read per exchange.

Prints "loop S s": seconds from just before the DTR pulse to the last reply, pauses included,
as measured by the script itself, so that the interpreter's start-up is not counted.
"""

import argparse
import sys
import time

import serial

IMAGE_SIZE = 131590
FLASH_FIRST = 0x200
FLASH_BLOCKS = 504
EEPROM_OFFSET = 0x1FF00
EEPROM_BLOCKS = 4
BLOCK = 64


def checksum(data):
    return (-sum(data)) & 0xFF


def frame(command, address, payload=b""):
    head = bytes([command, address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF]) + payload
    return head + bytes([checksum(head)])


class Road:
    def __init__(self, port):
        self.port = port

    def transact(self, request, reply_length):
        self.port.write(request)
        return self.port.read(reply_length)

    def command(self, byte):
        if self.transact(bytes([byte]), 1) != bytes([byte]):
            raise RuntimeError("no echo of 0x%02X" % byte)

    def dtr_pulse(self):
        # A pty has no modem signals; on a real adapter this resets the programmer.
        try:
            self.port.dtr = False
            time.sleep(0.2)
            self.port.dtr = True
            time.sleep(0.3)
        except OSError:
            time.sleep(0.5)

    def enter_bootloader(self, key):
        opening = self.transact(b"\xef", 2)
        if len(opening) != 2 or opening[0] != 0xEF:
            raise RuntimeError("the bootloader entry was refused")
        answer = opening[1] ^ key
        for _ in range(10):
            reply = self.transact(bytes([answer]), 1)
            if len(reply) != 1:
                raise RuntimeError("the challenge broke off")
            answer = reply[0] ^ key
        time.sleep(0.5)

    def write_blocks(self, command, first, image, offset, blocks):
        for b in range(blocks):
            data = image[offset + BLOCK * b:offset + BLOCK * (b + 1)]
            self.transact(frame(command, first + BLOCK * b, data), 1)

    def verify_blocks(self, command, first, image, offset, blocks, reply_length):
        for b in range(blocks):
            reply = self.transact(frame(command, first + BLOCK * b), reply_length)
            if reply[:BLOCK] != image[offset + BLOCK * b:offset + BLOCK * (b + 1)]:
                raise RuntimeError("block at 0x%X differs" % (first + BLOCK * b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True)
    parser.add_argument("--image", required=True, help="the usable firmware image, %d bytes" % IMAGE_SIZE)
    parser.add_argument("--response-key", type=int, required=True)
    args = parser.parse_args()
    with open(args.image, "rb") as file:
        image = file.read()
    if len(image) != IMAGE_SIZE:
        sys.exit("%s: not a firmware image of %d bytes" % (args.image, IMAGE_SIZE))

    with serial.Serial(args.port, 19200, timeout=5) as port:
        road = Road(port)
        start = time.perf_counter()
        road.dtr_pulse()
        state = road.transact(b"\xee", 1)
        if state == b"\xee":
            version = road.transact(b"SV\r", 6)
            number = sum((digit & 0x0F) * weight for digit, weight in zip(version[:3], (100, 10, 1)))
            if number < 128:
                sys.exit("firmware %d: this script knows only the challenge entry" % number)
            road.enter_bootloader(args.response_key)
        elif state != b"\xed":
            sys.exit("unknown device state %r" % state)

        port.reset_output_buffer()
        port.reset_input_buffer()
        bootloader = road.transact(b"\xe5", 3)
        if bootloader not in (b"180", b"181"):
            sys.exit("unknown bootloader %r" % bootloader)
        verify_length = 66 if bootloader == b"180" else 65
        time.sleep(0.05)
        road.write_blocks(0xEB, FLASH_FIRST, image, FLASH_FIRST, FLASH_BLOCKS)
        time.sleep(0.05)
        road.verify_blocks(0xFB, FLASH_FIRST, image, FLASH_FIRST, FLASH_BLOCKS, verify_length)
        time.sleep(0.05)
        road.write_blocks(0xEA, 0, image, EEPROM_OFFSET, EEPROM_BLOCKS)
        time.sleep(0.05)
        road.verify_blocks(0xFA, 0, image, EEPROM_OFFSET, EEPROM_BLOCKS, verify_length)
        time.sleep(0.1)
        road.command(0xE7)
        print("loop %.6f s" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
