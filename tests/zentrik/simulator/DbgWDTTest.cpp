#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::TBench;

int64_t Timeout(const TBench& b, int32_t wdp) { return TCustomWDT::TimeoutCycles(b.Loaded.Components.CPU, wdp); }

// Each watchdog reset of the program comes exactly the time-out of its WDP after the
// write that enabled the watchdog, and the program sees WDRF.
TEST(WatchdogPrograms, EachResetComesAtTheTimeOutAndSetsWDRF) {
    test::ForEachChip(
        "watchdog.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            for (bool fast : {true, false}) {
                SCOPED_TRACE(fast ? "fast" : "reference");
                TBench b(c.Chip, fast, program.Hex);
                const int64_t timeout = Timeout(b, 0);
                uint64_t enabled = 0;
                bool wasEnabled = false;
                for (int resets = 0; resets < 3;) {
                    const uint64_t start = b.Debug->CyclesFromStart() - b.Cycles();
                    b.Debug->InstructionStep();
                    if (b.Debug->CyclesFromStart() - b.Cycles() != start) {   // a watchdog reset
                        ASSERT_TRUE(wasEnabled);
                        EXPECT_EQ(b.Debug->CyclesFromStart() - b.Cycles(), enabled + timeout);
                        EXPECT_EQ(b.Cycles(), 0u);
                        EXPECT_TRUE(b.GetBit("WDRF"));
                        wasEnabled = false;
                        ++resets;
                        continue;
                    }
                    if (!wasEnabled && b.GetBit("WDE")) enabled = b.Debug->CyclesFromStart();
                    wasEnabled = b.GetBit("WDE");
                    ASSERT_LT(b.Debug->CyclesFromStart(), 4u * static_cast<uint64_t>(timeout));
                }
                b.RunTo(200);   // the program counted the third and cleared WDRF
                EXPECT_EQ(b.Chip.SRAM.Values[program.Result], 3);
                EXPECT_FALSE(b.GetBit("WDRF"));
            }
        },
        test::megaChips);
}

// wdt_enable(WDTO_2S) sets WDP in the second write of its timed sequence: a WDR every
// 100 ms keeps the watchdog from firing.
TEST(WatchdogPrograms, WDREveryTenthOfASecondKeepsATwoSecondWatchdogQuiet) {
    test::ForEachChip(
        "watchdog_kept.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            TBench b(c.Chip, true, program.Hex);
            b.Debug->StopAddress = static_cast<int32_t>(program.StopWord);
            b.Debug->CycleLimit = 10000000;
            b.Debug->Run();
            ASSERT_EQ(b.Debug->CPU().PC, program.StopWord);
            EXPECT_EQ(b.Chip.SRAM.Values[program.Result], 0);        // no reset
            EXPECT_EQ(b.Chip.SRAM.Values[program.Result + 1], 15);   // every round ran
            EXPECT_GT(b.Cycles(), 6000000u);
        },
        test::megaChips);
}

// A program the watchdog resets over and over still ends at the cycle limit, which counts
// from the start.
TEST(WatchdogPrograms, ResetLoopEndsAtTheCycleLimit) {
    test::ForEachChip(
        "watchdog.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            for (bool fast : {true, false}) {
                TBench b(c.Chip, fast, program.Hex);
                const uint64_t limit = 3 * Timeout(b, 0) + 1000;
                b.Debug->CycleLimit = limit;
                b.Debug->Run();
                EXPECT_GE(b.Debug->CyclesFromStart(), limit);
                EXPECT_LE(b.Debug->CyclesFromStart(), limit + 4);
                EXPECT_EQ(b.Chip.SRAM.Values[program.Result], 3);
            }
        },
        test::megaChips);
}

TEST(WatchdogLockstep, ResetLoop) {
    test::ForEachChip(
        "watchdog.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            TBench probe(c.Chip, true);
            test::Lockstep(c, program, [](int, TBench&) {}, static_cast<size_t>(2 * Timeout(probe, 0)));
        },
        test::megaChips);
}

// The change-enable bit stays set four cycles, and a write of WDE = 0 in any of them
// stops the watchdog; a later one leaves it on. OUT, NOPs and OUT for each gap between the
// two writes, and STS, LDI, STS (three cycles), on every chip, the WDTOE ones included.
TEST(WatchdogPrograms, TimedSequenceTakesTheWriteForFourCycles) {
    struct TCase {
        int Gap;
        const char* Flags;
    };
    const TCase cases[] = {{1, "-DGAP=1"}, {2, "-DGAP=2"}, {3, "-DGAP=3"}, {3, "-DSTORE"},
                           {4, "-DGAP=4"}, {5, "-DGAP=5"}, {6, "-DGAP=6"}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Flags);
        test::ForEachChip("wdt_window.S", k.Flags, [&](const test::TChipProgram& c, const test::TAvrProgram& program) {
            for (bool fast : {true, false}) {
                SCOPED_TRACE(fast ? "fast" : "reference");
                TBench b(c.Chip, fast, program.Hex);
                test::RunToEnd(b, program);
                const bool on = b.Chip.SRAM.Values[program.Result] & (1 << 3);
                EXPECT_EQ(on, k.Gap > 4);
            }
        });
    }
}

