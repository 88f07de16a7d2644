#pragma once
// A simulated chip with every peripheral model bound, for the peripheral tests.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "AvrPrograms.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk::test {

// One chip with every peripheral model attached, on the fast or the reference path.
struct TBench {
    TChip Loaded;
    TWComponents& Chip = Loaded.Model;
    IDebugHost Host;
    std::unique_ptr<TDebug> Debug;
    std::unique_ptr<TDbgPeripherals> Models;

    TBench(const std::string& chip, bool fast, const std::string& hex = {}) {
        LoadTestChip(Loaded, hex, chip);
        Debug = std::make_unique<TDebug>(Loaded, Host);
        Models = std::make_unique<TDbgPeripherals>(Loaded, *Debug);
        Debug->FastPath = fast;
        if (hex.empty()) {
            // NOPs, then a jump back to the start.
            for (int32_t w = 0; w < 100; ++w) Chip.Pgm.Words[w] = 0;
            Chip.Pgm.Words[100] = 0xCF9B;   // RJMP .-202
            Chip.Pgm.Highest = 100;
        }
        Debug->Start(false);
    }

    int32_t Address(const std::string& name) const {
        for (const TIORegisterRecord& r : Chip.IORegisters.Items)
            if (r.Name == name) return r.IOAddress + Chip.IORegisters.PortsOrg;
        ADD_FAILURE() << "no register " << name;
        return 0;
    }
    int32_t Bit(const std::string& name) const {
        for (size_t i = 0; i < Chip.IOBits.size(); ++i)
            if (Chip.IOBits[i].Name == name) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no bit " << name;
        return -1;
    }
    int32_t Pin(const std::string& portBit) const {
        const TCustomPins& pins = Loaded.Components.Pins;
        for (int32_t p = 0; p < pins.Count(); ++p)
            if (pins.Pins[p].PortBit == portBit) return p;
        ADD_FAILURE() << "no pin " << portBit;
        return -1;
    }
    // The user's edits, as a window makes them.
    void Set(const std::string& name, uint8_t value) {
        Chip.SRAM.Values[Address(name)] = value;
        Debug->Refresh();
    }
    void SetBit(const std::string& name, bool value) {
        Chip.SetIOBit(Bit(name), value);
        Debug->Refresh();
    }
    uint8_t Get(const std::string& name) const { return Chip.SRAM.Values[Address(name)]; }
    bool GetBit(const std::string& name) const { return Chip.GetIOBit(Bit(name)); }
    uint64_t Cycles() { return Debug->CPU().Cycles; }
    // Single-cycle steps (NOPs) until the cycle count reaches cycle.
    void RunTo(uint64_t cycle) {
        while (Cycles() < cycle) Debug->InstructionStep();
    }
};

// A test run on the fast path and on the reference path, its parameter.
class PathTest : public ::testing::TestWithParam<bool> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};
inline std::string PathName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Fast" : "Reference"; }

struct TChipProgram {
    const char* Chip;
    const char* Mcu;
};
inline const TChipProgram chips[] = {{"AT90S2313", "at90s2313"}, {"ATMega163", "atmega163"}, {"ATMega128", "atmega128"}};

// f(chip, program) for the program of programs/ built for each of the three chips.
template <class F>
void ForEachChip(const char* file, F f, std::span<const TChipProgram> on = chips) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (const TChipProgram& c : on) {
        SCOPED_TRACE(c.Chip);
        f(c, BuildAvrProgram(file, c.Mcu));
    }
}

// Runs the program to its end with the run loop.
inline void RunToEnd(TBench& b, const TAvrProgram& program) {
    b.Debug->StopAddress = static_cast<int32_t>(program.StopWord);
    b.Debug->CycleLimit = 1000000;
    b.Debug->Run();
    ASSERT_EQ(b.Debug->CPU().PC, program.StopWord) << b.Debug->ErrorText;
}

// The chips with a watchdog reset flag and an SPI.
inline const TChipProgram megaChips[] = {chips[1], chips[2]};

// A chip on one of the two paths, for the tests each runs on.
struct TChipPath {
    const char* Chip;
    bool Fast;
};
inline const TChipPath megaPaths[] = {{"ATMega163", true}, {"ATMega163", false}, {"ATMega128", true}, {"ATMega128", false}};
inline std::string ChipPathName(const ::testing::TestParamInfo<TChipPath>& info) {
    return std::string(info.param.Chip) + (info.param.Fast ? "Fast" : "Reference");
}

