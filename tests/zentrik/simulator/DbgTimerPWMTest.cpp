// The compare outputs of the dual-slope PWM modes against the datasheet, on every timer of
// every chip, and what a program's write of ICR or OCR takes in each mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "tests/zentrik/chip/ChipTestSupport.h"

namespace zk {
namespace {

using test::TBench;

class DualSlopePWM : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, DualSlopePWM, ::testing::Values(true, false), test::PathName);

// The datasheet's output in phase correct and phase and frequency correct PWM: cleared at
// the match counting up and set at the match counting down (non-inverted), so high while
// the count lies below the compare value and low above it: high for 2 x OCR of the 2 x TOP
// timer clocks of a period, always low for OCR at BOTTOM and always high at TOP. Inverted
// output is the opposite.
struct TDatasheetOutput {
    int32_t Top;
    int32_t Compare;
    bool Inverted;

    int32_t HighClocks() const { return Inverted ? 2 * (Top - Compare) : 2 * Compare; }
    // The level at a count away from the compare value; -1 next to it, where the match
    // falls within a timer clock.
    int32_t LevelAt(int32_t count) const {
        const bool edge = Compare == 0 || Compare == Top;
        if (!edge && count >= Compare - 1 && count <= Compare + 1) return -1;
        const bool high = edge ? Compare == Top : count < Compare;
        return high != Inverted;
    }
};

// The TOP a mode counts to; a TOP of OCRA or ICR is set to this.
constexpr int32_t kRegisterTop = 100;

int32_t TopOf(const TWaveformMode& mode) {
    switch (mode.Top) {
    case 4: return 0x1FF;
    case 5: return 0x3FF;
    case 6:
    case 7: return kRegisterTop;
    default: return 0xFF;
    }
}

void SetPair(TBench& b, const TIORegisterRef& low, const TIORegisterRef& high, int32_t value) {
    if (high.Present()) b.Chip.SRAM.Values[high.Address] = static_cast<uint8_t>(value >> 8);
    b.Chip.SRAM.Values[low.Address] = static_cast<uint8_t>(value);
}

// The clock-select value of one count a cycle, -1 without one.
int32_t EveryCycle(const TCustomTimer& d) {
    for (size_t cs = 0; cs < d.ClockSelects.size(); ++cs) {
        const TClockSelectEntry& entry = d.ClockSelects[cs];
        if (entry.Factor == 1 && (entry.Source == 'P' || entry.Source == 'C')) return static_cast<int32_t>(cs);
    }
    return -1;
}

int32_t Pair(const TBench& b, const TIORegisterRef& low, const TIORegisterRef& high) {
    const auto& data = b.Chip.SRAM.Values;
    return data[low.Address] | (high.Present() ? data[high.Address] << 8 : 0);
}

// The window's edits of the mode and of the clock select (-1: left stopped).
void SetMode(TBench& b, const TCustomTimer& d, int32_t wgm, int32_t clock = -1) {
    for (size_t bit = 0; bit < d.ModeBits.size(); ++bit) b.Chip.SetIOBit(d.ModeBits[bit], (wgm >> bit) & 1);
    for (int32_t bit = 0; clock >= 0 && bit < d.CSCount; ++bit) b.Chip.SetIOBit(d.CS[bit], (clock >> bit) & 1);
}

// One compare output of a dual-slope PWM mode that sets or clears by the direction.
struct TPWMOutput {
    std::string Chip;
    const TCustomTimer* Timer;
    int32_t WGM, Channel, COM, Top, Clock;
    bool Inverted;