// ---- the timed sequence ---------------------------------------------------------------------

class Watchdog : public ::testing::TestWithParam<test::TChipPath> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

INSTANTIATE_TEST_SUITE_P(ChipsAndPaths, Watchdog, ::testing::ValuesIn(test::megaPaths), test::ChipPathName);

// The program's write of WDTCR, through the hook.
void Write(TBench& b, uint8_t value) { b.Debug->CPU().WriteData(b.Address("WDTCR"), value); }

TEST_P(Watchdog, WDEAndWDPChangeOnlyAsTheChipAllows) {
    TBench b(GetParam().Chip, GetParam().Fast);
    const bool wdtoe = b.Loaded.Components.WDT.ChangeEnableIsWDTOE;
    const uint8_t wde = 1 << 3, change = 1 << 4;
    Write(b, wde | 1);   // on, WDP 1 on a WDTOE chip, WDP stays 0 on a WDCE chip
    EXPECT_EQ(b.Models->WDT.WDP(), wdtoe ? 1 : 0);
    b.RunTo(10);
    Write(b, 0);   // WDE cannot be cleared without the sequence
    EXPECT_EQ(b.Get("WDTCR") & wde, wde);
    Write(b, wde | 5);
    EXPECT_EQ(b.Models->WDT.WDP(), wdtoe ? 5 : 0);
    Write(b, change | wde);   // the sequence: writes in the next four cycles change WDE and WDP
    b.RunTo(14);
    EXPECT_EQ(b.Get("WDTCR") & change, change);
    b.RunTo(15);
    EXPECT_EQ(b.Get("WDTCR") & change, 0);   // set for four cycles
    Write(b, 6);   // too late
    EXPECT_EQ(b.Get("WDTCR") & wde, wde);
    Write(b, change | wde);
    b.RunTo(19);
    Write(b, 6);
    EXPECT_EQ(b.Get("WDTCR") & 0x0F, 6);
    b.Debug->CycleLimit = 2 * Timeout(b, 0);
    b.Debug->Run();
    EXPECT_EQ(b.Cycles(), b.Debug->CyclesFromStart());   // off: no reset
}

// The time-out is the cycles since the enable against the WDP now in WDTCR: a shorter WDP
// written later shortens it, and the countdown shows the rest.
TEST_P(Watchdog, TimeOutFollowsTheWDPNowInWDTCR) {
    TBench b(GetParam().Chip, GetParam().Fast);
    Write(b, (1 << 3) | (1 << 4));   // on, in the sequence
    Write(b, (1 << 3) | 7);          // the longest time-out
    b.RunTo(1000);
    EXPECT_EQ(b.Models->WDT.Countdown(), Timeout(b, 7) - 1000);
    b.Set("WDTCR", (1 << 3) | 0);    // the user picks the shortest
    EXPECT_EQ(b.Models->WDT.Countdown(), Timeout(b, 0) - 1000);
    b.Models->WDT.SetCountdown(50);
    b.Debug->Refresh();
    b.RunTo(1049);
    EXPECT_FALSE(b.GetBit("WDRF"));
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("WDRF"));
    EXPECT_EQ(b.Cycles(), 0u);
    EXPECT_EQ(b.Debug->CyclesFromStart(), 1050u);
}

// Every chip whose datasheet gives MCUSR a watchdog reset flag shows a watchdog reset in it.
TEST(WatchdogResetFlag, SetOnEveryChipThatHasIt) {
    for (const char* chip : {"AT90S2333", "AT90S4433", "ATtiny12", "ATtiny15", "ATMega161", "ATMega163", "ATMega323",
                             "ATMega128"}) {
        SCOPED_TRACE(chip);
        TBench b(chip, true);
        b.Set("WDTCR", 1 << 3);
        while (b.Debug->CyclesFromStart() == b.Cycles()) b.Debug->InstructionStep();
        EXPECT_TRUE(b.GetBit("WDRF"));
    }
}

// A clock of 0 gives time-outs of one cycle, never 0 or below.
TEST_P(Watchdog, TimeOutLastsAtLeastOneCycle) {
    TBench b(GetParam().Chip, GetParam().Fast);
    b.Loaded.Components.CPU.ClockFrequency = 0;
    EXPECT_EQ(b.Models->WDT.TimeoutCycles(), 1);
    Write(b, 1 << 3);
    b.Debug->InstructionStep();
    EXPECT_TRUE(b.GetBit("WDRF"));
    EXPECT_EQ(b.Debug->CyclesFromStart(), 1u);
}

} // namespace
} // namespace zk
