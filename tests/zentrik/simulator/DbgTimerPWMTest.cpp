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

// Each timer, dual-slope mode, channel with a pin and COM value that sets or clears by the
// direction, at OCR 0, 1, TOP / 2, TOP - 1 and TOP: over a period after the first, the
// pin's level as the datasheet gives it, at one count a cycle.
TEST_P(DualSlopePWM, OutputLevelsMatchTheDatasheetAtEveryCompareValue) {
    int cases = 0;
    for (const std::string& chip : test::kChipNames) {
        TBench probe(chip, GetParam());
        const TCustomTimers& timers = probe.Loaded.Components.Timers;
        for (int32_t t = 0; t < timers.Count; ++t) {
            const TCustomTimer& d = timers.Timers[t];
            const int32_t clock = EveryCycle(d);
            if (!d.TCNTL.Present() || clock < 0) continue;
            for (int32_t wgm = 0; wgm < static_cast<int32_t>(d.Modes.size()); ++wgm) {
                const TWaveformMode& mode = d.Modes[wgm];
                if (mode.Kind != 1 && mode.Kind != 2) continue;
                const int32_t top = TopOf(mode);
                for (int32_t c = 0; c < 3; ++c) {
                    if (!d.OCRL[c].Present() || d.OCPins[c] < 0) continue;
                    for (int32_t com = 1; com < 4; ++com) {
                        const uint8_t code = d.COMBehaviour(wgm, com, c) & 0x7F;
                        if (code != COMBehaviourCode::ClearUpSetDown && code != COMBehaviourCode::SetUpClearDown) continue;
                        for (const int32_t compare : {0, 1, top / 2, top - 1, top}) {
                            if (mode.Top == 6 && c == 0 && compare != top) continue;   // OCRA is TOP itself
                            const TDatasheetOutput expected{top, compare, code == COMBehaviourCode::SetUpClearDown};
                            SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm) + " channel " +
                                         std::to_string(c) + " COM " + std::to_string(com) + " OCR " +
                                         std::to_string(compare));
                            TBench b(chip, GetParam());
                            TWComponents& model = b.Chip;
                            SetPair(b, d.OCRL[c], d.OCRH[c], compare);
                            if (mode.Top == 6) SetPair(b, d.OCRL[0], d.OCRH[0], top);
                            if (mode.Top == 7) SetPair(b, d.ICRL, d.ICRH, top);
                            b.Debug->Refresh();   // in normal mode: in force at once
                            for (size_t bit = 0; bit < d.ModeBits.size(); ++bit)
                                model.SetIOBit(d.ModeBits[bit], (wgm >> bit) & 1);
                            model.SetIOBit(d.COM[c][0], com & 1);
                            model.SetIOBit(d.COM[c][1], (com >> 1) & 1);
                            const int32_t pin = d.OCPins[c];
                            const int32_t ddr = probe.Loaded.Components.Ports.DDRBitOfPin(probe.Loaded.Components.Pins, pin);
                            if (ddr >= 0) model.SetIOBit(ddr, true);
                            for (int32_t bit = 0; bit < d.CSCount; ++bit) model.SetIOBit(d.CS[bit], (clock >> bit) & 1);
                            b.Debug->Refresh();
                            b.Debug->CycleLimit = 4 * top + 5;
                            b.Debug->Run();
                            int32_t highs = 0;
                            TDbgCPU& cpu = b.Debug->CPU();
                            for (int32_t step = 0; step < 2 * top; ++step) {
                                if (cpu.PC >= 100) cpu.PC = 0;   // one cycle a step: NOPs only, no RJMP
                                b.Debug->InstructionStep();
                                const int32_t level = b.Models->Pins.PinLevel(pin);
                                highs += level;
                                const int32_t count = Pair(b, d.TCNTL, d.TCNTH);
                                const int32_t want = expected.LevelAt(count);
                                if (want >= 0) ASSERT_EQ(level, want) << "count " << count;
                            }
                            EXPECT_EQ(highs, expected.HighClocks());
                            ++cases;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 0);
}

class TimerWrites : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, TimerWrites, ::testing::Values(true, false), test::PathName);

// The datasheet's "Input Capture Unit": the program writes ICRn only in a mode that takes
// TOP from it; elsewhere ICRn holds the last capture. Under a fixed TOP of 8, 9 or 10 bits
// the bits above it drop from a write of OCRnx. Every 16-bit timer of every chip, in each
// of its modes, with the timer stopped.
TEST_P(TimerWrites, ICRInModesWithICRAsTopAndOCRWithinAFixedTop) {
    int timers = 0;
    for (const std::string& chip : test::kChipNames) {
        TBench probe(chip, GetParam());
        const TCustomTimers& all = probe.Loaded.Components.Timers;
        for (int32_t t = 0; t < all.Count; ++t) {
            const TCustomTimer& d = all.Timers[t];
            if (!d.TCNTL.Present() || d.Width != 2) continue;
            ++timers;
            for (int32_t wgm = 0; wgm < static_cast<int32_t>(d.Modes.size()); ++wgm) {
                const TWaveformMode& mode = d.Modes[wgm];
                SCOPED_TRACE(chip + " timer " + d.NumberText + " WGM " + std::to_string(wgm));
                TBench b(chip, GetParam());
                for (size_t bit = 0; bit < d.ModeBits.size(); ++bit) b.Chip.SetIOBit(d.ModeBits[bit], (wgm >> bit) & 1);
                b.Debug->Refresh();
                TDbgCPU& cpu = b.Debug->CPU();
                const auto write = [&](const TIORegisterRef& low, const TIORegisterRef& high, int32_t value) {
                    cpu.WriteData(high.Address, static_cast<uint8_t>(value >> 8));
                    cpu.WriteData(low.Address, static_cast<uint8_t>(value));
                    b.Debug->InstructionStep();
                    return Pair(b, low, high);
                };
                if (d.ICRL.Present()) EXPECT_EQ(write(d.ICRL, d.ICRH, 0x1234), mode.Top == 7 ? 0x1234 : 0);
                const int32_t fixedTop = mode.Top == 3 ? 0xFF : mode.Top == 4 ? 0x1FF : mode.Top == 5 ? 0x3FF : 0xFFFF;
                for (int32_t c = 0; c < 3; ++c)
                    if (d.OCRL[c].Present()) EXPECT_EQ(write(d.OCRL[c], d.OCRH[c], 0xFFFF), fixedTop) << "channel " << c;
            }
        }
    }
    EXPECT_GT(timers, 0);
}

} // namespace
} // namespace zk
