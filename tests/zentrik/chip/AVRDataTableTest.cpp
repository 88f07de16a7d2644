#include "zentrik/chip/AVRDataTable.h"

#include "../workspace/DataTableFixture.h"
#include "ChipModelFixture.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zk {
namespace {

using test::TTableLine;
using Page = std::vector<TTableLine>;

enum { SRAM, Regs, EE, IOR, Bits, Consts };

// Where an error points: the page that stayed current and the cell GotoSection shows.
struct ErrorPlace {
    int Page = -1, Section = -1, Line = -1, Column = -1;
    bool operator==(const ErrorPlace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ErrorPlace& p) {
    return out << "page " << p.Page << ", section " << p.Section << ", line " << p.Line << ", column " << p.Column;
}

class AVRDataTableTest : public test::ChipModelTest {
protected:
    void SetUp() override {
        ChipModelTest::SetUp();
        expression.SetNameCallback(model.ReferenceCallback(scanner));
    }

    void AddPages(const std::vector<Page>& pages) {
        table.ClearPages();
        for (const Page& lines : pages) {
            db.NewPage(db.PageCount());
            test::FillBlock(db.CurrentPage()->DataTable, lines);
            table.AddCurrentPage();
        }
    }

    // The error text, empty when every line was declared.
    std::string Declare() {
        place = {};
        try {
            table.DeclareAll();
        } catch (const EMessage& error) {
            for (int i = 0; i < db.PageCount(); ++i)
                if (db.Page(i) == db.CurrentPage()) place.Page = i;
            table.GotoSection(1);
            const TPD& block = db.CurrentPage()->DataTable;
            place.Section = block.Section;
            place.Line = block.Line;
            place.Column = block.Column;
            return error.what();
        }
        return {};
    }

    const TRegisterAliasRecord* Alias(const std::string& name) const {
        for (const auto& a : model.WorkingRegisters.Aliases)
            if (a.Name == name) return &a;
        return nullptr;
    }

