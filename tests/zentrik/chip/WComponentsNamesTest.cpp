/*
 * Checks how the chip model resolves names read from a source line. It covers reserved words,
 * register and port notation, the alias, port, bit, variable, constant, label and interrupt
 * tables, the name index, new-name checks, byte selectors and expression callbacks. Each test sets
 * a line on the one shared TXStr through At, calls a model lookup, then checks the result and
 * where the scanner was left. A found name moves the position past it, and a miss leaves it at the
 * name's start.
 */
#include "ChipModelFixture.h"

#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <vector>

namespace zk::test {
namespace {

// Label table kept in a plain vector: FindLabel ignores case and returns the first match or -1,
// and callers must pass LabelName and LabelAddress an index below LabelCount.
class Labels : public ILabelTable {
public:
    std::vector<std::pair<std::string, int32_t>> items;
    int32_t LabelCount() const override { return static_cast<int32_t>(items.size()); }
    std::string_view LabelName(int32_t i) const override { return items[static_cast<std::size_t>(i)].first; }
    int32_t FindLabel(std::string_view name) const override {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (EqualNoCase(items[i].first, name)) return static_cast<int32_t>(i);
        return -1;
    }
    int32_t LabelAddress(int32_t i) const override { return items[static_cast<std::size_t>(i)].second; }
};

class NamesTest : public ChipModelTest {
protected:
    // Gives each table one or two known records for the lookups to hit; the model reads labels
    // through a pointer, so the labels member must stay alive while the model uses it.
    void SetUp() override {
        ChipModelTest::SetUp();
        model.Interrupts.push_back({0, -1, -1, -1, "RESET", "", "", 1, 1, "Reset"});
        model.Interrupts.push_back({1, -1, -1, -1, "ANA_COMP", "ACI", "", 1, 1, "Analog comparator"});
        model.SRAM.Names.push_back({"Counter", 0x0123, 1, 1});
        model.EEPROM.Names.push_back({"Table", 0x0040, 1, 16});
        model.Constants.push_back({"Limit", 0x11223344});
        model.Constants.push_back({"Minus", -1});
        model.WorkingRegisters.Aliases.push_back({"Temp", 16, 1, 0});
        labels.items = {{"Loop", 0x0234}, {"Done", 7}};
        model.Labels = &labels;
    }

    // Scans Line from its first non-blank character.
    TXStr& At(const std::string& line) {
        scanner.SetLine(line);
        return scanner;
    }

