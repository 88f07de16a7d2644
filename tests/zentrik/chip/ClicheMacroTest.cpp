#include "ChipTestSupport.h"
#include "ClicheFixture.h"

#include "zentrik/chip/Abort.h"
#include "zentrik/chip/ClicheMacro.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

using Words = std::vector<uint16_t>;
using Statements = std::vector<std::string>;

// The translator's chip with the EEPROM registers the transfers name.
struct MacroChip : ClicheChip {
    TClicheMacro macro{cliche, chip, scanner};

    explicit MacroChip(TEEMacroOptions options = {}) {
        chip.AddIORegister({"EEDR", 0x20, 1});
        chip.AddIORegister({"EEARL", 0x21, 1});
        chip.AddIORegister({"EEARH", 0x22, 1});
        chip.AddIORegister({"ICR1", 0x26, 2});  // 16 bits within IN/OUT reach
        chip.AddIOBit({"EEWE", 1, 0x1F, 1});
        chip.AddIOBit({"EEMWE", 2, 0x1F, 1});
        chip.EEPROM.Names.push_back({"EB", 0x20, 1, 1});
        macro.SetOptions(options);
    }
};

constexpr int32_t kTarget = 20;

Words Expand(const std::string& text, bool condition = false, bool longBranch = false, TEEMacroOptions options = {}) {
    MacroChip m(options);
    m.cliche.SetTargetAddress(kTarget);
    if (condition) m.macro.CompileMacroCondition(text, longBranch);
    else m.macro.CompileMacroOperation(text);
    return m.Words();
}

// The golden statements, one after the other: "C:" translates with the conditions table,
// "S:" with the skips, "@n" gives the branch or jump target.
Words Golden(const Statements& statements) {
    MacroChip g;
    for (const std::string& s : statements) {
        std::string text = s;
        TMnemonicTable table = TMnemonicTable::Operations;
        if (text.starts_with("C:")) table = TMnemonicTable::Conditions;
        if (text.starts_with("S:")) table = TMnemonicTable::Skips;
        if (table != TMnemonicTable::Operations) text = text.substr(2);
        int32_t target = -1;
        if (const auto at = text.find('@'); at != std::string::npos) {
            target = std::stoi(text.substr(at + 1));
            text = text.substr(0, at);
        }
        g.cliche.SetTargetAddress(target);
        EXPECT_TRUE(g.cliche.Emit(text, table)) << s;
    }
    return g.Words();
}

struct TGoldenCase {
    std::string Macro;
    Statements Expected;
};

