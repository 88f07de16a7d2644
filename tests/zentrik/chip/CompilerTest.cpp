#include "CompilerFixture.h"

#include "../workspace/DataTableFixture.h"
#include "zentrik/chip/Abort.h"
#include "common/CodePage.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace zk::test {
namespace {

using Words = std::vector<uint16_t>;

TEST(CompilerTest, NewPageCompilesToOneNop) {
    // As the editor lays out a new page: an empty text head, an unnamed vertex, a "NOP".
    const TTestObject head{'Y', "", 0, "", {}, 5, 0};
    const TCompiled c = CompilePage({head, Vertex("", 5, 2), Field("NOP")}, "AT90S2313", "newpage");
    ASSERT_EQ(c.Error, "");
    EXPECT_EQ(c.Words, Words{0x0000});
}

TEST(CompilerTest, ResultTextReportsProgramEEPROMAndSRAM) {
    const TCompiled c = CompilePage({Vertex(), Label("99"), Field("NOP")}, "AT90S2313", "result");
    ASSERT_EQ(c.Error, "");
    EXPECT_EQ(c.Result,
              "Program size: 100 words.\r\nFree: 924 words ( 90 % ).\r\n\r\n"
              "EEPROM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).\r\n\r\n"
              "SRAM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).");

    // The free shares are cut, not rounded: 125 of 128 and 78 of 128.
    const TCompiled used = CompilePage({TextHead("EEPROM:"), TextLine("Table DB: 1, 2, 3"), TextLine("SRAM:"),
                                        TextLine("Buf Int8 50"), Vertex(), Label("99"), Field("NOP")},
                                       "AT90S2313", "result_used");
    ASSERT_EQ(used.Error, "");
    EXPECT_EQ(used.Result,
              "Program size: 100 words.\r\nFree: 924 words ( 90 % ).\r\n\r\n"
              "EEPROM Data Size: 3 bytes.\n\rFree: 125 bytes ( 97 % ).\r\n\r\n"
              "SRAM Data Size: 50 bytes.\n\rFree: 78 bytes ( 60 % ).");
}

} // namespace
} // namespace zk::test

