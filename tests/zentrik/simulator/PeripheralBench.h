#pragma once
// A simulated chip with every peripheral model bound, for the peripheral tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "AvrPrograms.h"
#include "USARTPartner.h"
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
        Attach(fast);
        if (hex.empty()) LoopOfNOPs();
        Debug->Start(false);
    }
    // A chip of a made-up description; the program is a loop of NOPs.
    TBench(std::span<const uint8_t> chipFile, bool fast) {
        Loaded.Parse(chipFile, "Test");
        Attach(fast);
        LoopOfNOPs();
        Debug->Start(false);
    }

    void Attach(bool fast) {
        Debug = std::make_unique<TDebug>(Loaded, Host);
        Models = std::make_unique<TDbgPeripherals>(Loaded, *Debug);
        Debug->FastPath = fast;
    }
    // NOPs, then a jump back to the start.
    void LoopOfNOPs() {
        for (int32_t w = 0; w < 100; ++w) Chip.Pgm.Words[w] = 0;
        Chip.Pgm.Words[100] = 0xCF9B;   // RJMP .-202
        Chip.Pgm.Highest = 100;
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

// A bench with a line partner on its first USART.
struct TLine {
    TBench Bench;
    TUSARTPartner Partner;

    TLine(const std::string& chip, bool fast, const std::string& hex)
        : Bench(chip, fast, hex), Partner(Bench.Loaded, Bench.Models->Pins, USART()) {
        Start();
    }
    TLine(const std::vector<uint8_t>& chipFile, bool fast)
        : Bench(chipFile, fast), Partner(Bench.Loaded, Bench.Models->Pins, USART()) {
        Start();
    }
    void Start() {
        Bench.Debug->Attach(TDbgSlot::USARTs, Partner);
        Bench.Debug->Start(false);
    }
    TDbgUSART& USART() { return *Bench.Models->USARTs.USARTs[0]; }
    const TCustomUSART& Descriptor() { return USART().Descriptor(); }
    TDbgCPU& CPU() { return Bench.Debug->CPU(); }
    uint8_t UCSRA() { return Bench.Chip.SRAM.Values[Descriptor().UCSRA.Address]; }
    // Runs until every frame sent has been taken and the program had time to answer.
    void RunFrames(uint64_t frames) { Bench.RunTo(Bench.Cycles() + frames * 15 * Partner.BitCycles()); }
    // An echo program: it sets the USART up, gets the frames, runs to its end and sends the
    // last echo out.
    void Echo(const TAvrProgram& program, const std::vector<TUSARTPartner::TFrame>& frames) {
        TDebug& debug = *Bench.Debug;
        debug.CycleLimit = 500;
        debug.Run();
        Partner.Send(frames);
        debug.StopAddress = static_cast<int32_t>(program.StopWord);
        debug.CycleLimit = 200000;
        debug.Run();
        ASSERT_EQ(CPU().PC, program.StopWord) << debug.ErrorText;
        debug.StopAddress = -1;
        debug.CycleLimit = CPU().Cycles + 14 * Partner.BitCycles();
        debug.Run();
    }
    std::vector<uint16_t> Echoed() {
        std::vector<uint16_t> data;
        for (const TUSARTPartner::TDecoded& frame : Partner.Decoded()) {
            EXPECT_TRUE(frame.ParityOK) << std::hex << frame.Data;
            EXPECT_TRUE(frame.StopOK) << std::hex << frame.Data;
            data.push_back(frame.Data);
        }
        return data;
    }
};

struct TChipProgram {
    const char* Chip;
    const char* Mcu;
};
inline const TChipProgram chips[] = {{"AT90S2313", "at90s2313"}, {"ATMega163", "atmega163"}, {"ATMega128", "atmega128"}};

// f(chip, program) for the program of programs/ built (with the compiler flags given) for
// each of the three chips, or of those on.
template <class F>
void ForEachChip(const char* file, const std::string& flags, F f, std::span<const TChipProgram> on = chips) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (const TChipProgram& c : on) {
        SCOPED_TRACE(c.Chip);
        f(c, BuildAvrProgram(file, c.Mcu, flags));
    }
}
template <class F>
void ForEachChip(const char* file, F f, std::span<const TChipProgram> on = chips) {
    ForEachChip(file, {}, f, on);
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

// A USART's line and frame state, as a tuple to compare.
inline auto USARTState(const TDbgUSART& u) {
    return std::make_tuple(u.RxFrame, u.Receiving, u.RxFrameLength, u.RxBitIndex, u.RxSampleCount, u.RXDLevel,
                           u.PreviousRXD, u.Votes, u.TxBuffer, u.TxFrame, u.Transmitting, u.TxBitIndex, u.TxSampleCount,
                           u.TXDLevel, u.XCKLevel, u.XCKOut, u.UBRR, u.BaudCount, u.BaudTick, u.ReadInCycle,
                           u.ReadPending);
}

// The first byte where two memories differ, as "address: a != b"; empty when they agree.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " != " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return std::to_string(i) + ": " + std::to_string(a[i]) + " != " + std::to_string(b[i]);
    return {};
}