    TDB db;
    TXStr scanner{testing::TempDir()};
    TExpression expression{scanner};
    TLineClipboard clipboard;
    TAVRDataTable table{db, scanner, expression, model, clipboard};
    ErrorPlace place;
};

TEST_F(AVRDataTableTest, SectionsAndColumns) {
    const std::vector<std::string> titles = {"SRAM:", "Working registers:", "EEPROM:", "I/O registers:", "I/O bits:", "Constants:"};
    ASSERT_EQ(table.SectionCount(), 6);
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(table.SectionTitle(s), titles[static_cast<size_t>(s)]);
        EXPECT_EQ(table.ColumnCount(s), AvrColumnCounts()[static_cast<size_t>(s)]);
        EXPECT_EQ(table.ColumnHead(s, table.ColumnCount(s) - 1), "Commentary");
        for (int c = 0; c < table.ColumnCount(s); ++c) EXPECT_EQ(table.ColumnWidth(s, c), 64);
    }
    EXPECT_EQ(table.ColumnHead(2, 4), "Value");
    EXPECT_EQ(table.ColumnHead(4, 1), "I/O bit");
}

struct ErrorCase {
    const char* Name;
    std::vector<Page> Pages;
    std::string Error;
    ErrorPlace Place;
};

TEST_F(AVRDataTableTest, ErrorsAndWhereTheyPoint) {
    const std::string declaredAsSRAM = AVRText(15) + " " + AVRText(37);
    const ErrorCase cases[] = {
        {"never declared, so unresolved twice", {{{Consts, {"A", "B+1"}}}}, "Can not define constant", {0, Consts, 0, 1}},
        {"unresolved on a later page", {{{Consts, {"A", "1"}}}, {{Consts, {"Cc", "2"}}, {Consts, {"D", "Nope*2"}}}},
         "Can not define constant", {1, Consts, 1, 1}},
        {"an unresolved count after a resolved address", {{{SRAM, {"buf1", "$100", "", "N"}}}}, "Can not define constant",
         {0, SRAM, 0, 3}},
        {"PORTB.8", {{{Bits, {"Led", "PORTB.8"}}}}, "Index is 8 ( Can be from 0 to 7 )", {0, Bits, 0, 1}},
        {"a nameless line with an address", {{{SRAM, {"xx"}}, {SRAM, {"", "$100"}}}}, "Name expected", {0, SRAM, 1, 0}},
        {"SRAM beyond its end", {{{SRAM, {"big", "$45F", "Word"}}}}, "SRAM address: 1120, out of limit: 1119",
         {0, SRAM, 0, 1}},
        {"registers beyond the last", {{{Regs, {"R", "31", "Word"}}}}, "Index is 32 ( Can be from 0 to 31)",
         {0, Regs, 0, 1}},
        {"a register index that is no number", {{{Regs, {"R", "x1"}}}}, "Can not define constant", {0, Regs, 0, 1}},
        {"EEPROM values at the usable size", {{{EE, {"e", "512", "", "", "1"}}}}, "EEPROM address: 512, out of limit: 511",
         {0, EE, 0, 1}},
        {"EEPROM values beyond it", {{{EE, {"e", "600", "", "", "1,2"}}}}, "EEPROM address: 600, out of limit: 511",
         {0, EE, 0, 1}},
        {"EEPROM values at a negative address", {{{EE, {"e", "-1", "", "", "1"}}}}, "EEPROM address: -1, below the lowest allowed: 0",
         {0, EE, 0, 1}},
        {"EEPROM beyond its end", {{{EE, {"e", "510", "DWord"}}}}, "EEPROM address: 513, out of limit: 511", {0, EE, 0, 1}},
        {"EEPROM at a negative address", {{{EE, {"e", "-3"}}}}, "EEPROM address: -3, below the lowest allowed: 0", {0, EE, 0, 1}},
        {"a negative EEPROM count", {{{EE, {"e", "10", "", "-1"}}}}, "EEPROM address: 8, out of limit: 511",
         {0, EE, 0, 3}},
        {"SRAM at a negative address", {{{SRAM, {"buf", "-5"}}}}, "SRAM address: -5, below the lowest allowed: 96", {0, SRAM, 0, 1}},
        {"SRAM over the I/O registers", {{{SRAM, {"buf", "$3F"}}}}, "SRAM address: 63, below the lowest allowed: 96",
         {0, SRAM, 0, 1}},
        {"a negative SRAM count", {{{SRAM, {"buf", "$100", "", "-2"}}}}, "SRAM address: 253, out of limit: 1119",
         {0, SRAM, 0, 3}},
        {"EEPROM data that does not fit", {{{EE, {"e", "510", "", "", "1,2,3"}}}}, "Out of memory", {0, EE, 0, 4}},
        {"EEPROM data into the last byte", {{{EE, {"e", "509", "", "", "1,2,3"}}}}, "Out of memory", {0, EE, 0, 4}},
        {"an unknown I/O register", {{{IOR, {"Out", "PORTQ"}}}}, "I/O Register name expected", {0, IOR, 0, 1}},
        {"an I/O bit without register", {{{Bits, {"b", "r5.1"}}}}, "I/O register name expected", {0, Bits, 0, 1}},
        {"an I/O bit without a dot", {{{Bits, {"b", "PORTB 1"}}}}, "\" . \" expected", {0, Bits, 0, 1}},
        {"an I/O bit without index", {{{Bits, {"b", "PORTB."}}}}, "Bit index expected", {0, Bits, 0, 1}},
        {"a constant without value", {{{Consts, {"K", ""}}}}, "Value expected", {0, Consts, 0, 1}},
        {"a name declared twice", {{{SRAM, {"buf1"}}, {Consts, {"K", "1"}}, {Consts, {"buf1", "2"}}}}, declaredAsSRAM,
         {0, Consts, 1, 0}},
        {"a reserved word", {{{Consts, {"Word", "2"}}}}, "Reserves word", {0, Consts, 0, 0}},
        {"a register part that clashes", {{{SRAM, {"AccH"}}, {Regs, {"Acc", "16", "Word"}}}}, declaredAsSRAM,
         {0, Regs, 0, 0}},
    };
    for (const ErrorCase& c : cases) {
        db.CloseAll();
        model.Reset();
        AddPages(c.Pages);
        EXPECT_EQ(Declare(), c.Error) << c.Name;
        EXPECT_EQ(place, c.Place) << c.Name;
        if (std::string(c.Name).starts_with("EEPROM values")) {
            EXPECT_TRUE(std::all_of(model.EEPROM.Values.begin(), model.EEPROM.Values.end(), [](uint8_t b) { return b == 255; }))
                << c.Name << ": nothing written";
        }
    }
}

TEST_F(AVRDataTableTest, SRAMVariablesFollowEachOther) {
    AddPages({{{SRAM, {"a", "", "Word", "3"}}, {SRAM, {"b"}}, {SRAM, {"cc", "$200", "DWord"}}, {SRAM, {"d", "", "Int16", "2"}}}});
    ASSERT_EQ(Declare(), "");
    const auto& names = model.SRAM.Names;
    ASSERT_EQ(names.size(), 4u);
    const struct {
        const char* Name;
        int32_t Address, Size, Count;
    } expected[] = {{"a", 0x60, 2, 3}, {"b", 0x66, 1, 1}, {"cc", 0x200, 4, 1}, {"d", 0x204, 2, 2}};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].Name, expected[i].Name);
        EXPECT_EQ(names[i].Address, expected[i].Address) << expected[i].Name;
        EXPECT_EQ(names[i].Size, expected[i].Size) << expected[i].Name;
        EXPECT_EQ(names[i].Count, expected[i].Count) << expected[i].Name;
    }
    EXPECT_EQ(model.SRAM.NextFree, 0x208);
}

