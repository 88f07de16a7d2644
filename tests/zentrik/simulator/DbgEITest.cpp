#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::TBench;

class ExternalInterrupts : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, ExternalInterrupts, ::testing::Values(true, false), test::PathName);

// The low level sets the flag in every cycle: a flag cleared while the pin stays low is
// back after the next cycle.
TEST_P(ExternalInterrupts, LowLevelSetsTheFlagAgainAfterItWasCleared) {
    TBench b("ATMega128", GetParam());
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("INTF0"));   // PD0 floats at 0
    b.SetBit("INTF0", false);
    EXPECT_FALSE(b.GetBit("INTF0"));
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("INTF0"));

    b.Models->Pins.SetPinLevel(b.Pin("PD0"), 1);
    b.SetBit("INTF0", false);
    b.RunTo(b.Cycles() + 20);
    EXPECT_FALSE(b.GetBit("INTF0"));
}

// PINB is refreshed after each instruction, so PCIF follows a pin change one instruction
// later, whether or not PCIE is set.
TEST_P(ExternalInterrupts, PinChangeSetsPCIFAnInstructionLater) {
    TBench b("ATtiny15", GetParam());
    b.Debug->InstructionStep();
    ASSERT_FALSE(b.GetBit("PCIF"));
    b.Models->Pins.SetPinLevel(b.Pin("PB3"), 1);
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("PINB3"));
    EXPECT_FALSE(b.GetBit("PCIF"));
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("PCIF"));
    b.SetBit("PCIF", false);
    b.RunTo(b.Cycles() + 20);
    EXPECT_FALSE(b.GetBit("PCIF"));
}

// The AT90S1200's INT0 has no flag bit: the chip latches the edge its sense bits select
// and forgets it on entry; at a low level it enters while the pin stays low. A handler
// counts the entries in r20 while the pin is held low, raised, held high and lowered.
TEST_P(ExternalInterrupts, FlaglessInterruptSensesTheSelectedEdge) {
    struct TCase {
        uint8_t ISC;
        std::array<bool, 3> Enters;   // entries while low, after the rise, after the fall
    };
    const TCase cases[] = {{0, {true, false, true}}, {1, {false, false, false}},
                           {2, {false, false, true}}, {3, {false, true, false}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.ISC));
        TBench b("AT90S1200", GetParam());
        const std::array<uint16_t, 6> program = {0xC002, 0xC002, 0x0000, 0xCFFF, 0x9543, 0x9518};
        std::copy(program.begin(), program.end(), b.Chip.Pgm.Words.begin());
        b.Chip.Pgm.Highest = static_cast<int32_t>(program.size()) - 1;
        b.Debug->Start(false);
        b.Set("MCUCR", c.ISC);
        b.Set("GIMSK", 1 << 6);
        b.Set("SREG", 0x80);
        uint8_t& entries = b.Chip.SRAM.Values[20];
        const int32_t pin = b.Pin("PD2");
        const auto hold = [&](bool level) {
            entries = 0;
            b.Models->Pins.SetPinLevel(pin, level);
            b.Debug->Refresh();
            b.RunTo(b.Cycles() + 2000);
            return entries;
        };
        const uint8_t low = hold(false), risen = hold(true), fallen = hold(false);
        // A level enters again and again; an edge once.
        EXPECT_EQ(low > 1, c.Enters[0]);
        EXPECT_EQ(risen, c.Enters[1] ? 1 : 0);
        EXPECT_EQ(c.ISC == 0 ? fallen > 1 : fallen == 1, c.Enters[2]);
    }
}

// Sense 01 of the ATtiny chips is any logical change: both edges set INTF0, a steady
// level none.
TEST_P(ExternalInterrupts, SenseOneOfTheTinyChipsIsAnyLogicalChange) {
    for (const char* chip : {"ATtiny10", "ATtiny11", "ATtiny12", "ATtiny15"}) {
        SCOPED_TRACE(chip);
        TBench b(chip, GetParam());
        EXPECT_EQ(b.Loaded.Components.EI.SenseText(0, 1), "any logical change");
        b.Set("MCUCR", 1);
        const int32_t pin = b.Loaded.Components.EI.Interrupts[0].Pin;
        for (bool level : {true, false}) {
            b.SetBit("INTF0", false);
            b.Models->Pins.SetPinLevel(pin, level);
            b.Debug->Refresh();
            b.RunTo(b.Cycles() + 20);
            EXPECT_TRUE(b.GetBit("INTF0")) << level;
            b.SetBit("INTF0", false);
            b.RunTo(b.Cycles() + 20);
            EXPECT_FALSE(b.GetBit("INTF0")) << level;
        }
    }
}

} // namespace
} // namespace zk
