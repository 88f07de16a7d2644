#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// A lock or fuse bit of a simulated chip: the letter that marks it in the chip's
// instruction patterns, its name and its factory value.
struct TSimCell {
    char Letter;
    const char* Name;
    uint8_t Factory;
};

// A lock or fuse instruction of a simulated chip, as its datasheet draws it: 32 bit
// characters in groups of four ('0', '1', 'x', or a cell letter), with the memory it
// reads or writes under avrdude's name for it.
struct TSimBitsInstruction {
    const char* Memory;     // "lock", "fuse", "lfuse", "hfuse", "efuse"
    char Kind;              // 'R' read, 'W' write
    const char* Pattern;
};

// A chip of the serial-programming simulation, from its datasheet.
struct TSimChipSpec {
    const char* Name;
    std::array<uint8_t, 3> Signature;
    int32_t FlashWords;
    int32_t EEPROMBytes;
    int32_t PageWords;      // 0: byte mode
    std::vector<TSimCell> Cells;
    std::vector<TSimBitsInstruction> Instructions;

    int32_t SignatureWord() const { return Signature[1] + 256 * Signature[2]; }
    // Whether a cell is a lock bit (programming only, cleared by an erase).
    static bool IsLock(const TSimCell& cell);
    // SPIEN cannot be changed through the serial interface that it enables.
    static bool IsSerialReadOnly(const TSimCell& cell);
};

// Every chip of the library that has serial programming.
const std::vector<TSimChipSpec>& SimChips();
// The chip of that name, without regard to case; nullptr when unknown.
const TSimChipSpec* FindSimChip(const std::string& name);

} // namespace zk
