#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "zentrik/simulator/IntegerTable.h"

namespace zk {
namespace {

// Seven pixels a character, rows of 16, a quarter of 4.
const TCustomScreen screen;

TEST(IntegerTable, ValuesAreLittleEndianZeroExtendedAndClippedToTheMemory) {
    std::vector<uint8_t> memory = {0x00, 0x00, 0x00, 0x80, 0x12, 0x34};
    TIntegerItem item;
    item.Memory = &memory;
    item.Size = 4;
    item.Max = 0xFFFFFFFF;
    item.DisplayCode = 2;
    item.UpdateValue(-1, screen);
    EXPECT_EQ(item.ValueText, "2147483648");
    item.Address = 4;  // two of its bytes lie beyond the memory
    EXPECT_EQ(item.Value(), 0x3412u);
    item.SetValue(0xAABBCCDD);
    EXPECT_EQ(memory, (std::vector<uint8_t>{0, 0, 0, 0x80, 0xDD, 0xCC}));
    item.Address = -2;
    EXPECT_EQ(item.Value(), 0u);
    item.UpdateValue(-1, screen);
    EXPECT_FALSE(item.Changed);
    item.Address = 2;
    item.UpdateValue(5, screen);
    EXPECT_TRUE(item.Changed);
    item.UpdateValue(6, screen);
    EXPECT_FALSE(item.Changed);
}

TEST(IntegerTable, ColumnsAlignTheirCaptionsAndTheTablesStack) {
    std::vector<uint8_t> memory(32);
    TIntegerTables tables;
    tables.Tables.resize(2);
    TIntegerTable& a = tables.Tables[0];
    a.SetCount(4);
    a.SetColumns(2);
    const char* names[] = {"A", "BBB", "C", "DD"};
    for (int i = 0; i < 4; ++i) a.SetItem(i, names[i], {}, memory, i, 1, 255, false, screen);
    TIntegerTable& b = tables.Tables[1];
    b.SetCount(1);
    b.SetItem(0, "W", {}, memory, 24, 2, 65535, false, screen);
    const TPoint size = tables.Arrange(screen);
    // Column 0: "BBB : " is 42 pixels, values "00" 14 pixels.
    EXPECT_EQ(a.Items[0].ValueX, 4 + 42);
    EXPECT_EQ(a.Items[1].ValueX, 4 + 42);
    EXPECT_EQ(a.Items[1].Y, 4 + 16);
    EXPECT_EQ(a.SeparatorX, 46 + 14 + 4);
    // Column 1 starts two quarters after the values: "DD : " is 35 pixels.
    EXPECT_EQ(a.Items[2].ValueX, 46 + 14 + 8 + 35);
    EXPECT_EQ(a.Items[2].Y, a.Items[0].Y);
    EXPECT_EQ(a.Height, 4 + 2 * 16);
    EXPECT_EQ(b.Top, a.Height);
    EXPECT_EQ(size.Y, a.Height + b.Height);
    EXPECT_EQ(size.X, a.Width);
    EXPECT_EQ(b.Width, a.Width);
}

TEST(IntegerTable, SettingsAreStoredByNameAndTheFileKeepsItsForm) {
    std::vector<uint8_t> memory(4);
    TIntegerTable table;
    table.Section = "Working registers table 1";
    table.SetCount(2);
    table.SetItem(0, "W", {}, memory, 0, 2, 65535, false, screen);
    table.SetItem(1, "X", {}, memory, 2, 2, 65535, false, screen);
    table.Items[1].DisplayCode = 0;
    table.Items[1].Signed = true;
    table.Layout(screen);
    TIniFile ini("unused.ini");
    table.SaveToIni(ini);
    EXPECT_EQ(ini.Text(), "[Working registers table 1]\r\nCount=2\r\nCaption 0=W\r\nCode 0=3\r\nSigned 0=0\r\n"
                          "Caption 1=X\r\nCode 1=0\r\nSigned 1=1\r\n");

    ini.WriteInteger(table.Section, "Code 0", 7);  // outside the codes: hexadecimal
    TIntegerTable read;
    read.Section = table.Section;
    read.LoadFromIni(ini);
    read.SetCount(2);
    read.SetItem(0, "X", {}, memory, 0, 2, 65535, false, screen);
    read.SetItem(1, "W", {}, memory, 2, 2, 65535, false, screen);
    EXPECT_EQ(read.Items[0].DisplayCode, 0);
    EXPECT_TRUE(read.Items[0].Signed);
    EXPECT_EQ(read.Items[1].DisplayCode, 3);
}

} // namespace
} // namespace zk
