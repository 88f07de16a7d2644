#!/usr/bin/env python3
"""Writes the character tables shipped in data/: Windows-1251 text to the target's code page.

Each line maps one Windows-1251 byte to the target byte ("C0=E1"), followed by the
character's Unicode code point as a note (the reader ignores what follows the mapping).
A character the target lacks becomes "?". Bytes below 0x80 are the same in every
target and are left out (unlisted bytes map to themselves); ascii.dcd thus keeps 7-bit
text and turns the rest into "?", for targets that only know ASCII.

    python3 tools/dcd/make_dcd_tables.py [data folder]
"""
import pathlib
import sys

TARGETS = {
    "koi8r.dcd": "koi8_r",
    "cp866.dcd": "cp866",
    "ascii.dcd": "ascii",
}


def mapping_line(source, target, note):
    return "%02X=%02X %s\r\n" % (source, target, note)


def code_page_table(codec):
    lines = []
    for byte in range(0x80, 0x100):
        target = ord("?")
        try:
            char = bytes([byte]).decode("cp1251")
        except UnicodeError:
            note = "undefined"
        else:
            note = "U+%04X" % ord(char)
            try:
                target = char.encode(codec)[0]
            except UnicodeError:
                note += " missing"
        lines.append(mapping_line(byte, target, note))
    return "".join(lines)


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "data")
    for name, codec in TARGETS.items():
        (folder / name).write_bytes(code_page_table(codec).encode("ascii"))


if __name__ == "__main__":
    main()
