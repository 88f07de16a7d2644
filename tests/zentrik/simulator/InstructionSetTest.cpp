// Arithmetic flags against an oracle in wider arithmetic, every operand pair and carry.
#include <gtest/gtest.h>

#include "CpuFixture.h"
#include "zentrik/simulator/InstructionSet.h"

namespace zk {
namespace {

struct TExpected {
    uint8_t Result;
    uint8_t SREG;
};

// The flags as the instruction-set manual defines them, from the true sums.
TExpected Oracle(bool subtract, bool withCarry, uint8_t a, uint8_t b, uint8_t sregIn) {
    const int c = withCarry ? (sregIn & sreg::C ? 1 : 0) : 0;
    const int wide = subtract ? a - b - c : a + b + c;
    const int nibble = subtract ? (a & 15) - (b & 15) - c : (a & 15) + (b & 15) + c;
    const int sa = static_cast<int8_t>(a), sb = static_cast<int8_t>(b);
    const int signedWide = subtract ? sa - sb - c : sa + sb + c;
    const uint8_t r = static_cast<uint8_t>(wide);
    uint8_t s = sregIn & (sreg::I | sreg::T);
    if (subtract ? wide < 0 : wide > 255) s |= sreg::C;
    if (subtract ? nibble < 0 : nibble > 15) s |= sreg::H;
    const bool v = signedWide < -128 || signedWide > 127;
    const bool n = r & 0x80;
    if (v) s |= sreg::V;
    if (n) s |= sreg::N;
    if (n != v) s |= sreg::S;
    const bool zero = r == 0 && (!(subtract && withCarry) || (sregIn & sreg::Z));
    if (zero) s |= sreg::Z;
    return {r, s};
}

struct TArithmetic {
    const char* Name;
    uint16_t Opcode;     // with Rd = r16, Rr = r17
    bool Subtract, WithCarry, Stores;
};

class ArithmeticTable : public test::CpuFixture, public ::testing::WithParamInterface<TArithmetic> {};

TEST_P(ArithmeticTable, EveryOperandPairAndCarry) {
    const TArithmetic op = GetParam();
    Program({op.Opcode, 0x0000});
    int failures = 0;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (uint8_t sregIn : {uint8_t(0x00), uint8_t(0x01), uint8_t(0xC2), uint8_t(0xFF), uint8_t(0x3E)}) {
                cpu->PC = 0;
                R(16) = static_cast<uint8_t>(a);
                R(17) = static_cast<uint8_t>(b);
                cpu->SetSREG(sregIn);
                ASSERT_EQ(Instruction(), 1);
                const TExpected e = Oracle(op.Subtract, op.WithCarry, a, b, sregIn);
                const uint8_t stored = op.Stores ? e.Result : static_cast<uint8_t>(a);
                if ((R(16) != stored || SREG() != e.SREG) && failures++ < 10)
                    ADD_FAILURE() << op.Name << " " << a << ", " << b << " SREG in " << int(sregIn) << ": got "
                                  << int(R(16)) << "/" << int(SREG()) << ", want " << int(stored) << "/"
                                  << int(e.SREG);
                ASSERT_EQ(cpu->PC, 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Instructions, ArithmeticTable,
                         ::testing::Values(TArithmetic{"ADD", 0x0F01, false, false, true},
                                           TArithmetic{"ADC", 0x1F01, false, true, true},
                                           TArithmetic{"SUB", 0x1B01, true, false, true},
                                           TArithmetic{"SBC", 0x0B01, true, true, true},
                                           TArithmetic{"CP", 0x1701, true, false, false},
                                           TArithmetic{"CPC", 0x0701, true, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Immediate forms use K in place of Rr: SUBI r16,K / SBCI r16,K / CPI r16,K.
using Immediate = test::CpuFixture;

TEST_F(Immediate, SubtractionsMatchTheRegisterForms) {
    struct TImmediate {
        uint16_t Base;
        bool WithCarry, Stores;
    };
    for (TImmediate op : {TImmediate{0x5000, false, true}, TImmediate{0x4000, true, true},
                          TImmediate{0x3000, false, false}}) {
        for (int k = 0; k < 256; k += 5) {
            for (int a = 0; a < 256; a += 3) {
                Program({static_cast<uint16_t>(op.Base | ((k & 0xF0) << 4) | (k & 0x0F)), 0x0000});
                for (uint8_t sregIn : {uint8_t(0x00), uint8_t(0x03)}) {
                    cpu->PC = 0;
                    R(16) = static_cast<uint8_t>(a);
                    cpu->SetSREG(sregIn);
                    Instruction();
                    const TExpected e = Oracle(true, op.WithCarry, a, k, sregIn);
                    ASSERT_EQ(R(16), op.Stores ? e.Result : a) << op.Base << " " << a << " " << k;
                    ASSERT_EQ(SREG(), e.SREG) << op.Base << " " << a << " " << k;
                }
            }
        }
    }
}

TEST(SetFlags, KeepsIAndTAndUnchangedEffects) {
    EXPECT_EQ(SetFlags(0xC0, 0x00, 0, true, Keep, Keep, Keep), 0xC0 | sreg::Z);
    EXPECT_EQ(SetFlags(sreg::C | sreg::H, 0x80, 0, true, Keep, 0, Keep), sreg::C | sreg::H | sreg::N | sreg::S);
    // A 16-bit result is zero only when both bytes are.
    EXPECT_EQ(SetFlags(0, 0x00, 0x01, false, 0, Keep, Keep), 0);
    // Without SetN, N stays and S follows the old N.
    EXPECT_EQ(SetFlags(sreg::N, 0x00, 0, false, Keep, 0, Keep), sreg::N | sreg::S | sreg::Z);
}

} // namespace
} // namespace zk
