#include <gtest/gtest.h>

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

} // namespace
} // namespace zk