namespace zk::test {
namespace {

struct TErrorCase {
    std::string Name;
    TTestPage Page;
    std::string Message;
    int32_t Object;
    int32_t Caret;
    bool Link = false;
};

TTestObject Setter(uint16_t page = SetterPage::GIMSK) { return {'S', "", 0, "", {}, 0, 0, page, {}}; }

TEST(CompilerTest, ErrorsNameTheirObjectAndColumn) {
    const std::vector<TErrorCase> cases{
        {"no template", {Vertex(), Field("5->r5")}, "Template not found", 2, 1},
        {"unknown macro", {Vertex(), Macro("r16??")}, "Unknown macrooperation", 2, 1},
        {"operation into a latched register", {Vertex(), Macro("TCNT1L:Int16+r24:Int16")},
         "The double I\\O register can not be recipient of result in such macrooperation", 2, 1},
        {"operation into a user's name of a latched register",
         {TextHead("I/O Registers:"), TextLine("TCNT1L Count"), Vertex(), Macro("Count:Int16++")},
         "The double I\\O register can not be recipient of result in such macrooperation", 4, 1},
        {"jump without target", {Vertex(), Jump("")}, "Vector without address", 2, 1},
        {"jump to no name", {Vertex(), Jump("Nowhere")}, "Vector without address", 2, 1, true},
        {"skip expected", {Vertex(), SkipTest("r16<r17", "")}, "\"SKIP\" - condition expected", 2, 1, true},
        {"unknown condition", {Vertex(), Condition("r16<r17", "L1"), Label("L1")}, "Unknown condition", 2, 1},
        {"interrupt name expected", {Vertex(), Label("I:")}, "Interrupts name expected", 2, 3},
        {"unknown interrupt", {Vertex(), Label("I: NOPE")}, "Unknown interrupts name", 2, 4},
        {"interrupt labelled twice", {Vertex(), Label("I:INT0"), Field("RETI"), Label("I: INT0"), Field("RETI")},
         "Name is already declared as label name", 4, 4},
        {"label name as a prefix", {Vertex(), Label("Loop"), Field("Loop2->r18")}, "Template not found", 3, 1},
        {"label named twice", {Vertex(), Label("Loop"), Field("NOP"), Label("  LOOP"), Field("NOP")},
         "Name is already declared as label name", 4, 3},
        {"redundant header text", {TextHead("Constants: 5")}, "Redundant parametr", 1, 12},
        {"undeclared section", {TextHead("Program:"), TextLine("Bare")}, "Undeclared section", 2, 1},
        {"include of itself", {Vertex(), Field("Compile: main.alp")}, "Bad file name", 2, 10},
        {"include of another folder not named as a page", {Vertex(), Field("Compile: ../other.txt")},
         "A page from another folder must be named *.alg or *.alp.", 2, 10},
        {"include of the desktop file", {Vertex(), Field("Compile: main.ini")},
         "It is the desktop file of the project or the backup of an open page.", 2, 10},
        {"include without name", {Vertex(), Field("Compile:")}, "File name expected", 2, 9},
        {"include with more", {Vertex(), Field("Compile: lib more")}, "Redundant parametr", 2, 14},
        {"missing load file", {Vertex(), Field("Load: none.bin")}, "File not found", 2, 7},
        {"register past r31", {TextHead("Working Registers:"), TextLine("30 Big Int32")},
         "Index is 33 ( Can be from 0 to 31)", 2, 4},
        {"register index", {TextHead("Working Registers:"), TextLine("32 Big")}, "Index is 32 ( Can be from 0 to 31)", 2, 1},
        {"SRAM limit", {TextHead("SRAM:"), TextLine("220 Buf Int8 8")}, "SRAM address: 227, out of limit: 223", 2, 1},
        {"SRAM below its start", {TextHead("SRAM:"), TextLine("5 Buf")}, "SRAM address: 5, below the lowest allowed: 96",
         2, 1},
        {"SRAM at a negative address", {TextHead("SRAM:"), TextLine("-5 Buf")},
         "SRAM address: -5, below the lowest allowed: 96", 2, 1},
        {"EEPROM below its start", {TextHead("EEPROM:"), TextLine("-1 Buf")},
         "EEPROM address: -1, below the lowest allowed: 0", 2, 1},
        {"an origin past the program memory", {Vertex(), Label("1030 Xq"), Field("NOP")},
         "Program address: 1031, out of limit: 1023", 3, 4},
        {"a call past the program memory", {Vertex(), Field("Far"), Label("$500 Far")},
         "Program address: 1280, out of limit: 1023", 2, 1},
        {"a jump arrow past the program memory", {Vertex(), Field("NOP"), Jump("Far"), Label("1024 Far")},
         "Program address: 1024, out of limit: 1023", 3, 1},
        {"a branch past the program memory", {Vertex(), Label("1020 Near"), Condition("C=1", "Far"), Label("1024 Far")},
         "Program address: 1024, out of limit: 1023", 3, 1},
        {"an interrupt vector past the program memory", {Vertex(), Field("NOP"), Label("$400 I: INT0")},
         "Program address: 1024, out of limit: 1023", 3, 1},
        {"SRAM count past every memory", {TextHead("SRAM:"), TextLine("Buf Int32 $40000000*$40000000*4")},
         "SRAM address: 17179869279, out of limit: 223", 2, 1},
        {"EEPROM address alone", {TextHead("EEPROM:"), TextLine("5")}, "Name or array expected", 2, 2},
        {"bit index", {TextHead("I/O Bits:"), TextLine("PORTB.8 Bad")}, "Index is 8 ( Can be from 0 to 7 )", 2, 7},
        {"SRAM length", {TextHead("SRAM:"), TextLine("Buf Int8 ?")}, "Length expected", 2, 10},
        {"constant value", {TextHead("Constants:"), TextLine("Five")}, "Expression or value expected", 2, 1},
        {"setter", {Vertex(), Setter()}, "Bad Setter type", 2, 1},
        {"new name taken", {TextHead("Constants:"), TextLine("1 PORTB")}, "Name is already declared as port name", 2, 3},
        {"EEPROM limit", {TextHead("EEPROM:"), TextLine("120 Buf Int8 16")}, "EEPROM address: 135, out of limit: 127",
         2, 1},
        {"I/O register for a bit", {TextHead("I/O Bits:"), TextLine("Nope.1 Bad")}, "I/O register name expected", 2, 1},
        {"dot of a bit", {TextHead("I/O Bits:"), TextLine("PORTB 1 Bad")}, "\" . \" expected", 2, 6},
        {"bit index expected", {TextHead("I/O Bits:"), TextLine("PORTB.? Bad")}, "Bit index expected", 2, 7},
        {"I/O register address", {TextHead("I/O Registers:"), TextLine("? Bad")}, "I/O Register name expected", 2, 1},
        {"I/O register range", {TextHead("I/O Registers:"), TextLine("64 Bad")}, "Index is 64 ( Can be from 0 to 63)",
         2, 1},
        {"double register names", {TextHead("Working Registers:"), TextLine("0 " + std::string(200, 'A') + " Int32"),
                                   TextLine("0 " + std::string(200, 'B') + " Int32")},
         "Too Long names of Double Registers", 3, 3},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCompiled result = CompilePage(c.Page, "AT90S2313", "errors");
        EXPECT_EQ(result.Error, c.Message);
        EXPECT_EQ(result.Place.ObjectNumber, c.Object);
        EXPECT_EQ(result.Place.Caret, c.Caret);
        EXPECT_EQ(result.Place.LinkError, c.Link);
        EXPECT_TRUE(result.Place.AlgorithmView);
        EXPECT_NE(result.Place.PageFile.find("main.alp"), std::string::npos);
    }
}

// The datasheet's name of a single compare register compiles.
TEST(CompilerTest, SingleCompareRegisterCompilesUnderItsDatasheetName) {
    for (const char* chip : {"AT90S2333", "AT90S4433"})
        for (const char* field : {"r16->OCR1L", "r16->OCR1H"}) {
            SCOPED_TRACE(std::string(chip) + " " + field);
            EXPECT_EQ(CompilePage({Vertex(), Field(field), Field("NOP")}, chip, "compare_register").Error, "");
        }
}

// The second pass takes the first pass's classification of a statement again: every
// value in it must be the second pass's (the first pass reads every value as 0), and a
// name whose address is a value must be looked up again.
TEST(CompilerTest, SecondPassStatementsGetTheirOwnValues) {
    struct TCase {
        std::string Name;
        TTestPage Page;
        std::string Chip;
        Words Expected;
        std::string Error = "";
        int32_t Object = 0;
        int32_t Caret = 0;
    };
    const std::vector<TCase> cases{
        {"a forward label, twice", {Vertex(), Field("End->r16"), Field("End->r16"), Label("End"), Field("NOP")},
         "AT90S2313", {0xE002, 0xE002, 0x0000}},
        {"a bit index from a label", {TextHead("Constants:"), TextLine("End Bit"), Vertex(), Field("1->PORTB.Bit"),
                                      Field("0->PORTB.Bit"), Label("End"), Field("NOP")},
         "AT90S2313", {0x9AC2, 0x98C2, 0x0000}},
        {"an I/O bit declared at a label's bit", {TextHead("I/O Bits:"), TextLine("PORTB.End Mine"), Vertex(),
                                                  Field("1->Mine"), Field("0->Mine"), Label("End"), Field("NOP")},
         "AT90S2313", {0x9AC2, 0x98C2, 0x0000}},
        {"an I/O register declared at a label", {TextHead("I/O Registers:"), TextLine("End+1 Mine"), Vertex(),
                                                 Field("r16->Mine"), Field("r16->Mine"), Label("End"), Field("NOP")},
         "AT90S2313", {0xB903, 0xB903, 0x0000}},
        {"a variable at a label", {TextHead("SRAM:"), TextLine("$100+End Buf"), Vertex(), Field("Buf->r16"),
                                   Field("Buf->r16"), Label("End"), Field("NOP")},
         "ATMega128", {0x9100, 0x0104, 0x9100, 0x0104, 0x0000}},
        {"an I/O register that becomes memory", {TextHead("I/O Registers:"), TextLine("End+62 Mine"), Vertex(),
                                                 Field("r16->Mine"), Field("r16->Mine"), Label("End")},
         "ATMega128", {}, "Phase error: the code of this object changed its size between the passes", 4, 1},
        {"a bit index out of range", {TextHead("Constants:"), TextLine("End+7 Bit"), Vertex(), Field("1->PORTB.Bit"),
                                      Label("End"), Field("NOP")},
         "AT90S2313", {}, "Bit index can be from 0 to 7", 4, 10},
        {"a division by zero", {Vertex(), Field("r16=1/(End-End)"), Label("End"), Field("NOP")},
         "AT90S2313", {}, "Value out of range", 2, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCompiled result = CompilePage(c.Page, c.Chip, "second_pass");
        EXPECT_EQ(result.Error, c.Error);
        EXPECT_EQ(result.Words, c.Expected);
        if (!c.Error.empty()) {
            EXPECT_EQ(result.Place.ObjectNumber, c.Object);
            EXPECT_EQ(result.Place.Caret, c.Caret);
        }
    }
}

TEST(CompilerTest, TextSectionsDeclareIntoTheChipModel) {
    const auto dir = WorkFolder("sections");
    TCompileRun run(WritePage(dir, "main.alp",
                              {TextHead("Working Registers:"), TextLine("16 Count Int16"), TextLine("Flag"),
                               TextLine("Long Int32"), TextLine("SRAM:"), TextLine("96 Buffer Int8 16"),
                               TextLine("Next Int16"), TextLine("EEPROM:"), TextLine("Table Int16 DW: 1, 2, 3"),
                               TextLine("20 DB: 9"), TextLine("String:ab"), TextLine("Constants:"),
                               TextLine("$12345 Big"), TextLine("I/O Registers:"), TextLine("PORTB Out"),
                               TextLine("I/O Bits:"), TextLine("Out.3 Led"), TextLine("Program:"),
                               TextLine("String:Hi"), TextLine("String: Hi"), Vertex(), Field("DB: 1, 2, 3"),
                               Field("1->Led")}),
                    "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    const TWComponents& m = run.chip.Model;
    auto alias = [&](const std::string& name) {
        for (const auto& a : m.WorkingRegisters.Aliases)
            if (a.Name == name) return std::pair<int, int>(a.Number, a.Size);
        return std::pair<int, int>(-1, 0);
    };
    EXPECT_EQ(alias("Count"), std::make_pair(16, 2));
    EXPECT_EQ(alias("CountL"), std::make_pair(16, 1));
    EXPECT_EQ(alias("CountH"), std::make_pair(17, 1));
    EXPECT_EQ(alias("Flag"), std::make_pair(18, 1));
    EXPECT_EQ(alias("Long3"), std::make_pair(22, 1));
    ASSERT_EQ(m.SRAM.Names.size(), 2u);
    EXPECT_EQ(m.SRAM.Names[0].Address, 96);
    EXPECT_EQ(m.SRAM.Names[1].Address, 112);
    EXPECT_EQ(m.SRAM.NextFree, 114);
    EXPECT_EQ(run.host.StackLimit, 114);
    ASSERT_EQ(m.EEPROM.Names.size(), 1u);
    EXPECT_EQ(m.EEPROM.Names[0].Count, 3);
    const std::vector<uint8_t> eeprom(m.EEPROM.Values.begin(), m.EEPROM.Values.begin() + 23);
    EXPECT_EQ(eeprom, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 9, 'a', 'b'}));
    EXPECT_EQ(m.EEPROM.DeclaredEnd, 22);
    ASSERT_EQ(m.Constants.size(), 1u);
    EXPECT_EQ(m.Constants[0].Value, 0x12345);
    // "Hi", " Hi" (the blank belongs to the text), DB 1,2,3 padded, SBI PORTB,3.
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0x6948, 0x4820, 0x0069, 0x0201, 0x0003, 0x9AC3}));
    EXPECT_EQ(run.compiler.ResultText().substr(0, 65),
              "Program size: 6 words.\r\nFree: 1018 words ( 99 % ).\r\n\r\nEEPROM Data");
}

