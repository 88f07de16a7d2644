// Whole projects compiled for real chips must give the very words that the GNU assembler
// and linker for AVR make of a hand-written listing of the same program.
#include "ChipTestSupport.h"
#include "CompilerFixture.h"

#include "../workspace/DataTableFixture.h"
#include "zentrik/chip/Abort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace zk::test {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<uint16_t>;

int RunTool(const std::string& command, const fs::path& log) {
    return std::system((command + " >'" + log.string() + "' 2>&1").c_str());
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Words ToWords(const std::vector<uint8_t>& bytes) {
    Words words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

// Assembles and links Listing at address 0; the program words.
Words Assemble(const fs::path& dir, const std::string& mcu, const std::string& emulation, const std::string& listing) {
    const fs::path source = dir / "listing.S", object = dir / "listing.o", elf = dir / "listing.elf",
                   binary = dir / "listing.bin", log = dir / "tools.log";
    std::ofstream(source) << listing;
    const std::string q = "'";
    int rc = RunTool("avr-as -mmcu=" + mcu + " -o " + q + object.string() + q + " " + q + source.string() + q, log);
    EXPECT_EQ(rc, 0) << "avr-as: " << ReadText(log);
    rc = RunTool("avr-ld -m" + emulation + " -Ttext=0 -o " + q + elf.string() + q + " " + q + object.string() + q, log);
    EXPECT_EQ(rc, 0) << "avr-ld: " << ReadText(log);
    rc = RunTool("avr-objcopy -O binary -j .text " + q + elf.string() + q + " " + q + binary.string() + q, log);
    EXPECT_EQ(rc, 0) << "avr-objcopy: " << ReadText(log);
    return ToWords(ReadBytes(binary));
}

int32_t VectorOf(const TChip& chip, const std::string& name) {
    for (const TInterruptRecord& r : chip.Model.Interrupts)
        if (r.Name == name) return r.VectorAddress;
    ADD_FAILURE() << "no interrupt " << name;
    return 0;
}

// The jump from address 0 to start over the vector table, RETI in every word of it but
// the jump of INT0's vector to int0.
std::string VectorTable(const TChip& chip, const std::string& jump, int32_t jumpSize) {
    const int32_t int0 = VectorOf(chip, "INT0");
    std::string listing = jump + " start\n";
    for (int32_t v = jumpSize; v < chip.Model.VectorTableEnd; ++v) {
        if (v == int0) {
            listing += jump + " int0\n";
            v += jumpSize - 1;
        } else {
            listing += "reti\n";
        }
    }
    return listing;
}

const TTestPage kLibrary{Vertex("Sub"), Field("r18->PORTB"), Field("RET")};

// Family 1: RJMP vectors, RETI in the unused ones, relative calls, skips and macros.
TEST(CompilerCrossCheckTest, ClassicChipProjectMatchesTheAssembler) {
    const auto dir = WorkFolder("cross_2313");
    WritePage(dir, "lib.alg", kLibrary);
    const TTestPage main{
        TextHead("Working Registers:"), TextLine("20 Count Int16"), TextLine("18 Flag"), TextLine("Constants:"),
        TextLine("5 Five"),
        Vertex(),
        Field("Five->Flag"),
        Macro("Count"),
        Label("Loop"),
        Macro("Count+3"),
        Field("Sub"),
        Condition("Count<1000", "Loop", ObjFlag::Macro),
        SkipTest("Flag.0=1", ""),
        Field("Flag--"),
        Jump("Loop"),
        Label("I:INT0"),
        Field("RETI"),
        Field("Compile: lib"),
        TextHead("Program:", 300), TextLine("DW: $1234, 7"), TextLine("String:Hi"),
    };
    TCompileRun run(WritePage(dir, "main.alp", main), "AT90S2313");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;

    std::string listing = VectorTable(run.chip, "rjmp", 1);
    listing += R"(start:
ldi r18,5
eor r20,r20
eor r21,r21
Loop:
subi r20,253
sbci r21,255
rcall Sub
cpi r20,232
ldi r17,3
cpc r21,r17
brlo Loop
sbrs r18,0
dec r18
rjmp Loop
int0:
reti
Sub:
out 0x18,r18
ret
.word 0x1234, 7, 0x6948
)";
    EXPECT_EQ(run.Words(), Assemble(dir, "at90s2313", "avr2", listing));
}

// Family 2: JMP vectors, data-space variables from a text block and from the data table,
// long branches and two-word calls.
TEST(CompilerCrossCheckTest, MegaChipProjectMatchesTheAssembler) {
    const auto dir = WorkFolder("cross_mega");
    WritePage(dir, "lib.alg", kLibrary);
    const TTestPage main{
        TextHead("SRAM:"), TextLine("$100 Total Int16"), TextLine("EEPROM:"), TextLine("Table Int16 DW: 1, 2, 3"),
        Vertex(),
        Label("Loop"),
        Macro("Total+5"),
        Field("Total->r24"),
        Field("r24=0"),
        Condition("=", "Far"),
        Condition("r24<r25", "Loop", ObjFlag::Macro | ObjFlag::LongBranch),
        Field("CALL Sub"),
        Field("Step->r20"),
        Macro("r20->Level"),
        Label("Far"),
        Jump("Loop"),
        Label("I:INT0"),
        Field("RETI"),
        Field("Compile: lib"),
    };
    TCompileRun run(WritePage(dir, "main.alp", main), "ATMega128");
    test::FillBlock(run.db.CurrentPage()->DataTable, {{TAVRDataTable::SRAM, {"Level", "$200", "Int16"}},
                                                       {TAVRDataTable::Constants, {"Step", "7"}}});
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;

    std::string listing = VectorTable(run.chip, "jmp", 2);
    listing += R"(start:
Loop:
lds r16,0x100
subi r16,251
sts 0x100,r16
lds r16,0x101
sbci r16,255
sts 0x101,r16
lds r24,0x100
cpi r24,0
breq Far
cp r24,r25
brsh .+2
rjmp Loop
call Sub
ldi r20,7
sts 0x200,r20
ldi r16,0
sts 0x201,r16
Far:
rjmp Loop
int0:
reti
Sub:
out 0x18,r18
ret
)";
    EXPECT_EQ(run.Words(), Assemble(dir, "atmega128", "avr51", listing));
    const std::vector<uint8_t> eeprom(run.chip.Model.EEPROM.Values.begin(), run.chip.Model.EEPROM.Values.begin() + 6);
    EXPECT_EQ(eeprom, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
}

// What the help's page on the syntax says of conditions, by form: with an arrow, without one
// (empty, Skip, a statement, a label), a long branch and the branch's reach. Each compiles to
// what the assembler makes of the listing, or is refused with the message the help names.
TEST(CompilerCrossCheckTest, ConditionsCompileAsTheHelpSays) {
    const auto far = [](TTestObject condition) {
        return TTestPage{Vertex(), std::move(condition), Field("NOP"), Label("Far"), Field("NOP")};
    };
    const auto then = [](TTestObject condition) { return TTestPage{Vertex(), std::move(condition), Field("r16++"), Field("NOP")}; };
    const auto longBranch = [](const std::string& text) { return Condition(text, "Far", ObjFlag::Macro | ObjFlag::LongBranch); };
    const std::string end = "nop\nFar: nop\n";
    const struct {
        const char* Name;
        TTestPage Page;
        std::string Listing;   // empty: refused
        std::string Error;
    } cases[] = {
        {"arrow, flag test", far(Condition("=", "Far")), "breq Far\n" + end, ""},
        {"arrow, I/O bit", far(Condition("PINB.2=0", "Far")), "sbis 0x16,2\nrjmp Far\n" + end, ""},
        {"arrow, register bit", far(Condition("r16.7=1", "Far")), "sbrc r16,7\nrjmp Far\n" + end, ""},
        {"arrow, registers unequal", far(Condition("r16-=r17", "Far")), "cpse r16,r17\nrjmp Far\n" + end, ""},
        {"arrow, registers equal", far(Condition("r16=r17", "Far")), "", "Unknown condition"},
        {"empty, I/O bit", then(SkipTest("PINB.2=0", "")), "sbic 0x16,2\ninc r16\nnop\n", ""},
        {"Skip, I/O bit", then(SkipTest("PINB.2=0", "Skip")), "sbic 0x16,2\ninc r16\nnop\n", ""},
        {"empty, registers equal", then(SkipTest("r16=r17", "")), "cpse r16,r17\ninc r16\nnop\n", ""},
        {"empty, registers unequal", then(SkipTest("r16-=r17", "")), "", "\"SKIP\" - condition expected"},
        {"empty, flag test", then(SkipTest("=", "")), "", "\"SKIP\" - condition expected"},
        {"statement, I/O bit", {Vertex(), SkipTest("PINB.2=0", "r16++"), Field("NOP")}, "sbis 0x16,2\ninc r16\nnop\n", ""},
        {"statement, registers unequal", {Vertex(), SkipTest("r16-=r17", "r16++"), Field("NOP")}, "cpse r16,r17\ninc r16\nnop\n", ""},
        {"label, registers equal", far(SkipTest("r16=r17", "Far")), "", "Unknown condition"},
        {"Skip, registers equal", then(SkipTest("r16=r17", "Skip")), "cpse r16,r17\ninc r16\nnop\n", ""},
        {"macro, registers equal", far(Condition("r16=r17", "Far", ObjFlag::Macro)), "cp r16,r17\nbreq Far\n" + end, ""},
        {"macro, registers unequal", far(Condition("r16-=r17", "Far", ObjFlag::Macro)), "cp r16,r17\nbrne Far\n" + end, ""},
        {"statement, flag test", {Vertex(), SkipTest("=", "r16++"), Field("NOP")}, "", "Unknown condition"},
        {"label, flag test", far(SkipTest("=", "Far")), "breq Far\n" + end, ""},
        {"label, I/O bit", far(SkipTest("PINB.2=0", "Far")), "sbis 0x16,2\nrcall Far\n" + end, ""},
        {"label, registers unequal", far(SkipTest("r16-=r17", "Far")), "cpse r16,r17\nrcall Far\n" + end, ""},
        {"long, registers", far(longBranch("r16=r17")), "cp r16,r17\nbrne 1f\nrjmp Far\n1: " + end, ""},
        {"long, pair and constant", far(longBranch("r18:Int16<1000")),
         "cpi r18,0xE8\nldi r17,0x03\ncpc r19,r17\nbrsh 1f\nrjmp Far\n1: " + end, ""},
        {"long, decrement", far(longBranch("r16--")), "dec r16\nbreq 1f\nrjmp Far\n1: " + end, ""},
        {"long, variable and constant",
         {TextHead("SRAM:", 0), TextLine("Counter"), Vertex("", 4, 3), longBranch("Counter>=5"), Field("NOP"), Label("Far"), Field("NOP")},
         "lds r16,0x60\ncpi r16,5\nbrlo 1f\nrjmp Far\n1: " + end, ""},
        {"long, flag test", far(longBranch("C=1")), "", "Unknown macrooperation"},
        {"long, I/O bit", far(longBranch("PINB.2=0")), "", "Unknown macrooperation"},
        {"a branch 63 words forward", {Vertex(), Condition("=", "Far"), Vertex("64", 20, 0), Label("Far"), Field("NOP")},
         "breq Far\n.org 128\nFar: nop\n", ""},
        {"a branch 64 words forward", {Vertex(), Condition("=", "Far"), Vertex("65", 20, 0), Label("Far"), Field("NOP")}, "",
         "Vector too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCompiled compiled = CompilePage(c.Page, "AT90S8515", "help_conditions");
        EXPECT_EQ(compiled.Error, c.Error);
        if (!c.Listing.empty()) {
            EXPECT_EQ(compiled.Words, Assemble(WorkFolder("help_conditions_as"), "at90s8515", "avr2", c.Listing));
        }
    }
}

// The driver writes the same image the compiler makes, beside the project.
TEST(CompilerCrossCheckTest, DriverWritesTheImageBesideTheProject) {
    const auto dir = WorkFolder("cross_driver");
    WritePage(dir, "main.alp", {Vertex(), Field("5->r16"), Label("Loop"), Field("r16--"), Condition("-=", "Loop")});
    std::ofstream(dir / "main.ini") << "[Chip]\r\nType=AT90S2313\r\n";
    const fs::path log = dir / "driver.log";
    const std::string driver = std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-compile/zentrik-compile";
    ASSERT_EQ(RunTool("'" + driver + "' '" + (dir / "main.alp").string() + "' --output-type 0", log), 0) << ReadText(log);
    EXPECT_EQ(ReadText(log).substr(0, 24), "Program size: 3 words.\r\n");
    EXPECT_EQ(ToWords(ReadBytes(dir / "main.bin")),
              Assemble(dir, "at90s2313", "avr2", "ldi r16,5\nLoop:\ndec r16\nbrne Loop\n"));
}

TEST(CompilerCrossCheckTest, DriverReportsAnErrorOnOneLine) {
    const auto dir = WorkFolder("cross_driver_error");
    WritePage(dir, "main.alp", {Vertex(), Field("NOP"), Field("5->r5")});
    const fs::path log = dir / "driver.log";
    const std::string driver = std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-compile/zentrik-compile";
    const std::string project = (dir / "main.alp").string();
    EXPECT_EQ(RunTool("'" + driver + "' '" + project + "' --chip AT90S2313", log), 1 << 8);
    EXPECT_EQ(ReadText(log), "error: " + project + ": object 3, column 1: Template not found\n");
    EXPECT_FALSE(fs::exists(dir / "main.hex"));
    EXPECT_EQ(RunTool("'" + driver + "' '" + project + "' --chip NoSuchChip", log), 1 << 8);
    const std::string text = ReadText(log);
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// Every supplied chip compiles a project with an interrupt label and runs it. The reset
// vector shows the family the chip's name gives: RJMP over the one-word vectors of the
// AT90S and ATtiny chips, JMP over the two-word vectors of the ATmega chips.
TEST(CompilerCrossCheckTest, EverySuppliedChipCompilesAndRuns) {
    const std::string tools = ZK_TOOLS_BINARY_DIR;
    const std::regex firstWord(R"(\n\s*0:\s+(?:[0-9a-f]{2} )+\s*(\w+))");
    const std::regex registers(R"(regs=((?:[0-9a-f]{2} ?){32}))");
    for (const std::string& chip : kChipNames) {
        SCOPED_TRACE(chip);
        const auto dir = WorkFolder("cross_chip_" + chip);
        WritePage(dir, "main.alp",
                  {Vertex(), Field("5->r16"), Label("Loop"), Field("r16--"), Condition("-=", "Loop"), Field("7->r17"),
                   Label("Done"), Jump("Done"), Label("I:INT0"), Field("RETI")});
        const fs::path log = dir / "tools.log";
        const std::string project = (dir / "main.alp").string(), hex = (dir / "main.hex").string();
        ASSERT_EQ(RunTool("'" + tools + "/zentrik-compile/zentrik-compile' '" + project + "' --chip " + chip, log), 0)
            << ReadText(log);

        ASSERT_EQ(RunTool("avr-objdump -D -m avr '" + hex + "'", log), 0) << ReadText(log);
        std::smatch m;
        const std::string listing = ReadText(log);
        ASSERT_TRUE(std::regex_search(listing, m, firstWord)) << listing;
        std::string lower = chip;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(m[1].str(), lower.rfind("atmega", 0) == 0 ? "jmp" : "rjmp");

        ASSERT_EQ(RunTool("'" + tools + "/zentrik-sim/zentrik-sim' --chip " + chip + " --hex '" + hex +
                              "' --max-cycles 1000 2>/dev/null",
                          log),
                  0)
            << ReadText(log);
        const std::string state = ReadText(log);
        ASSERT_TRUE(std::regex_search(state, m, registers)) << state;
        EXPECT_EQ(m[1].str().substr(16 * 3, 5), "00 07") << state;
    }
}

} // namespace
} // namespace zk::test
