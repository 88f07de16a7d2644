#include "ChipModelFixture.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <vector>

namespace zk::test {
namespace {

using DataSpaceTest = ChipModelTest;

constexpr int32_t kFree = 0x100;  // an SRAM address with every bit implemented

TEST_F(DataSpaceTest, WriteAppliesImplementedAndWriteOneToClearMasks) {
    struct Case {
        uint8_t implemented, clears, stored, written, expected;
    };
    const Case cases[] = {
        {0x0F, 0x00, 0x00, 0xFF, 0x0F},  // unimplemented bits read back 0
        {0xFF, 0x80, 0x81, 0x80, 0x00},  // a written 1 clears a flag; other bits are taken
        {0xFF, 0x80, 0x81, 0x00, 0x80},  // a written 0 keeps it
        {0xFF, 0x80, 0x81, 0x01, 0x81},
        {0xFF, 0x80, 0x01, 0x80, 0x00},  // writing 1 to a clear flag leaves it clear
        {0x7F, 0x81, 0x81, 0x01, 0x00},  // both masks at once
    };
    for (const Case& c : cases) {
        model.SRAM.ImplementedBits[kFree] = c.implemented;
        model.SRAM.WriteOneClears[kFree] = c.clears;
        model.SRAM.Values[kFree] = c.stored;
        model.SRAM.WriteByte(kFree, c.written);
        EXPECT_EQ(model.SRAM.Values[kFree], c.expected)
            << "mask " << int(c.implemented) << " clears " << int(c.clears) << " stored " << int(c.stored)
            << " written " << int(c.written);
        EXPECT_EQ(model.SRAM.ReadByte(kFree), c.expected);
    }
}

struct Peripheral {
    std::vector<int> written;
    uint8_t register_ = 0x5A;
    TSRAM* sram = nullptr;
    uint8_t storedWhenCalled = 0;
    void Write(uint8_t value) {
        written.push_back(value);
        storedWhenCalled = sram->Values[kFree];
        sram->Values[kFree] = 0x42;
    }
    uint8_t Read() { return register_++; }
};

TEST_F(DataSpaceTest, WriteHookGetsTheCombinedValueAndDecidesWhatIsStored) {
    Peripheral p;
    p.sram = &model.SRAM;
    model.SRAM.Values[kFree] = 0xF1;
    model.SRAM.ImplementedBits[kFree] = 0x0F;
    model.SRAM.WriteOneClears[kFree] = 0x01;
    model.SRAM.SetWriteAction(kFree, MakeWriteAction<&Peripheral::Write>(&p));
    model.SRAM.WriteByte(kFree, 0x31);
    EXPECT_THAT(p.written, testing::ElementsAre(0x30));  // the flag bit cleared, no mask applied
    EXPECT_EQ(p.storedWhenCalled, 0x01);                  // stored byte masked before the call
    EXPECT_EQ(model.SRAM.Values[kFree], 0x42);
    EXPECT_EQ(model.SRAM.LastWritten, kFree);

    model.SRAM.SetWriteAction(kFree, {});
    model.SRAM.WriteByte(kFree, 0x33);
    EXPECT_EQ(model.SRAM.Values[kFree], 0x02);
    EXPECT_EQ(p.written.size(), 1u);
}

TEST_F(DataSpaceTest, ReadHookReplacesTheStoredByte) {
    Peripheral p;
    model.SRAM.Values[kFree] = 7;
    model.SRAM.LastWritten = 3;
    model.SRAM.SetReadAction(kFree, MakeReadAction<&Peripheral::Read>(&p));
    EXPECT_EQ(model.SRAM.ReadByte(kFree), 0x5A);
    EXPECT_EQ(model.SRAM.ReadByte(kFree), 0x5B);
    EXPECT_EQ(model.SRAM.LastWritten, 3);
    model.SRAM.SetReadAction(kFree, {});
    EXPECT_EQ(model.SRAM.ReadByte(kFree), 7);
}

TEST_F(DataSpaceTest, AccessOutsideTheDataSpaceRaises) {
    const int32_t size = model.SRAM.SRAMSize;
    EXPECT_NO_THROW(model.SRAM.WriteByte(size - 1, 1));
    EXPECT_EQ(model.SRAM.ReadByte(size - 1), 1);
    EXPECT_EQ(MessageOf([&] { model.SRAM.WriteByte(size, 1); }), "SRAM address: 1120, out of limit: 1120");
    EXPECT_EQ(model.SRAM.LastWritten, size);
    EXPECT_EQ(MessageOf([&] { model.SRAM.ReadByte(size); }), "SRAM address: 1120, out of limit: 1120");
    EXPECT_EQ(MessageOf([&] { model.SRAM.ReadByte(-1); }), "SRAM address: -1, out of limit: 1120");
    EXPECT_EQ(MessageOf([&] { model.SRAM.WriteByte(-2, 0); }), "SRAM address: -2, out of limit: 1120");
    EXPECT_THROW(model.SRAM.SetReadAction(size, {}), std::out_of_range);
    EXPECT_THROW(model.SRAM.SetWriteAction(-1, {}), std::out_of_range);
}

TEST_F(DataSpaceTest, NoAccessBeforeAChipIsLoaded) {
    TWComponents empty;
    EXPECT_THROW(empty.SRAM.ReadByte(0), EAVRMessage);
    EXPECT_THROW(empty.Pgm.AddWord(1, 0), EAVRMessage);
    EXPECT_EQ(empty.ReadBitField(0, 1), -1);
    empty.RandomizeSRAM();
}

TEST_F(DataSpaceTest, ValuesAreLittleEndianAndDirect) {
    model.SRAM.ImplementedBits[kFree] = 0;
    model.SRAM.WriteValue(kFree, 3, 0xAABBCCDD);
    EXPECT_EQ(model.SRAM.Values[kFree], 0xDD);
    EXPECT_EQ(model.SRAM.Values[kFree + 2], 0xBB);
    EXPECT_EQ(model.SRAM.Values[kFree + 3], 0);
    EXPECT_EQ(model.SRAM.ReadValue(kFree, 2), 0xCCDDu);
    EXPECT_EQ(model.SRAM.ReadValue(kFree, 0), 0u);
    model.SRAM.WriteValue(kFree, 8, 0x0102030405060708);
    EXPECT_EQ(model.SRAM.ReadValue(kFree, 8), 0x0102030405060708u);
    // Bytes past the data space are neither written nor read.
    const int32_t last = model.SRAM.SRAMSize - 1;
    model.SRAM.WriteValue(last, 4, 0x11223344);
    EXPECT_EQ(model.SRAM.Values[static_cast<std::size_t>(last)], 0x44);
    EXPECT_EQ(model.SRAM.ReadValue(last, 4), 0x44u);
}

using IOBitTest = ChipModelTest;

TEST_F(IOBitTest, SingleBitsGoToTheirRegisterWithoutMaskOrHook) {
    Peripheral p;
    p.sram = &model.SRAM;
    model.SRAM.SetWriteAction(kGICR + 0x20, MakeWriteAction<&Peripheral::Write>(&p));
    model.SetIOBit(BitIndex("INT0"), true);
    EXPECT_EQ(IO(kGICR), 0x40);
    EXPECT_TRUE(model.GetIOBit(BitIndex("INT0")));
    EXPECT_FALSE(model.GetIOBit(BitIndex("INT1")));
    model.SetIOBit(BitIndex("INT0"), false);
    EXPECT_EQ(IO(kGICR), 0);
    EXPECT_TRUE(p.written.empty());
}

TEST_F(IOBitTest, MissingBitsReadAsAbsentAndWriteNothing) {
    const auto before = model.SRAM.Values;
    for (int32_t index : {-1, -5, static_cast<int32_t>(model.IOBits.size()), 1000}) {
        model.SetIOBit(index, true);
        model.WriteBitField(index, 3, 7);
        EXPECT_FALSE(model.GetIOBit(index)) << index;
        EXPECT_EQ(model.ReadBitField(index, 4), -1) << index;
    }
    EXPECT_EQ(model.SRAM.Values, before);
}

TEST_F(IOBitTest, BitFieldsChangeOnlyTheirBits) {
    IO(kPortB) = 0b1000'0001;
    model.WriteBitField(BitIndex("PORTB3"), 2, 7);
    EXPECT_EQ(IO(kPortB), 0b1001'1001);
    EXPECT_EQ(model.ReadBitField(BitIndex("PORTB3"), 2), 3);
    EXPECT_EQ(model.ReadBitField(BitIndex("PORTB0"), 8), 0b1001'1001);
    model.WriteBitField(BitIndex("PORTB3"), 2, 0b01);
    EXPECT_EQ(IO(kPortB), 0b1000'1001);
    // Unimplemented bits of the register are cleared by the write.
    IO(kGICR) = 0xFF;
    model.WriteBitField(BitIndex("INT0"), 1, 1);
    EXPECT_EQ(IO(kGICR), 0b1100'0011);
}

TEST_F(IOBitTest, BitGroups) {
    const int32_t b3 = BitIndex("PORTB3"), b5 = BitIndex("PORTB5"), b7 = BitIndex("PORTB7");
    const std::vector<int32_t> group = {b3, b7, -1, b5};
    model.WriteBitGroup(group, 0b1111);
    EXPECT_EQ(IO(kPortB), 0b1000'1000);  // the -1 ends the list: bit 5 untouched
    IO(kPortB) = 0b1010'0000;
    EXPECT_EQ(model.ReadBitGroup(group), 0b1010u);  // -1 reads 0, entries after it are read
    model.WriteBitGroup(group, 0);
    EXPECT_EQ(IO(kPortB), 0b0010'0000);
}

TEST_F(IOBitTest, RegisterPairs) {
    model.WriteRegisterPair(kTCNT1L, kTCNT1H, 0x1234);
    EXPECT_EQ(IO(kTCNT1L), 0x34);
    EXPECT_EQ(IO(kTCNT1H), 0x12);
    EXPECT_EQ(model.ReadRegisterPair(kTCNT1L, kTCNT1H), 0x1234);
    EXPECT_EQ(model.ReadRegisterPair(kTCNT1L, 0), 0x34);
    EXPECT_EQ(model.ReadRegisterPair(kTCNT1L, -1), 0x34);
    EXPECT_EQ(model.ReadRegisterPair(-1, kTCNT1H), -1);
    model.WriteRegisterPair(kTCNT1L, -1, 0xABCD);
    EXPECT_EQ(IO(kTCNT1L), 0xCD);
    EXPECT_EQ(IO(kTCNT1H), 0x12);
    model.WriteRegisterPair(-1, kTCNT1H, 0xEF00);
    EXPECT_EQ(IO(kTCNT1H), 0xEF);
    EXPECT_EQ(IO(kTCNT1L), 0xCD);
}

TEST_F(IOBitTest, BitInRegister) {
    const int32_t portB = 0, gicr = 1;
    EXPECT_TRUE(model.BitInRegister(BitIndex("PORTB7"), portB));
    EXPECT_FALSE(model.BitInRegister(BitIndex("INT0"), portB));
    EXPECT_TRUE(model.BitInRegister(BitIndex("INT0"), gicr));
    EXPECT_FALSE(model.BitInRegister(-1, gicr));
    EXPECT_FALSE(model.BitInRegister(BitIndex("INT0"), -1));
    EXPECT_FALSE(model.BitInRegister(BitIndex("INT0"), 99));
}

TEST_F(IOBitTest, RecordsOutsideTheIOSpaceAreRefused) {
    EXPECT_THROW(model.AddIOBit({"X", 8, kPortB, 0}), std::invalid_argument);
    EXPECT_THROW(model.AddIOBit({"X", -1, kPortB, 0}), std::invalid_argument);
    EXPECT_THROW(model.AddIOBit({"X", 0, 64, 0}), std::invalid_argument);
    EXPECT_THROW(model.AddIORegister({"X", -1, 1}), std::invalid_argument);
    EXPECT_THROW(model.AddIORegister({"X", 64, 1}), std::invalid_argument);
    const int32_t last = model.AddIOBit({"LAST", 7, 63, -1});
    EXPECT_EQ(model.IOBits.at(static_cast<std::size_t>(last)).Name, "LAST");
    EXPECT_EQ(last + 1, static_cast<int32_t>(model.IOBits.size()));
}

using ProgramMemoryTest = ChipModelTest;

TEST_F(ProgramMemoryTest, AddWordStoresWordReferenceAndPage) {
    model.Pgm.CurrentPage = 3;
    model.Pgm.AddWord(0x940C, 17);
    model.Pgm.AddWord(0x0034, 18);
    EXPECT_EQ(model.Pgm.PC, 2);
    EXPECT_EQ(model.Pgm.Highest, 1);
    EXPECT_EQ(model.Pgm.Words[1], 0x0034);
    EXPECT_EQ(model.Pgm.ElementRefs[1], 18);
    EXPECT_EQ(model.Pgm.Pages[0], 3);
    // A move back keeps Highest.
    model.Pgm.PC = 0x100;
    model.Pgm.AddWord(1, 0);
    model.Pgm.PC = 0x10;
    model.Pgm.AddWord(1, 0);
    EXPECT_EQ(model.Pgm.Highest, 0x100);
}

TEST_F(ProgramMemoryTest, CheckSpaceLimits) {
    TChipSizes sizes = SmallChip();
    sizes.ProgramSize = 1024;
    model.ChipLoaded(sizes);
    model.Reset();
    model.Pgm.PC = 1023;
    model.Pgm.AddWord(0x9518, 0);
    EXPECT_EQ(model.Pgm.PC, 1024);
    EXPECT_EQ(MessageOf([&] { model.Pgm.AddWord(1, 0); }), "Program address: 1025, out of limit: 1023");
    EXPECT_EQ(model.Pgm.Words[1023], 0x9518);  // what was written stays

    struct Case {
        int32_t pc, count;
        bool fits;
    };
    const Case cases[] = {{1000, 24, true}, {1000, 25, false}, {0, 1024, true}, {0, 1025, false},
                          {1024, 0, true},  {-1, 1, false}};
    for (const Case& c : cases) {
        model.Reset();
        model.Pgm.PC = c.pc;
        if (c.fits)
            EXPECT_NO_THROW(model.Pgm.CheckSpace(c.count)) << c.pc << "+" << c.count;
        else
            EXPECT_THROW(model.Pgm.CheckSpace(c.count), EAVRMessage) << c.pc << "+" << c.count;
    }
}

TEST_F(ProgramMemoryTest, AWordIsPlacedOnlyOnce) {
    for (uint16_t word : {uint16_t{0x9518}, uint16_t{0x0000}}) {  // a NOP is occupied too
        model.Reset();
        model.Pgm.PC = 5;
        model.Pgm.AddWord(word, 0);
        model.Pgm.AddWord(0x1111, 0);
        model.Pgm.PC = 5;
        EXPECT_EQ(MessageOf([&] { model.Pgm.AddWord(0x2222, 0); }), "Address:5 of program is already occupited");
        EXPECT_EQ(model.Pgm.Words[5], word);
        model.Pgm.PC = 3;
        EXPECT_EQ(MessageOf([&] { model.Pgm.CheckSpace(4); }), "Address:5 of program is already occupited");
        EXPECT_NO_THROW(model.Pgm.CheckSpace(2));
    }
    model.Reset();
    model.Pgm.PC = 5;
    EXPECT_NO_THROW(model.Pgm.AddWord(0x2222, 0));
}

// Words, statements and occupation of a larger earlier program are gone after Reset,
// wherever the words stood.
TEST_F(ProgramMemoryTest, ResetForgetsEveryPlacedWord) {
    TChipSizes sizes = SmallChip();
    sizes.ProgramSize = 3000;
    model.ChipLoaded(sizes);
    model.Pgm.CurrentPage = 4;
    for (int32_t address : {0, 1023, 1024, 2047, 2999}) {
        model.Pgm.PC = address;
        model.Pgm.AddWord(0x1234, address + 1);
        EXPECT_EQ(model.Pgm.ElementRefs.at(static_cast<std::size_t>(address)), address + 1);
        EXPECT_EQ(model.Pgm.Pages.at(static_cast<std::size_t>(address)), 4);
        model.Pgm.PC = address;
        EXPECT_THROW(model.Pgm.CheckSpace(1), EAVRMessage) << address;
    }
    EXPECT_EQ(model.Pgm.ElementRefs.at(1500), 0);
    model.Reset();
    model.Pgm.AddWord(0x1111, 9);
    model.Pgm.PC = 1;
    EXPECT_NO_THROW(model.Pgm.CheckSpace(2999));
    const std::vector<uint16_t> words(model.Pgm.Words.begin() + 1, model.Pgm.Words.end());
    EXPECT_EQ(words, std::vector<uint16_t>(2999, 0));
    for (std::size_t address = 1; address < model.Pgm.ElementRefs.size(); ++address) {
        EXPECT_EQ(model.Pgm.ElementRefs[address], 0) << address;
        EXPECT_EQ(model.Pgm.Pages[address], 0) << address;
    }
    EXPECT_EQ(model.Pgm.Highest, 0);
}

using ChipModelLifecycleTest = ChipModelTest;

TEST_F(ChipModelLifecycleTest, ResetKeepsTheChipAndDropsTheUser) {
    const auto chipBits = model.IOBits.size();
    const int32_t int1 = BitIndex("INT1");
    model.AddIOBit({"MYBIT", 2, kPortB, 0});
    model.AddIORegister({"MYPORT", kPortB, 1});
    model.WorkingRegisters.Declare("Temp", 16, 1, [](const std::string&) {});
    model.SRAM.Names.push_back({"Counter", 0x123, 1, 1});
    model.SRAM.NextFree = 0x124;
    model.SRAM.Values[kFree] = 9;
    model.EEPROM.Names.push_back({"Table", 4, 1, 8});
    model.EEPROM.NextFree = 12;
    model.EEPROM.DeclaredEnd = 11;
    model.EEPROM.Values[0] = 1;
    model.Constants.push_back({"Limit", 10});
    model.Pgm.AddWord(1, 0);

    model.Reset();
    EXPECT_EQ(model.IOBits.size(), chipBits);
    EXPECT_EQ(BitIndex("INT1"), int1);
    EXPECT_EQ(BitIndex("MYBIT"), -1);
    EXPECT_EQ(model.IORegisters.Items.size(), 4u);
    ASSERT_EQ(model.WorkingRegisters.Aliases.size(), 12u);
    EXPECT_EQ(model.WorkingRegisters.NextNumber, 0);
    EXPECT_TRUE(model.SRAM.Names.empty());
    EXPECT_EQ(model.SRAM.NextFree, 0x60);
    EXPECT_EQ(model.SRAM.Values[kFree], 0);
    EXPECT_TRUE(model.EEPROM.Names.empty());
    EXPECT_EQ(model.EEPROM.NextFree, 0);
    EXPECT_EQ(model.EEPROM.DeclaredEnd, -1);
    EXPECT_EQ(model.EEPROM.Values[0], 255);
    EXPECT_EQ(model.EEPROM.Values[511], 255);
    EXPECT_TRUE(model.Constants.empty());
    EXPECT_EQ(model.Pgm.PC, 0);
    EXPECT_EQ(model.Pgm.Highest, -1);
    EXPECT_EQ(model.Pgm.Words[0], 0);
}

TEST_F(ChipModelLifecycleTest, StandardAliasesComeFirst) {
    model.WorkingRegisters.Aliases.push_back({"Temp", 16, 1, 0});
    model.Reset();
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"W", 24}, {"WL", 24}, {"WH", 25}, {"X", 26}, {"XL", 26}, {"XH", 27},
        {"Y", 28}, {"YL", 28}, {"YH", 29}, {"Z", 30}, {"ZL", 30}, {"ZH", 31}};
    ASSERT_EQ(model.WorkingRegisters.Aliases.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& alias = model.WorkingRegisters.Aliases[i];
        EXPECT_EQ(alias.Name, expected[i].first);
        EXPECT_EQ(alias.Number, expected[i].second);
        EXPECT_EQ(alias.Size, alias.Name.size() == 1 ? 2 : 1) << alias.Name;
        EXPECT_EQ(alias.PartFlag, 0);
    }
}

TEST_F(ChipModelLifecycleTest, RandomizeLeavesNo255AndClearsTheIOSpace) {
    Peripheral p;
    model.SRAM.SetReadAction(kFree, MakeReadAction<&Peripheral::Read>(&p));
    model.SRAM.WriteOneClears[0x5A] = 0x40;
    const auto masks = model.SRAM.ImplementedBits;
    std::fill(model.SRAM.Values.begin(), model.SRAM.Values.end(), uint8_t{255});
    model.RandomizeSRAM();
    int distinct[256] = {};
    for (int32_t a = 0; a < model.SRAM.SRAMSize; ++a) {
        const uint8_t v = model.SRAM.Values[static_cast<std::size_t>(a)];
        if (a >= 0x20 && a < 0x60)
            EXPECT_EQ(v, 0) << a;
        else
            EXPECT_NE(v, 255) << a;
        distinct[v] = 1;
    }
    EXPECT_GT(std::count(std::begin(distinct), std::end(distinct), 1), 100);
    EXPECT_EQ(model.SRAM.ImplementedBits, masks);
    EXPECT_EQ(model.SRAM.WriteOneClears[0x5A], 0x40);
    EXPECT_TRUE(model.SRAM.ReadActions[kFree]);
}

TEST_F(ChipModelLifecycleTest, ClearIORegistersTouchesOnlyTheIOSpace) {
    std::fill(model.SRAM.Values.begin(), model.SRAM.Values.end(), uint8_t{7});
    model.ClearIORegisters();
    EXPECT_EQ(model.SRAM.Values[0x1F], 7);
    EXPECT_EQ(model.SRAM.Values[0x20], 0);
    EXPECT_EQ(model.SRAM.Values[0x5F], 0);
    EXPECT_EQ(model.SRAM.Values[0x60], 7);
}

TEST_F(ChipModelLifecycleTest, ChipLoadedSizesEverythingAndEmptiesTheTables) {
    model.Interrupts.push_back({});
    model.Constants.push_back({"Limit", 1});
    Peripheral p;
    model.SRAM.SetReadAction(kFree, MakeReadAction<&Peripheral::Read>(&p));
    TChipSizes sizes = SmallChip();
    sizes.EEPROMSize = 256;
    sizes.SRAMSize = 0x260;
    model.ChipLoaded(sizes);
    EXPECT_TRUE(model.IOBits.empty());
    EXPECT_TRUE(model.IORegisters.Items.empty());
    EXPECT_TRUE(model.WorkingRegisters.Aliases.empty());
    EXPECT_TRUE(model.Interrupts.empty());
    EXPECT_TRUE(model.Constants.empty());
    EXPECT_EQ(model.ChipIOBitCount, 0);
    EXPECT_EQ(model.SRAM.Values.size(), 0x260u);
    EXPECT_EQ(model.SRAM.ImplementedBits[0x30], 255);
    EXPECT_FALSE(model.SRAM.ReadActions[kFree]);
    EXPECT_EQ(model.EEPROM.AddressWidth, 1);
    EXPECT_EQ(model.EEPROM.AvailableSize(), 256);
    EXPECT_EQ(model.Pgm.Words.size(), 4096u);
    sizes.EEPROMSize = 257;
    model.ChipLoaded(sizes);
    EXPECT_EQ(model.EEPROM.AddressWidth, 2);
    sizes.EEPROMSize = 0;
    model.ChipLoaded(sizes);
    EXPECT_EQ(model.EEPROM.AvailableSize(), 0);
}

TEST_F(ChipModelLifecycleTest, ChipSizesThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        void (*change)(TChipSizes&);
    };
    const Case cases[] = {
        {"negative program", [](TChipSizes& s) { s.ProgramSize = -1; }},
        {"huge program", [](TChipSizes& s) { s.ProgramSize = 0x400001; }},
        {"negative data", [](TChipSizes& s) { s.SRAMSize = -1; }},
        {"huge data", [](TChipSizes& s) { s.SRAMSize = 0x10001; }},
        {"huge EEPROM", [](TChipSizes& s) { s.EEPROMSize = 0x10001; }},
        {"ports past the end", [](TChipSizes& s) { s.PortsOrg = 0x430; }},
        {"negative ports", [](TChipSizes& s) { s.PortsSize = -64; }},
        {"registers past the end", [](TChipSizes& s) { s.RegistersOrg = 0x7FFFFFF0; }},
        {"SRAM origin past the end", [](TChipSizes& s) { s.SRAMOrg = 0x461; }},
    };
    for (const Case& c : cases) {
        TChipSizes sizes = SmallChip();
        c.change(sizes);
        EXPECT_THROW(model.ChipLoaded(sizes), std::invalid_argument) << c.what;
    }
}

} // namespace
} // namespace zk::test