// The data table is declared before the objects of each pass; registers a text block
// declares without a number go on from the data table's last one.
TEST(CompilerTest, TextBlockRegistersFollowTheDataTables) {
    constexpr int kRegisters = 1;
    const auto dir = WorkFolder("tableregs");
    TCompileRun run(WritePage(dir, "main.alp",
                              {TextHead("Working Registers:"), TextLine("Flag"), TextLine("Pair Int16"), Vertex(),
                               Field("Flag->Pair")}),
                    "AT90S2313");
    test::FillBlock(run.db.CurrentPage()->DataTable, {{kRegisters, {"Acc", "16", "Word"}}, {kRegisters, {"Mode"}}});
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    const TWorkingRegisters& registers = run.chip.Model.WorkingRegisters;
    auto number = [&](const std::string& name) {
        for (const auto& a : registers.Aliases)
            if (a.Name == name) return a.Number;
        return -1;
    };
    EXPECT_EQ(number("AccH"), 17);
    EXPECT_EQ(number("Mode"), 18);
    EXPECT_EQ(number("Flag"), 19);
    EXPECT_EQ(number("PairL"), 20);
    EXPECT_EQ(number("PairH"), 21);
    EXPECT_EQ(registers.NextNumber, 22);
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0x2F43}));  // MOV r20,r19

    // A data-table register on r31 leaves no room for one more.
    TCompileRun full(WritePage(WorkFolder("tablefull"), "main.alp", {TextHead("Working Registers:"), TextLine("Extra")}),
                     "AT90S2313");
    test::FillBlock(full.db.CurrentPage()->DataTable, {{kRegisters, {"Top", "31"}}});
    EXPECT_THROW(full.compiler.Compile(), EAbort);
    EXPECT_EQ(full.compiler.LastError().Message, "Index is 32 ( Can be from 0 to 31)");
    EXPECT_EQ(full.compiler.LastError().ObjectNumber, 2);
    EXPECT_EQ(full.compiler.LastError().Caret, 1);
}