    Labels labels;
    TXStr scanner{testing::TempDir()};
};

// A reserved word counts as a whole name in any case; the scanner moves past it only.
TEST_F(NamesTest, ReservedWordsAreWholeNamesInAnyCase) {
    const struct { const char* line; bool reserved; } cases[] = {
        {"C", true},      {"y->r0", true},   {"Jmp 5", true},  {"rEtI", true},   {"SLEEP", true},
        {"dword", true},  {"INT24:", true},  {"eevar", true},  {"Spm", true},    {"ee.1", true},
        {"CC", false},    {"SLEEPS", false}, {"Int64", false}, {"Int8x", false}, {"JMP_", false},
        {"RET1", false},  {"A", false},      {"R", false},     {"8", false},     {"_C", false},
        {"->C", false},   {"", false},       {"DWORDS", false}, {"VARIABLE", false},
    };
    // A reserved word moves the position by exactly the length of the leading name, so "y->r0"
    // moves it by one and "INT24:" by five; anything else leaves it in place.
    for (const auto& k : cases) {
        TXStr& x = At(k.line);
        const int start = x.Position();
        EXPECT_EQ(TWComponents::IsReservedWord(x), k.reserved) << k.line;
        EXPECT_EQ(x.Position(), k.reserved ? start + static_cast<int>(TXStr::NameOf(k.line).size()) : start) << k.line;
    }
}

TEST_F(NamesTest, RegisterNotation) {
    struct Case {
        const char* line;
        int32_t number;  // -1: not the standard notation
        int end;
    };
    // "R$1F" reads its number in hex and stops at 4; "R32" is past r31 and "R 5" has a blank, so
    // both are refused and the position stays at 0.
    const Case cases[] = {{"r16", 16, 3}, {"R16,r1", 16, 3}, {"R0", 0, 2}, {"R31", 31, 3}, {"R$1F", 31, 4},
                          {"R32", -1, 0}, {"Rate", -1, 0},   {"R 5", -1, 0}, {"x16", -1, 0}};
    for (const Case& c : cases) {
        // Current is cleared each round so a match left from the previous case cannot pass the
        // checks.
        model.WorkingRegisters.Current = {};
        EXPECT_EQ(model.ParseRegisterNumber(At(c.line)), c.number >= 0) << c.line;
        EXPECT_EQ(scanner.Position(), c.end) << c.line;
        if (c.number >= 0) {
            EXPECT_EQ(model.WorkingRegisters.Current.Number, c.number) << c.line;
            EXPECT_EQ(model.WorkingRegisters.Current.Size, 1);
            EXPECT_EQ(model.WorkingRegisters.Current.Position, c.end);
        }
    }
    // The stored name is the register text as written, stopping before "->".
    model.ParseRegisterNumber(At("r16->PORTB"));
    EXPECT_EQ(model.WorkingRegisters.Current.Name, "r16");
}

TEST_F(NamesTest, RegisterAliasesMatchWithoutRegardToCase) {
    // "xl" matches a stored alias "XL", register 26, regardless of case, and the scan stops before
    // "+1".
    ASSERT_TRUE(model.FindRegisterName(At("xl+1")));
    EXPECT_EQ(model.WorkingRegisters.Current.Number, 26);
    EXPECT_EQ(model.WorkingRegisters.Current.Name, "XL");
    EXPECT_EQ(scanner.Position(), 2);
    ASSERT_TRUE(model.FindRegisterName(At("temp")));
    EXPECT_EQ(model.WorkingRegisters.Current.Number, 16);
    // The earlier record wins.
    model.WorkingRegisters.Aliases.push_back({"temp", 20, 1, 0});
    ASSERT_TRUE(model.FindRegisterName(At("TEMP")));
    EXPECT_EQ(model.WorkingRegisters.Current.Number, 16);
    // A longer name that only starts with an alias is a miss, and the position goes back to 0.
    EXPECT_FALSE(model.FindRegisterName(At("Temporary")));
    EXPECT_EQ(scanner.Position(), 0);
    ASSERT_TRUE(model.FindRegisterName(At("Z")));
    EXPECT_EQ(model.WorkingRegisters.Current.Size, 2);
}

TEST_F(NamesTest, RegisterDeclarationsAddTheirPartsAndMoveTheCursor) {
    auto& registers = model.WorkingRegisters;
    const auto before = registers.Aliases.size();
    std::vector<std::string> parts;
    auto keep = [&](const std::string& part) { parts.push_back(part); };
    // A two-register alias gets parts ending in L and H, while a longer one gets parts numbered
    // from 0.
    registers.Declare("Acc", 16, 2, keep);
    registers.Declare("Long", registers.NextNumber, 3, keep);
    EXPECT_EQ(parts, (std::vector<std::string>{"AccL", "AccH", "Long0", "Long1", "Long2"}));
    // Acc takes 16 and 17, leaving the cursor at 18; Long then takes 18 to 20, so the cursor ends
    // at 21.
    EXPECT_EQ(registers.NextNumber, 21);
    // Seven records: each alias itself plus its parts, 1+2 for Acc and 1+3 for Long.
    ASSERT_EQ(registers.Aliases.size(), before + 7);
    const TRegisterAliasRecord& long2 = registers.Aliases.back();
    EXPECT_EQ(long2.Name, "Long2");
    EXPECT_EQ(long2.Number, 20);
    EXPECT_EQ(long2.PartFlag, 1);

    // An alias past r31 is refused whole, before any part is asked for.
    parts.clear();
    // Four registers from 30 reach 33, the index named in the message; the cursor and table stay
    // as they were.
    EXPECT_EQ(MessageOf([&] { registers.Declare("Big", 30, 4, keep); }), "Index is 33 ( Can be from 0 to 31)");
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(registers.Aliases.size(), before + 7);
    EXPECT_EQ(registers.NextNumber, 21);
}

TEST_F(NamesTest, PortNotationAndNames) {
    // Port notation accepts 0 to 63, so "P64" is refused and the position is kept.
    ASSERT_TRUE(model.ParsePortNumber(At("p63")));
    EXPECT_EQ(model.IORegisters.Current.IOAddress, 63);
    EXPECT_EQ(model.IORegisters.Current.Kind, 1);
    EXPECT_FALSE(model.ParsePortNumber(At("P64")));
    EXPECT_EQ(scanner.Position(), 0);
    // The lookup stops at the dot, leaving the bit selector at 5 for the caller.
    ASSERT_TRUE(model.FindPortName(At("portb.3")));
    EXPECT_EQ(model.IORegisters.Current.IOAddress, kPortB);
    EXPECT_EQ(model.IORegisters.Current.Name, "PORTB");
    EXPECT_EQ(scanner.Position(), 5);
    EXPECT_FALSE(model.FindPortName(At("PORTC")));
}

TEST_F(NamesTest, OtherTablesGiveTheirIndex) {
    // Each lookup returns the record's index in its own table or -1, matching without regard to
    // case; "Table" is an EEPROM name, so the SRAM search misses.
    EXPECT_EQ(model.FindIOBitName(At("int0")), BitIndex("INT0"));
    EXPECT_EQ(model.FindSRAMVariable(At("counter")), 0);
    EXPECT_EQ(model.FindEEPROMVariable(At("Table")), 0);
    EXPECT_EQ(model.FindConstantName(At("Minus")), 1);
    EXPECT_EQ(model.FindLabelName(At("done")), 1);
    EXPECT_EQ(model.FindInterruptName(At("ana_comp")), 1);
    EXPECT_EQ(model.FindSRAMVariable(At("Table")), -1);
    EXPECT_EQ(scanner.Position(), 0);
    // With no label table set, a label lookup is a miss.
    model.Labels = nullptr;
    EXPECT_EQ(model.FindLabelName(At("Loop")), -1);
}

// The index must give what a walk in table order gave: the first record of a name,
// whole names only, also after the table was cut back and filled again.
TEST_F(NamesTest, NameIndexFindsTheFirstRecordOfAName) {
    model.Constants.push_back({"LIMIT", 2});
    model.Constants.push_back({"Step+1", 3});
    // "limit+1" reads only "Limit" and finds record 0 before the copy at 2. "Limits" and "Lim" are
    // not whole matches. "step" finds record 3, so the stored "Step+1" is matched by its leading
    // name.
    const struct {
        const char* Line;
        int32_t Index;
        int Position;
    } lookups[] = {{"limit+1", 0, 5}, {"LIMIT", 0, 5}, {"Limits", -1, 0}, {"Lim", -1, 0},
                   {"step", 3, 4},     {"Step+1", 3, 4}, {"+1", -1, 0}};
    for (const auto& l : lookups) {
        EXPECT_EQ(model.FindConstantName(At(l.Line)), l.Index) << l.Line;
        EXPECT_EQ(scanner.Position(), l.Position) << l.Line;
    }
    // Cutting the table back to one record must also drop "Minus" from the index.
    model.Constants.resize(1);
    EXPECT_EQ(model.FindConstantName(At("Minus")), -1);
    model.Constants.push_back({"minus", 5});
    model.Constants.push_back({"Minus", 6});
    // Of the two records added after the cut, the earlier one, index 1, wins.
    EXPECT_EQ(model.FindConstantName(At("MINUS")), 1);
    model.Reset();
    EXPECT_EQ(model.FindConstantName(At("Limit")), -1);
    // Reset empties the declared constants but keeps the chip's own bit names.
    EXPECT_EQ(model.FindIOBitName(At("portb3")), 3) << "the chip's bits stay after a reset";
}

// The index tells names apart by their first character before it hashes: letters in
// either case, digits and "_" each start names of their own, and a name once taken out
// or cleared is not found by its first character alone.
TEST(NameIndex, FirstCharactersTellNamesApart) {
    TNameIndex index;
    EXPECT_EQ(index.Find("a"), -1);
    index.Add("alpha", 0);
    index.Add("_b", 1);
    index.Add("9c", 2);
    index.Add("Zeta", 3);
    // Lookups ignore case but need the whole name: a prefix, a different first character, a
    // trailing blank or an empty name all miss.
    const struct { const char* name; int32_t index; } lookups[] = {
        {"ALPHA", 0}, {"Alpha", 0}, {"_B", 1}, {"9C", 2}, {"zeta", 3}, {"ZETA", 3},
        {"alph", -1}, {"_c", -1}, {"8c", -1}, {"?c", -1}, {"", -1}, {"beta", -1},
        {"\x7F", -1}, {"!lpha", -1}, {"Alpha ", -1},
    };
    for (const auto& l : lookups) EXPECT_EQ(index.Find(l.name), l.index) << l.name;
    // Truncate keeps the first two entries, so "9c" at index 2 goes and "_b" at 1 stays.
    index.Truncate(2);
    EXPECT_EQ(index.Find("9c"), -1);
    EXPECT_EQ(index.Find("_b"), 1);
    index.clear();
    EXPECT_EQ(index.Find("alpha"), -1);
    // After clear, the index can be filled again and returns the new index.
    index.Add("Alpha", 7);
    EXPECT_EQ(index.Find("aLPHA"), 7);
}

TEST_F(NamesTest, CheckNewNameTestsInOrder) {
    struct Case {
        const char* line;
        bool interruptLabel;
        const char* message;  // "" when the name may be declared
    };
    // Cases follow the order of CheckNewName's tests. First comes a missing name: empty, comment,
    // digit or "@". Then reserved words, then the register, port, bit, SRAM, EEPROM, constant and
    // label tables, then interrupt names unless interruptLabel is set, and last register and port
    // notation. "R31x" counts as notation even with letters after it, while "r32" and "p64" are
    // out of range and free to declare.
    const Case cases[] = {
        {"", false, "Name expected"},
        {"   // comment", false, "Name expected"},
        {"5abc", false, "Name expected"},
        {"@x", false, "Name expected"},
        {"word", false, "Reserves word"},
        {"EEVAR", false, "Reserves word"},
        {"c", false, "Reserves word"},
        {"xl", false, "Name is already declared as register name"},
        {"temp", false, "Name is already declared as register name"},
        {"PortB", false, "Name is already declared as port name"},
        {"INT0", false, "Name is already declared as I/O register bit name"},
        {"Counter", false, "Name is already declared as SRAM addresses name"},
        {"TABLE", false, "Name is already declared as EEPROM addresses name"},
        {"Limit", false, "Name is already declared as constant name"},
        {"Loop", false, "Name is already declared as label name"},
        {"ANA_COMP", false, "It is standard interrupts name"},
        {"ANA_COMP", true, ""},
        {"r5", false, "It is standard notification of the register"},
        {"R31x", false, "It is standard notification of the register"},
        {"p5", false, "It is standard notification of the port"},
        {"r32", false, ""},
        {"p64", false, ""},
        {"Counter2", false, ""},
        {"_new", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] { model.CheckNewName(At(c.line), c.interruptLabel); }), c.message)
            << '"' << c.line << '"';
}

TEST_F(NamesTest, CheckNewNameOrderAndScannerPlace) {
    // A name that is a constant and a label is reported as the constant.
    labels.items.push_back({"Limit", 3});
    EXPECT_EQ(MessageOf([&] { model.CheckNewName(At("Limit"), false); }),
              "Name is already declared as constant name");
    // A bit name that is also a vector name is reported as the bit.
    model.Interrupts.push_back({2, -1, -1, -1, "INT0", "INTF0", "", 1, 1, "External 0"});
    EXPECT_EQ(MessageOf([&] { model.CheckNewName(At("INT0"), true); }),
              "Name is already declared as I/O register bit name");

    // Starting at 1, the check skips the two blanks and leaves the position at 3, the start of
    // "Speed", not past it.
    scanner.SetLine("x  Speed Int16");
    scanner.SetPosition(1);
    model.CheckNewName(scanner, false);
    EXPECT_EQ(scanner.Position(), 3);
    try {
        model.CheckNewName(At("  Counter"), false);
        FAIL();
    } catch (const EAVRMessage& e) {
        EXPECT_EQ(e.Index(), 15);
        // Column 2 is where "Counter" starts after the blanks, and the scanner is left there too.
        EXPECT_EQ(e.Column(), 2);
        EXPECT_EQ(scanner.Position(), 2);
    }
}

TEST_F(NamesTest, ByteSelector) {
    struct Case {
        const char* line;
        int64_t value;
        const char* message;
    };
    // "@Counter" gives the whole 0x123, .0 its low byte 0x23 and .1 0x01, while bytes 3 to 7 are
    // 0. "#h3" selects byte 3 of 0x11223344, which is 0x11.
    const Case cases[] = {
        {"@Counter", 0x123, ""},
        {"@Counter.0", 0x23, ""},
        {"@Counter.1", 0x01, ""},
        {"@Counter.3", 0x00, ""},
        {"@Counter.7", 0x00, ""},
        {"@Counter.8", 0, "Byte number can be from 0 to 7"},
        {"@Counter.", 0, "Byte number expected"},
        {"@Counter.x", 0, "Byte number expected"},
        {"Limit.2", 0x22, ""},
        {"Limit.#h3", 0x11, ""},
        {"Minus", 0xFFFFFFFF, ""},  // values are 32-bit
        {"Minus.3", 0xFF, ""},
    };
    for (const Case& c : cases) {
        TNameValue result;
        bool found = false;
        EXPECT_EQ(MessageOf([&] { found = model.ResolveReference(At(c.line), result); }), c.message) << c.line;
        if (*c.message == 0) {
            EXPECT_TRUE(found) << c.line;
            EXPECT_EQ(result.Value, c.value) << c.line;
            // A successful reference also reads its selector, so the scanner ends at the line's
            // end.
            EXPECT_TRUE(scanner.AtEnd()) << c.line;
        }
    }
}

TEST_F(NamesTest, ReferencesTryVariablesConstantsAndLabelsInOrder) {
    TNameValue result;
    // Table's address 0x40 is read, and the scan stops before "+1" at 6.
    ASSERT_TRUE(model.ResolveReference(At("@Table+1"), result));
    EXPECT_EQ(result.Value, 0x40);
    EXPECT_FALSE(result.IsLabel);
    EXPECT_EQ(scanner.Position(), 6);

    // Loop is 0x0234, so byte 1 is 0x02, and the result is marked as a label.
    ASSERT_TRUE(model.ResolveReference(At("Loop.1"), result));
    EXPECT_EQ(result.Value, 0x02);
    EXPECT_TRUE(result.IsLabel);

    // "@" takes variables only, constants and labels take no "@".
    for (const char* line : {"@Nothing", "@Limit", "@Loop", "Counter", "@ Counter", "Nothing"}) {
        EXPECT_FALSE(model.ResolveReference(At(line), result)) << line;
        EXPECT_EQ(scanner.Position(), 0) << line;
    }
    // An SRAM variable is found before an EEPROM variable of the same name.
    model.EEPROM.Names.push_back({"Counter", 0x77, 1, 1});
    ASSERT_TRUE(model.ParseEEPROMReference(At("@counter"), result));
    EXPECT_EQ(result.Value, 0x77);
    ASSERT_TRUE(model.ResolveReference(At("@counter"), result));
    EXPECT_EQ(result.Value, 0x123);
}

TEST_F(NamesTest, ExpressionsUseTheModelsNames) {
    TExpression expression(scanner);
    // The callback lets the expression ask the model for each name it reads from the same scanner.
    expression.SetNameCallback(model.ReferenceCallback(scanner));
    At("@Counter.1*2+Limit.0");
    ASSERT_TRUE(expression.Evaluate());
    // "@Counter.1" is 0x01, times 2 is 2, plus Limit's low byte 0x44.
    EXPECT_EQ(expression.Value(), 2 + 0x44);
    EXPECT_TRUE(expression.IsConstant());
    At("Loop+1");
    ASSERT_TRUE(expression.Evaluate());
    EXPECT_EQ(expression.Value(), 0x235);
    // Loop is a label, so 0x234 + 1 = 0x235 no longer counts as constant.
    EXPECT_FALSE(expression.IsConstant());
}

TEST_F(NamesTest, DeclaredNamesOutliveTheirLine) {
    std::string line = "Speed";
    model.CheckNewName(At(line), false);
    // The constant keeps its name after both the line string and the scanner's text are
    // overwritten, so "speed" still finds it.
    model.Constants.push_back({scanner.GetName(), 5});
    line = "Other";
    scanner.SetLine("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    TNameValue result;
    ASSERT_TRUE(model.FindConstant(At("speed"), result));
    EXPECT_EQ(result.Value, 5);
}

} // namespace
} // namespace zk::test