TEST_F(AVRDataTableTest, WorkingRegisterAliasesAndTheirParts) {
    AddPages({{{Regs, {"Acc", "16", "Word"}}, {Regs, {"B1"}}, {Regs, {"D", "20", "DWord"}}, {Regs, {"T3", "", "Int24"}}}});
    ASSERT_EQ(Declare(), "");
    const struct {
        const char* Name;
        int32_t Number;
        uint8_t Size, Part;
    } expected[] = {{"Acc", 16, 2, 0}, {"AccL", 16, 1, 1}, {"AccH", 17, 1, 1}, {"B1", 18, 1, 0},
                    {"D", 20, 4, 0},   {"D0", 20, 1, 1},   {"D3", 23, 1, 1},   {"T3", 24, 3, 0},
                    {"T30", 24, 1, 1}, {"T32", 26, 1, 1}};
    for (const auto& e : expected) {
        const TRegisterAliasRecord* a = Alias(e.Name);
        ASSERT_NE(a, nullptr) << e.Name;
        EXPECT_EQ(a->Number, e.Number) << e.Name;
        EXPECT_EQ(a->Size, e.Size) << e.Name;
        EXPECT_EQ(a->PartFlag, e.Part) << e.Name;
    }
}

TEST_F(AVRDataTableTest, EEPROMValuesGoIntoTheImage) {
    AddPages({{{EE, {"list", "", "Byte", "", "1,2,3"}},
               {EE, {"wd", "", "Word", "", "$1234"}},
               {EE, {"str", "", "", "4", "\"ab\""}},
               {EE, {"last", "509", "", "", "7 8"}}}});
    ASSERT_EQ(Declare(), "");
    const auto& names = model.EEPROM.Names;
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].Count, 3) << "the count follows the values";
    EXPECT_EQ(names[1].Address, 3);
    EXPECT_EQ(names[2].Address, 5);
    EXPECT_EQ(names[2].Count, 4) << "a count larger than the values stays";
    const std::vector<uint8_t> head(model.EEPROM.Values.begin(), model.EEPROM.Values.begin() + 10);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 2, 3, 0x34, 0x12, 'a', 'b', 255, 255, 255}));
    EXPECT_EQ(model.EEPROM.Values[509], 7) << "the bytes before the last take values";
    EXPECT_EQ(model.EEPROM.Values[510], 8);
    EXPECT_EQ(model.EEPROM.NextFree, 511);
    EXPECT_EQ(model.EEPROM.DeclaredEnd, 510);
}