    const TWaveformMode& Mode() const { return Timer->Modes[WGM]; }
    std::string Name() const {
        return Chip + " timer " + Timer->NumberText + " WGM " + std::to_string(WGM) + " channel " +
               std::to_string(Channel) + " COM " + std::to_string(COM);
    }
};

// Each mode of each timer with a counter, of every chip: Visit (chip, timer, WGM).
template <class TVisit>
void ForEachTimerMode(bool fast, TVisit visit) {
    for (const std::string& chip : test::kChipNames) {
        TBench probe(chip, fast);
        const TCustomTimers& timers = probe.Loaded.Components.Timers;
        for (int32_t t = 0; t < timers.Count; ++t) {
            const TCustomTimer& d = timers.Timers[t];
            if (!d.TCNTL.Present()) continue;
            for (int32_t wgm = 0; wgm < static_cast<int32_t>(d.Modes.size()); ++wgm) visit(chip, d, wgm);
        }
    }
}

// Each timer, dual-slope mode, channel with a pin and COM value that sets or clears by the
// direction, at one count a cycle.
template <class TVisit>
int ForEachPWMOutput(bool fast, TVisit visit) {
    int cases = 0;
    ForEachTimerMode(fast, [&](const std::string& chip, const TCustomTimer& d, int32_t wgm) {
        const int32_t clock = EveryCycle(d);
        const TWaveformMode& mode = d.Modes[wgm];
        if (clock < 0 || (mode.Kind != 1 && mode.Kind != 2)) return;
        for (int32_t c = 0; c < 3; ++c) {
            if (!d.OCRL[c].Present() || d.OCPins[c] < 0) continue;
            for (int32_t com = 1; com < 4; ++com) {
                const uint8_t code = d.COMBehaviour(wgm, com, c) & 0x7F;
                if (code != COMBehaviourCode::ClearUpSetDown && code != COMBehaviourCode::SetUpClearDown) continue;
                visit(TPWMOutput{chip, &d, wgm, c, com, TopOf(mode), clock, code == COMBehaviourCode::SetUpClearDown});
                ++cases;
            }
        }
    });
    return cases;
}

// The output's timer runs with OCR at compare until the count goes round twice.
void StartPWM(TBench& b, const TPWMOutput& o, int32_t compare) {
    const TCustomTimer& d = *o.Timer;
    TWComponents& model = b.Chip;
    SetPair(b, d.OCRL[o.Channel], d.OCRH[o.Channel], compare);
    if (o.Mode().Top == 6) SetPair(b, d.OCRL[0], d.OCRH[0], o.Top);
    if (o.Mode().Top == 7) SetPair(b, d.ICRL, d.ICRH, o.Top);
    b.Debug->Refresh();   // in normal mode: in force at once
    model.SetIOBit(d.COM[o.Channel][0], o.COM & 1);
    model.SetIOBit(d.COM[o.Channel][1], (o.COM >> 1) & 1);
    const int32_t ddr = b.Loaded.Components.Ports.DDRBitOfPin(b.Loaded.Components.Pins, d.OCPins[o.Channel]);
    if (ddr >= 0) model.SetIOBit(ddr, true);
    SetMode(b, d, o.WGM, o.Clock);
    b.Debug->Refresh();
    b.Debug->CycleLimit = 4 * o.Top + 5;
    b.Debug->Run();
}

// One cycle, one count: NOPs only, no RJMP.
void CountStep(TBench& b) {
    TDbgCPU& cpu = b.Debug->CPU();
    if (cpu.PC >= 100) cpu.PC = 0;
    b.Debug->InstructionStep();
}

// At OCR 0, 1, TOP / 2, TOP - 1 and TOP: over a period after the first, the pin's level as
// the datasheet gives it.
TEST_P(DualSlopePWM, OutputLevelsMatchTheDatasheetAtEveryCompareValue) {
    const int cases = ForEachPWMOutput(GetParam(), [&](const TPWMOutput& o) {
        const TCustomTimer& d = *o.Timer;
        for (const int32_t compare : {0, 1, o.Top / 2, o.Top - 1, o.Top}) {
            if (o.Mode().Top == 6 && o.Channel == 0 && compare != o.Top) continue;   // OCRA is TOP itself
            const TDatasheetOutput expected{o.Top, compare, o.Inverted};
            SCOPED_TRACE(o.Name() + " OCR " + std::to_string(compare));
            TBench b(o.Chip, GetParam());
            StartPWM(b, o, compare);
            int32_t highs = 0;
            for (int32_t step = 0; step < 2 * o.Top; ++step) {
                CountStep(b);
                const int32_t level = b.Models->Pins.PinLevel(d.OCPins[o.Channel]);
                highs += level;
                const int32_t count = Pair(b, d.TCNTL, d.TCNTH);
                const int32_t want = expected.LevelAt(count);
                if (want >= 0) {
                    ASSERT_EQ(level, want) << "count " << count;
                }
            }
            EXPECT_EQ(highs, expected.HighClocks());
        }
    });
    EXPECT_GT(cases, 0);
}

// The double-buffered OCR takes a new value at TOP in phase correct PWM and at BOTTOM in
// phase and frequency correct PWM; the output of the period that follows is the datasheet's
// for the new value, also when it leaves or takes BOTTOM or TOP: phase correct sets the
// level of an up-counting match at TOP when OCR leaves TOP (and after a missed match),
// phase and frequency correct is symmetrical in every period. The compare values 0, 1,
// TOP / 2, TOP - 1 and TOP, each to each.
TEST_P(DualSlopePWM, OutputFollowsABufferedCompareChange) {
    const int cases = ForEachPWMOutput(GetParam(), [&](const TPWMOutput& o) {
        if (o.Mode().Top == 6 && o.Channel == 0) return;   // OCRA is TOP itself
        const TCustomTimer& d = *o.Timer;
        const int32_t updateAt = o.Mode().Update == 2 ? o.Top : 0;
        const std::vector<int32_t> values{0, 1, o.Top / 2, o.Top - 1, o.Top};
        for (const int32_t from : values)
            for (const int32_t to : values) {
                if (from == to) continue;
                SCOPED_TRACE(o.Name() + " OCR " + std::to_string(from) + " to " + std::to_string(to));
                TBench b(o.Chip, GetParam());
                StartPWM(b, o, from);
                // Written two counts before the update, the new value is in force a period on.
                const int32_t toward = updateAt == 0 ? -1 : 1;
                for (int32_t previous = -1, count = -1; count != updateAt - 2 * toward || previous != count - toward;) {
                    CountStep(b);
                    previous = count;
                    count = Pair(b, d.TCNTL, d.TCNTH);
                }
                SetPair(b, d.OCRL[o.Channel], d.OCRH[o.Channel], to);
                b.Debug->Refresh();
                int32_t compare = from;
                std::string wrong;
                for (int32_t step = 0, previous = -1; step < 2 * o.Top + 4 && wrong.empty(); ++step) {
                    CountStep(b);
                    const int32_t count = Pair(b, d.TCNTL, d.TCNTH);
                    if (previous == updateAt && count != updateAt) compare = to;
                    previous = count;
                    // The new value comes within the timer clock at the update.
                    if (count == updateAt) continue;
                    const int32_t want = TDatasheetOutput{o.Top, compare, o.Inverted}.LevelAt(count);
                    if (want >= 0 && b.Models->Pins.PinLevel(d.OCPins[o.Channel]) != want)
                        wrong = "count " + std::to_string(count) + " after " + std::to_string(step) + " cycles";
                }
                EXPECT_EQ(wrong, "");
            }
    });
    EXPECT_GT(cases, 0);
}

class TimerWrites : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, TimerWrites, ::testing::Values(true, false), test::PathName);

