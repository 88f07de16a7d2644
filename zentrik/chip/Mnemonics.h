#pragma once
#include "NameTable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Operand-format flags of an instruction row; TCliche applies them in a fixed order.
namespace MnemonicFlag {
constexpr uint32_t DataAddress = 0x1;         // second word: 16-bit data-space address
constexpr uint32_t Displacement = 0x2;        // 6-bit q of LDD/STD through Y or Z
constexpr uint32_t SwapRegisters = 0x4;       // written source first
constexpr uint32_t Negate = 0x8;              // subtract-immediate written as an addition
constexpr uint32_t Immediate8 = 0x20;         // 8-bit immediate, register r16..r31
constexpr uint32_t Immediate6 = 0x40;         // ADIW/SBIW, a negative constant subtracts
constexpr uint32_t LongJump = 0x80;           // two-word JMP/CALL, 22-bit word address
constexpr uint32_t Branch = 0x100;            // conditional branch, 7-bit displacement
constexpr uint32_t Complement = 0x200;        // constant complemented (CBR)
constexpr uint32_t SameRegister = 0x400;      // one register as both operands
constexpr uint32_t SelectBit9 = 0x800;        // 0/1 constant selects bit 9
constexpr uint32_t SelectBit10 = 0x1000;      // 0/1 constant selects bit 10
constexpr uint32_t SelectBit7 = 0x2000;       // 0/1 constant selects bit 7
constexpr uint32_t Relative = 0x4000;         // RJMP/RCALL, 12-bit displacement
constexpr uint32_t RegisterPairs = 0x8000;    // two even registers as pair numbers
constexpr uint32_t UpperRegisters = 0x10000;  // two registers of r16..r31
constexpr uint32_t MiddleRegisters = 0x20000; // two registers of r16..r23
} // namespace MnemonicFlag

// The sign character of signatures and statements ("±" in the 8-bit code page).
constexpr char kSignChar = '\xB1';

// One row of a static instruction table.
struct TMnemonicRec {
    std::string_view Signature;
    std::string_view DisplayText; // empty: the reference window leaves the row out
    uint16_t Template;
    uint32_t Flags;
};

// One row of a chip's table, copied from a static row.
struct TChipMnemonic {
    std::string_view Signature;
    uint16_t Template;
    uint32_t Flags;
};
using TMnemonicItemArray = std::vector<TChipMnemonic>;

enum class TMnemonicTable { Operations, Conditions, Skips, InvertedSkips };

// The instruction tables: four static tables built into the program and the loaded
// chip's copies of them. A chip lists which operations rows it implements by number,
// so the order and count of the operations table are part of the chip-file format.
class TMnemonics {
public:
    static constexpr std::size_t kOperationCount = 110;

    static std::span<const TMnemonicRec> StaticTable(TMnemonicTable table);

    // The chip's table; empty until a chip is loaded.
    const TMnemonicItemArray& Table(TMnemonicTable table) const;
    // The first row of the chip's table whose signature equals Signature without regard
    // to case, nullptr when none.
    const TChipMnemonic* Find(TMnemonicTable table, std::string_view signature) const;

    // Chip-file section at Position: a 32-bit little-endian count and that many row
    // numbers. Rebuilds every table and moves Position past the section. A row number
    // outside the operations table or a section that runs past the data raises
    // "Error in Chip File" and leaves the tables as they were.
    void BuildChipTables(std::span<const uint8_t> data, std::size_t& position);

    // The chip's operations in the given order (duplicates kept); the other three tables
    // are always complete. Every row number must be below kOperationCount.
    void SelectOperations(std::span<const uint32_t> rows);

    // The operations row whose signature equals Line with case, -1 when none. A UTF-8 "±"
    // in Line counts as the 8-bit sign character.
    static int FindOperation(std::string_view line);

    // The generator's instruction-set section: reads lines from NextLine (positioned below
    // the "MNEMONICS:" heading) up to "...", appends the count and the row numbers as
    // 32-bit little-endian values to Output. A line that is no operations signature
    // raises std::runtime_error "Unknown mnemonic: " followed by the line.
    static void ReadMnemonicsSection(const std::function<std::string()>& nextLine,
                                     std::vector<uint8_t>& output);

private:
    // Each signature's first row of a table, by open addressing over at most a quarter
    // full power-of-two array of row numbers: every statement asks, and a lookup hashes
    // once and mostly compares a single row.
    struct TFirstRows {
        std::vector<int32_t> Slots;
        int Shift = 64;
        std::size_t Mask = 0;
        std::size_t SlotOf(std::string_view signature) const;
    };

    void IndexTables();

    TMnemonicItemArray tables_[4];
    TFirstRows firstRows_[4];
};

} // namespace zk