// A value list has room up to the byte before the last of the memory, whatever its format;
// a variable without values may still take the last byte.
TEST_F(AVRDataTableTest, AValueListLeavesTheLastEEPROMByte) {
    const int32_t usable = 512;
    for (const char* format : {"Byte", "Word", "DWord"})
        for (int32_t address : {0, 500, 505, 507, 508, 509, 510, 511})
            for (int values = 1; values <= 3; ++values) {
                const int size = format[0] == 'B' ? 1 : format[0] == 'W' ? 2 : 4;
                std::string list = "1";
                for (int i = 2; i <= values; ++i) list += "," + std::to_string(i);
                db.CloseAll();
                model.Reset();
                AddPages({{{EE, {"e", std::to_string(address), format, "", list}}}});
                const bool fits = address + values * size <= usable - 1;
                EXPECT_EQ(Declare(), fits ? "" : "Out of memory") << format << " " << address << " " << list;
            }
    db.CloseAll();
    model.Reset();
    AddPages({{{EE, {"e", "510", "", "", "1"}}, {EE, {"f"}}}});
    ASSERT_EQ(Declare(), "");
    EXPECT_EQ(model.EEPROM.Names.at(1).Address, 511);
    EXPECT_EQ(model.EEPROM.DeclaredEnd, 511);
}

// A later variable at a lower address must not hide the higher one: the stack limit and
// the EEPROM image end after the highest.
TEST_F(AVRDataTableTest, TheHighestVariableEndsTheMemoryInUse) {
    AddPages({{{SRAM, {"Buf", "$200", "", "16"}},
               {SRAM, {"Flag", "$60"}},
               {EE, {"Hi", "100", "Byte", "", "$11,$22"}},
               {EE, {"Lo", "0", "", "", "$77"}}}});
    ASSERT_EQ(Declare(), "");
    EXPECT_EQ(model.SRAM.NextFree, 0x61);
    EXPECT_EQ(model.SRAM.VariablesEnd, 0x210);
    EXPECT_EQ(model.EEPROM.NextFree, 1);
    EXPECT_EQ(model.EEPROM.DeclaredEnd, 101);
    EXPECT_EQ(model.EEPROM.ImageCount(), 102);

    // Both start again with the next pass.
    model.Reset();
    EXPECT_EQ(model.SRAM.VariablesEnd, 0x60);
    EXPECT_EQ(model.EEPROM.DeclaredEnd, -1);
}

// The first pass gives every value 0, so an address that lies in the registers then is
// no error yet.
TEST_F(AVRDataTableTest, TheFirstPassChecksNoAddress) {
    AddPages({{{SRAM, {"Buf", "$200"}}}});
    expression.SetCompilerPass(0);
    EXPECT_EQ(Declare(), "");
    expression.SetCompilerPass(1);
}

TEST_F(AVRDataTableTest, IORegisterAndBitAliases) {
    AddPages({{{IOR, {"Out", "PORTB", "leds"}}, {IOR, {"Sel", "p5"}}, {Bits, {"Led", "PORTB.3"}}, {Bits, {"Go", "Out . 1+1"}}}});
    ASSERT_EQ(Declare(), "");
    const auto& items = model.IORegisters.Items;
    ASSERT_EQ(items.size(), static_cast<size_t>(model.IORegisters.ChipCount) + 2);
    EXPECT_EQ(items[items.size() - 2].Name, "Out");
    EXPECT_EQ(items[items.size() - 2].IOAddress, kPortB);
    EXPECT_EQ(items.back().Name, "Sel");
    EXPECT_EQ(items.back().IOAddress, 5);
    const auto& bits = model.IOBits;
    ASSERT_EQ(bits.size(), static_cast<size_t>(model.ChipIOBitCount) + 2);
    EXPECT_EQ(bits[bits.size() - 2].Name, "Led");
    EXPECT_EQ(bits[bits.size() - 2].Bit, 3);
    EXPECT_EQ(bits[bits.size() - 2].IOAddress, kPortB);
    EXPECT_EQ(bits[bits.size() - 2].RegisterIndex, 0);
    EXPECT_EQ(bits.back().Name, "Go");
    EXPECT_EQ(bits.back().Bit, 2);
}

