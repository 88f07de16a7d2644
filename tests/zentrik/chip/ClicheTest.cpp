#include "ClicheFixture.h"

#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

class ClicheTest : public testing::Test {
protected:
    ClicheChip c;

    std::vector<uint16_t> Translate(const std::string& statement, TMnemonicTable table = TMnemonicTable::Operations) {
        const int32_t start = c.chip.Pgm.PC;
        EXPECT_TRUE(c.cliche.Emit(statement, table)) << statement;
        return {c.chip.Pgm.Words.begin() + start, c.chip.Pgm.Words.begin() + c.chip.Pgm.PC};
    }
};

TEST_F(ClicheTest, StatementsGiveTheirSignatures) {
    const struct { const char* statement; const char* signature; } cases[] = {
        {"r16->PORTB", "R->P"},
        {"PORTB->r16", "P->R"},
        {"r16 -> r17   // copy", "R->R"},
        {"r16+5", "R#"},
        {"r16-5", "R#"},
        {"r16-5-", "R#-"},
        {"X+3", "X#"},
        {"x-3", "x#"},
        {"1->PORTB.3", "#->P."},
        {"1->PB3", "#->P."},
        {"PB3=0", "P.=#"},
        {"r3.7->T", "R.->T"},
        {"Counter->r0", "VAR->R"},
        {"UDR1->r0", "VAR->R"},    // I/O address 64 and up is memory
        {"Saved->r0", "EEVAR->R"},
        {"r16:Int16++", "RF++"},
        {"[Y+3]->r0", "[Y#]->R"},
        {"[Y-Ten]->r0", "[Y#]->R"},
        {"[SP]->r0", "[SP]->R"},
        {"ELPM[Z++]->r0", "ELPM[Z++]->R"},
        {"Lpm", "Lpm"},
        {"NOP", "NOP"},
        {"JMP Ten", "JMP#"},
        {"Acc", "R"},
        {"WL->XH", "R->R"},
        {"foo->r1", "foo->R"},
        {"\xB1r16>>", "\xB1R>>"},
        {"\xB1.r16*.r17", "\xB1.R*.R"},
        {"r16&|$0F", "R&|#"},
        {"", ""},
        {"// nothing", ""},
        // operands next to punctuation, in every notation
        {"@Counter->r16", "#->R"},
        {"@Saved->r16", "#->R"},
        {"@Nothing->r16", "@Nothing->R"},
        {"\"A\"->r16", "#->R"},
        {"(2+3)*Ten->r16", "#->R"},
        {"-(1)->r16", "#->R"},
        {"$1F->r16", "#->R"},
        {"#h1f->r16", "#->R"},
        {"#b101->r16", "#->R"},
        {"r16+-5", "R#"},
        {"r16+>", "R+>"},
        {"5+>r16", "#+>R"},
        {"5*->r16", "#*->R"},
        {"*r16", "*R"},
        {")r16", ")R"},
        {"r16->PORTB.(1+2)", "R->P."},
        {"r16.->T", "R.->T"},
        {"r16 . 3", "R.#"},
        {"r16:Word->Total", "RF->VAR"},
        {"Total:Int16++", "VARF++"},
        {"\tr16\t->\tr17", "R->R"},
        {"r16->r17//r1", "R->R"},
        {"r16/r17", "R/R"},
        {"[--X]->r0", "[--X]->R"},
        {"[X++]->r0", "[X++]->R"},
        {"r1->[Y+Ten]", "R->[Y#]"},
        {"_x1->r0", "_x1->R"},
        {"Ten.1->r0", "#->R"},
        {"PB3=1", "P.=#"},
        {"SREG.7->T", "P.->T"},
        {"\xB1r16*\xB1r17", "\xB1R*\xB1R"},
        {"r16&|Ten", "R&|#"},
        {"foo bar->r1", "foobar->R"},
        {"r16?", "R?"},
        {"<<r16<", "<<R<"},
        // the first character decides which recognisers are asked
        {"3r16", "#R"},
        {"5_->r0", "#_->R"},
        {".r16", ".R"},
        {"r16.Ten-9", "R."},
        {"r16:Int8:Word", "RFF"},
        {"Int8->r0", "Int8->R"},
        {"ret", "ret"},
        {"@r16", "@R"},
    };
    for (const auto& k : cases) {
        c.cliche.ParseOperands(k.statement);
        EXPECT_EQ(c.cliche.Signature(), k.signature) << k.statement;
    }
}