// The datasheet's "Input Capture Unit": the program writes ICRn only in a mode that takes
// TOP from it; elsewhere ICRn holds the last capture. Under a fixed TOP of 8, 9 or 10 bits
// the bits above it drop from a write of OCRnx. Every 16-bit timer of every chip, in each
// of its modes, with the timer stopped.
TEST_P(TimerWrites, ICRInModesWithICRAsTopAndOCRWithinAFixedTop) {
    int cases = 0;
    ForEachTimerMode(GetParam(), [&](const std::string& chip, const TCustomTimer& d, int32_t wgm) {
        if (d.Width != 2) return;
        ++cases;
        const TWaveformMode& mode = d.Modes[wgm];
        SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm));
        TBench b(chip, GetParam());
        SetMode(b, d, wgm);
        b.Debug->Refresh();
        TDbgCPU& cpu = b.Debug->CPU();
        const auto write = [&](const TIORegisterRef& low, const TIORegisterRef& high, int32_t value) {
            cpu.WriteData(high.Address, static_cast<uint8_t>(value >> 8));
            cpu.WriteData(low.Address, static_cast<uint8_t>(value));
            b.Debug->InstructionStep();
            return Pair(b, low, high);
        };
        if (d.ICRL.Present()) {
            EXPECT_EQ(write(d.ICRL, d.ICRH, 0x1234), mode.Top == 7 ? 0x1234 : 0);
        }
        const int32_t fixedTop = mode.Top == 3 ? 0xFF : mode.Top == 4 ? 0x1FF : mode.Top == 5 ? 0x3FF : 0xFFFF;
        for (int32_t c = 0; c < 3; ++c)
            if (d.OCRL[c].Present()) {
                EXPECT_EQ(write(d.OCRL[c], d.OCRH[c], 0xFFFF), fixedTop) << "channel " << c;
            }
    });
    EXPECT_GT(cases, 0);
}