// Variables at lower addresses after higher ones: the EEPROM image keeps the values at
// the top, and the stack limit and statistics count to the end of the highest variable.
TEST(CompilerTest, TheHighestVariablesSizeImageStackLimitAndStatistics) {
    const auto dir = WorkFolder("highest");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP")}), "AT90S2313");
    test::FillBlock(run.db.CurrentPage()->DataTable, {{TAVRDataTable::SRAM, {"Buf", "$A0", "", "16"}},
                                                      {TAVRDataTable::SRAM, {"Flag", "$60"}},
                                                      {TAVRDataTable::EEPROM, {"Hi", "100", "", "", "$11,$22"}},
                                                      {TAVRDataTable::EEPROM, {"Lo", "0", "", "", "$77"}}});
    run.compiler.SetOutputType(TOutputType::Binary);
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    std::ifstream file(dir / "EE_main.bin", std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 102u);
    EXPECT_EQ(image[0], 0x77);
    EXPECT_EQ(image[1], 0xFF);
    EXPECT_EQ(image[100], 0x11);
    EXPECT_EQ(image[101], 0x22);
    EXPECT_EQ(run.host.StackLimit, 0xB0);
    EXPECT_EQ(run.compiler.ResultText(),
              "Program size: 1 words.\r\nFree: 1023 words ( 99 % ).\r\n\r\n"
              "EEPROM Data Size: 102 bytes.\n\rFree: 26 bytes ( 20 % ).\r\n\r\n"
              "SRAM Data Size: 80 bytes.\n\rFree: 48 bytes ( 37 % ).");
}

