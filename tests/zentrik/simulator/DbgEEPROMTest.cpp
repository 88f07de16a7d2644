#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "tests/zentrik/chip/ChipTestSupport.h"

namespace zk {
namespace {

using test::TBench;

class EEPROM : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, EEPROM, ::testing::Values(true, false), test::PathName);

// The program's own accesses, through the hooks.
void Write(TBench& b, const char* name, uint8_t value) { b.Debug->CPU().WriteData(b.Address(name), value); }

TEST_P(EEPROM, ReadHaltsTheCPUTwoCyclesWhileTheTimersCount) {
    TBench b("ATMega128", GetParam());
    b.Chip.EEPROM.Values[0x105] = 0x77;
    b.Set("TCCR0", 1);   // counts every cycle
    b.RunTo(10);
    Write(b, "EEARH", 0x01);
    Write(b, "EEARL", 0x05);
    Write(b, "EECR", 1);   // EERE
    const uint8_t count = b.Get("TCNT0");
    b.Debug->InstructionStep();   // the NOP after the read
    EXPECT_EQ(b.Get("EEDR"), 0x77);
    EXPECT_FALSE(b.GetBit("EERE"));
    EXPECT_EQ(b.Cycles(), 13u);
    EXPECT_EQ(b.Get("TCNT0"), count + 3);
}

TEST_P(EEPROM, WriteLandsAfterCyclesForWriteWithTheDataOfThatMoment) {
    TBench b("ATMega128", GetParam());
    EXPECT_EQ(b.Models->EEPROM.CyclesForWrite, 4000);
    b.RunTo(10);
    Write(b, "EEARL", 0x20);
    Write(b, "EEDR", 0x11);
    Write(b, "EECR", 1 << 2);           // EEMWE
    b.RunTo(12);
    Write(b, "EECR", (1 << 2) | (1 << 1));   // EEWE within the four cycles
    b.RunTo(3000);
    EXPECT_TRUE(b.GetBit("EEWE"));
    Write(b, "EEDR", 0x22);   // the data of the last cycle counts
    b.RunTo(12 + 3999);
    EXPECT_TRUE(b.GetBit("EEWE"));
    EXPECT_EQ(b.Chip.EEPROM.Values[0x20], 0xFF);
    b.RunTo(12 + 4000);
    EXPECT_FALSE(b.GetBit("EEWE"));
    EXPECT_EQ(b.Chip.EEPROM.Values[0x20], 0x22);
    EXPECT_EQ(b.Chip.EEPROM.LastWritten, 0x20);
}

// The chip keeps EEAR while a write is under way: on every chip with an EEPROM the
// program's writes of EEAR and the window's edit from EEWE to the end of the write are
// lost, and the byte lands where EEAR pointed at EEWE. Then EEAR takes writes again.
TEST_P(EEPROM, WriteKeepsEEARUntilItLandsOnEveryChip) {
    for (const std::string& chip : test::kChipNames) {
        TBench b(chip, GetParam());
        TDbgEEPROM& model = b.Models->EEPROM;
        if (!model.Active) continue;
        SCOPED_TRACE(chip);
        const TCustomEEPROM& d = b.Loaded.Components.EEPROM;
        TDbgCPU& cpu = b.Debug->CPU();
        const auto setEEAR = [&](int32_t address) {
            if (d.AddressWidth == 2) cpu.WriteData(d.EEARH.Address, static_cast<uint8_t>(address >> 8));
            cpu.WriteData(d.EEARL.Address, static_cast<uint8_t>(address));
        };
        const TIOBitRef eewe = b.Chip.IOBitRef(d.EEWE);
        const uint8_t mwe = d.EEMWE >= 0 ? static_cast<uint8_t>(1 << b.Chip.IOBitRef(d.EEMWE).Bit) : 0;
        const int32_t from = b.Chip.EEPROM.EEPROMSize - 2, to = 1;
        model.SetCyclesForWrite(50);
        b.RunTo(3);
        setEEAR(from);
        cpu.WriteData(d.EEDR.Address, 0x5A);
        if (mwe) cpu.WriteData(eewe.Address, mwe);
        cpu.WriteData(eewe.Address, static_cast<uint8_t>(mwe | (1 << eewe.Bit)));
        b.RunTo(4);
        setEEAR(to);
        EXPECT_EQ(model.Address(), from);
        b.RunTo(40);
        setEEAR(to);
        model.SetAddress(to);
        b.Debug->Refresh();
        EXPECT_EQ(model.Address(), from);
        b.RunTo(60);
        EXPECT_FALSE(b.Chip.GetIOBit(d.EEWE));
        EXPECT_EQ(b.Chip.EEPROM.Values[from], 0x5A);
        EXPECT_EQ(b.Chip.EEPROM.Values[to], 0xFF);
        EXPECT_EQ(b.Chip.EEPROM.LastWritten, from);
        setEEAR(to);
        EXPECT_EQ(model.Address(), to);
        model.SetAddress(from);
        EXPECT_EQ(model.Address(), from);
    }
}

TEST_P(EEPROM, WriteEnableAfterTheMasterWindowIsIgnored) {
    TBench b("ATMega128", GetParam());
    b.RunTo(10);
    Write(b, "EEDR", 0x11);
    Write(b, "EECR", 1 << 2);   // EEMWE, set for four cycles
    b.RunTo(14);
    EXPECT_TRUE(b.GetBit("EEMWE"));
    b.RunTo(15);
    EXPECT_FALSE(b.GetBit("EEMWE"));
    Write(b, "EECR", 1 << 1);   // EEWE alone, too late
    b.RunTo(16);
    EXPECT_FALSE(b.GetBit("EEWE"));
    b.RunTo(5000);
    EXPECT_EQ(b.Chip.EEPROM.Values[0], 0xFF);
}

// The address bits beyond the EEPROM drop, as the chip ignores them; the user may set
// EEAR to anything in the window.
TEST_P(EEPROM, AddressBeyondTheEEPROMWrapsAround) {
    TBench b("ATMega163", GetParam());   // 512 bytes
    b.Models->EEPROM.SetCyclesForWrite(10);
    b.Chip.EEPROM.Values[3] = 0x3C;
    b.RunTo(5);
    b.Set("EEARH", 0xFE);
    b.Set("EEARL", 0x03);
    Write(b, "EECR", 1);
    b.RunTo(8);
    EXPECT_EQ(b.Get("EEDR"), 0x3C);
    Write(b, "EEDR", 0xA7);
    Write(b, "EECR", 1 << 2);
    Write(b, "EECR", (1 << 2) | (1 << 1));
    b.RunTo(30);
    EXPECT_EQ(b.Chip.EEPROM.Values[3], 0xA7);
    b.Models->EEPROM.SetCyclesForWrite(0);
    EXPECT_EQ(b.Models->EEPROM.CyclesForWrite, 1);
}

// avr-libc's block routines write and read back on all three chips.
TEST(EEPROMPrograms, LibcBlockRoutinesOnEveryChip) {
    test::ForEachChip("eeprom.c", [](const test::TChipProgram& c, const test::TAvrProgram& program) {
        for (bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "fast" : "reference");
            TBench b(c.Chip, fast, program.Hex);
            test::RunToEnd(b, program);
            const std::vector<uint8_t>& eeprom = b.Chip.EEPROM.Values;
            const std::vector<uint8_t> pattern = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x5A};
            EXPECT_EQ(std::vector<uint8_t>(eeprom.begin() + 0x10, eeprom.begin() + 0x20), pattern);
            EXPECT_EQ(eeprom.back(), 0xC3);
            const uint8_t* result = &b.Chip.SRAM.Values[program.Result];
            EXPECT_EQ(std::vector<uint8_t>(result, result + 16), pattern);
            EXPECT_EQ(result[16], 0xC3);
            EXPECT_EQ(result[17], 0xFF);
            // Seventeen writes of 4000 cycles each, one after the other.
            EXPECT_GT(b.Cycles(), 17u * 4000u);
        }
    });
}

