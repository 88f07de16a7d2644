#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "zentrik/simulator/DbgMap.h"

namespace zk {
namespace {

// Seven pixels a character, rows of 16 with text 14 high, a quarter of 4.
const TCustomScreen screen;

TEST(DbgMap, CellsPerRowAndTheMiddleGapFollowTheCodeAndTheCellSize) {
    struct TCase {
        int ItemSize;
        uint8_t Code;
        int Cells;
        int Gap;
    };
    const TCase cases[] = {{1, 0, 4, -1}, {1, 1, 8, -1}, {1, 2, 10, 4}, {1, 3, 16, 7}, {1, 4, 16, 7},
                           {2, 0, 2, -1}, {2, 1, 4, -1}, {2, 2, 5, -1}, {2, 3, 8, -1}, {2, 4, 16, 7}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ItemSize << "/" << int(c.Code));
        TDbgMap map;
        map.SetItemSize(c.ItemSize);
        map.DataCode = c.Code;
        EXPECT_EQ(map.CellsPerRow(), c.Cells);
        const TDbgMap::TLayout layout = map.Layout(screen);
        EXPECT_EQ(layout.MiddleGap, c.Gap);
        if (c.Gap >= 0) {  // the extra quarter row after the gap cell
            EXPECT_EQ(map.CellRight(layout, c.Gap + 1, screen) - map.CellRight(layout, c.Gap, screen),
                      layout.ItemStep + screen.Quarter);
        }
    }
}

TEST(DbgMap, RowsAddressesAndCellValues) {
    std::vector<uint8_t> bytes(17);
    bytes[16] = 0xAB;
    TDbgMap map;
    map.Memory = TMemoryRange::Bytes(bytes, 0, 17);
    EXPECT_EQ(map.TotalRows(), 2);
    EXPECT_EQ(map.CellText(16), "AB");
    EXPECT_EQ(map.AddressText(16), "10");

    // Program words are little-endian bytes: byte 6 is the low byte of word 3.
    std::vector<uint16_t> words = {0, 0, 0, 0x1234, 0};
    TDbgMap pgm;
    pgm.Memory = TMemoryRange::Words(words, 10);
    pgm.SetItemSize(2);
    EXPECT_EQ(pgm.AddressOf(6), 3);
    EXPECT_EQ(pgm.CellText(6), "1234");
    EXPECT_EQ(pgm.Memory.Get(6), 0x34);
    pgm.Memory.Write(6, 2, 0xBEEF);
    EXPECT_EQ(words[3], 0xBEEF);
    pgm.Memory.Write(8, 4, 0x11112222);  // the bytes past the range stay untouched
    EXPECT_EQ(words[4], 0x2222);
}

// Digits come from the largest address the range shows.
TEST(DbgMap, AddressesKeepTheirHighDigits) {
    std::vector<uint8_t> data(0x1100);
    TDbgMap sram;
    sram.Memory = TMemoryRange::Bytes(data, 0x100, 0x1000);
    sram.BaseAddress = 0x100;
    EXPECT_EQ(sram.AddressText(0), "0100");
    EXPECT_EQ(sram.AddressText(0xFFF), "10FF");

    std::vector<uint8_t> small(0xE0);
    TDbgMap binary;
    binary.Memory = TMemoryRange::Bytes(small, 0x60, 0x80);
    binary.BaseAddress = 0x60;
    binary.AddressCode = 0;
    EXPECT_EQ(binary.AddressText(0x7F), "11011111");
}

TEST(DbgMap, HoverFindsTheCellTextUnderTheMouse) {
    std::vector<uint8_t> bytes(40);
    TDbgMap map;
    map.Memory = TMemoryRange::Bytes(bytes, 0, 40);
    const TDbgMap::TLayout layout = map.Layout(screen);
    const int right = map.CellRight(layout, 2, screen);
    EXPECT_EQ(map.CellAt(right, 5, screen), 2);
    EXPECT_EQ(map.CellAt(right - 14, 5, screen), 2);
    EXPECT_EQ(map.CellAt(right - 15, 5, screen), -1);
    EXPECT_EQ(map.CellAt(right, 16 + 5, screen), 18);
    EXPECT_EQ(map.CellAt(right, 16, screen), -1);       // on the row's top edge
    EXPECT_EQ(map.CellAt(right, 2 * 16 + 5, screen), 34);
    EXPECT_EQ(map.CellAt(map.CellRight(layout, 8, screen), 2 * 16 + 5, screen), -1);  // past the end
    map.FirstRow = 1;
    EXPECT_EQ(map.CellAt(right, 5, screen), 18);
}

TEST(DbgMap, SettingsTakeOnlyWhatTheMapKnows) {
    TIniFile ini("unused.ini");
    const std::string section = "SRAM Map";
    TDbgMap map;
    map.DataCode = 0;
    map.Signed = true;
    map.SaveToIni(ini, section);
    EXPECT_EQ(ini.Text(), "[SRAM Map]\r\nData code=0\r\nAddress code=3\r\nBytes=1\r\nSigned=1\r\n");
    ini.WriteInteger(section, "Bytes", 5);
    ini.WriteInteger(section, "Address code", 4);
    ini.WriteInteger(section, "Data code", -1);
    TDbgMap read;
    read.LoadFromIni(ini, section);
    EXPECT_EQ(read.ItemSize, 1);
    EXPECT_EQ(read.AddressCode, 3);
    EXPECT_EQ(read.DataCode, 3);
    EXPECT_TRUE(read.Signed);
}

} // namespace
} // namespace zk