// The lines of the worked example of the help's data-table page of Language ("en", "ru"):
// each row whose first cell is a section's title and whose second holds the cells apart by "|".
std::vector<TTableLine> HelpExampleLines(const std::string& language) {
    std::ifstream file(std::filesystem::path(ZK_TEST_SOURCE_DIR) / "../../../data/help" / language / "datatable.html");
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::string> titles = {"SRAM:", "Working registers:", "EEPROM:", "I/O registers:", "I/O bits:", "Constants:"};
    std::vector<TTableLine> lines;
    for (size_t at = html.find("<tr><td>"); at != std::string::npos; at = html.find("<tr><td>", at + 1)) {
        const size_t title = at + 8, titleEnd = html.find("</td><td>", title);
        const size_t cells = titleEnd + 9, cellsEnd = html.find("</td>", cells);
        const auto section = std::find(titles.begin(), titles.end(), html.substr(title, titleEnd - title));
        const std::string row = html.substr(cells, cellsEnd - cells);
        if (section == titles.end() || row.find('|') == std::string::npos) continue;
        TTableLine line{static_cast<int>(section - titles.begin()), {}};
        for (size_t from = 0;;) {
            const size_t to = row.find('|', from);
            std::string cell = row.substr(from, to == std::string::npos ? std::string::npos : to - from);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            line.Cells.push_back(cell);
            if (to == std::string::npos) break;
            from = to + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// The help's worked example of the data table, entered as the help gives it on the AT90S8515,
// compiles to every address, register and EEPROM byte the help states, with the fields it
// says can then be written.
TEST(CompilerTest, TheDataTableHelpExampleCompilesAsTheHelpStates) {
    for (const std::string language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const std::vector<TTableLine> lines = HelpExampleLines(language);
        ASSERT_EQ(lines.size(), 11u);
        const auto dir = WorkFolder("helpexample_" + language);
        TCompileRun run(WritePage(dir, "main.alp",
                                  {Vertex(), Field("Half->Temp"), Field("Temp->Buffer"), Field("1->Led"), Macro("Limit->Acc")}),
                        "AT90S8515");
        test::FillBlock(run.db.CurrentPage()->DataTable, lines);
        run.compiler.SetOutputType(TOutputType::Binary);
        ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
        const TWComponents& model = run.chip.Model;
        const auto variable = [](const auto& names, const std::string& name) {
            for (const auto& v : names)
                if (v.Name == name) return std::vector<int32_t>{v.Address, v.Size, v.Count};
            return std::vector<int32_t>{};
        };
        EXPECT_EQ(variable(model.SRAM.Names, "Buffer"), (std::vector<int32_t>{96, 1, 16}));
        EXPECT_EQ(variable(model.SRAM.Names, "Total"), (std::vector<int32_t>{112, 2, 1}));
        EXPECT_EQ(variable(model.SRAM.Names, "Stack"), (std::vector<int32_t>{512, 1, 32}));
        EXPECT_EQ(variable(model.EEPROM.Names, "Table"), (std::vector<int32_t>{0, 1, 3}));
        EXPECT_EQ(variable(model.EEPROM.Names, "Limit"), (std::vector<int32_t>{16, 2, 1}));
        const auto number = [&](const std::string& name) {
            for (const auto& a : model.WorkingRegisters.Aliases)
                if (a.Name == name) return a.Number;
            return -1;
        };
        EXPECT_EQ(number("Temp"), 16);
        EXPECT_EQ(number("AccL"), 17);
        EXPECT_EQ(number("AccH"), 18);
        const auto constant = [&](const std::string& name) {
            for (const auto& c : model.Constants)
                if (c.Name == name) return c.Value;
            return -1;
        };
        EXPECT_EQ(constant("Half"), 50);
        std::ifstream file(dir / "EE_main.bin", std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> expected(18, 0xFF);
        expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[16] = 0xE8, expected[17] = 0x03;
        EXPECT_EQ(image, expected);
    }
}

// An arrow pushed onto another label's cell jumps there, whatever its link name says; the
// report names each such arrow with its page and row and both names, in either language.
TEST(CompilerTest, ReportNamesJumpsThatReachALabelOfAnotherName) {
    auto arrow = [](char kind, const std::string& text, const std::string& link, std::vector<int8_t> moves) {
        return TTestObject{kind, text, 0, link, std::move(moves)};
    };
    const TTestPage page = {
        Vertex("", 4, 0),
        Label("A"),                                // (4,1)
        Field("r16++"),                            // (4,2)
        arrow('J', "", "A", {16, -2}),             // (4,3) -> B at (20,1): reported
        arrow('J', "", "b", {16, -3}),             // (4,4) -> B: the same name but for case
        arrow('J', "", "", {16, -4}),              // (4,5) -> B: no name of its own
        arrow('J', "", "A", {1}),                  // (4,6) -> nothing there: the name decides
        arrow('C', "=", "Far", {16, -6}),          // (4,7) -> B: reported
        Vertex("", 20, 0),
        Label("B"),                                // (20,1)
        Field("NOP"),
        Label("Far"),
    };
    const std::string heading = "\r\n\r\nJumps that reach a label of another name:";
    {
        TCompileRun run(WritePage(WorkFolder("misnamed"), "main.alp", page), "AT90S2313");
        ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
        // The end cell decides: the first jump goes to B (word 6), not to A (word 0).
        EXPECT_EQ(run.Words().at(1), 0xC000 + 6 - 1 - 1);
        const std::string& text = run.compiler.ResultText();
        const size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at), heading +
                                       "\r\nmain.alp, row 4: \"A\" leads to \"B\"."
                                       "\r\nmain.alp, row 8: \"Far\" leads to \"B\".");
    }
    {
        TMessageContext russian;
        russian.SetLanguage('R');
        TMessageScope scope(russian);
        TCompileRun run(WritePage(WorkFolder("misnamedru"), "main.alp", page), "AT90S2313");
        ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
        const std::string text = CodePage::ToUtf8(run.compiler.ResultText());
        const std::string lines = "\r\n\r\nПереходы к метке с другим именем:"
                                  "\r\nmain.alp, строка 4: \"A\" ведёт к \"B\"."
                                  "\r\nmain.alp, строка 8: \"Far\" ведёт к \"B\".";
        EXPECT_TRUE(text.ends_with(lines)) << text;
    }
    // Names that agree make no report.
    TTestPage agreeing = page;
    agreeing[3].Link = "B";
    agreeing[7].Link = "B";
    const TCompiled compiled = CompilePage(agreeing, "AT90S2313", "misnamednone");
    ASSERT_EQ(compiled.Error, "");
    EXPECT_EQ(compiled.Result.find("Jumps that"), std::string::npos) << compiled.Result;
}

// The report names a label as the page shows it, and leaves out a jump whose link name is
// the label's text even where that text declares no name (Cyrillic letters, an address).
TEST(CompilerTest, ReportNamesTheLabelAsThePageShowsIt) {
    const std::string cyrillic = CodePage::FromUtf8("Метка");
    auto jump = [](const std::string& link, int up) {
        return TTestObject{'J', "", 0, link, {8, static_cast<int8_t>(-up), -8}};
    };
    const TTestPage page = {
        Vertex("", 4, 0),
        Label(cyrillic),                                 // (4,1)
        jump(cyrillic, 1),                               // (4,2) -> Метка: its own name
        jump("Loop", 2),                                 // (4,3) -> Метка: reported
        Label("40 Loop"),                                // (4,4)
        jump("Loop", 1),                                 // (4,5) -> 40 Loop: its name
        jump("40 loop", 2),                              // (4,6) -> 40 Loop: its text
        jump(cyrillic, 3),                               // (4,7) -> 40 Loop: reported
        Field("NOP"),
    };
    const TCompiled compiled = CompilePage(page, "AT90S2313", "misnamedtext");
    ASSERT_EQ(compiled.Error, "");
    const std::string heading = "\r\n\r\nJumps that reach a label of another name:";
    const size_t at = compiled.Result.find(heading);
    ASSERT_NE(at, std::string::npos) << compiled.Result;
    EXPECT_EQ(CodePage::ToUtf8(compiled.Result.substr(at)), heading +
                                                             "\r\nmain.alp, row 4: \"Loop\" leads to \"Метка\"."
                                                             "\r\nmain.alp, row 8: \"Метка\" leads to \"40 Loop\".");
}

// A condition without an arrow goes by its link, a statement or an address: a label that
// happens to stand at the edge of its box is not where it goes, and the report leaves it out.
TEST(CompilerTest, ReportLeavesOutConditionsWithoutAnArrow) {
    const TTestPage page = {
        Vertex("", 4, 0),
        SkipTest("r16.0=1", "r17++"),   // (4,1): its box's edge is (7,1), on Bb
        SkipTest("r16.0=1", "Bb"),      // (4,2): goes to Bb; its box's edge is on Cc
        Field("NOP"),
        Vertex("", 7, 0),
        Label("Bb"),
        Label("Cc"),
        Field("NOP"),
    };
    const TCompiled compiled = CompilePage(page, "AT90S2313", "misnamedskips");
    ASSERT_EQ(compiled.Error, "");
    EXPECT_EQ(compiled.Result.find("Jumps that"), std::string::npos) << compiled.Result;
}

TEST(CompilerTest, InterruptLabelsFillTheVectorTable) {
    const auto dir = WorkFolder("vectors");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP"), Label("I:INT1"), Field("RETI")}), "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    const int32_t end = run.chip.Model.VectorTableEnd;
    int32_t int1 = -1;
    for (const auto& r : run.chip.Model.Interrupts)
        if (r.Name == "INT1") int1 = r.VectorAddress;
    ASSERT_GT(end, int1);
    std::vector<uint16_t> expected{static_cast<uint16_t>(0xC000 + end - 1)};
    for (int32_t v = 1; v < end; ++v) expected.push_back(0x9518);
    expected[static_cast<std::size_t>(int1)] = static_cast<uint16_t>(0xC000 + (end + 1 - int1 - 1));
    expected.push_back(0x0000);
    expected.push_back(0x9518);
    EXPECT_EQ(run.Words(), expected);
}

TEST(CompilerTest, BackwardInterruptJumpIsMaskedToTwelveBits) {
    const TCompiled c = CompilePage({Vertex(), Label("0 I:INT1")}, "AT90S2313", "backward");
    ASSERT_EQ(c.Error, "");
    ASSERT_GT(c.Words.size(), 2u);
    EXPECT_EQ(c.Words[2], 0xCFFD);  // RJMP .-3 from vector 2 back to 0
}

// A family-1 RJMP reaches 2047 words forward; a chip of no known family has no table.
TEST(CompilerTest, InterruptLabelsTheChipFamilyCannotServeAreRefused) {
    struct TCase {
        std::string Chip;
        int Family;
        std::string Label;
        std::string Message;
    };
    const std::vector<TCase> cases{
        {"ATMega128", 1, "3000 I:INT0", "Vector too long"},
        {"AT90S2313", 0, "I:INT0", "Chip type undefined"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        TCompileRun run(WritePage(WorkFolder("family"), "main.alp", {Vertex(), Label(c.Label), Field("RETI")}), c.Chip);
        run.chip.Family = c.Family;
        EXPECT_THROW(run.compiler.Compile(), EAbort);
        EXPECT_EQ(run.compiler.LastError().Message, c.Message);
        EXPECT_EQ(run.compiler.LastError().ObjectNumber, 2);
        if (c.Family == 0) {
            EXPECT_EQ(run.chip.Model.Pgm.Highest, -1);
        }
    }
}

TEST(CompilerTest, ConditionsWithoutArrowSkipBranchOrRunTheirLink) {
    const TCompiled c = CompilePage({Vertex(), Label("Sub"), SkipTest("r16=r17", "Skip"), SkipTest("=", "0"),
                                     SkipTest("r16-=r17", "Sub"), SkipTest("r16.2=1", "")},
                                    "AT90S2313", "linkless");
    ASSERT_EQ(c.Error, "");
    // CPSE; BREQ to 0; CPSE then RCALL Sub; SBRS.
    EXPECT_EQ(c.Words, (std::vector<uint16_t>{0x1301, 0xF3F1, 0x1301, 0xDFFC, 0xFF02}));
}

// Labels are names of expressions in any case, whole names only, a vertex's too; an
// include is told by its keyword in any case after blanks.
TEST(CompilerTest, LabelsAndIncludesAreFoundByTheirNames) {
    const auto dir = WorkFolder("label_names");
    WritePage(dir, "lib.alg", {Vertex(), Field("NOP")});
    TCompileRun run(WritePage(dir, "main.alp",
                              {Vertex("Top"), Label("Loop"), Field("NOP"), Label("Loop2"), Field("NOP"),
                               Field("loop2-LOOP->r16"), Field("Loop2+Top+1->r17"), Field("loop"),
                               Field(" \tcOMPILE: lib")}),
                    "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    // LDI r16,1; LDI r17,2; RCALL 0; the included NOP.
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0x0000, 0x0000, 0xE001, 0xE012, 0xDFFB, 0x0000}));
}

TEST(CompilerTest, IncludesAreFollowedOnceAndCyclesRefused) {
    const auto dir = WorkFolder("includes");
    WritePage(dir, "lib.alg", {Vertex("Sub"), Field("RET")});
    WritePage(dir, "a.alg", {Vertex(), Field("Compile: b")});
    WritePage(dir, "b.alg", {Vertex(), Field("NOP"), Field("Compile: a")});
    {
        TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("Sub"), Field("Compile: lib"), Field("NOP"),
                                                    Field("Compile: missing", ObjFlag::Disabled)}),
                        "AT90S2313");
        ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
        EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0xD000, 0x9508, 0x0000}));
        EXPECT_EQ(run.db.CurrentPage(), run.db.Page(0));
    }
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("Compile: a")}), "AT90S2313");
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(run.compiler.LastError().Message, "Bad file name");
    EXPECT_NE(run.compiler.LastError().PageFile.find("b.alg"), std::string::npos);
    EXPECT_EQ(run.compiler.LastError().ObjectNumber, 3);
    ASSERT_EQ(run.host.Errors.size(), 1u);
}

