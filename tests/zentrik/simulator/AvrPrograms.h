#pragma once
#include <cstdint>
#include <string>

#include "tests/support/Command.h"
#include "zentrik/chip/Chip.h"

namespace zk::test {

// Runs a shell command and gives its standard and error output; a failing command fails
// the test (a missing tool included).
std::string RunCommand(const std::string& command);

// A test program of programs/ built with avr-gcc for the ATmega128 (or mcu), with the
// compiler flags given (-D...), into the temporary folder: its HEX image, the word address
// of avr-libc's final loop (reached when main returns) and the data address of its
// `result` array.
struct TAvrProgram {
    std::string Hex;
    uint32_t StopWord = 0;
    uint32_t Result = 0;
};
TAvrProgram BuildAvrProgram(const std::string& file, const std::string& mcu = "atmega128",
                            const std::string& flags = {});

// The programs every whole-program test runs.
inline const char* const avrPrograms[] = {"arith.c", "muldiv.c", "tables.c", "recursion.c",
                                          "jumps.c", "pointers.c", "instructions.S", "multiply.S"};

// A chip file of the data directory (the ATmega128 unless named) with the program
// loaded; a chip that does not load fails the test.
void LoadTestChip(TChip& chip, const std::string& hexFile = {}, const std::string& name = "ATMega128");

} // namespace zk::test
