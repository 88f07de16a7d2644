#include <gtest/gtest.h>

#include <string>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::TBench;

struct TADCCase {
    const char* Chip;
    bool Fast;
};

class ADC : public ::testing::TestWithParam<TADCCase> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

INSTANTIATE_TEST_SUITE_P(ChipsAndPaths, ADC,
                         ::testing::Values(TADCCase{"ATMega163", true}, TADCCase{"ATMega163", false},
                                           TADCCase{"ATMega128", true}, TADCCase{"ATMega128", false}),
                         [](const auto& info) {
                             return std::string(info.param.Chip) + (info.param.Fast ? "Fast" : "Reference");
                         });

// The ADC's registers by the chip's own names (ADCSR or ADCSRA).
struct TADCRegisters {
    TBench& B;
    const TCustomADC& Adc = B.Loaded.Components.ADC;
    void Control(uint8_t value) {
        B.Chip.SRAM.Values[Adc.ADCSR.Address] = value;
        B.Debug->Refresh();
    }
    void Mux(uint8_t value) {
        B.Chip.SRAM.Values[Adc.ADMUX.Address] = value;
        B.Debug->Refresh();
    }
    bool ADIF() const { return B.Chip.GetIOBit(Adc.ADIF); }
    bool ADSC() const { return B.Chip.GetIOBit(Adc.ADSC); }
    int32_t Result() const { return B.Chip.SRAM.Values[Adc.ADCL.Address] | B.Chip.SRAM.Values[Adc.ADCH.Address] << 8; }
};

constexpr uint8_t ADEN = 0x80, ADSC = 0x40, ADFR = 0x20;

// The first edge of the ADC clock comes d/2 cycles after ADEN; a conversion starts there
// and ends at the 25th edge after it, a later one at the 13th edge after its start.
TEST_P(ADC, ConversionLengthsFromTheFirstEdge) {
    struct TTiming {
        uint8_t ADPS;
        uint64_t Divisor;
    };
    for (const TTiming t : {TTiming{1, 2}, TTiming{7, 128}}) {
        SCOPED_TRACE(t.Divisor);
        TBench b(GetParam().Chip, GetParam().Fast);
        TADCRegisters adc{b};
        b.Models->ADC.Input = 321;
        adc.Control(t.ADPS);   // the prescaler chosen while the ADC is off
        b.RunTo(10);
        adc.Control(ADEN | ADSC | t.ADPS);
        const uint64_t first = 10 + t.Divisor / 2 + 25 * t.Divisor;
        b.RunTo(first - 1);
        EXPECT_FALSE(adc.ADIF());
        EXPECT_TRUE(adc.ADSC());
        b.RunTo(first);
        EXPECT_TRUE(adc.ADIF());
        EXPECT_FALSE(adc.ADSC());
        EXPECT_EQ(adc.Result(), 321);

        adc.Control(ADEN | ADSC | t.ADPS);   // ADIF cleared, a second conversion
        const uint64_t second = first + t.Divisor + 13 * t.Divisor;
        b.RunTo(second - 1);
        EXPECT_FALSE(adc.ADIF());
        b.RunTo(second);
        EXPECT_TRUE(adc.ADIF());
        EXPECT_FALSE(b.Models->ADC.FirstConversion);
    }
}

TEST_P(ADC, FreeRunningKeepsConvertingEveryThirteenClocks) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TADCRegisters adc{b};
    if (adc.Adc.ADFR < 0) GTEST_SKIP() << "no free running on this chip";
    adc.Control(ADEN | ADSC | ADFR | 1);
    b.RunTo(1 + 50);
    EXPECT_TRUE(adc.ADIF());
    EXPECT_TRUE(adc.ADSC());
    adc.Control(ADEN | ADSC | ADFR | 1);
    b.RunTo(51 + 25);
    EXPECT_FALSE(adc.ADIF());
    b.RunTo(51 + 26);
    EXPECT_TRUE(adc.ADIF());
}

TEST_P(ADC, LeftAdjustedFullScale) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TADCRegisters adc{b};
    b.Models->ADC.Input = 1023;
    adc.Mux(1 << 5);   // ADLAR
    adc.Control(ADEN | ADSC | 1);
    b.RunTo(51);
    ASSERT_TRUE(adc.ADIF());
    EXPECT_EQ(adc.Result(), 0xFFC0);
}

// The value converted is the one held when sample-and-hold ends: at CK / 2 in cycle 29 of
// a first conversion started in cycle 1, 4 cycles after the start of a later one.
TEST_P(ADC, InputChangedMidConversionYieldsTheHeldValue) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TADCRegisters adc{b};
    b.Models->ADC.Input = 50;
    adc.Control(ADEN | ADSC | 1);
    b.RunTo(28);
    b.Models->ADC.Input = 111;   // still in time
    b.RunTo(29);
    b.Models->ADC.Input = 222;   // too late
    b.RunTo(51);
    ASSERT_TRUE(adc.ADIF());
    EXPECT_EQ(adc.Result(), 111);

    adc.Control(ADEN | ADSC | 1);   // starts at the edge of cycle 53
    b.RunTo(56);
    b.Models->ADC.Input = 444;
    b.RunTo(57);
    b.Models->ADC.Input = 555;
    b.RunTo(53 + 26);
    ASSERT_TRUE(adc.ADIF());
    EXPECT_EQ(adc.Result(), 444);
}

TEST(ADCPrescaler, InvalidChoiceNeverConverts) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (bool fast : {true, false}) {
        TBench b("ATMega128", fast);
        b.Loaded.Components.ADC.Prescalers[0] = {"Invalid", 0};
        TADCRegisters adc{b};
        adc.Control(ADEN | ADSC);
        b.RunTo(5000);
        EXPECT_FALSE(adc.ADIF());
        EXPECT_TRUE(adc.ADSC());
        EXPECT_FALSE(b.Models->ADC.Converting);
        adc.Control(0);   // disabled: ADSC falls
        b.RunTo(5001);
        EXPECT_FALSE(adc.ADSC());
    }
}

} // namespace
} // namespace zk