// A page names files beside the project, in a library folder beside several projects or
// anywhere by an absolute name; a name is found without regard to case when no file bears
// it exactly. A page of another folder is not the open page of the same name.
TEST(CompilerTest, IncludesAndLoadsReachOtherFoldersAndAnyCase) {
    const auto root = WorkFolder("include_paths");
    const auto project = root / "proj", lib = root / "lib";
    std::filesystem::create_directories(project);
    std::filesystem::create_directories(lib);
    WritePage(lib, "delay.alg", {Vertex("Delay"), Field("RET")});
    WritePage(lib, "far.alg", {Vertex(), Field("2->r18")});
    WritePage(project, "delay.alg", {Vertex(), Field("1->r17")});
    WritePage(project, "lib.alg", {Vertex(), Field("3->r19")});
    WritePage(project, "Twice.alg", {Vertex(), Field("4->r20")});
    WritePage(project, "twice.alg", {Vertex(), Field("5->r21")});
    std::ofstream(lib / "data.bin", std::ios::binary) << "AB";
    std::ofstream(project / "ee.bin", std::ios::binary) << "xy";
    TCompileRun run(WritePage(project, "main.alp",
                              {TextHead("EEPROM:"), TextLine("Load: EE.BIN"), Vertex(), Field("Compile: delay"),
                               Field("Compile: ..\\lib\\delay"), Field("Compile: " + (lib / "far").string()),
                               Field("Compile: LIB"), Field("Compile: Twice"), Field("Load: ../lib/DATA.bin")}),
                    "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    // LDI r17,1; RET; LDI r18,2; LDI r19,3; the exact name first: LDI r20,4; "AB".
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0xE011, 0x9508, 0xE022, 0xE033, 0xE044, 0x4241}));
    EXPECT_EQ(run.chip.Model.EEPROM.Values[1], 'y');
}

