#!/usr/bin/env python3
"""Writes the character tables shipped in data/: Windows-1251 text to the target's code page
or character generator.

Each line maps one Windows-1251 byte to the target byte ("C0=E1"), followed by the
character's Unicode code point as a note (the reader ignores what follows the mapping).
A character the target lacks becomes "?". Bytes below 0x80 are the same in every
target and are left out (unlisted bytes map to themselves); ascii.dcd thus keeps 7-bit
text and turns the rest into "?", for targets that only know ASCII.

    python3 tools/dcd/make_dcd_tables.py [data folder]
"""
import pathlib
import sys

# Character LCDs with the Cyrillic character generator (HD44780 compatibles such as
# the common 16x2 and 20x4 modules): Cyrillic letters that look like Latin ones use
# the Latin codes, the others have codes of their own from 0xA0 up.
LCD_LETTERS = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
LCD_CODES = bytes([
    0x41, 0xA0, 0x42, 0xA1, 0xE0, 0x45, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,  # А..Й
    0x4B, 0xA7, 0x4D, 0x48, 0x4F, 0xA8, 0x50, 0x43, 0x54, 0xA9, 0xAA,  # К..Ф
    0x58, 0xE1, 0xAB, 0xAC, 0xE2, 0xAD, 0xAE, 0x62, 0xAF, 0xB0, 0xB1,  # Х..Я
    0x61, 0xB2, 0xB3, 0xB4, 0xE3, 0x65, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9,  # а..й
    0xBA, 0xBB, 0xBC, 0xBD, 0x6F, 0xBE, 0x70, 0x63, 0xBF, 0x79, 0xE4,  # к..ф
    0x78, 0xE5, 0xC0, 0xC1, 0xE6, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7,  # х..я
])
assert len(LCD_LETTERS) == len(LCD_CODES)
LCD_MAP = dict(zip(LCD_LETTERS, LCD_CODES))


def lcd_encode(char):
    if char not in LCD_MAP:
        raise UnicodeError(char)
    return LCD_MAP[char]


def codec_encode(codec):
    return lambda char: char.encode(codec)[0]


TARGETS = {
    "koi8r.dcd": codec_encode("koi8_r"),
    "cp866.dcd": codec_encode("cp866"),
    "ascii.dcd": codec_encode("ascii"),
    "hd44780ru.dcd": lcd_encode,
}


def mapping_line(source, target, note):
    return "%02X=%02X %s\r\n" % (source, target, note)


def code_page_table(encode):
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
                target = encode(char)
            except UnicodeError:
                note += " missing"
        lines.append(mapping_line(byte, target, note))
    return "".join(lines)


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "data")
    for name, encode in TARGETS.items():
        (folder / name).write_bytes(code_page_table(encode).encode("ascii"))


if __name__ == "__main__":
    main()