// The datasheet's CTC and fast PWM: a TOP of ICRn, or of an OCRnA that is not double
// buffered, written below the count is missed: the count runs on to MAX and wraps around
// to 0 before it clears at TOP. Every timer of every chip in each such mode, at one count
// a cycle, against the count that rule gives cycle by cycle.
TEST_P(TimerWrites, CountAboveTopRunsToMaxFirst) {
    int cases = 0;
    ForEachTimerMode(GetParam(), [&](const std::string& chip, const TCustomTimer& d, int32_t wgm) {
        const int32_t clock = EveryCycle(d);
        if (clock < 0) return;
        const TWaveformMode& mode = d.Modes[wgm];
        const bool missable = mode.Top == 7 || (mode.Top == 6 && mode.Update == 1);
        if ((mode.Kind != 3 && mode.Kind != 4) || !missable) return;
        SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm));
        ++cases;
        const int32_t top = 100, from = 200;
        TBench b(chip, GetParam());
        SetPair(b, d.TCNTL, d.TCNTH, from);
        if (mode.Top == 7) SetPair(b, d.ICRL, d.ICRH, top);
        else SetPair(b, d.OCRL[0], d.OCRH[0], top);
        SetMode(b, d, wgm, clock);
        b.Debug->Refresh();
        const uint64_t start = b.Cycles();
        int32_t count = Pair(b, d.TCNTL, d.TCNTH);
        uint64_t cycle = start;
        // Each mark: the last count before MAX, MAX, the wrap, TOP after it and the clear.
        for (const int32_t mark : {d.Max - 1, d.Max, 0, top, 0}) {
            while (count != mark || cycle == start) {
                count = count == top || count == d.Max ? 0 : count + 1;
                ++cycle;
            }
            b.Debug->CycleLimit = cycle - start;
            b.Debug->Run();
            ASSERT_EQ(b.Cycles(), cycle);
            EXPECT_EQ(Pair(b, d.TCNTL, d.TCNTH), mark) << "cycle " << cycle;
        }
    });
    EXPECT_GT(cases, 0);
}

