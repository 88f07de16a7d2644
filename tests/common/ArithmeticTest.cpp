#include "common/Arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zk {
namespace {

using namespace Arithmetic;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

// Known values, not the formulas the tables are built with.
TEST(ArithmeticTables, MasksAndPowers) {
    const struct {
        unsigned Index;
        uint32_t Bit, Low;
    } masks[] = {{0, 0x1, 0x1}, {1, 0x2, 0x3}, {7, 0x80, 0xFF}, {15, 0x8000, 0xFFFF}, {16, 0x10000, 0x1FFFF},
                 {30, 0x40000000, 0x7FFFFFFF}, {31, 0x80000000, 0xFFFFFFFF}};
    for (const auto& m : masks) {
        EXPECT_EQ(BitMasks[m.Index], m.Bit) << m.Index;
        EXPECT_EQ(LowBitMasks[m.Index], m.Low) << m.Index;
        if (m.Index < 16) {
            EXPECT_EQ(WordBitMasks[m.Index], m.Bit) << m.Index;
            EXPECT_EQ(WordLowBitMasks[m.Index], m.Low) << m.Index;
        }
    }
    EXPECT_EQ(WidthMasks, (std::array<uint8_t, 9>{0, 1, 3, 7, 15, 31, 63, 127, 255}));
    EXPECT_EQ(PowersOf256[0], 1u);
    EXPECT_EQ(PowersOf256[1], 256u);
    EXPECT_EQ(PowersOf256[7], 0x0100000000000000u);
    EXPECT_EQ(ByteMasks[0], 0xFFu);
    EXPECT_EQ(ByteMasks[1], 0xFF00u);
    EXPECT_EQ(ByteMasks[7], 0xFF00000000000000u);
    EXPECT_EQ(RadixCodes, (std::array<uint32_t, 5>{2, 8, 10, 16, 256}));
    EXPECT_EQ(RadixNames[0], "Binary");
    EXPECT_EQ(RadixNames[3], "Hexadecimal");
    EXPECT_EQ(RadixNames[4], "Char");
    EXPECT_EQ(DigitChars, "0123456789ABCDEF");
}

TEST(Arithmetic, GetByte) {
    const uint64_t value = 0x8877665544332211;
    for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(GetByte(value, k), 0x11 * (k + 1)) << k;
    EXPECT_EQ(GetByte(value, 7), 0x88);
    EXPECT_EQ(GetByte(value, 8), 0);
}

TEST(Arithmetic, IsPowerOfTwo) {
    EXPECT_TRUE(IsPowerOfTwo(0));
    for (unsigned i = 0; i < 64; ++i) EXPECT_TRUE(IsPowerOfTwo(uint64_t{1} << i)) << i;
    for (uint64_t v : {uint64_t{3}, uint64_t{6}, uint64_t{255}, uint64_t{0x8000000000000001}, kMax64})
        EXPECT_FALSE(IsPowerOfTwo(v)) << v;
}

TEST(Arithmetic, RoundHalfEven) {
    struct {
        int64_t N, D, Rounded;
    } const cases[] = {{0, 18, 0},  {8, 18, 0},   {9, 18, 0},   {10, 18, 1},  {27, 18, 2},  {45, 18, 2},
                       {-8, 18, 0}, {-9, 18, 0},  {-10, 18, -1}, {-27, 18, -2}, {-45, 18, -2}, {36, 18, 2}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.N, c.D), c.Rounded) << c.N << "/" << c.D;
}