// A name that stands in two tables goes to the recogniser tried first.
TEST_F(ClicheTest, RecognisersTakeANameInTheirOrder) {
    c.chip.Constants.push_back({"T", 1});                      // reserved word before constant
    c.chip.Constants.push_back({"Acc", 3});                    // constant before register
    c.chip.SRAM.Names.push_back({"Pair", 0x300, 1, 1});        // register before SRAM variable
    c.chip.EEPROM.Names.push_back({"Counter", 0x20, 1, 1});    // SRAM before EEPROM variable
    c.chip.EEPROM.Names.push_back({"PORTB", 0x21, 1, 1});      // EEPROM variable before I/O register
    c.chip.AddIOBit({"SREG", 0, 0x3F, 3});                     // I/O register before I/O bit
    const struct { const char* statement; const char* signature; } cases[] = {
        {"T", "T"}, {"Acc", "#"}, {"Pair", "R"}, {"Counter", "VAR"}, {"PORTB", "EEVAR"}, {"SREG", "P"},
    };
    for (const auto& k : cases) {
        c.cliche.ParseOperands(k.statement);
        EXPECT_EQ(c.cliche.Signature(), k.signature) << k.statement;
    }
}

TEST_F(ClicheTest, OperandsKeepValuesAndColumns) {
    c.cliche.ParseOperands("r16 -> PORTB");
    ASSERT_EQ(c.cliche.Operands().Registers.size(), 1u);
    EXPECT_EQ(c.cliche.Operands().Registers[0].Number, 16);
    EXPECT_EQ(c.cliche.Operands().Registers[0].Column, 0);
    ASSERT_EQ(c.cliche.Operands().Ports.size(), 1u);
    EXPECT_EQ(c.cliche.Operands().Ports[0].IOAddress, 5);
    EXPECT_EQ(c.cliche.Operands().Ports[0].Column, 7);

    c.cliche.ParseOperands("Pair+Ten.0");
    EXPECT_EQ(c.cliche.Operands().Registers[0].Number, 18);
    EXPECT_EQ(c.cliche.Operands().Registers[0].Size, 2);
    ASSERT_EQ(c.cliche.Operands().Constants.size(), 1u);
    EXPECT_EQ(c.cliche.Operands().Constants[0].Value, 10);
    EXPECT_EQ(c.cliche.Operands().Constants[0].Column, 4);

    c.cliche.ParseOperands("TCNT1->Total");
    ASSERT_EQ(c.cliche.Operands().Variables.size(), 2u);
    EXPECT_EQ(c.cliche.Operands().Variables[0].Address, 0x84);
    EXPECT_EQ(c.cliche.Operands().Variables[0].Size, 2);
    EXPECT_TRUE(c.cliche.Operands().Variables[0].IsIORegister);
    EXPECT_EQ(c.cliche.Operands().Variables[1].Address, 0x201);
    EXPECT_FALSE(c.cliche.Operands().Variables[1].IsIORegister);

    c.cliche.ParseOperands("1->PB3");
    EXPECT_EQ(c.cliche.BitIndex(), 3);
    EXPECT_TRUE(c.cliche.Operands().Ports[0].IsBit);

    c.cliche.ParseOperands("r16:Int24");
    EXPECT_EQ(c.cliche.Operands().Formats, std::vector<int32_t>{3});

    // A new statement starts from nothing.
    c.cliche.ParseOperands("NOP");
    EXPECT_TRUE(c.cliche.Operands().Registers.empty());
    EXPECT_TRUE(c.cliche.Operands().Constants.empty());
    EXPECT_EQ(c.cliche.BitIndex(), -1);
}

