// Macro expansions for a real ATmega128 run in libsimavr: the words must mean what the
// macro statement says, whatever the instructions chosen.
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/chip/Cliche.h"
#include "zentrik/chip/ClicheMacro.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <sim_avr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zk::test {
namespace {

constexpr int32_t kYes = 60;   // a taken branch lands here
constexpr int32_t kStop = 62;  // the program ends in a jump to itself here
constexpr int32_t kV1 = 0x100;

struct TStatement {
    std::string Text;
    bool Macro = true;
};

class MegaMacro {
public:
    TCollectedDiagnostics diagnostics;
    TChip chip{&diagnostics};
    TXStr scanner;
    TExpression expression{scanner};
    TCliche cliche{chip.Model, chip.Mnemonics, scanner, expression};
    TClicheMacro macro{cliche, chip.Model, scanner};

    explicit MegaMacro(TEEMacroOptions options = {}) {
        EXPECT_TRUE(chip.Load("ATMega128")) << (diagnostics.Errors.empty() ? "" : diagnostics.Errors.back());
        expression.SetNameCallback(chip.Model.ReferenceCallback(scanner));
        chip.Model.Reset();
        chip.Model.SRAM.Names.push_back({"V1", kV1, 4, 1});
        chip.Model.EEPROM.Names.push_back({"EW", 0x10, 2, 1});
        options.HasEEMWE = chip.Components.EEPROM.EEMWE >= 0;
        macro.SetOptions(options);
    }

    void Emit(const std::string& text, bool isMacro = true) {
        cliche.Clear();
        if (isMacro) macro.CompileMacroOperation(text);
        else ASSERT_TRUE(cliche.Emit(text)) << text;
    }

    // Statements, then an optional macro condition to kYes; r25 tells whether it was taken.
    std::vector<uint8_t> Program(const std::vector<TStatement>& body, const std::string& condition = "",
                                 bool longBranch = false) {
        TPgm& pgm = chip.Model.Pgm;
        pgm.Reset();
        for (const TStatement& s : body) Emit(s.Text, s.Macro);
        if (!condition.empty()) {
            cliche.Clear();
            cliche.SetTargetAddress(kYes);
            macro.CompileMacroCondition(condition, longBranch);
        }
        Emit("0->r25", false);
        Jump(kStop);
        EXPECT_LT(pgm.PC, kYes) << "the test program is too long";
        pgm.PC = kYes;
        Emit("1->r25", false);
        Jump(kStop);
        Jump(kStop);
        std::vector<uint8_t> bytes;
        for (int32_t w = 0; w <= pgm.Highest; ++w) {
            bytes.push_back(static_cast<uint8_t>(pgm.Words[w]));
            bytes.push_back(static_cast<uint8_t>(pgm.Words[w] >> 8));
        }
        return bytes;
    }

private:
    void Jump(int32_t target) {
        cliche.Clear();
        cliche.SetTargetAddress(target);
        ASSERT_TRUE(cliche.Emit("RJMP"));
    }
};

struct TEnd {
    std::vector<uint8_t> Data;  // registers, I/O and the first SRAM bytes
    bool Stopped = false;