// Every model state and the EEPROM bytes of two simulations agree: pins, prescalers, timers,
// EEPROM, watchdog, SPI, USARTs, ADC, external interrupts, comparator and stopwatches.
inline void ExpectSameModels(const TChip& chipA, const TDbgPeripherals& a, const TChip& chipB,
                             const TDbgPeripherals& b, const std::string& where) {
    const auto& pa = a.Pins.Pins;
    const auto& pb = b.Pins.Pins;
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
        ASSERT_EQ(pa[i].Level, pb[i].Level) << where << " pin " << i;
        ASSERT_EQ(pa[i].Analog, pb[i].Analog) << where << " pin " << i;
        // The stored driver is the one of the pin's last evaluation, which the fast path
        // takes at the write where no input sees the change; the pins window shows this one.
        ASSERT_EQ(a.Pins.PresentPin(static_cast<int32_t>(i)).Driver, b.Pins.PresentPin(static_cast<int32_t>(i)).Driver)
            << where << " pin " << i;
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
    ASSERT_EQ(FirstDifference(chipA.Model.EEPROM.Values, chipB.Model.EEPROM.Values), "") << where;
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
    for (size_t i = 0; i < a.USARTs.USARTs.size(); ++i)
        ASSERT_EQ(USARTState(*a.USARTs.USARTs[i]), USARTState(*b.USARTs.USARTs[i])) << where << " USART " << i;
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

// The fast bench ended its run in the reference bench's state: CPU, data space, EEPROM
// and every model.
inline void ExpectSameRunEnd(TBench& fast, TBench& reference, const std::string& where) {
    ASSERT_EQ(fast.Debug->CPU().PC, reference.Debug->CPU().PC) << where;
    ASSERT_EQ(fast.Debug->CPU().Cycles, reference.Debug->CPU().Cycles) << where;
    ASSERT_EQ(fast.Debug->CyclesFromStart(), reference.Debug->CyclesFromStart()) << where;
    ASSERT_EQ(fast.Debug->Instructions, reference.Debug->Instructions) << where;
    ASSERT_EQ(FirstDifference(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values), "") << where;
    ExpectSameModels(fast.Loaded, *fast.Models, reference.Loaded, *reference.Models, where);
}

// Runs of length(run) cycles on both benches until the reference reaches stopWord or
// cycleBudget cycles, each compared at its end.
template <class Length>
void RunsAgree(TBench& fast, TBench& reference, uint32_t stopWord, uint64_t cycleBudget, Length length) {
    for (int run = 0; reference.Debug->CPU().PC != stopWord; ++run) {
        if (reference.Debug->CyclesFromStart() > cycleBudget) break;
        for (TBench* b : {&fast, &reference}) {
            b->Debug->CycleLimit = b->Debug->CyclesFromStart() + length(run);
            b->Debug->Run();
        }
        ExpectSameRunEnd(fast, reference, "run " + std::to_string(run));
        if (::testing::Test::HasFailure()) return;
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
        EXPECT_EQ(FirstDifference(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values), "") << where;
        EXPECT_EQ(fast.Debug->CyclesFromStart(), reference.Debug->CyclesFromStart()) << where;
        ExpectSameModels(fast.Loaded, *fast.Models, reference.Loaded, *reference.Models, where);
        if (::testing::Test::HasFailure()) return steps;
    }
    EXPECT_FALSE(reference.Debug->StoppedByError) << reference.Debug->ErrorText;
    EXPECT_EQ(fast.Debug->Instructions, reference.Debug->Instructions);
    return steps;
}

} // namespace zk::test