TEST_F(ClicheTest, EncodesTheDocumentedExamples) {
    const struct { const char* statement; std::vector<uint16_t> words; } cases[] = {
        {"r16->PORTB", {0xB905}},            // OUT 5,r16
        {"PORTB->r16", {0xB105}},            // IN r16,5
        {"5->r20", {0xE045}},                // LDI r20,5
        {"r1->r2", {0x2C21}},                // MOV r2,r1
        {"r16+5", {0x5F0B}},                 // SUBI r16,251
        {"r16-5", {0x5005}},                 // SUBI r16,5
        {"X+3", {0x9613}},                   // ADIW r26,3
        {"X-3", {0x9713}},                   // SBIW r26,3
        {"1->C", {0x9408}},                  // SEC
        {"0->C", {0x9488}},                  // CLC
        {"1->PORTB.3", {0x9A2B}},            // SBI 5,3
        {"lpm", {0x95C8}},
        {"300->r16", {0xE20C}},              // LDI r16,44: 8-bit immediates wrap
        {"-1->r16", {0xEF0F}},               // LDI r16,255
        {"r16+300", {0x5D04}},               // SUBI r16,212: negated, then wrapped
        {"r16&|300", {0x7D03}},              // ANDI r16,211: complemented, then wrapped
        {"Counter->r5", {0x9050, 0x0200}},   // LDS r5,0x200
        {"r5->UDR1", {0x9250, 0x00CE}},      // STS 0xCE,r5
        {"JMP 70000", {0x940D, 70000 - 65536}},
    };
    for (const auto& k : cases) EXPECT_EQ(Translate(k.statement), k.words) << k.statement;
}

TEST_F(ClicheTest, EmitFalseWritesNothing) {
    for (const char* statement : {"5->r5", "r16&3->r1", "r16->r17->", "foo", "lpm->"}) {
        EXPECT_FALSE(c.cliche.Emit(statement)) << statement;
        EXPECT_EQ(c.chip.Pgm.PC, 0) << statement;
    }
    // Relations are looked up only in their own tables.
    EXPECT_FALSE(c.cliche.Emit("r1=r2", TMnemonicTable::Conditions));
    EXPECT_FALSE(c.cliche.Emit("r1->r2", TMnemonicTable::Skips));
}

TEST_F(ClicheTest, AChipWithoutARowCannotTranslateIt) {
    const uint32_t rows[] = {88, 41};
    c.mnemonics.SelectOperations(rows);
    EXPECT_TRUE(c.cliche.Emit("nop"));
    EXPECT_TRUE(c.cliche.Emit("r3"));
    c.cliche.SetTargetAddress(5);
    EXPECT_FALSE(c.cliche.Emit("RJMP"));
    EXPECT_FALSE(c.cliche.Emit("r1->r2"));
    EXPECT_EQ(c.Words(), (std::vector<uint16_t>{0x0000, 0x2433}));
}

struct ErrorCase {
    const char* statement;
    TMnemonicTable table;
    int32_t target;      // relative to the program counter 100, or kNone
    const char* message;
    int column;
};
constexpr int32_t kNone = INT32_MIN;

