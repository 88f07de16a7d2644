#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "zentrik/simulator/DbgWatch.h"

namespace zk {
namespace {

const TCustomScreen screen;

class DbgWatch : public testing::Test {
protected:
    DbgWatch() {
        list_.Memory = TMemoryRange::Bytes(memory_, 0, 64);
        list_.LastAddress = 63;
        list_.Symbols = {{"a", 0, 1, 10}, {"b", 10, 2, 1}, {"c", 12, 4, 2}, {"d", 60, 4, 3}};
        list_.ShowAll();
    }
    TDbgWatchItem& Watch(const std::string& name) {
        for (TDbgWatchItem& w : list_.Watches)
            if (w.Name == name) return w;
        throw std::runtime_error("no watch " + name);
    }

    std::vector<uint8_t> memory_ = std::vector<uint8_t>(64);
    TDbgWatchList list_;
};

TEST_F(DbgWatch, RowsFollowTheElementSizeAndTheCode) {
    struct TCase {
        int32_t Bytes;
        int32_t Count;
        uint8_t Code;
        int Rows;
    };
    const TCase cases[] = {{1, 10, 2, 1}, {1, 10, 3, 1}, {1, 10, 0, 3}, {3, 5, 3, 2}, {3, 4, 3, 1},
                           {4, 3, 0, 3}, {2, 17, 4, 2}, {1, 0, 3, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Bytes << "x" << c.Count << " code " << int(c.Code));
        TDbgWatchItem w;
        w.Bytes = c.Bytes;
        w.Count = c.Count;
        w.DisplayCode = c.Code;
        EXPECT_EQ(list_.WatchRows(w), c.Rows);
    }
}

TEST_F(DbgWatch, ElementsAreZeroExtendedAndClippedToTheMemory) {
    TDbgWatchItem& c = Watch("c");
    c.DisplayCode = 2;
    memory_[15] = 0x80;
    EXPECT_EQ(list_.ElementText(c, 0), "2147483648");
    TDbgWatchItem& d = Watch("d");  // its last two elements lie beyond the 64 bytes
    memory_[63] = 0x12;
    EXPECT_EQ(list_.ElementValue(d, 0), 0x12000000u);
    EXPECT_EQ(list_.ElementValue(d, 2), 0u);
    list_.SetElementValue(d, 1, 0xFFFFFFFF);
    EXPECT_EQ(memory_.size(), 64u);
}

TEST_F(DbgWatch, BindTakesTheSymbolsAndDropsTheVanished) {
    Watch("b").DisplayCode = 0;
    list_.Symbols = {{"b", 20, 2, 3}, {"x", 0, 1, 1}};
    list_.FirstRow = 2;
    list_.Bind();
    ASSERT_EQ(list_.Watches.size(), 1u);
    EXPECT_EQ(list_.Watches[0].Name, "b");
    EXPECT_EQ(list_.Watches[0].Address, 20);
    EXPECT_EQ(list_.Watches[0].Count, 3);
    EXPECT_EQ(list_.Watches[0].DisplayCode, 0);
    EXPECT_EQ(list_.FirstRow, 0);
    list_.Add({1, 0, 7});
    EXPECT_EQ(list_.Watches.size(), 2u);
    EXPECT_EQ(list_.Watches[1].Name, "x");
}

TEST_F(DbgWatch, CtrlAndShiftClicksSelectRangesFromTheAnchor) {
    list_.ClickSelect(1, true, false);
    EXPECT_EQ(list_.Anchor, 1);
    list_.ClickSelect(3, false, true);
    std::vector<bool> selected;
    for (const TDbgWatchItem& w : list_.Watches) selected.push_back(w.Selected);
    EXPECT_EQ(selected, (std::vector<bool>{false, true, true, true}));
    list_.ClickSelect(2, true, false);
    EXPECT_FALSE(list_.Watches[2].Selected);
    EXPECT_EQ(list_.Anchor, -1);
    list_.ClickSelect(0, false, true);  // no anchor: only the watch clicked
    EXPECT_TRUE(list_.Watches[0].Selected);
    EXPECT_FALSE(list_.Watches[2].Selected);

    list_.SetDataCode(0);
    EXPECT_EQ(list_.Watches[2].DisplayCode, 3);
    EXPECT_EQ(list_.Watches[3].DisplayCode, 0);
    list_.DeleteSelected();
    ASSERT_EQ(list_.Watches.size(), 1u);
    EXPECT_FALSE(list_.AnySelected());
    list_.SetDataCode(2);
    EXPECT_EQ(list_.Watches[0].DisplayCode, 2);
}

TEST_F(DbgWatch, HintsNamesAndSizes) {
    EXPECT_EQ(list_.ElementHint(Watch("b"), 0), "Address: 0A\r\n( Hexadecimal )");
    EXPECT_EQ(list_.ElementHint(Watch("a"), 9), "Index: 9\r\nAddress: 09\r\n( Hexadecimal )");
    EXPECT_EQ(list_.ElementName(Watch("a"), 9), "a. index: 9");
    EXPECT_EQ(list_.ElementName(Watch("b"), 0), "b");
    TDbgWatchItem& b = Watch("b");
    EXPECT_EQ(list_.MaxCount(b, 4), 13);
    list_.SetSize(b, 4, 100);
    EXPECT_EQ(b.Count, 13);
    EXPECT_EQ(b.Bytes, 4);
}

TEST_F(DbgWatch, HitsFindNamesAndElements) {
    const TDbgWatchList::TLayout layout = list_.Layout(screen);
    EXPECT_EQ(layout.NameWidth, 28);  // "a : "
    const TDbgWatchList::THit name = list_.HitAt(20, 16 + 3, screen);
    EXPECT_EQ(name.Item, 1);
    EXPECT_EQ(name.Element, -1);
    const int cell = list_.CellWidth(Watch("a"), screen);
    const TDbgWatchList::THit element = list_.HitAt(layout.NameWidth + 3 * cell - 2, 3, screen);
    EXPECT_EQ(element.Item, 0);
    EXPECT_EQ(element.Element, 2);
    EXPECT_EQ(list_.HitAt(layout.NameWidth + 3 * cell - 2, 15, screen).Item, -1);  // between the rows
    list_.FirstRow = 1;
    EXPECT_EQ(list_.HitAt(20, 3, screen).Item, 1);
}

TEST_F(DbgWatch, SettingsKeepNamesCodesAndSigns) {
    Watch("b").Signed = true;
    Watch("c").DisplayCode = 4;
    list_.Watches.resize(3);
    list_.ShowAddress = true;
    TIniFile ini("unused.ini");
    list_.SaveToIni(ini, "SRAM Watch");
    EXPECT_EQ(ini.Text(), "[SRAM Watch]\r\nAddress code=3\r\nShow address=1\r\nItem count=3\r\n"
                          "Item name 0=a\r\nItem code 0=3\r\nItem signed 0=0\r\n"
                          "Item name 1=b\r\nItem code 1=3\r\nItem signed 1=1\r\n"
                          "Item name 2=c\r\nItem code 2=4\r\nItem signed 2=0\r\n");
    ini.WriteInteger("SRAM Watch", "Address code", 4);
    ini.WriteInteger("SRAM Watch", "Item code 0", 9);
    TDbgWatchList read;
    read.AddressCode = 1;
    read.LoadFromIni(ini, "SRAM Watch");
    EXPECT_EQ(read.AddressCode, 1);
    ASSERT_EQ(read.Watches.size(), 3u);
    EXPECT_EQ(read.Watches[0].DisplayCode, 3);
    EXPECT_TRUE(read.Watches[1].Signed);
    read.Symbols = {{"c", 1, 1, 1}};
    read.Bind();
    ASSERT_EQ(read.Watches.size(), 1u);
    EXPECT_EQ(read.Watches[0].DisplayCode, 4);
}

} // namespace
} // namespace zk