// A page spells file names in its code page: a Cyrillic name finds the file the file system
// spells in its letters, and a file whose name holds the page's bytes as they are.
TEST(CompilerTest, IncludesAndLoadsFindCyrillicNames) {
    const auto root = WorkFolder("include_cyrillic");
    const auto project = root / "Проект", lib = root / "Библиотека";
    std::filesystem::create_directories(project);
    std::filesystem::create_directories(lib);
    WritePage(lib, "Задержка.alg", {Vertex(), Field("RET")});
    WritePage(project, CodePage::FromUtf8("старая.alg"), {Vertex(), Field("4->r20")});
    std::ofstream(project / "данные.bin", std::ios::binary) << "AB";
    TCompileRun run(WritePage(project, "main.alp",
                              {Vertex(), Field(CodePage::FromUtf8("Compile: ..\\Библиотека\\Задержка")),
                               Field(CodePage::FromUtf8("Compile: старая")), Field(CodePage::FromUtf8("Load: данные.bin"))}),
                    "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << CodePage::ToUtf8(run.compiler.LastError().Message);
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0x9508, 0xE044, 0x4241}));
}

// However an include names a page that is already including it (links, "..", another
// case of a name that only differs so), the chain is refused.
TEST(CompilerTest, IncludeCyclesAreRefusedHoweverSpelt) {
    const auto root = WorkFolder("include_spellings");
    const auto project = root / "proj";
    std::filesystem::create_directories(project);
    std::filesystem::create_directory_symlink(project, root / "link");
    std::filesystem::create_directory_symlink(project, project / "self");
    WritePage(project, "a.alg", {Vertex(), Field("Compile: ../link/main.alp")});
    for (const char* include : {"../link/main.alp", "../proj/main.alp", "self/main.alp", "a", "MAIN.ALP"}) {
        SCOPED_TRACE(include);
        TCompileRun run(WritePage(project, "main.alp", {Vertex(), Field("NOP"), Field(std::string("Compile: ") + include)}),
                        "AT90S2313");
        EXPECT_THROW(run.compiler.Compile(), EAbort);
        EXPECT_EQ(run.compiler.LastError().Message, "Bad file name");
    }
}

// An include that does not open says so as every file the compiler reads does, with the
// name as it is spelt and the reason in the interface's language: a missing page, a folder,
// a device or a FIFO under a page's name, a link that leads in a circle, a file as a folder.
TEST(CompilerTest, AnIncludeThatDoesNotOpenNamesItsFileAndReason) {
    const auto project = WorkFolder("include_unopened") / "Проект";
    std::filesystem::create_directories(project / "folder.alg");
    std::filesystem::create_symlink("loop.alg", project / "loop.alg");
    std::filesystem::create_symlink("/dev/zero", project / "zero.alg");
    ASSERT_EQ(::mkfifo((project / "fifo.alg").c_str(), 0600), 0);
    const struct {
        const char* Include;
        const char* File;
        const char* English;
        const char* Russian;
    } cases[] = {{"страница", "страница.alg", "No such file or directory", "Нет такого файла или каталога"},
                 {"folder", "folder.alg", "not a regular file", "не обычный файл"},
                 {"zero", "zero.alg", "not a regular file", "не обычный файл"},
                 {"fifo", "fifo.alg", "not a regular file", "не обычный файл"},
                 {"loop", "loop.alg", "Too many levels of symbolic links", "Слишком много уровней символических ссылок"},
                 {"main.alp/inside", "main.alp/inside.alg", "Not a directory", "Это не каталог"}};
    for (const char language : {'E', 'R'})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(1, language) + " " + c.Include);
            TMessageContext messages;
            messages.SetLanguage(language);
            TMessageScope scope(messages);
            TCompileRun run(WritePage(project, "main.alp",
                                      {Vertex(), Field("NOP"), Field(CodePage::FromUtf8("Compile: ") + CodePage::FromUtf8(c.Include))}),
                            "AT90S2313");
            EXPECT_THROW(run.compiler.Compile(), EAbort);
            const std::string file = (project / c.File).string();
            EXPECT_EQ(CodePage::ToUtf8(run.compiler.LastError().Message),
                      language == 'E' ? "Can not open file: \"" + file + "\". (" + c.English + ")"
                                      : "Невозможно открыть файл: \"" + file + "\". (" + c.Russian + ")");
            EXPECT_EQ(run.compiler.LastError().ObjectNumber, 3);
            EXPECT_EQ(run.db.PageCount(), 1);
        }
    // A page that opens but does not read as one names its file as it is spelt too.
    std::ofstream(project / "сломана.alg", std::ios::binary) << "#";
    TCompileRun run(WritePage(project, "main.alp", {Vertex(), Field(CodePage::FromUtf8("Compile: сломана"))}),
                    "AT90S2313");
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(CodePage::ToUtf8(run.compiler.LastError().Message),
              "Error in file: \"" + (project / "сломана.alg").string() + "\"");
}

