#!/usr/bin/env python3
"""Measures how many bytes the assembled monitors push after the call's return address, at
most, by following every path through their code, and writes it as a C++ header.

usage: stack_depth.py OUTPUT.h MONITOR.bin...
"""
import sys

# Deeper than any monitor goes: a path that gets there pushes in a loop.
LIMIT = 64


def signed(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def two_words(word):
    # LDS, STS, JMP, CALL: the next word is an operand.
    return (word & 0xFC0F) == 0x9000 or (word & 0xFE0C) == 0x940C


def skips(word):
    # CPSE, SBRC, SBRS, SBIC, SBIS.
    return (word & 0xFC00) == 0x1000 or (word & 0xFC08) == 0xFC00 or (word & 0xFD00) == 0x9900


def depth(words, name):
    """The most bytes on the stack beyond the entry on any path from word 0."""
    deepest = 0
    seen = set()
    todo = [(0, 0)]
    while todo:
        pc, level = todo.pop()
        if (pc, level) in seen:
            continue
        seen.add((pc, level))
        if level > LIMIT:
            sys.exit(f"{name}: the stack grows without end at word {pc:#x}")
        if level < 0:
            sys.exit(f"{name}: more pops than pushes at word {pc:#x}")
        deepest = max(deepest, level)
        if pc >= len(words):
            sys.exit(f"{name}: a path runs past the end at word {pc:#x}")
        word = words[pc]
        size = 2 if two_words(word) else 1
        if (word & 0xFE0F) == 0x920F:                      # PUSH
            todo.append((pc + 1, level + 1))
        elif (word & 0xFE0F) == 0x900F:                    # POP
            todo.append((pc + 1, level - 1))
        elif (word & 0xF000) == 0xD000:                    # RCALL: the callee, then on
            todo.append((pc + 1 + signed(word & 0xFFF, 12), level + 2))
            todo.append((pc + 1, level))
        elif (word & 0xF000) == 0xC000:                    # RJMP
            todo.append((pc + 1 + signed(word & 0xFFF, 12), level))
        elif word in (0x9508, 0x9518):                     # RET, RETI: back to the caller
            if level == 0 and word == 0x9518:
                sys.exit(f"{name}: RETI at word {pc:#x}")
        elif (word & 0xF800) in (0xF000, 0xF400):          # BRBS, BRBC
            todo.append((pc + 1 + signed((word >> 3) & 0x7F, 7), level))
            todo.append((pc + 1, level))
        elif skips(word):
            following = pc + 1
            todo.append((following, level))
            todo.append((following + (2 if following < len(words) and two_words(words[following]) else 1), level))
        elif word in (0x9409, 0x9509) or (word & 0xFE0E) in (0x940C, 0x940E):
            sys.exit(f"{name}: an absolute or computed transfer at word {pc:#x}")
        else:
            todo.append((pc + size, level))
    return deepest


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    deepest = 0
    for name in sys.argv[2:]:
        data = open(name, "rb").read()
        words = [data[i] | data[i + 1] << 8 for i in range(0, len(data) - 1, 2)]
        deepest = max(deepest, depth(words, name))
    with open(sys.argv[1], "w") as out:
        out.write("#pragma once\n"
                  "// Generated from the assembled monitors by data/monitor/stack_depth.py.\n"
                  "#include <cstdint>\n\n"
                  "namespace zk {\n\n"
                  "// The most bytes a monitor pushes after the call's return address.\n"
                  f"inline constexpr int32_t kMonitorStackDepth = {deepest};\n\n"
                  "} // namespace zk\n")


main()