// A program that points EEAR elsewhere while its write goes on, then writes again: both
// bytes land at the first address, and EEAR reads it back throughout.
TEST(EEPROMPrograms, EEARWrittenDuringAWriteStaysOnEveryChip) {
    test::ForEachChip("eeprom_busy.S", [](const test::TChipProgram& c, const test::TAvrProgram& program) {
        for (bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "fast" : "reference");
            TBench b(c.Chip, fast, program.Hex);
            test::RunToEnd(b, program);
            const uint8_t* result = &b.Chip.SRAM.Values[program.Result];
            EXPECT_EQ(result[0], 0x12);
            EXPECT_EQ(result[1], 0x12);
            EXPECT_EQ(b.Chip.EEPROM.Values[0x12], 0xA5);
            EXPECT_EQ(b.Chip.EEPROM.Values[0x34], 0xFF);
            // Nor does it read the EEPROM or let a program clear EEWE then.
            const TIOBitRef eewe = b.Chip.IOBitRef(b.Loaded.Components.EEPROM.EEWE);
            EXPECT_EQ(result[2], 0x5A);
            EXPECT_EQ(result[3], 1 << eewe.Bit);
        }
    });
}

// EEWE starts a write in any of the four cycles after the write of EEMWE, as the
// watchdog's timed sequence takes its second write: OUT, NOPs and OUT for each gap.
TEST(EEPROMPrograms, WriteEnableCountsInTheFourCyclesAfterMasterEnable) {
    for (const int gap : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE("gap " + std::to_string(gap));
        test::ForEachChip("eeprom_window.S", "-DGAP=" + std::to_string(gap),
                          [&](const test::TChipProgram& c, const test::TAvrProgram& program) {
                              for (bool fast : {true, false}) {
                                  SCOPED_TRACE(fast ? "fast" : "reference");
                                  TBench b(c.Chip, fast, program.Hex);
                                  b.Models->EEPROM.SetCyclesForWrite(100);
                                  test::RunToEnd(b, program);
                                  const TIOBitRef eewe = b.Chip.IOBitRef(b.Loaded.Components.EEPROM.EEWE);
                                  const bool started = (b.Chip.SRAM.Values[program.Result] >> eewe.Bit) & 1;
                                  EXPECT_EQ(started, gap <= 4);
                                  EXPECT_EQ(b.Chip.EEPROM.Values[0x12], gap <= 4 ? 0x5A : 0xFF);
                              }
                          });
    }
}