TEST(ClicheMacroTest, OperationsExpandIntoTheirStatements) {
    const std::vector<TGoldenCase> cases{
        {"X+5", {"r26-251", "r27-255-"}},
        {"X-5", {"r26-5", "r27-0-"}},
        {"r16:Int16++", {"r16-255", "r17-255-"}},
        {"r20:Int16--", {"r20-1", "r21-0-"}},
        {"r5++", {"r5->r16", "r16-255", "r16->r5"}},
        {"Total->Pair", {"[513]->r18", "[514]->r19"}},
        {"Counter->Total", {"[512]->r16", "r16->[513]", "0->r16", "r16->[514]"}},
        {"Acc->Pair", {"r16->r18", "0->r19"}},
        {"Pair->TCNT1", {"r19->[133]", "r18->[132]"}},
        // The high byte comes first, so its zero may not pass through the source r16.
        {"Acc->TCNT1", {"0->r17", "r17->[133]", "r16->[132]"}},
        // r16 carries the constant: the byte of r16 itself comes last.
        {"70000->r14:Int32", {"112->r16", "r16->r14", "17->r16", "r16->r15", "0->r16", "r16->r17", "1->r16",
                              "r16->r16"}},
        {"Pair->ICR1", {"r19->p39", "r18->p38"}},
        {"ICR1->Pair", {"p38->r18", "p39->r19"}},
        {"5->Total", {"5->r16", "r16->[513]", "0->r16", "r16->[514]"}},
        {"300->r5", {"44->r16", "r16->r5"}},
        {"[X++]->r16:Int16", {"[X++]->r16", "[X++]->r17"}},
        {"[Y+2]->Pair", {"[Y+2]->r18", "[Y+3]->r19"}},
        {"[Z]->[Y]", {"[Z+0]->r16", "r16->[Y+0]"}},
        {"r20:Int16>>", {"r21>>", ">r20>>"}},
        {"\xB1r20:Int16>>", {"\xB1r21>>", ">r20>>"}},
        {"<<r20:Int16", {"<<r20", "<<r21<"}},
        {"r20:Int16&$0F0F", {"r20&15", "r21&15"}},
        {"r5^3", {"3->r17", "r5^r17"}},
        {"r5+3", {"253->r17", "r5-r17"}},
        {"r20:Int16-r22", {"r20-r22", "r21-0-"}},
        {"r20:Int16+r22", {"r20+r22", "0->r17", "r21+r17+"}},
        {"-r20:Int16-", {"-r20-", "-r21-"}},
        {"r20:Int16", {"r20", "r21"}},
        {"Total+Counter", {"[513]->r16", "[512]->r17", "r16+r17", "r16->[513]", "[514]->r16", "0->r17",
                           "r16+r17+", "r16->[514]"}},
        {"EB->r20", {"32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "1->EERE", "EEDR->r20"}},
        // The data in r17 reaches EEDR before the address passes through r17.
        {"r17->EB", {"r17->EEDR", "32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "1->EEMWE", "1->EEWE",
                     "S:EEWE=0", "RJMP@7"}},
        {"EE[Y]->r20", {"r28->EEARL", "r29->EEARH", "Y-0", "1->EERE", "EEDR->r20"}},
        // The EEPROM address passes through r17: the byte read into r17 comes last.
        {"Saved->r17:Int16", {"17->r17", "r17->EEARL", "0->r17", "r17->EEARH", "1->EERE", "EEDR->r18", "16->r17",
                              "r17->EEARL", "0->r17", "r17->EEARH", "1->EERE", "EEDR->r17"}},
    };
    for (const TGoldenCase& c : cases) {
        SCOPED_TRACE(c.Macro);
        EXPECT_EQ(Expand(c.Macro), Golden(c.Expected));
    }
}

TEST(ClicheMacroTest, EEPROMOptionsPlaceTheWaitAndTheInterruptLock) {
    EXPECT_EQ(Expand("r16->EB", false, false, {true, true, true}),
              Golden({"S:EEWE=0", "RJMP@0", "32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "r16->EEDR", "0->I",
                      "1->EEMWE", "1->EEWE", "1->I"}));
    EXPECT_EQ(Expand("r16->EB", false, false, {false, false, false}),
              Golden({"32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "r16->EEDR", "1->EEWE", "S:EEWE=0", "RJMP@6"}));
}

// Without the wait after each write, a read waits for the pending write as a write does.
TEST(ClicheMacroTest, WaitBeforeMakesReadsWaitToo) {
    EXPECT_EQ(Expand("EB->r20", false, false, {true, false, true}),
              Golden({"S:EEWE=0", "RJMP@0", "32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "1->EERE", "EEDR->r20"}));
    EXPECT_EQ(Expand("EE[Z]->r20", false, false, {true, false, true}),
              Golden({"S:EEWE=0", "RJMP@0", "r30->EEARL", "r31->EEARH", "Z-0", "1->EERE", "EEDR->r20"}));
    EXPECT_EQ(Expand("EB->r20", false, false, {false, false, true}),
              Golden({"32->r17", "r17->EEARL", "0->r17", "r17->EEARH", "1->EERE", "EEDR->r20"}));
}

// A read-modify-write through an EEPROM pointer reads and writes back each byte at one
// address; the pointer moves once per byte, at the write back.
TEST(ClicheMacroTest, EEPROMPointerReadModifyWriteKeepsItsByte) {
    const TEEMacroOptions plain{false, false, false};
    EXPECT_EQ(Expand("EE[X++]+r22", false, false, plain),
              Golden({"r26->EEARL", "r27->EEARH", "1->EERE", "EEDR->r16", "r16+r22", "r26->EEARL", "r27->EEARH",
                      "X+1", "r16->EEDR", "1->EEWE", "S:EEWE=0", "RJMP@10"}));
    EXPECT_EQ(Expand("EE[Y]:Int16&r22:Int16", false, false, plain),
              Golden({"r28->EEARL", "r29->EEARH", "1->EERE", "EEDR->r16", "r16&r22", "r28->EEARL", "r29->EEARH",
                      "Y+1", "r16->EEDR", "1->EEWE", "S:EEWE=0", "RJMP@10",
                      "r28->EEARL", "r29->EEARH", "1->EERE", "EEDR->r16", "r16&r23", "r28->EEARL", "r29->EEARH",
                      "Y-1", "r16->EEDR", "1->EEWE", "S:EEWE=0", "RJMP@22"}));
}

// A plain EEPROM pointer steps back by the bytes taken from it, not by its format.
TEST(ClicheMacroTest, PlainEEPROMPointerStepsBackOverTheBytesTaken) {
    EXPECT_EQ(Expand("EE[Z]:Int32->r20:Int16"),
              Golden({"r30->EEARL", "r31->EEARH", "Z+1", "1->EERE", "EEDR->r20", "r30->EEARL", "r31->EEARH", "Z-1",
                      "1->EERE", "EEDR->r21"}));
}

TEST(ClicheMacroTest, ConditionsExpandIntoComparesAndBranches) {
    struct TCase {
        std::string Condition;
        bool Long;
        Statements Expected;
    };
    const std::vector<TCase> cases{
        {"r16:Int16=300", false, {"r16=44", "C:-=@4", "r17=1", "C:=@20"}},
        {"r16:Int16=300", true, {"r16=44", "C:-=@5", "r17=1", "C:-=@5", "RJMP@20"}},
        {"r16:Int16-=300", false, {"r16=44", "C:-=@20", "r17=1", "C:-=@20"}},
        {"r20:Int16-=r22:Int16", true, {"r20=r22", "C:-=@4", "r21=r23", "C:=@5", "RJMP@20"}},
        {"r20:Int32<70000", false, {"r20=112", "17->r17", "r21=r17=", "1->r17", "r22=r17=", "0->r17", "r23=r17=",
                                    "C:<@20"}},
        {"r20<r21", true, {"r20=r21", "C:>=@3", "RJMP@20"}},
        {"r20\xB1>=r21", false, {"r20=r21", "C:\xB1>=@20"}},
        {"r5=3", false, {"3->r17", "r5=r17", "C:=@20"}},
        {"Counter=7", false, {"[512]->r16", "r16=7", "C:=@20"}},
        {"r20--", false, {"r20--", "C:-=@20"}},
        {"r20--", true, {"r20--", "C:=@3", "RJMP@20"}},
        // r17 is compared before it takes a constant byte.
        {"r17:Int16<1000", false, {"r17=232", "3->r17", "r18=r17=", "C:<@20"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Condition + (c.Long ? " (long)" : ""));
        EXPECT_EQ(Expand(c.Condition, true, c.Long), Golden(c.Expected));
    }
}

struct TErrorCase {
    std::string Macro;
    bool Condition;
    std::string Message;
};

TEST(ClicheMacroTest, RefusedStatementsNameTheirFault) {
    const std::vector<TErrorCase> cases{
        {"[--X]->r16:Int16", false, "Such operation can not be created"},
        {"[X]->r16:Int16", false, "Such operation can not be created"},
        {"r16->5", false, "The constant can not be the receiver of result"},
        {"5++", false, "The constant can not be the receiver of result"},
        {"r16??", false, "Unknown macrooperation"},
        {"ICR1+1", false, "The double I\\O register can not be recipient of result in such macrooperation"},
        {"r16->r17 5", false, "Unknown macrooperation"},
        {"X+Y+Z", false, "Too many registers"},
        {"EE[X]:Int16+r20:Int16", false, "Such operation can not be created"},
        // The second operand would move the pointer between the first's read and write back.
        {"EE[X++]^EE[X++]", false, "Such operation can not be created"},
        {"[Y++]+EE[Y]", false, "Such operation can not be created"},
        {"[Z++]&[Z++]", false, "Such operation can not be created"},
        {"[X]+[X++]", false, "Such operation can not be created"},
        {"[--Y]->[Y+1]", false, "Such operation can not be created"},
        {"[X++]=[X]", true, "Such operation can not be created"},
        // An unequal byte branches past where a plain EEPROM pointer steps back.
        {"EE[X]:Int16=r20:Int16", true, "Such operation can not be created"},
        {"r16:Int16--", true, "One-byte working register expected"},
        {"r20:Int16=r22", true, "The format of operands must be equal"},
        {"r20:Int16<EE[X]", true, "Such operation can not be created"},
        {"r20+r21", true, "Unknown macrooperation"},
        // An operand in the scratch register r16 or r17 would be overwritten before its use.
        {"r15:Int16++", false, "Such operation can not be created"},
        {"Total+Acc", false, "Such operation can not be created"},
        {"r16:Int16^3", false, "Such operation can not be created"},
        {"r17+Counter", false, "Such operation can not be created"},
        {"r16:Int16+r20", false, "Such operation can not be created"},
        // The second operand's missing high byte is a 0 in r17, the first operand's high byte.
        {"r16:Int16&r18", false, "Such operation can not be created"},
        {"r16:Int16+r18", false, "Such operation can not be created"},
        {"Saved+r17", false, "Such operation can not be created"},
        {"r16:Int16<1000", true, "Such operation can not be created"},
        {"r16:Int32<70000", true, "Such operation can not be created"},
        {"Counter=Acc", true, "Such operation can not be created"},
        {"r17=Counter", true, "Such operation can not be created"},
        {"Saved=r17:Int16", true, "Such operation can not be created"},
    };
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.Macro);
        try {
            Expand(c.Macro, c.Condition);
            ADD_FAILURE() << "no error";
        } catch (const EMessage& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
            EXPECT_EQ(e.Column(), 0);
        }
    }
}

// A supplied chip with a translator and a macro expander on it.
struct SuppliedMacroChip {
    TLoadedChip loaded;
    TWComponents& chip = loaded.Chip.Model;
    TXStr scanner;
    TExpression expression{scanner};
    TCliche cliche{chip, loaded.Chip.Mnemonics, scanner, expression};
    TClicheMacro macro{cliche, chip, scanner};

    explicit SuppliedMacroChip(const std::string& name) {
        ParseInto(loaded, GenerateChip(ReadTextFile(ChipDescriptionPath(name))), name);
        expression.SetNameCallback(chip.ReferenceCallback(scanner));
        chip.Reset();
    }
    std::string NameAt(int32_t dataAddress) const {
        for (const TIORegisterRecord& r : chip.IORegisters.Items)
            if (r.IOAddress + chip.IORegisters.PortsOrg == dataAddress) return r.Name;
        ADD_FAILURE() << "no register at " << dataAddress;
        return {};
    }
    std::vector<uint16_t> Macro(const std::string& text) {
        chip.Pgm.Reset();
        cliche.Clear();
        macro.CompileMacroOperation(text);
        return {chip.Pgm.Words.begin(), chip.Pgm.Words.begin() + chip.Pgm.PC};
    }
    std::vector<uint16_t> Plain(const Statements& statements) {
        chip.Pgm.Reset();
        for (const std::string& s : statements) {
            cliche.Clear();
            EXPECT_TRUE(cliche.Emit(s)) << s;
        }
        return {chip.Pgm.Words.begin(), chip.Pgm.Words.begin() + chip.Pgm.PC};
    }
};

// A register that latches its high byte in TEMP takes both bytes when its low byte is
// written: every chip's counters, compare and capture registers, named by their low byte
// with a two-byte format, are written high byte first and read low byte first.
TEST(ClicheMacroTest, LatchedRegistersOfEveryChipAreWrittenHighByteFirst) {
    int chipsWithLatches = 0;
    for (const std::string& name : kChipNames) {
        SuppliedMacroChip m(name);
        chipsWithLatches += m.chip.IORegisters.Latched.empty() ? 0 : 1;
        for (int32_t low : m.chip.IORegisters.Latched) {
            const std::string l = m.NameAt(low), h = m.NameAt(low + 1);
            SCOPED_TRACE(name + " " + l);
            EXPECT_EQ(m.Macro("r24:Int16->" + l + ":Int16"), m.Plain({"r25->" + h, "r24->" + l}));
            EXPECT_EQ(m.Macro("Z->" + l + ":Int16"), m.Plain({"r31->" + h, "r30->" + l}));
            EXPECT_EQ(m.Macro("r24->" + l + ":Int16"), m.Plain({"0->r16", "r16->" + h, "r24->" + l}));
            EXPECT_EQ(m.Macro("$1234->" + l + ":Int16"), m.Plain({"18->r16", "r16->" + h, "52->r16", "r16->" + l}));
            EXPECT_EQ(m.Macro(l + ":Int16->r24:Int16"), m.Plain({l + "->r24", h + "->r25"}));
            for (const std::string& operation : {l + ":Int16+r24:Int16", l + ":Int16++", "-" + l + ":Int16-",
                                                 l + ":Int16&$FF", "<<" + l + ":Int16", l + ":Int16>>"}) {
                SCOPED_TRACE(operation);
                try {
                    m.Macro(operation);
                    ADD_FAILURE() << "no error";
                } catch (const EMessage& e) {
                    EXPECT_EQ(e.Index(), AVRMsg::kDoubleIORecipient);
                }
            }
        }
    }
    EXPECT_EQ(chipsWithLatches, 13);
}

TEST(ClicheMacroTest, LatchedReceiverOfALowFirstSourceTakesBothBytesThroughScratch) {
    SuppliedMacroChip m("ATMega128");
    EXPECT_EQ(m.Macro("TCNT1L:Int16->OCR3AL:Int16"),
              m.Plain({"TCNT1L->r16", "TCNT1H->r17", "r17->OCR3AH", "r16->OCR3AL"}));
    EXPECT_EQ(m.Macro("TCNT1L:Int16->r20:Int16"), m.Plain({"TCNT1L->r20", "TCNT1H->r21"}));
    // A source stepped upward only is read low byte first the same way.
    EXPECT_EQ(m.Macro("[X++]->OCR3AL:Int16"), m.Plain({"[X++]->r16", "[X++]->r17", "r17->OCR3AH", "r16->OCR3AL"}));
    // Named by its data address.
    EXPECT_EQ(m.Macro("Z->[$4C]:Int16"), m.Plain({"r31->[77]", "r30->[76]"}));
    try {
        m.Macro("TCNT1L:Int32->OCR1BL:Int32");
        ADD_FAILURE() << "no error";
    } catch (const EMessage& e) {
        EXPECT_EQ(std::string(e.what()), "Such operation can not be created");
    }
}

TEST(ClicheMacroTest, EmptyStatementEndsSilently) {
    EXPECT_THROW(Expand("// nothing"), EAbort);
}

TEST(ClicheMacroTest, ExpandTemplateFillsBytesAndOperands) {
    MacroChip m;
    m.macro.CompileMacroOperation("Total->Pair");  // operands: Total (variable 0), Pair (register 0)
    EXPECT_EQ(m.macro.ExpandTemplate("VAR->R", 1, 0), "[514]->r19");
    EXPECT_EQ(m.macro.ExpandTemplate("[Y+i]", 2, 0), "[Y+2]");
}

} // namespace
} // namespace zk::test