TEST_F(AVRDataTableTest, ValuesMayUseNamesDeclaredLater) {
    AddPages({{{SRAM, {"buf", "Base"}}, {Consts, {"A", "B+1"}}, {Consts, {"Cx", "A*2"}}},
              {{Consts, {"B", "5"}}, {Consts, {"Base", "$100"}}}});
    ASSERT_EQ(Declare(), "");
    EXPECT_EQ(db.CurrentPage(), db.Page(0)) << "page 0 is current again";
    const auto& k = model.Constants;
    ASSERT_EQ(k.size(), 4u);
    auto value = [&](const std::string& name) {
        for (const auto& c : k)
            if (c.Name == name) return c.Value;
        return -1;
    };
    EXPECT_EQ(value("A"), 6);
    EXPECT_EQ(value("Cx"), 12);
    EXPECT_EQ(model.SRAM.Names.at(0).Address, 0x100);

    // The next pass declares the same after the model's reset; the first pass gives 0s.
    model.Reset();
    expression.SetCompilerPass(0);
    ASSERT_EQ(Declare(), "");
    EXPECT_EQ(model.Constants.size(), 4u);
    EXPECT_EQ(model.SRAM.Names.at(0).Address, 0);
    model.Reset();
    expression.SetCompilerPass(1);
    ASSERT_EQ(Declare(), "");
    EXPECT_EQ(model.SRAM.Names.at(0).Address, 0x100);
}

// A line may wait once for each of its fields: here the address in the first sweep and the
// count (whose constant itself waits for the second page) in the second.
TEST_F(AVRDataTableTest, ALineWaitsAgainForALaterField) {
    AddPages({{{SRAM, {"buf", "Base", "", "Cnt"}}, {Consts, {"Base", "$100"}}, {Consts, {"Cnt", "Mx+1"}}},
              {{Consts, {"Mx", "2"}}}});
    ASSERT_EQ(Declare(), "");
    ASSERT_EQ(model.SRAM.Names.size(), 1u);
    EXPECT_EQ(model.SRAM.Names[0].Address, 0x100);
    EXPECT_EQ(model.SRAM.Names[0].Count, 3);

    db.CloseAll();
    model.Reset();
    AddPages({{{SRAM, {"buf", "Base", "", "Never"}}, {Consts, {"Base", "$100"}}}});
    EXPECT_EQ(Declare(), "Can not define constant");
    EXPECT_EQ(place, (ErrorPlace{0, SRAM, 0, 3}));
}

TEST_F(AVRDataTableTest, DisabledAndNamelessLinesAreSkipped) {
    AddPages({{{Consts, {"K", "1"}},
               {Consts, {"K", "2", "twice, but disabled"}, true},
               {Consts, {"", "", "only a comment"}},
               {Consts, {"", "", ""}},
               {Consts, {"L", "K+1"}},
               {SRAM, {"buf1", "Nope", "Bad", "x", "disabled lines are not parsed"}, true}}});
    ASSERT_EQ(Declare(), "");
    ASSERT_EQ(model.Constants.size(), 2u);
    EXPECT_EQ(model.Constants[0].Value, 1);
    EXPECT_EQ(model.Constants[1].Name, "L");
    EXPECT_EQ(model.Constants[1].Value, 2);
    EXPECT_TRUE(model.SRAM.Names.empty());
}

TEST_F(AVRDataTableTest, SkipLineReadsTheWholeLine) {
    AddPages({{{IOR, {"A1", "PORTB"}}, {IOR, {"", "", "note"}}, {IOR, {"A2", "GICR"}}}});
    ASSERT_EQ(Declare(), "");
    const auto& items = model.IORegisters.Items;
    ASSERT_EQ(items.size(), static_cast<size_t>(model.IORegisters.ChipCount) + 2);
    EXPECT_EQ(items.back().Name, "A2");
    EXPECT_EQ(items.back().IOAddress, kGICR);
}

} // namespace
} // namespace zk