// The same with the window's edit of EEAR in the middle of the first write.
TEST(EEPROMLockstep, EEARWrittenDuringAWriteOnEveryChip) {
    test::ForEachChip("eeprom_busy.S", [](const test::TChipProgram& c, const test::TAvrProgram& program) {
        test::Lockstep(c, program, [](int step, TBench& b) {
            if (step != 100) return;
            b.Models->EEPROM.SetAddress(0x40);
            b.Debug->Refresh();
        });
    });
}

TEST(EEPROMLockstep, WriteEnableAtTheEdgeOfTheMasterWindowOnEveryChip) {
    for (const char* flags : {"-DGAP=4", "-DGAP=5"}) {
        SCOPED_TRACE(flags);
        test::ForEachChip("eeprom_window.S", flags, [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            test::Lockstep(c, program, [](int step, TBench& b) {
                if (step == 0) b.Models->EEPROM.SetCyclesForWrite(100);
            });
        });
    }
}

TEST(EEPROMLockstep, LibcBlockRoutinesOnEveryChip) {
    test::ForEachChip("eeprom.c", [](const test::TChipProgram& c, const test::TAvrProgram& program) {
        test::Lockstep(c, program, [](int step, TBench& b) {
            if (step == 2000) b.Models->EEPROM.SetCyclesForWrite(1500);   // the user's edit
        });
    });
}

} // namespace
} // namespace zk