// The datasheet's double-buffered OCRnA as TOP: the count ends the period it began at the
// TOP of its start, and a new OCRnA takes over at TOP (fast PWM and phase correct) or at
// BOTTOM (phase and frequency correct). Every timer of every chip in each such mode, at one
// count a cycle, a TOP of 100 changed to 200 and back, written at a count of 50 or 150,
// against the count those rules give cycle by cycle.
TEST_P(TimerWrites, BufferedTopEndsThePeriodItBegan) {
    int cases = 0;
    ForEachTimerMode(GetParam(), [&](const std::string& chip, const TCustomTimer& d, int32_t wgm) {
        const int32_t clock = EveryCycle(d);
        if (clock < 0) return;
        const TWaveformMode& mode = d.Modes[wgm];
        if (mode.Top != 6 || mode.Update == 1) return;
        const bool dual = mode.Kind == 1 || mode.Kind == 2;
        for (const auto& [from, to, at] : {std::tuple{100, 200, 50}, std::tuple{200, 100, 50}, std::tuple{200, 100, 150}}) {
            SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm) + " TOP " +
                         std::to_string(from) + " to " + std::to_string(to) + " at " + std::to_string(at));
            ++cases;
            TBench b(chip, GetParam());
            SetPair(b, d.OCRL[0], d.OCRH[0], from);
            b.Debug->Refresh();   // in normal mode: in force at once
            SetMode(b, d, wgm, clock);
            b.Debug->Refresh();
            int32_t count = 0;
            while (count != at) {
                CountStep(b);
                count = Pair(b, d.TCNTL, d.TCNTH);
            }
            SetPair(b, d.OCRL[0], d.OCRH[0], to);
            b.Debug->Refresh();
            int32_t top = from, direction = 1;
            std::string wrong;
            for (int32_t cycle = 1; cycle <= 3 * (from + to) && wrong.empty(); ++cycle) {
                const int32_t reached = top;
                if (count == reached && mode.Update == 2) top = to;
                if (count == 0 && mode.Update == 3) top = to;
                if (dual && count == reached) direction = -1;
                if (dual && count == 0) direction = 1;
                count = !dual && count == reached ? 0 : count + direction;
                CountStep(b);
                if (Pair(b, d.TCNTL, d.TCNTH) != count)
                    wrong = "count " + std::to_string(Pair(b, d.TCNTL, d.TCNTH)) + " for " +
                            std::to_string(count) + " after " + std::to_string(cycle) + " cycles";
            }
            EXPECT_EQ(wrong, "");
        }
    });
    EXPECT_GT(cases, 0);
}

// The datasheet's "Input Capture Unit": where ICRn is TOP the capture pin is disconnected.
// Every 16-bit timer of every chip with a capture pin, in each of its modes: an edge on the
// pin captures the count into ICRn and sets ICFn, except in the modes with ICRn as TOP.
TEST_P(TimerWrites, EdgeCapturesOnlyWhereICRIsNotTop) {
    int cases = 0;
    ForEachTimerMode(GetParam(), [&](const std::string& chip, const TCustomTimer& d, int32_t wgm) {
        const int32_t clock = EveryCycle(d);
        const TWaveformMode& mode = d.Modes[wgm];
        if (d.Width != 2 || d.ICPin < 0 || clock < 0 || mode.Top == 0) return;   // Top 0: reserved
        ++cases;
        SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm));
        TBench b(chip, GetParam());
        TWComponents& model = b.Chip;
        SetPair(b, d.ICRL, d.ICRH, 1000);
        SetPair(b, d.OCRL[0], d.OCRH[0], 1000);
        model.SetIOBit(d.ICES, true);
        SetMode(b, d, wgm, clock);
        b.Debug->Refresh();
        b.RunTo(30);
        b.Models->Pins.SetPinLevel(d.ICPin, 1);
        b.Debug->CycleLimit = 100;
        b.Debug->Run();
        const bool captures = mode.Top != 7;
        EXPECT_EQ(model.GetIOBit(d.ICF), captures);
        const int32_t icr = Pair(b, d.ICRL, d.ICRH);
        EXPECT_EQ(icr, captures ? icr % 100 : 1000);   // a capture's count lies below 100
    });
    EXPECT_GT(cases, 0);
}

} // namespace
} // namespace zk