TEST(Arithmetic, BinaryText) {
    struct Case {
        uint8_t count;
        int group;
        uint64_t value;
        const char* text;
    };
    const Case cases[] = {
        {8, 4, 0x5A, " 0101 1010"},
        {8, 0, 0x5A, "01011010"},
        {6, 4, 0x3F, "11 1111"},
        {3, 1, 5, " 1 0 1"},
        {0, 4, 0xFF, ""},
        {4, 8, 0x1F, "1111"},
        {4, -2, 0x9, "1001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinaryText(c.count, c.group, c.value), c.text) << int(c.count) << "/" << c.group;
    EXPECT_EQ(BinaryText(66, 0, kMax64), "00" + std::string(64, '1'));  // bits past 63 are zero
}

TEST(Arithmetic, BinaryTextMarked) {
    EXPECT_EQ(BinaryTextMarked(8, 0, 0x01), "&10000000");
    EXPECT_EQ(BinaryTextMarked(8, 3, 0x0C), "001&10000");
    EXPECT_EQ(BinaryTextMarked(4, 9, 0x0F), "1111");
}

TEST(Arithmetic, FixedPointText) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0.000"},          {5, "0.005"},           {999, "0.999"},           {1000, "1.000"},
        {1234, "1.234"},       {12345, "12.345"},      {123456, " 123.456"},     {1234567, "1 234.567"},
        {123456789, " 123 456.789"}, {kMax64, "18 446 744 073 709 551.615"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FixedPointText(value), text) << value;
}

TEST(Arithmetic, BitOperations) {
    uint8_t b = 0xFF;
    SetBitField(b, 0, 3, 2);
    EXPECT_EQ(b, 0xE3);
    SetBitField(b, 0xFF, 2, 3);  // only the field's bits of Value count
    EXPECT_EQ(b, 0xFB);
    SetBitField(b, 1, 8, 0);
    EXPECT_EQ(b, 0x01);
    SetBitField(b, 0x7, 3, 6);  // bits shifted past the byte are dropped
    EXPECT_EQ(b, 0xC1);

    EXPECT_TRUE(ByteBitTest(0x80, 7));
    EXPECT_FALSE(ByteBitTest(0x7F, 7));
    EXPECT_FALSE(ByteBitTest(0xFF, 8));
    EXPECT_TRUE(BitTest(0x80000000u, 31));
    EXPECT_FALSE(BitTest(0x7FFFFFFFu, 31));
    EXPECT_FALSE(BitTest(0xFFFFFFFFu, 32));

    uint8_t c = 0;
    SetByteBit(c, true, 7);
    SetByteBit(c, true, 0);
    EXPECT_EQ(c, 0x81);
    SetByteBit(c, false, 7);
    EXPECT_EQ(c, 0x01);
}

TEST(Arithmetic, OddParityBit) {
    EXPECT_EQ(OddParityBit(0), 1);
    EXPECT_EQ(OddParityBit(1), 0);
    EXPECT_EQ(OddParityBit(3), 1);
    EXPECT_EQ(OddParityBit(0x80), 0);
    EXPECT_EQ(OddParityBit(0xFF), 1);
    EXPECT_EQ(OddParityBit(0xFE), 0);
}

TEST(Arithmetic, BytesAndValues) {
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0x99};
    EXPECT_EQ(BytesToValue(bytes, 4), 0x12345678);
    EXPECT_EQ(BytesToValue(bytes, 2), 0x5678);
    EXPECT_EQ(BytesToValue(bytes, 5), 0x12345678);  // a fifth byte lies beyond 32 bits
    EXPECT_EQ(BytesToValue(bytes, 0), 0);
    EXPECT_EQ(BytesToValue(bytes, -1), 0);
    EXPECT_EQ(BytesToValue(nullptr, 4), 0);

    uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ValueToBytes(out, 3, 0x123456);
    EXPECT_EQ(out[0], 0x56);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(out[2], 0x12);
    EXPECT_EQ(out[3], 0xAA);
    ValueToBytes(out, 6, -2);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(out[i], 0xFF) << i;
    EXPECT_EQ(out[0], 0xFE);
    EXPECT_EQ(BytesToValue(out, 4), -2);
    ValueToBytes(nullptr, 4, 1);
}

TEST(Arithmetic, DigitCounts) {
    struct Case {
        uint64_t max;
        unsigned binary, octal, decimal, hex, chars;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 1, 1},
        {1, 1, 1, 1, 1, 1},
        {7, 3, 1, 1, 1, 1},
        {8, 4, 2, 1, 1, 1},
        {9, 4, 2, 1, 1, 1},
        {10, 4, 2, 2, 1, 1},
        {15, 4, 2, 2, 1, 1},
        {16, 5, 2, 2, 2, 1},
        {255, 8, 3, 3, 2, 1},
        {256, 9, 3, 3, 3, 2},
        {0xFFFF, 16, 6, 5, 4, 2},
        {0x10000, 17, 6, 5, 5, 3},
        {0xFFFFFFFF, 32, 11, 10, 8, 4},
        {0x8000000000000000, 64, 22, 19, 16, 8},
        {kMax64, 64, 22, 20, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(DigitCount(RadixBinary, c.max), c.binary);
        EXPECT_EQ(DigitCount(RadixOctal, c.max), c.octal);
        EXPECT_EQ(DigitCount(RadixDecimal, c.max), c.decimal);
        EXPECT_EQ(DigitCount(RadixHex, c.max), c.hex);
        EXPECT_EQ(DigitCount(RadixChar, c.max), c.chars);
        EXPECT_EQ(DigitCount(9, c.max), c.hex);
    }
}

