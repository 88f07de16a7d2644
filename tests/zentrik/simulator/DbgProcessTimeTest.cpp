/*
 * Tests the debugger's cycle stopwatches on an ATMega128 bench: runs that end at a stopwatch's
 * stop or at CycleLimit, clearing after a stop, counts wider than 32 bits, the time shown in
 * microseconds, and saving and loading settings in an ini section. Each test reaches the
 * stopwatches through b.Models->ProcessTime and sets their fields directly before calling
 * Debug->Run. The run tests are instantiated for both boolean parameters, so each expectation must
 * hold on both paths.
 */
#include <gtest/gtest.h>

#include "PeripheralBench.h"
#include "common/IniFile.h"
#include "tests/support/TestFiles.h"

namespace zk {
namespace {

using test::TBench;

class Stopwatches : public test::PathTest {};
// Runs every Stopwatches test once with true and once with false; PathName gives each instance its
// name.
INSTANTIATE_TEST_SUITE_P(Paths, Stopwatches, ::testing::Values(true, false), test::PathName);

// Without a window: each run stops where the count reached 1000 and the next restarts
// from the overshoot once the stop was shown, so the stops come 1000 cycles apart.
TEST_P(Stopwatches, HeadlessPeriodicStopsKeepTheirPeriod) {
    TBench b("ATMega128", GetParam());
    TStopwatch& s = b.Models->ProcessTime.Stopwatches[2];
    // StopCycles keeps its default, which the stops at 1000 show.
    s.StopEnable = s.ClearAfterStop = true;
    b.Debug->CycleLimit = 100000;
    for (uint64_t stop = 1000; stop <= 4000; stop += 1000) {
        b.Debug->Run();
        EXPECT_EQ(b.Cycles(), stop);
        EXPECT_EQ(s.Cycles, 1000);
        EXPECT_EQ(b.Models->ProcessTime.Selected, 2);
    }
    // Stopwatch 0 has no stop enabled and counts all 4000 cycles, untouched by the clears of
    // stopwatch 2.
    EXPECT_EQ(b.Models->ProcessTime.Stopwatches[0].Cycles, 4000);
}

TEST_P(Stopwatches, WithoutClearTheCountRunsOnUntilCleared) {
    TBench b("ATMega128", GetParam());
    TDbgProcessTime& time = b.Models->ProcessTime;
    TStopwatch& s = time.Stopwatches[0];
    s.StopEnable = true;
    s.StopCycles = 300;
    b.Debug->CycleLimit = 2000;
    b.Debug->Run();
    EXPECT_EQ(b.Cycles(), 300u);
    EXPECT_TRUE(s.Reached);
    b.Debug->Run();   // no second stop: only the limit
    EXPECT_EQ(b.Cycles(), 2000u);
    EXPECT_EQ(s.Cycles, 2000);
    time.Clear(0);
    b.Debug->CycleLimit = 5000;
    b.Debug->Run();
    // Clear(0) restarts the count at 0 while the cycle counter stays at 2000, so the stop at 300
    // comes at 2300, before the limit of 5000.
    EXPECT_EQ(b.Cycles(), 2300u);
    EXPECT_EQ(s.Cycles, 300);
}

// The count is 64 bits wide: a stop beyond 2^32 cycles comes when it is due.
TEST_P(Stopwatches, CountGoesBeyondThirtyTwoBits) {
    TBench b("ATMega128", GetParam());
    TStopwatch& s = b.Models->ProcessTime.Stopwatches[3];
    const int64_t wide = int64_t{1} << 32;
    // From 2^32 − 2 to 2^32 + 3 is 5 cycles, and the count crosses the 32-bit boundary on the way.
    s.Cycles = wide - 2;
    s.StopEnable = true;
    s.StopCycles = wide + 3;
    b.Debug->CycleLimit = 1000;
    b.Debug->Run();
    EXPECT_EQ(b.Cycles(), 5u);
    EXPECT_EQ(s.Cycles, wide + 3);
}

TEST(StopwatchTime, TextInMicrosecondsAtTheProjectClock) {
    TMessageContext messages;
    TMessageScope scope(messages);
    TBench b("ATMega128", true);
    TDbgProcessTime& time = b.Models->ProcessTime;
    // A reference, so each case's clock is the one TimeText reads.
    int32_t& clock = b.Loaded.Components.CPU.ClockFrequency;
    struct TCase {
        int32_t Clock;
        int64_t Cycles;
        const char* Text;
    };
    // At 4 MHz a cycle lasts 0.25 µs. So (2^32 + 5) cycles take 2^30 + 1.25 µs, shown as 1 073 741
    // 825.250 with spaces between thousands. A clock of zero or below gives empty text.
    const TCase cases[] = {
        {4000000, 1, " 0.250"},
        {4000000, 4, " 1.000"},
        {4000000, 0, " 0.000"},
        {1000000, 1234, " 1 234.000"},
        {3000000, 1, " 0.333"},
        {8000000, 1, " 0.125"},
        {16000000, 1, " 0.062"},                              // 62.5 ns: a half goes to even
        {4000000, (int64_t{1} << 32) + 5, " 1 073 741 825.250"},
        {0, 4, ""},
        {-5, 4, ""},
    };
    for (const TCase& c : cases) {
        clock = c.Clock;
        time.Stopwatches[1].Cycles = c.Cycles;
        EXPECT_EQ(time.TimeText(1), c.Text) << c.Clock << " Hz, " << c.Cycles;
    }
}

TEST(StopwatchSettings, KeysOfTheFourStopwatches) {
    TMessageContext messages;
    TMessageScope scope(messages);
    TBench b("ATMega128", true);
    TDbgProcessTime& time = b.Models->ProcessTime;
    TIniFile ini(test::FreshTestFolder() / "project.ini");
    time.Stopwatches[1] = {.StopEnable = true, .StopCycles = (int64_t{1} << 33) + 7, .ClearAfterStop = true};
    time.Stopwatches[3].StopCycles = 42;
    time.SaveSettings(ini, "\\Time");
    // Count comes first, then three keys for each stopwatch, numbered 0 to 3.
    EXPECT_EQ(ini.ReadSection("\\Time"),
              (std::vector<std::string>{"Count", "Stop0", "StopCycle0", "Clear0", "Stop1", "StopCycle1", "Clear1",
                                        "Stop2", "StopCycle2", "Clear2", "Stop3", "StopCycle3", "Clear3"}));
    EXPECT_EQ(ini.ReadString("\\Time", "StopCycle1", ""), "8589934599");

    // Resetting before loading shows that the checked values come from the file.
    time.InitStopwatches();
    time.LoadSettings(ini, "\\Time");
    EXPECT_TRUE(time.Stopwatches[1].StopEnable);
    EXPECT_EQ(time.Stopwatches[1].StopCycles, (int64_t{1} << 33) + 7);
    EXPECT_TRUE(time.Stopwatches[1].ClearAfterStop);
    EXPECT_EQ(time.Stopwatches[3].StopCycles, 42);

    // "Count" 9 loads stopwatches 0 to 3; a missing "Count" loads nothing; a bad count keeps
    // the value.
    ini.WriteInteger("\\Time", "Count", 9);
    ini.WriteString("\\Time", "StopCycle0", "12x");
    ini.WriteInteger("\\Time", "StopCycle3", 77);
    ini.WriteInteger("\\Time", "StopCycle4", 99);
    time.InitStopwatches();
    time.LoadSettings(ini, "\\Time");
    // The text "12x" is not a number, so stopwatch 0 keeps its initial 1000, while stopwatch 3
    // takes the 77 that was written.
    EXPECT_EQ(time.Stopwatches[0].StopCycles, 1000);
    EXPECT_EQ(time.Stopwatches[3].StopCycles, 77);
    ini.DeleteKey("\\Time", "Count");
    time.InitStopwatches();
    time.LoadSettings(ini, "\\Time");
    // Without Count, both stopwatches keep their initial values.
    EXPECT_FALSE(time.Stopwatches[1].StopEnable);
    EXPECT_EQ(time.Stopwatches[3].StopCycles, 1000);
}

} // namespace
} // namespace zk
