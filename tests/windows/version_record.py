#!/usr/bin/env python3
"""The strings of a Windows program's version record, as Explorer's Details page shows them.

  version_record.py PROGRAM.exe [NAME=VALUE ...]

Prints each string of the record's StringFileInfo as NAME=VALUE. With NAME=VALUE arguments,
exits 1 unless the record holds each of them exactly (and 1 when the program has no record).
"""
import re
import sys


def utf16(text):
    return text.encode("utf-16-le")


def version_strings(data):
    """NAME -> VALUE from the String entries of the record: each a header of three 16-bit words
    (its length, the value's length in characters, the type 1 for text), the key in UTF-16 with
    its terminating zero, padding to a 32-bit boundary, then the value."""
    start = data.find(utf16("VS_VERSION_INFO\0"))
    if start < 0:
        return None
    found = {}
    table = data.find(utf16("StringFileInfo\0"), start)
    end = data.find(utf16("VarFileInfo\0"), start)
    key = re.compile(rb"((?:[A-Za-z]\x00)+)\x00\x00")
    pos = table + len(utf16("StringFileInfo\0"))
    while 0 <= pos < end:
        match = key.search(data, pos, end)
        if not match:
            break
        header = match.start() - 6
        length = int.from_bytes(data[header:header + 2], "little")
        value_chars = int.from_bytes(data[header + 2:header + 4], "little")
        kind = int.from_bytes(data[header + 4:header + 6], "little")
        value_at = (match.end() + 3) & ~3
        if kind == 1 and length and value_at + 2 * value_chars <= header + length:
            value = data[value_at:value_at + 2 * value_chars].decode("utf-16-le").rstrip("\0")
            found[match.group(1).decode("utf-16-le")] = value
            pos = (header + length + 3) & ~3
        else:
            pos = match.end()   # a block's key (the language block): its strings follow
    return found


def main():
    with open(sys.argv[1], "rb") as f:
        strings = version_strings(f.read())
    if strings is None:
        print(f"{sys.argv[1]}: no version record")
        return 1
    for name, value in strings.items():
        print(f"{name}={value}")
    wanted = dict(arg.split("=", 1) for arg in sys.argv[2:])
    wrong = {name: value for name, value in wanted.items() if strings.get(name) != value}
    for name, value in wrong.items():
        print(f"{sys.argv[1]}: {name} is {strings.get(name)!r}, not {value!r}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