    uint32_t Register(int first, int bytes) const {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | Data[static_cast<std::size_t>(first + i)];
        return value;
    }
};

TEnd RunInSimavr(std::vector<uint8_t> flash) {
    TEnd end;
    avr_t* avr = avr_make_mcu_by_name("atmega128");
    EXPECT_NE(avr, nullptr);
    if (!avr) return end;
    avr->log = LOG_NONE;
    avr_init(avr);
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    for (uint64_t guard = 0; avr->pc != kStop * 2 && guard < 10000000; ++guard) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    end.Stopped = avr->pc == kStop * 2;
    end.Data.assign(avr->data, avr->data + kV1 + 16);
    avr_terminate(avr);
    return end;
}

struct TArithmeticCase {
    std::vector<TStatement> Body;
    int Register;   // where the result lies: a register number or a data address
    int Bytes;
    uint32_t Expected;
};

TEST(ClicheMacroCrossCheckTest, MultiByteArithmeticAndShiftsComputeTheirValues) {
    const std::vector<TArithmeticCase> cases{
        {{{"$12F0->r20:Int16"}, {"$0F20->r22:Int16"}, {"r20:Int16+r22:Int16"}}, 20, 2, 0x2210},
        {{{"$0001FFFF->r20:Int32"}, {"1->r24"}, {"r20:Int32+r24"}}, 20, 4, 0x00020000},
        {{{"$1000->r20:Int16"}, {"1->r22:Int16"}, {"r20:Int16-r22:Int16"}}, 20, 2, 0x0FFF},
        {{{"$1000->r20:Int16"}, {"1->r22"}, {"r20:Int16-r22"}}, 20, 2, 0x0FFF},
        {{{"100000->V1"}, {"V1-70000"}}, kV1, 4, 30000},
        {{{"100000->V1"}, {"V1+70000"}}, kV1, 4, 170000},
        {{{"$00FF->r26:Int16"}, {"X+5"}}, 26, 2, 0x0104},
        {{{"$00FF->r26:Int16"}, {"X-$100"}}, 26, 2, 0xFFFF},
        {{{"$FFFF->r20:Int16"}, {"r20:Int16++"}}, 20, 2, 0},
        {{{"0->r20:Int16"}, {"r20:Int16--"}}, 20, 2, 0xFFFF},
        {{{"$01FF->r4:Int16"}, {"r4++"}}, 4, 2, 0x0100},
        {{{"$8004->r20:Int16"}, {"\xB1r20:Int16>>"}}, 20, 2, 0xC002},
        {{{"$8004->r20:Int16"}, {"r20:Int16>>"}}, 20, 2, 0x4002},
        {{{"$4081->r20:Int16"}, {"<<r20:Int16"}}, 20, 2, 0x8102},
        {{{"$0001->r20:Int16"}, {"1->C", false}, {"<<r20:Int16<"}}, 20, 2, 0x0003},
        {{{"$0002->r20:Int16"}, {"1->C", false}, {">r20:Int16>>"}}, 20, 2, 0x8001},
        {{{"$F0F0->r20:Int16"}, {"r20:Int16&$0FF0"}}, 20, 2, 0x00F0},
        {{{"$F0F0->r4:Int16"}, {"r4:Int16!$0F0F"}}, 4, 2, 0xFFFF},
        {{{"$1234->r20:Int16"}, {"r20:Int16^$FFFF"}}, 20, 2, 0xEDCB},
        {{{"$1234->r20:Int16"}, {"-r20:Int16-"}}, 20, 2, 0xEDCB},
        {{{"$12345678->V1"}, {"V1->r20:Int32"}}, 20, 4, 0x12345678},
        {{{"$7F->r20"}, {"r20->V1"}}, kV1, 4, 0x7F},
        {{{"70000->r14:Int32"}}, 14, 4, 70000},
        {{{"$A55A->r20:Int16"}, {"r20:Int16->EW"}, {"EW->r17:Int16"}}, 17, 2, 0xA55A},
    };
    for (const TArithmeticCase& c : cases) {
        MegaMacro m;
        std::string name;
        for (const TStatement& s : c.Body) name += s.Text + "; ";
        SCOPED_TRACE(name);
        const TEnd end = RunInSimavr(m.Program(c.Body));
        ASSERT_TRUE(end.Stopped);
        EXPECT_EQ(end.Register(c.Register, c.Bytes), c.Expected);
    }
}

struct TCompareCase {
    std::vector<TStatement> Body;
    std::string Condition;
    bool Taken;
};

TEST(ClicheMacroCrossCheckTest, MacroConditionsBranchWhenTheRelationHolds) {
    const std::vector<TCompareCase> cases{
        {{{"999->r20:Int16"}}, "r20:Int16<1000", true},
        {{{"1000->r20:Int16"}}, "r20:Int16<1000", false},
        {{{"1000->r20:Int16"}}, "r20:Int16>=1000", true},
        {{{"-1->r20:Int16"}, {"1->r22:Int16"}}, "r20:Int16\xB1<r22:Int16", true},
        {{{"-1->r20:Int16"}, {"1->r22:Int16"}}, "r20:Int16<r22:Int16", false},
        {{{"-1->r20:Int16"}, {"1->r22:Int16"}}, "r20:Int16\xB1>=r22:Int16", false},
        {{{"300->r20:Int16"}}, "r20:Int16=300", true},
        {{{"301->r20:Int16"}}, "r20:Int16=300", false},
        {{{"$0100->r20:Int16"}}, "r20:Int16=0", false},
        {{{"301->r20:Int16"}}, "r20:Int16-=300", true},
        {{{"300->r20:Int16"}}, "r20:Int16-=300", false},
        {{{"70000->V1"}}, "V1>=70000", true},
        {{{"69999->V1"}}, "V1>=70000", false},
        {{{"$1234->r20:Int16"}, {"$1234->V1"}}, "r20:Int16=V1:Int16", true},
        {{{"2->r20"}}, "r20--", true},
        {{{"1->r20"}}, "r20--", false},
    };
    for (const TCompareCase& c : cases)
        for (bool longBranch : {false, true}) {
            MegaMacro m;
            SCOPED_TRACE(c.Condition + (longBranch ? " (long)" : "") + " after " + c.Body.front().Text);
            const TEnd end = RunInSimavr(m.Program(c.Body, c.Condition, longBranch));
            ASSERT_TRUE(end.Stopped);
            EXPECT_EQ(end.Data[25], c.Taken ? 1 : 0);
        }
}

TEST(ClicheMacroCrossCheckTest, EEPROMWritesReadBackUnderEveryOption) {
    for (bool waitBefore : {false, true})
        for (bool lock : {false, true})
            for (const char* source : {"r20:Int16", "r16:Int16"}) {
                SCOPED_TRACE(std::string(source) + (waitBefore ? " wait before" : " wait after") +
                             (lock ? ", interrupts locked" : ""));
                MegaMacro m({waitBefore, lock, true});
                const std::string s = source;
                const TEnd end = RunInSimavr(m.Program({{"$A55A->" + s}, {s + "->EW"}, {"0->r22:Int16"}, {"EW->r22:Int16"}}));
                ASSERT_TRUE(end.Stopped);
                EXPECT_EQ(end.Register(22, 2), 0xA55Au);
            }
}

TEST(ClicheMacroCrossCheckTest, EEPROMPointerFormsStepThroughTheBytes) {
    MegaMacro m;
    const TEnd end = RunInSimavr(m.Program({{"$0010->r26:Int16"}, {"$BEEF->r20:Int16"}, {"r20:Int16->EE[X++]"},
                                    {"$0010->r26:Int16"}, {"EE[X]->r22:Int16"}}));
    ASSERT_TRUE(end.Stopped);
    EXPECT_EQ(end.Register(22, 2), 0xBEEFu);
    EXPECT_EQ(end.Register(26, 2), 0x0010u);  // the plain form steps back to where it began
}

} // namespace
} // namespace zk::test