TEST_F(ClicheTest, ErrorsCarryTheirMessageAndColumn) {
    using T = TMnemonicTable;
    const ErrorCase cases[] = {
        // classification
        {"1->2->3", T::Operations, kNone, "Too many immediate values", 6},
        {"r1+r2+r3", T::Operations, kNone, "Too many registers", 6},
        {"p1->p2->p3", T::Operations, kNone, "Too many ports", 8},
        {"r16.8->", T::Operations, kNone, "Bit index can be from 0 to 7", 4},
        {"r16.-1->", T::Operations, kNone, "Bit index can be from 0 to 7", 4},
        {"PB3.2->", T::Operations, kNone, "Too many bits indexes", 3},
        {"R->r16", T::Operations, kNone, "Undeclared name \"R\"", 0},
        {"r16->p", T::Operations, kNone, "Undeclared name \"p\"", 5},
        {"Counter+Total+Last", T::Operations, kNone, "Too many SRAM variables", 14},
        {"Counter+Total+UDR1", T::Operations, kNone, "Too many SRAM variables", 14},
        {"Saved+Saved+Saved", T::Operations, kNone, "Too many EEPROM variables", 12},
        {"r16:", T::Operations, kNone, "Format declaration expected", 4},
        {"r16: foo", T::Operations, kNone, "Format declaration expected", 5},
        {"r16:Int8:Int16:Int24", T::Operations, kNone, "Too many format declarations", 14},
        // encoding
        {"[8704]->r0", T::Operations, kNone, "SRAM address: 8704, out of limit: 8703", 1},
        {"r0->[-1]", T::Operations, kNone, "SRAM address: -1, below the lowest allowed: 0", 5},
        {"JMP 131072", T::Operations, kNone, "Program address: 131072, out of limit: 131071", 4},
        {"CALL -1", T::Operations, kNone, "Program address: -1, below the lowest allowed: 0", 5},
        {"2->C", T::Operations, kNone, "Constant is: 2, can be 0 or 1", 0},
        {"-1->I", T::Operations, kNone, "Constant is: -1, can be 0 or 1", 0},
        {"r1.2=2", T::Skips, kNone, "Constant is: 2, can be 0 or 1", 5},
        {"C=2", T::Conditions, 0, "Constant is: 2, can be 0 or 1", 2},
        {"1->OCR0B.3", T::Operations, kNone, "Port index is: 40, here can be less or equal then 31", 3},
        {"OCRB7=1", T::Skips, kNone, "Port index is: 40, here can be less or equal then 31", 0},
        {"RJMP", T::Operations, 2048, "Vector too long", 0},
        {"RJMP", T::Operations, -2049, "Vector too long", 0},
        {"  2149", T::Operations, kNone, "Vector too long", 2},
        {"=", T::Conditions, 64, "Vector too long", 0},
        {"\xB1<", T::Conditions, -65, "Vector too long", 0},
        {"\xB1r5*\xB1r16", T::Operations, kNone, "Register index can be from 16 to 31 only", 1},
        {"\xB1r16*r24", T::Operations, kNone, "Register index can be from 16 to 23 only", 5},
        {"r24*\xB1r16", T::Operations, kNone, "Register index can be from 16 to 23 only", 0},
        {"r1->>r2", T::Operations, kNone, "Register index can be 0,2,4...30", 0},
        {"r2->>r3", T::Operations, kNone, "Register index can be 0,2,4...30", 5},
        // out-of-range displacements and pair constants are refused, not wrapped
        {"[Y+64]->r0", T::Operations, kNone, "Constant is: 64, can be less or equal then 63", 2},
        {"r0->[Z+100]", T::Operations, kNone, "Constant is: 100, can be less or equal then 63", 6},
        {"[Z-1]->r0", T::Operations, kNone, "Constant is: -1, can be less or equal then 63", 2},
        {"X+64", T::Operations, kNone, "Constant is: 64, can be less or equal then 63", 1},
        {"W-64", T::Operations, kNone, "Constant is: -64, can be less or equal then 63", 1},
        // a jump or branch needs a target
        {"RJMP", T::Operations, kNone, "Vector without address", 0},
        {"-=", T::Conditions, kNone, "Vector without address", 0},
        {"T=1", T::Conditions, kNone, "Vector without address", 0},
    };
    for (const ErrorCase& k : cases) {
        ClicheChip chip;
        chip.chip.Pgm.PC = 100;
        chip.cliche.SetTargetAddress(k.target == kNone ? -1 : 100 + 1 + k.target);
        try {
            chip.cliche.Emit(k.statement, k.table);
            ADD_FAILURE() << k.statement << " accepted";
        } catch (const EMessage& e) {
            EXPECT_EQ(std::string(e.what()), k.message) << k.statement;
            EXPECT_EQ(e.Column(), k.column) << k.statement;
            EXPECT_EQ(chip.scanner.Position(), k.column) << k.statement;
        }
        EXPECT_EQ(chip.chip.Pgm.PC, 100) << k.statement << ": nothing written";
    }
}

TEST_F(ClicheTest, ErrorsSpeakTheCurrentLanguage) {
    TMessageContext russian;
    russian.SetLanguage('R');
    TMessageScope scope(russian);
    try {
        c.cliche.Emit("r1+r2+r3");
        ADD_FAILURE();
    } catch (const EMessage& e) {
        EXPECT_EQ(e.Index(), 48);
        EXPECT_EQ(e.Source(), EMessage::Table::AVR);
        EXPECT_EQ(std::string(e.what()), russian.AVRMessages.Messages(48));
    }
}