TEST(Arithmetic, ValueToText) {
    struct Case {
        uint8_t radix;
        bool isSigned;
        uint64_t max;
        uint64_t value;
        std::string text;
    };
    const Case cases[] = {
        {RadixDecimal, true, 0xFF, 0xFF, "-1"},
        {RadixHex, false, 0xFF, 0xFF, "FF"},
        {RadixBinary, false, 255, 5, "00000101"},
        {RadixDecimal, false, 255, 0, "0"},
        {RadixChar, false, 0xFFFF, 0x4142, "BA"},
        {RadixChar, false, 0xFFFF, 0x41, "A "},
        {RadixOctal, false, 255, 255, "377"},
        {RadixOctal, false, 255, 8, "010"},
        {RadixDecimal, false, 255, 7, "7"},
        {RadixDecimal, false, 255, 100, "100"},
        {RadixHex, false, 0xFFFF, 0xA, "000A"},
        {7, false, 0xFF, 0xAB, "AB"},  // an unknown radix is hexadecimal
        // signed: the top half of 0..Max is negative
        {RadixDecimal, true, 0xFF, 0x80, "-128"},
        {RadixDecimal, true, 0xFF, 0x7F, "+127"},
        {RadixDecimal, true, 0xFF, 0, "0"},
        {RadixHex, true, 0xFF, 0xFE, "-02"},
        {RadixBinary, true, 0xF, 0x8, "-1000"},
        {RadixDecimal, true, 0xFFFF, 0x8000, "-32768"},
        {RadixDecimal, true, kMax64, kMax64, "-1"},
        {RadixDecimal, true, kMax64, 0x8000000000000000, "-9223372036854775808"},
        {RadixDecimal, true, kMax64, 0x7FFFFFFFFFFFFFFF, "+9223372036854775807"},
        // Max a power of the base needs one digit more than base^d >= Max gives
        {RadixHex, false, 256, 256, "100"},
        {RadixChar, false, 256, 256, " \x01"},
        {RadixBinary, false, 256, 256, "100000000"},
        {RadixOctal, false, 64, 64, "100"},
        {RadixDecimal, false, 1, 1, "1"},
        {RadixDecimal, false, 1000, 1000, "1000"},
        {RadixBinary, false, 1, 1, "1"},
        {RadixBinary, false, 1, 0, "0"},
        {RadixHex, false, 16, 16, "10"},
        {RadixDecimal, false, 0, 0, "0"},
        // the extremes of 64 bits
        {RadixDecimal, false, kMax64, kMax64, "18446744073709551615"},
        {RadixHex, false, kMax64, kMax64, "FFFFFFFFFFFFFFFF"},
        {RadixOctal, false, kMax64, kMax64, "1777777777777777777777"},
        {RadixBinary, false, kMax64, 1, std::string(63, '0') + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.radix) << (c.isSigned ? " signed " : " ") << c.max << " " << c.value);
        EXPECT_EQ(ValueToText(c.radix, c.isSigned, c.max, c.value), c.text);
    }
}

// A value beyond Max shows only the digits Max allows instead of running past the digit table.
TEST(Arithmetic, ValueBeyondMaxStaysInsideTheDigits) {
    EXPECT_EQ(ValueToText(RadixHex, false, 0xFF, 0x1AB), "AB");
    EXPECT_EQ(ValueToText(RadixDecimal, false, 255, 1234), "234");
    EXPECT_EQ(ValueToText(RadixBinary, false, 7, 0xFF), "111");
}

TEST(Arithmetic, MaxValueTextWidth) {
    EXPECT_EQ(MaxValueSampleText(RadixDecimal, false, 0), "0");
    EXPECT_EQ(MaxValueSampleText(RadixHex, true, 0), "0");
    EXPECT_EQ(MaxValueSampleText(RadixBinary, false, 255), "00000000");
    EXPECT_EQ(MaxValueSampleText(RadixOctal, true, 255), "+000");
    EXPECT_EQ(MaxValueSampleText(RadixDecimal, false, 1000), "0000");
    EXPECT_EQ(MaxValueSampleText(RadixHex, false, 0xFFFF), "DDDD");
    EXPECT_EQ(MaxValueSampleText(RadixHex, true, 256), "+DDD");
    EXPECT_EQ(MaxValueSampleText(RadixChar, false, 0xFFFF), "WW");
    EXPECT_EQ(MaxValueSampleText(RadixBinary, false, kMax64), std::string(64, '0'));

    // every text ValueToText gives fits the sample
    for (uint8_t radix = 0; radix <= 4; ++radix)
        for (uint64_t max : {uint64_t{1}, uint64_t{255}, uint64_t{256}, uint64_t{0xFFFF}, uint64_t{1000}, kMax64})
            for (bool isSigned : {false, true})
                for (uint64_t value : {uint64_t{0}, max / 2, max / 2 + 1, max})
                    EXPECT_LE(ValueToText(radix, isSigned, max, value).size(),
                              MaxValueSampleText(radix, isSigned, max).size());

    std::string measured;
    const int width = MaxValueTextWidth(RadixHex, true, [&](const std::string& text) {
        measured = text;
        return 7 * static_cast<int>(text.size());
    }, 0xFF);
    EXPECT_EQ(measured, "+DD");
    EXPECT_EQ(width, 21);
}

} // namespace
} // namespace zk
