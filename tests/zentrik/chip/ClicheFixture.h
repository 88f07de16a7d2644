#pragma once
#include "zentrik/chip/Cliche.h"
#include "zentrik/chip/Mnemonics.h"
#include "zentrik/chip/WComponents.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace zk::test {

// A chip laid out like an ATmega2560 (128K words, extended I/O up to 0x1FF, SRAM from
// 0x200) that implements every operations row, with a few names of each kind.
struct ClicheChip {
    static constexpr int32_t kProgramSize = 0x20000;
    static constexpr int32_t kSRAMSize = 0x2200;
    static constexpr int32_t kPortsOrg = 0x20;

    TXStr scanner;
    TWComponents chip;
    TMnemonics mnemonics;
    TExpression expression{scanner};
    TCliche cliche{chip, mnemonics, scanner, expression};

    ClicheChip() {
        TChipSizes s;
        s.ProgramSize = kProgramSize;
        s.SRAMSize = kSRAMSize;
        s.SRAMOrg = 0x200;
        s.EEPROMSize = 4096;
        s.RegistersSize = 32;
        s.PortsSize = 0x1E0;
        s.PortsOrg = kPortsOrg;
        chip.ChipLoaded(s);

        std::vector<uint32_t> rows(TMnemonics::kOperationCount);
        std::iota(rows.begin(), rows.end(), 0u);
        mnemonics.SelectOperations(rows);

        chip.AddIORegister({"PORTB", 0x05, 1});
        chip.AddIORegister({"EECR", 0x1F, 1});
        chip.AddIORegister({"OCR0B", 0x28, 1});  // I/O address 40: IN/OUT only
        chip.AddIORegister({"SREG", 0x3F, 1});
        chip.AddIORegister({"TCNT1", 0x64, 2});  // memory-mapped, data address 0x84
        chip.AddIORegister({"UDR1", 0xAE, 1});   // data address 0xCE
        chip.AddIOBit({"PB3", 3, 0x05, 0});
        chip.AddIOBit({"EERE", 0, 0x1F, 1});
        chip.AddIOBit({"OCRB7", 7, 0x28, 2});
        chip.IORegisters.ChipCount = static_cast<int32_t>(chip.IORegisters.Items.size());
        chip.ChipIOBitCount = static_cast<int32_t>(chip.IOBits.size());
        chip.Reset();

        chip.WorkingRegisters.Aliases.push_back({"Acc", 16, 1, 0});
        chip.WorkingRegisters.Aliases.push_back({"Pair", 18, 2, 0});
        chip.SRAM.Names.push_back({"Counter", 0x200, 1, 1});
        chip.SRAM.Names.push_back({"Total", 0x201, 2, 1});
        chip.SRAM.Names.push_back({"Last", kSRAMSize - 1, 1, 1});
        chip.EEPROM.Names.push_back({"Saved", 0x10, 2, 1});
        chip.Constants.push_back({"Ten", 10});
        expression.SetNameCallback(chip.ReferenceCallback(scanner));
        cliche.Clear();
    }

    // The words written since the last Reset.
    std::vector<uint16_t> Words() const {
        return {chip.Pgm.Words.begin(), chip.Pgm.Words.begin() + chip.Pgm.PC};
    }
};

} // namespace zk::test