TEST(Cliche, BranchesReachTheirRangeEdges) {
    const struct { TMnemonicTable table; const char* statement; int32_t d; uint16_t word; } cases[] = {
        {TMnemonicTable::Conditions, "=", -64, 0xF201},    // BREQ .-128
        {TMnemonicTable::Conditions, "C=1", 63, 0xF1F8},   // BRCS .+126
        {TMnemonicTable::Operations, "RJMP", -2048, 0xC800},
        {TMnemonicTable::Operations, "RJMP", 2047, 0xC7FF},
    };
    for (const auto& k : cases) {
        ClicheChip c;
        c.chip.Pgm.PC = 3000;
        c.cliche.SetTargetAddress(3001 + k.d);
        EXPECT_TRUE(c.cliche.Emit(k.statement, k.table)) << k.statement;
        EXPECT_EQ(c.chip.Pgm.Words[3000], k.word) << k.statement;
    }
}

// The first pass only measures: no displacement, no range check, the same word count.
TEST_F(ClicheTest, TheFirstPassLeavesDisplacementsOpen) {
    c.expression.SetCompilerPass(0);
    c.cliche.SetTargetAddress(50000);
    EXPECT_EQ(Translate("RJMP"), std::vector<uint16_t>{0xC000});
    EXPECT_EQ(Translate("=", TMnemonicTable::Conditions), std::vector<uint16_t>{0xF001});
    // Every constant is 0 in the first pass, the flag value too.
    EXPECT_EQ(Translate("C=1", TMnemonicTable::Conditions), std::vector<uint16_t>{0xF400});
    EXPECT_EQ(Translate("JMP Ten"), (std::vector<uint16_t>{0x940C, 0}));
    EXPECT_EQ(Translate("Counter->r1"), (std::vector<uint16_t>{0x9010, 0x0200}));
}

// A jump statement in a field takes no target from an earlier object.
TEST_F(ClicheTest, ClearForgetsTheTargetButStatementsKeepIt) {
    c.cliche.SetTargetAddress(10);
    EXPECT_EQ(Translate("RJMP"), std::vector<uint16_t>{0xC009});
    EXPECT_EQ(c.cliche.TargetAddress(), 10);
    EXPECT_EQ(Translate("RJMP"), std::vector<uint16_t>{0xC008}); // still the same target
    c.cliche.Clear();
    EXPECT_EQ(c.cliche.TargetAddress(), -1);
    EXPECT_THROW(c.cliche.Emit("RJMP"), EMessage);
    EXPECT_EQ(c.chip.Pgm.PC, 2);
    // A call written with its own address needs no target.
    EXPECT_EQ(Translate("Ten"), std::vector<uint16_t>{0xD007});
}

TEST_F(ClicheTest, TwoWordInstructionsNeedRoomForBoth) {
    c.chip.Pgm.PC = ClicheChip::kProgramSize - 1;
    EXPECT_THROW(c.cliche.Emit("JMP 0"), EMessage);
    EXPECT_EQ(c.chip.Pgm.Highest, -1);
    EXPECT_TRUE(c.cliche.Emit("NOP"));
    EXPECT_THROW(c.cliche.Emit("NOP"), EMessage);
}

TEST_F(ClicheTest, WordsCarryTheObjectBeingCompiled) {
    c.cliche.SetElementRef(7);
    Translate("Counter->r0");
    c.cliche.SetElementRef(9);
    Translate("nop");
    EXPECT_EQ(c.chip.Pgm.ElementRefs[0], 7);
    EXPECT_EQ(c.chip.Pgm.ElementRefs[1], 7);
    EXPECT_EQ(c.chip.Pgm.ElementRefs[2], 9);
}

TEST_F(ClicheTest, IsJumpOrReturn) {
    c.cliche.SetTargetAddress(0);
    const struct { const char* statement; bool jump; } cases[] = {
        {"RET", true}, {"reti", true}, {"rjmp", true}, {"JMP", true}, {"jmp 5", true},
        {"CALL", false}, {"CALL 5", false}, {"r1->r2", false}, {"0", false}, {"SLEEP", false},
    };
    for (const auto& k : cases) {
        Translate(k.statement);
        EXPECT_EQ(c.cliche.IsJumpOrReturn(), k.jump) << k.statement;
    }
}

} // namespace
} // namespace zk::test
