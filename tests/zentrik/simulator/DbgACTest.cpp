#include <gtest/gtest.h>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::TBench;

// The ATmega128's comparator: AC+ on PE2, AC- on PE3, ACME in SFIOR, ADC2 on PF2.
struct Comparator : test::PathTest {
    TBench b{"ATMega128", GetParam()};
    TDbgAC& ac = b.Models->AC;
    TDbgPins& pins = b.Models->Pins;
    int32_t plus = b.Pin("PE2"), minus = b.Pin("PE3"), adc2 = b.Pin("PF2");

    // The inputs as analog levels, then one instruction.
    void Inputs(int32_t positive, int32_t negative) {
        pins.SetPinAnalog(plus, positive);
        pins.SetPinAnalog(minus, negative);
        b.Debug->InstructionStep();
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, Comparator, ::testing::Values(true, false), test::PathName);

TEST_P(Comparator, InterruptSenseDecidesWhichToggleSetsACI) {
    struct TCase {
        uint8_t ACIS;
        bool Rise, Fall;   // ACI set by an output rise, by a fall
    };
    const TCase cases[] = {{0, true, true}, {1, false, false}, {2, false, true}, {3, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.ACIS));
        b.Set("ACSR", c.ACIS);
        Inputs(100, 300);
        b.Set("ACSR", c.ACIS);   // ACI cleared
        Inputs(600, 300);
        EXPECT_TRUE(b.GetBit("ACO"));
        EXPECT_EQ(b.GetBit("ACI"), c.Rise);
        b.Set("ACSR", c.ACIS);
        Inputs(300, 300);        // equal inputs: not above
        EXPECT_FALSE(b.GetBit("ACO"));
        EXPECT_EQ(b.GetBit("ACI"), c.Fall);
    }
}

TEST_P(Comparator, BandgapReplacesThePositiveInput) {
    b.SetBit("ACBG", true);
    Inputs(1023, 150);
    EXPECT_EQ(ac.PositiveInput(), TDbgAC::kBandgap);
    EXPECT_TRUE(b.GetBit("ACO"));
    ac.SetPositiveInput(0);   // changes no pin
    EXPECT_EQ(pins.GetPinAnalog(plus), 1023);
    Inputs(1023, 250);
    EXPECT_FALSE(b.GetBit("ACO"));
}

// Each spelling of the bandgap bit switches the positive input: above the negative input of
// 150, below that of 250, whatever AC+ carries.
TEST_P(Comparator, BandgapBitOfEverySpellingReplacesThePositiveInput) {
    const std::pair<const char*, const char*> chips[] = {
        {"ATMega128", "ACBG"}, {"ATtiny12", "AINBG"}, {"AT90S4433", "AINBG"}, {"ATtiny15", "GREF"}};
    for (const auto& [chip, bandgap] : chips) {
        SCOPED_TRACE(chip);
        TBench bench(chip, GetParam());
        const TcustomAC& d = bench.Loaded.Components.AC;
        ASSERT_EQ(d.Bandgap, bench.Bit(bandgap));
        bench.SetBit(bandgap, true);
        bench.Models->Pins.SetPinAnalog(d.PlusPin, 1023);
        bench.Models->Pins.SetPinAnalog(d.MinusPin, 150);
        bench.Debug->InstructionStep();
        EXPECT_TRUE(bench.GetBit("ACO"));
        bench.Models->Pins.SetPinAnalog(d.MinusPin, 250);
        bench.Debug->InstructionStep();
        EXPECT_FALSE(bench.GetBit("ACO"));
    }
}

TEST_P(Comparator, NegativeInputFromTheADCMultiplexer) {
    b.SetBit("ACME", true);
    b.Set("ADMUX", 2);
    ASSERT_TRUE(ac.NegativeFromMUX());
    ac.SetNegativeInput(700);
    EXPECT_EQ(pins.GetPinAnalog(adc2), 700);
    Inputs(600, 0);   // AC- no longer counts
    EXPECT_FALSE(b.GetBit("ACO"));
    b.SetBit("ADEN", true);   // the ADC takes its multiplexer back
    EXPECT_FALSE(ac.NegativeFromMUX());
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("ACO"));

    b.SetBit("ADEN", false);
    b.Loaded.Components.ADC.ChannelPins[2] = -1;   // a channel without a pin
    EXPECT_EQ(ac.NegativeInput(), 0);
    ac.SetNegativeInput(900);
    EXPECT_EQ(pins.GetPinAnalog(adc2), 700);
}

// A disabled comparator keeps ACO after instructions; the window's update computes it.
TEST_P(Comparator, DisabledKeepsItsOutputUntilComputed) {
    Inputs(600, 300);
    ASSERT_TRUE(b.GetBit("ACO"));
    b.SetBit("ACD", true);
    Inputs(100, 300);
    EXPECT_TRUE(b.GetBit("ACO"));
    EXPECT_EQ(ac.ComputeACO(), 0);
    EXPECT_FALSE(b.GetBit("ACO"));
}

} // namespace
} // namespace zk