// A label's number moves the program counter where it says, also past the program memory:
// the label keeps that address.
TEST(CompilerTest, AnOriginPastTheProgramMemoryKeepsItsAddress) {
    const TCompiled c = CompilePage({Vertex(), Field("Far.1->r17"), Field("Far->r16"), Label("$500 Far")},
                                    "AT90S2313", "far_origin");
    ASSERT_EQ(c.Error, "");
    EXPECT_EQ(c.Words, (Words{0xE015, 0xE000}));
}

// "String:" places its bytes one after another: the first that finds no room names its
// own address.
TEST(CompilerTest, AnEEPROMStringNamesTheFirstByteWithoutRoom) {
    for (int start = 505; start <= 511; ++start)
        for (int length = 1; length <= 4; ++length) {
            const std::string text = std::string("abcd").substr(0, static_cast<std::size_t>(length));
            SCOPED_TRACE(std::to_string(start) + " String:" + text);
            const TCompiled c = CompilePage({TextHead("EEPROM:"), TextLine(std::to_string(start) + " DB: 1"),
                                             TextLine("String:" + text)},
                                            "AT90S8515", "eeprom_string");
            EXPECT_EQ(c.Error, start + 1 + length <= 512 ? "" : "EEPROM address: 512, out of limit: 511");
        }
}

TEST(CompilerTest, LoadPadsAnOddFileAndStaysInTheProjectFolder) {
    const auto folder = WorkFolder("load_run");
    std::ofstream(folder / "data.bin", std::ios::binary) << "ABC";
    std::ofstream(folder / "ee.bin", std::ios::binary) << "xyz";
    TCompileRun run(WritePage(folder, "main.alp",
                              {TextHead("EEPROM:"), TextLine("Load: ee.bin"), Vertex(), Field("Load: data.bin"),
                               Field("NOP")}),
                    "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    EXPECT_EQ(run.Words(), (std::vector<uint16_t>{0x4241, 0x0043, 0x0000}));
    EXPECT_EQ(run.chip.Model.EEPROM.Values[2], 'z');
    EXPECT_EQ(run.chip.Model.EEPROM.DeclaredEnd, 2);
}

TEST(CompilerTest, CompiledForMarkDecidesWhetherToCompile) {
    const auto dir = WorkFolder("mark");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP")}), "AT90S2313");
    EXPECT_TRUE(run.compiler.Compile());
    EXPECT_EQ(run.db.CompiledFor, 1);
    EXPECT_EQ(run.host.ProgressSteps, (std::vector<int>{0, 50, 100}));
    EXPECT_FALSE(run.compiler.Compile());
    EXPECT_TRUE(run.compiler.Compile(true));
    EXPECT_EQ(run.db.CompiledFor, 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "main.hex"));
    EXPECT_TRUE(std::filesystem::exists(dir / "EE_main.hex"));
}

TEST(CompilerTest, FailedCompileClearsTheMark) {
    const auto dir = WorkFolder("failed");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("bad statement")}), "AT90S2313");
    run.db.CompiledFor = 1;
    EXPECT_THROW(run.compiler.Compile(true), EAbort);
    EXPECT_EQ(run.db.CompiledFor, 0);
    EXPECT_EQ(run.expression.CompilerPass(), 1);
    EXPECT_EQ(run.host.ProgressSteps.back(), 100);
}

TEST(CompilerTest, EmptyMacroConditionEndsSilently) {
    const auto dir = WorkFolder("emptymacro");
    TCompileRun run(WritePage(dir, "main.alp",
                              {Vertex(), Condition("", "L1", ObjFlag::Macro), Field("NOP"), Label("L1")}),
                    "AT90S2313");
    run.db.CompiledFor = 2;
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_TRUE(run.host.Errors.empty());
    EXPECT_EQ(run.compiler.LastError().Message, "");
    EXPECT_EQ(run.db.CompiledFor, 0);
    EXPECT_EQ(run.host.ProgressSteps.back(), 100);
}

TEST(CompilerTest, NoChipSelectedCancelsTheCompile) {
    const auto dir = WorkFolder("nochip");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP")}), "");
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(run.host.ChipRequests, 1);
    EXPECT_EQ(run.compiler.LastError().Message, "Compile canceled");
}

// Writes one word in the first pass and two in the second.
class TGrowingSetter final : public ISetterCompiler {
public:
    explicit TGrowingSetter(TExpression& expression) : expression_(expression) {}
    void CompileSetter(TPObj&, TCliche& cliche) override {
        for (int i = 0; i <= expression_.CompilerPass(); ++i) cliche.Emit("NOP");
    }

private:
    TExpression& expression_;
};

TEST(CompilerTest, CodeSizeThatDiffersBetweenPassesIsAPhaseError) {
    const auto dir = WorkFolder("phase");
    TCompileRun run(WritePage(dir, "main.alp", {Vertex(), Field("NOP"), Setter(), Field("NOP")}), "AT90S2313");
    TGrowingSetter setter(run.expression);
    run.compiler.SetSetterCompiler(&setter);
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(run.compiler.LastError().Message.substr(0, 12), "Phase error:");
    EXPECT_EQ(run.compiler.LastError().ObjectNumber, 3);
    TMessageContext russian;
    russian.SetLanguage('R');
    TMessageScope scope(russian);
    EXPECT_THROW(run.compiler.Compile(), EAbort);
    EXPECT_EQ(CodePage::ToUtf8(run.compiler.LastError().Message),
              "Ошибка фазы: код этого объекта изменил свой размер между проходами");
}

} // namespace
} // namespace zk::test