// The fast path's models and EEPROM against the reference's.
inline void ExpectSameModels(const TChip& chipA, const TDbgPeripherals& a, const TChip& chipB,
                             const TDbgPeripherals& b, const std::string& where) {
    const auto& pa = a.Pins.Pins;
    const auto& pb = b.Pins.Pins;
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        ASSERT_EQ(pa[i].Level, pb[i].Level) << where << " pin " << i;
        ASSERT_EQ(pa[i].Analog, pb[i].Analog) << where << " pin " << i;
        ASSERT_EQ(pa[i].Driver, pb[i].Driver) << where << " pin " << i;
        ASSERT_EQ(pa[i].Held, pb[i].Held) << where << " pin " << i;
    }
    const auto& ca = a.Prescalers.Prescalers;
    const auto& cb = b.Prescalers.Prescalers;
    for (size_t i = 0; i < ca.size(); ++i) {
        ASSERT_EQ(ca[i].Counter, cb[i].Counter) << where;
        ASSERT_EQ(ca[i].TickMask, cb[i].TickMask) << where;
    }
    for (size_t i = 0; i < a.Timers.Timers.size(); ++i) {
        const TDbgTimer& ta = *a.Timers.Timers[i];
        const TDbgTimer& tb = *b.Timers.Timers[i];
        ASSERT_EQ(ta.TEMP, tb.TEMP) << where << " timer " << i;
        ASSERT_EQ(ta.CountingDown, tb.CountingDown) << where << " timer " << i;
        ASSERT_EQ(ta.ICPSamples, tb.ICPSamples) << where << " timer " << i;
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(ta.Channels[c].OCLevel, tb.Channels[c].OCLevel) << where << " timer " << i;
    }
    ASSERT_EQ(chipA.Model.EEPROM.Values, chipB.Model.EEPROM.Values) << where;
    ASSERT_EQ(chipA.Model.EEPROM.LastWritten, chipB.Model.EEPROM.LastWritten) << where;
    const TDbgEEPROM& ea = a.EEPROM;
    const TDbgEEPROM& eb = b.EEPROM;
    ASSERT_EQ(ea.WriteCountdown, eb.WriteCountdown) << where;
    ASSERT_EQ(ea.MWECountdown, eb.MWECountdown) << where;
    ASSERT_EQ(a.WDT.Elapsed, b.WDT.Elapsed) << where;
    ASSERT_EQ(a.WDT.ChangeWindow, b.WDT.ChangeWindow) << where;
    const TDbgSPI& sa = a.SPI;
    const TDbgSPI& sb = b.SPI;
    ASSERT_EQ(sa.ClockCount, sb.ClockCount) << where;
    ASSERT_EQ(sa.BitCount, sb.BitCount) << where;
    ASSERT_EQ(sa.ReceiveShift, sb.ReceiveShift) << where;
    ASSERT_EQ(sa.TransmitShift, sb.TransmitShift) << where;
    ASSERT_EQ(sa.Idle, sb.Idle) << where;
    ASSERT_EQ(sa.SPIFSeen, sb.SPIFSeen) << where;
    ASSERT_EQ(sa.WCOLSeen, sb.WCOLSeen) << where;
    ASSERT_EQ(sa.PreviousSCK, sb.PreviousSCK) << where;
    const TDbgADC& da = a.ADC;
    const TDbgADC& db = b.ADC;
    ASSERT_EQ(std::tie(da.PrescalerCount, da.Holding, da.Converting, da.Sample, da.FirstConversion, da.HoldEnd,
                       da.ConversionLength, da.Cycle, da.ADPS),
              std::tie(db.PrescalerCount, db.Holding, db.Converting, db.Sample, db.FirstConversion, db.HoldEnd,
                       db.ConversionLength, db.Cycle, db.ADPS))
        << where << " ADC";
    ASSERT_EQ(a.EI.Previous, b.EI.Previous) << where;
    ASSERT_EQ(a.EI.LastPINB, b.EI.LastPINB) << where;
    ASSERT_EQ(a.AC.Current, b.AC.Current) << where;
    ASSERT_EQ(a.AC.Previous, b.AC.Previous) << where;
    for (size_t i = 0; i < a.ProcessTime.Stopwatches.size(); ++i) {
        const TStopwatch& wa = a.ProcessTime.Stopwatches[i];
        const TStopwatch& wb = b.ProcessTime.Stopwatches[i];
        ASSERT_EQ(std::tie(wa.Cycles, wa.Reached, wa.ShowStop, wa.ClearPending),
                  std::tie(wb.Cycles, wb.Reached, wb.ShowStop, wb.ClearPending))
            << where << " stopwatch " << i;
    }
}

// Counts every call a view gets.
struct TCountingView : TDbgView {
    int Calls = 0;
    void UpdateView() override { ++Calls; }
    void EnableControls(bool) override { ++Calls; }
};

// The fast path against the reference, instruction by instruction, with edit(step, bench)
// making the user's edits on both alike between steps: the same data space, pins and model
// states. A view in every slot is called by the edits' refreshes, never by a step. Runs
// to the program's end or for maxSteps steps; gives the steps.
template <class Edit>
size_t Lockstep(const TChipProgram& c, const TAvrProgram& program, Edit edit, size_t maxSteps = 200000) {
    TBench fast(c.Chip, true, program.Hex), reference(c.Chip, false, program.Hex);
    std::vector<TCountingView> views(static_cast<size_t>(TDbgSlot::Count));
    for (size_t s = 0; s < views.size(); ++s) fast.Debug->Attach(static_cast<TDbgSlot>(s), views[s]);
    size_t steps = 0;
    while (reference.Debug->CPU().PC != program.StopWord && !reference.Debug->StoppedByError && steps < maxSteps) {
        edit(static_cast<int>(steps), fast);
        edit(static_cast<int>(steps), reference);
        int calls = 0;
        for (const TCountingView& view : views) calls -= view.Calls;
        fast.Debug->InstructionStep();
        reference.Debug->InstructionStep();
        for (const TCountingView& view : views) calls += view.Calls;
        EXPECT_EQ(calls, 0);
        ++steps;
        const std::string where = "step " + std::to_string(steps);
        EXPECT_EQ(fast.Debug->CPU().PC, reference.Debug->CPU().PC) << where;
        EXPECT_EQ(fast.Debug->CPU().Cycles, reference.Debug->CPU().Cycles) << where;
        EXPECT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values) << where;
        EXPECT_EQ(fast.Debug->CyclesFromStart(), reference.Debug->CyclesFromStart()) << where;
        ExpectSameModels(fast.Loaded, *fast.Models, reference.Loaded, *reference.Models, where);
        if (::testing::Test::HasFailure()) return steps;
    }
    EXPECT_FALSE(reference.Debug->StoppedByError) << reference.Debug->ErrorText;
    EXPECT_EQ(fast.Debug->Instructions, reference.Debug->Instructions);
    return steps;
}

} // namespace zk::test
