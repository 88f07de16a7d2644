#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/simulator/InstructionSet.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk {
namespace {

const char* const slotNames[] = {
    "ProgramMap", "SRAMMap", "EEPROMMap", "IOMap", "WorkingRegisters", "Ports", "Processor",
    "Prescalers", "Timers", "EEPROM", "AllInterrupts", "ExternalInterrupts", "Watchdog", "Pins",
    "SRAMWatch", "EEPROMWatch", "LabelsWatch", "Comparator", "ADC", "SPI", "USARTs", "ProcessTime"};

struct THost : IDebugHost {
    std::vector<TDebugState> States;
    std::set<std::pair<int32_t, int32_t>> StopPoints;   // (page, element)
    std::map<std::pair<int32_t, int32_t>, TTraceInfo> Trace;
    std::vector<bool> MarkedWithError;
    std::vector<TStatement> Marked;
    std::function<void()> OnPump;
    int Pumps = 0;

    void SetDebugState(TDebugState state) override { States.push_back(state); }
    void ProcessMessages() override {
        ++Pumps;
        if (OnPump) OnPump();
    }
    void ShowExecutionPoint(const TStatement& s, bool error) override {
        Marked.push_back(s);
        MarkedWithError.push_back(error);
    }
    bool IsStopPoint(const TStatement& s) override { return StopPoints.count({s.Page, s.Element}) > 0; }
    TTraceInfo TraceInfo(const TStatement& s) override {
        auto it = Trace.find({s.Page, s.Element});
        return it == Trace.end() ? TTraceInfo{} : it->second;
    }
};

// Writes down every call it gets, in both roles.
struct TRecorder : TDbgModel, TDbgView {
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    std::function<bool()> OnTick;

    void Note(const char* what) { Log->push_back(Name + "." + what); }
    void Bind(std::vector<std::string>&) override { Note("Bind"); }
    void ResetState() override { Note("Reset"); }
    bool Tick() override {
        Note("Tick");
        return OnTick ? OnTick() : false;
    }
    void InstructionDone() override { Note("Done"); }
    void UpdateView() override { Note("Update"); }
    void EnableControls(bool) override { Note("Enable"); }
    void RestoreShowed() override { Note("Restore"); }
    void Close() override { Note("Close"); }
};

class Debugger : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadTestChip(loaded);
        binding = TCPUBinding::Of(loaded.Components);
        debug = std::make_unique<TDebug>(loaded, host);
    }

    void Program(std::initializer_list<uint16_t> words, uint32_t at = 0) {
        for (uint16_t w : words) chip.Pgm.Words[at++] = w;
        chip.Pgm.Highest = std::max<int32_t>(chip.Pgm.Highest, static_cast<int32_t>(at) - 1);
    }
    void Statement(uint32_t from, uint32_t to, int32_t element, int32_t page = 1) {
        chip.Pgm.Extend(static_cast<int32_t>(to) + 1);
        for (uint32_t a = from; a <= to; ++a) {
            chip.Pgm.ElementRefs[a] = element;
            chip.Pgm.Pages[a] = page;
        }
    }
    int32_t Bit(const std::string& name) {
        for (size_t i = 0; i < chip.IOBits.size(); ++i)
            if (chip.IOBits[i].Name == name) return static_cast<int32_t>(i);
        return -1;
    }
    void Started() {
        debug->Start(false);
        debug->CPU().SetSP(0x10FF);
    }
    std::vector<std::string> Filter(const std::string& what) {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.size() > what.size() && entry.compare(entry.size() - what.size(), what.size(), what) == 0)
                out.push_back(entry.substr(0, entry.size() - what.size() - 1));
        return out;
    }
    void AttachRecorders() {
        recorders.resize(static_cast<size_t>(TDbgSlot::Count));
        for (size_t s = 0; s < recorders.size(); ++s) {
            recorders[s].Name = slotNames[s];
            recorders[s].Log = &log;
            debug->Attach(static_cast<TDbgSlot>(s), static_cast<TDbgModel&>(recorders[s]));
            debug->Attach(static_cast<TDbgSlot>(s), static_cast<TDbgView&>(recorders[s]));
        }
    }

    TMessageContext messages;
    TMessageScope scope{messages};
    TChip loaded;
    TWComponents& chip = loaded.Model;
    TCPUBinding binding;
    THost host;
    std::unique_ptr<TDebug> debug;
    std::vector<TRecorder> recorders;
    std::vector<std::string> log;
};

using Names = std::vector<std::string>;

Names Calls(const Names& slots, const std::string& what) {
    Names calls;
    for (const std::string& slot : slots) calls.push_back(slot + "." + what);
    return calls;
}

Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Names bindOrder = {"Pins", "WorkingRegisters", "ProgramMap", "EEPROMMap", "SRAMMap", "IOMap", "Ports",
                         "Processor", "EEPROM", "Prescalers", "Timers", "AllInterrupts", "ExternalInterrupts",
                         "Watchdog", "SRAMWatch", "EEPROMWatch", "LabelsWatch", "Comparator", "ADC", "SPI",
                         "USARTs"};
const Names resetOrder = {"Processor", "WorkingRegisters", "EEPROM", "EEPROMMap", "ProgramMap", "SRAMMap",
                          "IOMap", "Ports", "Prescalers", "Timers", "Watchdog", "Pins", "ExternalInterrupts",
                          "SRAMWatch", "EEPROMWatch", "LabelsWatch", "ADC", "SPI", "USARTs", "ProcessTime"};
const Names restoreOrder = {"SRAMMap", "EEPROMMap", "ProgramMap", "IOMap", "WorkingRegisters", "Ports",
                            "Processor", "Timers", "EEPROM", "AllInterrupts", "ExternalInterrupts", "Watchdog",
                            "Pins", "Comparator", "ADC", "SPI", "USARTs", "ProcessTime", "SRAMWatch",
                            "EEPROMWatch", "LabelsWatch"};
const Names updateOrder = {"Pins", "Processor", "SRAMMap", "ProgramMap", "EEPROMMap", "IOMap", "Ports",
                           "WorkingRegisters", "Timers", "EEPROM", "AllInterrupts", "ExternalInterrupts",
                           "Watchdog", "SRAMWatch", "EEPROMWatch", "LabelsWatch", "Comparator", "ADC", "SPI",
                           "USARTs", "ProcessTime"};
// Enabling and closing.
const Names windowOrder = {"ProgramMap", "SRAMMap", "EEPROMMap", "IOMap", "WorkingRegisters", "Ports",
                           "Processor", "Timers", "EEPROM", "AllInterrupts", "ExternalInterrupts", "Watchdog",
                           "Pins", "SRAMWatch", "EEPROMWatch", "LabelsWatch", "Comparator", "ADC", "SPI",
                           "USARTs", "ProcessTime"};

// A compile writes statements only as far as its words reach.
TEST_F(Debugger, AnAddressPastTheWrittenWordsHasNoStatement) {
    chip.Pgm.CurrentPage = 2;
    chip.Pgm.Place(3000, 0x9518, 7);
    EXPECT_EQ(debug->StatementAt(3000), (TStatement{7, 2}));
    const uint32_t last = static_cast<uint32_t>(chip.Pgm.ProgramSize) - 1;
    for (uint32_t pc : {2999u, 3001u, last, last + 1, 0xFFFFFFFFu})
        EXPECT_EQ(debug->StatementAt(pc), TStatement{}) << pc;
    chip.Reset();
    EXPECT_EQ(debug->StatementAt(3000), TStatement{});
    chip.Pgm.Place(0, 0x9518, 8);
    EXPECT_EQ(debug->StatementAt(3000), TStatement{});
    Started();
    debug->CPU().PC = 3000;
    EXPECT_FALSE(debug->PCInAlgorithm());
    debug->CPU().PC = 0;
    EXPECT_TRUE(debug->PCInAlgorithm());
}

TEST_F(Debugger, CallsParticipantsInTheFixedOrders) {
    AttachRecorders();
    Program({0x9601, 0x0000});   // ADIW: two cycles
    Started();
    EXPECT_EQ(log, Calls(bindOrder, "Bind") + Calls(resetOrder, "Reset") + Calls(restoreOrder, "Restore") +
                       Calls(updateOrder, "Update"));
    log.clear();
    debug->InstructionStep();
    const Names ticks = {"Prescalers", "Timers", "EEPROM", "Pins", "ADC", "SPI", "USARTs", "ExternalInterrupts",
                         "ProcessTime", "Watchdog"};
    EXPECT_EQ(log, Calls(ticks, "Tick") + Calls(ticks, "Tick") +
                       Calls({"WorkingRegisters", "SRAMMap", "SRAMWatch", "EEPROMMap", "EEPROMWatch", "IOMap",
                              "Processor", "Comparator", "Ports"},
                             "Done"));
    EXPECT_EQ(debug->CPU().Cycles, 2u);

    log.clear();
    debug->RefreshEvent()();
    EXPECT_EQ(log, Calls(updateOrder, "Update"));
    log.clear();
    debug->Run();   // the NOP after ADIW is the last word: the run stops with an error
    EXPECT_EQ(Filter("Enable"), windowOrder + windowOrder);
    EXPECT_EQ(Filter("Update"), updateOrder);
    log.clear();
    debug->Finish();
    EXPECT_EQ(log, Calls(windowOrder, "Close") + Calls(windowOrder, "Enable"));
}

TEST_F(Debugger, WatchdogResetEndsTheStepBeforeTheCPU) {
    TRecorder watchdog;
    watchdog.Name = "Watchdog";
    watchdog.Log = &log;
    int ticks = 0;
    watchdog.OnTick = [&ticks] { return ++ticks == 2; };
    debug->Attach(TDbgSlot::Watchdog, static_cast<TDbgModel&>(watchdog));
    Program({0x9601, 0x0000});
    Started();
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().Cycles, 1u);   // the second cycle never reached the CPU
    EXPECT_EQ(debug->Instructions, 0u);
}

// A small interrupt world: vectors at words 2 (INT0) and 4 (INT1) hold RETI; the program
// runs NOPs from 0x10.
class Interrupts : public Debugger {
protected:
    void SetUp() override {
        Debugger::SetUp();
        Program({0x9518, 0x0000, 0x9518, 0x0000}, 2);
        Program({0, 0, 0, 0, 0, 0, 0, 0}, 0x10);
        Started();
        debug->CPU().PC = 0x10;
        chip.SetIOBit(Bit("INT0"), true);
        chip.SetIOBit(Bit("INT1"), true);
        debug->CPU().SetSREG(sreg::I);
    }
};

TEST_F(Interrupts, EntryTakesFourTickedCyclesAndClearsTheFlag) {
    TRecorder timer;
    timer.Name = "Timers";
    timer.Log = &log;
    debug->Attach(TDbgSlot::Timers, static_cast<TDbgModel&>(timer));
    chip.SetIOBit(Bit("INTF0"), true);
    debug->InstructionStep();
    TDbgCPU& cpu = debug->CPU();
    EXPECT_EQ(cpu.PC, 2);
    EXPECT_EQ(cpu.Cycles, 4u);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_FALSE(chip.GetIOBit(Bit("INTF0")));
    EXPECT_FALSE(cpu.GetSREG() & sreg::I);
    EXPECT_FALSE(cpu.CallExecuted);
    EXPECT_EQ(cpu.GetSP(), 0x10FD);
    EXPECT_EQ(chip.SRAM.Values[0x10FE], 0x00);
    EXPECT_EQ(chip.SRAM.Values[0x10FF], 0x10);
    debug->InstructionStep();   // RETI
    EXPECT_EQ(cpu.PC, 0x10);
    EXPECT_TRUE(cpu.ReturnExecuted);
    EXPECT_TRUE(cpu.GetSREG() & sreg::I);
}

TEST_F(Interrupts, LowerVectorFirstAndOneInstructionAfterReti) {
    chip.SetIOBit(Bit("INTF1"), true);
    chip.SetIOBit(Bit("INTF0"), true);
    TDbgCPU& cpu = debug->CPU();
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 2);   // INT0
    debug->InstructionStep();   // RETI
    EXPECT_EQ(cpu.PC, 0x10);
    debug->InstructionStep();   // one instruction of the program runs first
    EXPECT_EQ(cpu.PC, 0x11);
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 4);   // INT1
    EXPECT_TRUE(chip.GetIOBit(Bit("INT1")));
    EXPECT_FALSE(chip.GetIOBit(Bit("INTF1")));
}

TEST_F(Interrupts, DisabledOrMaskedVectorsWait) {
    chip.SetIOBit(Bit("INTF0"), true);
    chip.SetIOBit(Bit("INT0"), false);
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 0x11);
    chip.SetIOBit(Bit("INT0"), true);
    debug->CPU().SetSREG(0);
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 0x12);
    EXPECT_TRUE(chip.GetIOBit(Bit("INTF0")));
}

TEST_F(Interrupts, WakeFromSleepReturnsPastTheSleep) {
    chip.SetIOBit(binding.SleepEnableBit, true);
    Program({0x9588}, 0x10);
    TDbgCPU& cpu = debug->CPU();
    debug->InstructionStep();
    debug->InstructionStep();
    EXPECT_TRUE(cpu.Sleeping);
    EXPECT_EQ(cpu.PC, 0x10);
    chip.SetIOBit(Bit("INTF0"), true);
    debug->InstructionStep();
    EXPECT_FALSE(cpu.Sleeping);
    EXPECT_EQ(cpu.PC, 2);
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 0x11);
}

TEST_F(Interrupts, SeiThenSleepKeepsAPendingWakeUp) {
    chip.SetIOBit(binding.SleepEnableBit, true);
    chip.SetIOBit(Bit("INTF0"), true);
    debug->CPU().SetSREG(0);
    Program({0x9478, 0x9588, 0x0000}, 0x10);   // SEI; SLEEP; NOP
    TDbgCPU& cpu = debug->CPU();
    debug->InstructionStep();   // SEI
    debug->InstructionStep();   // SLEEP runs before the interrupt
    EXPECT_TRUE(cpu.Sleeping);
    debug->InstructionStep();   // the interrupt wakes it
    EXPECT_EQ(cpu.PC, 2);
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 0x12);
    EXPECT_FALSE(cpu.Sleeping);
}

TEST_F(Debugger, BindFindsBitsMarksFlagsAndReportsMissingOnes) {
    TInterruptRecord lost;
    lost.VectorAddress = 0x46;
    lost.Name = "X";
    lost.FlagName = "NOFLAG";
    lost.ActiveLevel = 1;
    lost.Caption = "Lost";
    chip.Interrupts.push_back(lost);
    TInterruptRecord low;
    low.VectorAddress = 0x48;
    low.Name = "INT7";
    low.FlagName = "INTF6";
    low.ActiveLevel = 0;
    low.Caption = "Low";
    chip.Interrupts.push_back(low);
    Started();
    EXPECT_EQ(debug->BindMessages,
              (Names{"Can not detect Interrupt Enable of \"Lost\"", "Can not detect Interrupt Flag of \"Lost\""}));
    const TInterruptRecord& int0 = chip.Interrupts[0];
    EXPECT_EQ(int0.EnableBit, Bit("INT0"));
    EXPECT_EQ(int0.FlagBit, Bit("INTF0"));
    const int32_t eifr = 0x38 + 32;
    // INTF6 is active at 0 in the added vector, but INT6's own vector marks it.
    EXPECT_EQ(chip.SRAM.WriteOneClears[eifr], 0xFF);
    debug->Bind();
    EXPECT_EQ(chip.SRAM.WriteOneClears[eifr], 0xFF);
    EXPECT_EQ(debug->BindMessages.size(), 2u);
}

TEST_F(Debugger, ActiveLowVectorIsPendingWhileItsFlagReadsZero) {
    chip.Interrupts.resize(1);
    chip.Interrupts[0].ActiveLevel = 0;
    Program({0x9518, 0x0000}, 2);
    Program({0, 0, 0}, 0x10);
    Started();
    EXPECT_EQ(chip.SRAM.WriteOneClears[0x38 + 32], 0);
    chip.SetIOBit(Bit("INT0"), true);
    chip.SetIOBit(Bit("INTF0"), true);
    debug->CPU().PC = 0x10;
    debug->CPU().SetSREG(sreg::I);
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 0x11);
    chip.SetIOBit(Bit("INTF0"), false);
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 2);
    EXPECT_FALSE(chip.GetIOBit(Bit("INTF0")));   // entry sets no active-at-0 flag
}

// The EEPROM-ready and SPM-ready vectors are pending while EEWE and SPMEN read 0: taking
// one must not set the bit, which would start an EEPROM write or latch an SPM command.
TEST_F(Debugger, TakingAnActiveLowVectorLeavesItsControlBitAlone) {
    for (const char* enable : {"EERIE", "SPMIE"}) {
        SCOPED_TRACE(enable);
        Program({0, 0, 0}, 0x60);
        for (int32_t w = 0; w < 0x50; ++w) chip.Pgm.Words[w] = 0;
        Started();
        const auto it = std::find_if(chip.Interrupts.begin(), chip.Interrupts.end(),
                                     [enable](const TInterruptRecord& v) { return v.Name == enable; });
        ASSERT_NE(it, chip.Interrupts.end());
        ASSERT_EQ(it->ActiveLevel, 0);
        chip.SetIOBit(Bit("EEMWE"), true);
        chip.SetIOBit(it->EnableBit, true);
        debug->CPU().PC = 0x60;
        debug->CPU().SetSREG(sreg::I);
        debug->InstructionStep();
        EXPECT_EQ(debug->CPU().PC, static_cast<uint16_t>(it->VectorAddress));
        EXPECT_FALSE(chip.GetIOBit(it->FlagBit));
    }
}

TEST_F(Debugger, ResetVectorInTheTableNeitherBindsNorIsTaken) {
    TInterruptRecord reset;
    reset.VectorAddress = 0;
    reset.Name = "RESET";
    reset.Caption = "Reset";
    std::vector<TInterruptRecord> interrupts{reset};
    interrupts.insert(interrupts.end(), chip.Interrupts.begin(), chip.Interrupts.end());
    chip.Interrupts.assign(interrupts.begin(), interrupts.end());
    Program({0x9518, 0x0000}, 2);
    Program({0, 0}, 0x10);
    Started();
    EXPECT_TRUE(debug->BindMessages.empty());
    chip.SetIOBit(Bit("INT0"), true);
    chip.SetIOBit(Bit("INTF0"), true);
    debug->CPU().PC = 0x10;
    debug->CPU().SetSREG(sreg::I);
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 2);
}

// Three pins; pins 0 and 2 carry the function "INT0".
struct TPins : IInterruptPins {
    bool Levels[3] = {true, true, true};
    int32_t PinCount() const override { return 3; }
    bool HasFunction(int32_t pin, std::string_view function) const override {
        return function == "INT0" && pin != 1;
    }
    bool GetPinLevel(int32_t pin) const override { return Levels[pin]; }
};

TEST_F(Debugger, PinSourcedVectorFollowsTheLastPinWithItsFunction) {
    chip.Interrupts.resize(2);
    chip.Interrupts[0].FlagName.clear();
    chip.Interrupts[0].PinFunction = "INT0";
    chip.Interrupts[0].ActiveLevel = 0;
    chip.Interrupts[1].FlagName.clear();   // INT1: neither flag nor pin
    TPins pins;
    debug->Interrupts().SetPins(&pins);
    Program({0x9518, 0x0000, 0x9518, 0x0000}, 2);
    Program({0, 0, 0, 0}, 0x10);
    Started();
    EXPECT_EQ(chip.Interrupts[0].Pin, 2);
    EXPECT_EQ(chip.Interrupts[0].FlagBit, -1);
    EXPECT_EQ(debug->BindMessages, (Names{"Can not detect Interrupt Flag of \"External Interrupt Request 1\""}));
    TDbgCPU& cpu = debug->CPU();
    cpu.PC = 0x10;
    chip.SetIOBit(Bit("INT0"), true);
    chip.SetIOBit(Bit("INT1"), true);
    cpu.SetSREG(sreg::I);
    pins.Levels[0] = false;   // not the bound pin
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 0x11);
    pins.Levels[2] = false;
    debug->InstructionStep();
    EXPECT_EQ(cpu.PC, 2);
    EXPECT_EQ(cpu.Cycles, 5u);
}

// Statements 10, 20, 30 and 40 of page 1 at words 0-1, 2-3, 4-5 and 6; word 6 jumps back.
class Runs : public Debugger {
protected:
    void SetUp() override {
        Debugger::SetUp();
        Program({0, 0, 0, 0, 0, 0, 0xCFF9});
        Statement(0, 1, 10);
        Statement(2, 3, 20);
        Statement(4, 5, 30);
        Statement(6, 6, 40);
        Started();
    }
};

TEST_F(Runs, StopPointOnTheStartStatementStopsOnlyWhenComingBack) {
    host.StopPoints = {{1, 10}};
    debug->Run();
    EXPECT_EQ(debug->CPU().PC, 0);
    EXPECT_EQ(debug->CPU().Cycles, 8u);
    EXPECT_EQ(host.States.back(), TDebugState::Stopped);
}

TEST_F(Runs, StopPointElsewhereAndRunTo) {
    host.StopPoints = {{1, 30}};
    debug->Run();
    EXPECT_EQ(debug->CPU().PC, 4);
    debug->RunToElement = 40;
    debug->RunToPage = 1;
    debug->Go();
    EXPECT_EQ(debug->CPU().PC, 6);
    EXPECT_EQ(debug->RunToElement, 40);   // stays until the next Run, Trace Over or Reset
}

TEST_F(Runs, StopRequestedDuringAPumpEndsTheRunAfterTheBatch) {
    host.OnPump = [this] { debug->Stop(); };
    debug->Run();
    EXPECT_EQ(debug->Instructions, 1000u);
    EXPECT_EQ(host.Pumps, 1);
}

TEST_F(Runs, HeadlessStops) {
    debug->StopAddress = 5;
    debug->Run();
    EXPECT_EQ(debug->CPU().PC, 5);
    debug->StopAddress = -1;
    debug->CycleLimit = 100;
    debug->Run();
    EXPECT_GE(debug->CPU().Cycles, 100u);
    EXPECT_LE(debug->CPU().Cycles, 101u);
}

TEST_F(Runs, TraceOverAPlainInstructionIsOneStep) {
    host.Trace[{1, 10}] = {false, 20};
    debug->TraceOver();
    EXPECT_EQ(debug->CPU().PC, 1);
    EXPECT_EQ(debug->Instructions, 1u);
    EXPECT_EQ(debug->RunToElement, -1);
    EXPECT_EQ(debug->RunToPage, 0);
}

TEST_F(Runs, TraceOverAMacroRunsToTheNextStatement) {
    host.Trace[{1, 10}] = {true, -1};
    debug->TraceOver();
    EXPECT_EQ(debug->CPU().PC, 2);
    EXPECT_FALSE(debug->StopAtNextStatement);
}

TEST_F(Debugger, TraceOverACallRunsToTheNextRecord) {
    Program({0xD00F, 0x0000, 0x0000});   // RCALL 0x10
    Program({0x0000, 0x9508}, 0x10);
    Statement(0, 0, 10);
    Statement(1, 2, 20);
    host.Trace[{1, 10}] = {false, 20};
    Started();
    debug->TraceOver();
    EXPECT_EQ(debug->CPU().PC, 1);
    EXPECT_EQ(debug->Instructions, 3u);
}

TEST_F(Debugger, TraceOutStopsAfterTheOuterReturn) {
    Program({0xD00F, 0x0000});              // RCALL outer
    Program({0xD00E, 0x9508}, 0x10);        // outer: RCALL inner; RET
    Program({0x0000, 0x9508}, 0x1F);        // inner: NOP; RET
    Started();
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 0x10);
    debug->TraceOut();
    EXPECT_EQ(debug->CPU().PC, 1);
    EXPECT_FALSE(debug->StepOut);
}

TEST_F(Debugger, TraceOutCountsAnInterruptEntryAsACall) {
    Program({0x9518, 0x0000}, 2);               // INT0: RETI
    Program({0x0000, 0x0000, 0x9508}, 0x10);    // NOP; NOP; RET
    Program({0x0000, 0x0000});
    Started();
    TDbgCPU& cpu = debug->CPU();
    cpu.PushReturnAddress(1);   // as if called from word 0
    cpu.PC = 0x10;
    chip.SetIOBit(Bit("INT0"), true);
    chip.SetIOBit(Bit("INTF0"), true);
    cpu.SetSREG(sreg::I);
    debug->TraceOut();
    EXPECT_EQ(cpu.PC, 1);   // the RETI did not end the trace
}

TEST_F(Debugger, ErrorStopsTheRunAndKeepsTheErrorState) {
    Program({0x0000, 0x0001});
    Started();
    debug->Run();
    EXPECT_TRUE(debug->StoppedByError);
    EXPECT_TRUE(debug->StopRequested);
    EXPECT_EQ(debug->ErrorText, "Bad operation code: 0001 at programm address: 0001");
    EXPECT_EQ(host.States.back(), TDebugState::Error);
    EXPECT_TRUE(host.MarkedWithError.back());
    debug->ResetAndShow();
    EXPECT_FALSE(debug->StoppedByError);
    EXPECT_EQ(debug->CPU().PC, 0);
    EXPECT_FALSE(host.MarkedWithError.back());
}

// ---- one controller for every chip the user selects ------------------------------------

struct TChipFacts {
    const char* Name;
    TCPUBinding Binding;      // data addresses; SleepEnableBit unused
    int32_t SleepIOAddress;   // where the sleep-enable bit lies
    int32_t SleepBit;
};

// Register places as avr-libc's io headers give them.
const TChipFacts chipFacts[] = {
    {"ATMega163", {0x5F, 0x5D, 0x5E, -1, -1}, 0x35, 6},
    {"AT90S2313", {0x5F, 0x5D, -1, -1, -1}, 0x35, 5},
    {"ATMega128", {0x5F, 0x5D, 0x5E, 0x5B, -1}, 0x35, 5},
};

TEST_F(Debugger, EachStartBindsTheCPUToTheChipSelectedThen) {
    for (const TChipFacts& facts : chipFacts) {
        SCOPED_TRACE(facts.Name);
        test::LoadTestChip(loaded, {}, facts.Name);
        Program({0xD000, 0x9588, 0x0000});   // RCALL .+0; SLEEP; NOP
        debug->Start(false);
        TDbgCPU& cpu = debug->CPU();
        const TCPUBinding& binding = cpu.Binding();
        EXPECT_EQ(binding.SREG, facts.Binding.SREG);
        EXPECT_EQ(binding.SPL, facts.Binding.SPL);
        EXPECT_EQ(binding.SPH, facts.Binding.SPH);
        EXPECT_EQ(binding.RAMPZ, facts.Binding.RAMPZ);
        ASSERT_GE(binding.SleepEnableBit, 0);
        EXPECT_EQ(chip.IOBits[binding.SleepEnableBit].IOAddress + 32, facts.SleepIOAddress + 32);
        EXPECT_EQ(chip.IOBits[binding.SleepEnableBit].Bit, facts.SleepBit);

        // The stack lies at the top of this chip's data space; where a chip has no SPH,
        // that byte of the data space plays no part.
        const int32_t top = chip.SRAM.SRAMSize - 1;
        cpu.SetSP(static_cast<uint16_t>(top));
        if (binding.SPH < 0) cpu.Data(0x5E) = 0x10;
        debug->InstructionStep();
        EXPECT_FALSE(debug->StoppedByError) << debug->ErrorText;
        EXPECT_EQ(cpu.GetSP(), top - 2);
        EXPECT_EQ(chip.SRAM.Values[top], 0x01);

        // SLEEP waits on this chip's sleep-enable bit and on no other bit of MCUCR.
        cpu.Data(facts.SleepIOAddress + 32) = static_cast<uint8_t>(~(1u << facts.SleepBit));
        debug->InstructionStep();
        EXPECT_FALSE(cpu.Sleeping);
        cpu.PC = 1;
        cpu.Data(facts.SleepIOAddress + 32) = static_cast<uint8_t>(1u << facts.SleepBit);
        debug->InstructionStep();
        EXPECT_TRUE(cpu.Sleeping);
    }
}

TEST_F(Debugger, StartRefusesAChipItCannotSimulate) {
    AttachRecorders();
    struct TCase {
        std::function<void()> Spoil;
        const char* Message;
    };
    const TCase cases[] = {
        {[this] { loaded.Components.CPU.SREG = {}; }, "the chip has no SREG"},
        // The instructions write the working registers as plain memory.
        {[this] { chip.IORegisters.PortsOrg = 0x10; }, "the I/O space overlaps the working registers"},
        // A chip model may hold 4 Mi words; the program counter reaches 64 Ki.
        {[this] { chip.Pgm.SetSize(0x10001); },
         "the program memory of 65537 words lies beyond the 65536 words a 16-bit program counter reaches"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        test::LoadTestChip(loaded);
        c.Spoil();
        try {
            debug->Start(false);
            ADD_FAILURE() << "started";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_TRUE(Filter("Bind").empty());
    }

    TChip none;
    TDebug idle(none, host);
    EXPECT_THROW(idle.Start(false), std::invalid_argument);

    test::LoadTestChip(loaded);   // a good chip again: the same controller starts
    Program({0x0000, 0x0000});
    Started();
    debug->InstructionStep();
    EXPECT_EQ(debug->CPU().PC, 1);
}

// INC r16 writes its result, then fails to move past the last word of the program.
TEST_F(Debugger, NoStepAfterAnErrorStopUntilReset) {
    AttachRecorders();
    Program({0x9503});
    Statement(0, 0, 10);
    host.Trace[{1, 10}] = {false, 20};
    Started();
    debug->TraceInto();
    ASSERT_TRUE(debug->StoppedByError);
    TDbgCPU& cpu = debug->CPU();
    ASSERT_EQ(cpu.Data(16), 1);
    debug->RunToElement = 10;
    debug->RunToPage = 1;
    const std::vector<uint8_t> data = chip.SRAM.Values;
    const uint64_t cycles = cpu.Cycles;
    const size_t states = host.States.size();
    log.clear();

    const std::pair<const char*, std::function<void()>> commands[] = {
        {"InstructionStep", [&] { debug->InstructionStep(); }}, {"TraceInto", [&] { debug->TraceInto(); }},
        {"TraceOver", [&] { debug->TraceOver(); }},             {"TraceOut", [&] { debug->TraceOut(); }},
        {"Run", [&] { debug->Run(); }},                         {"Go", [&] { debug->Go(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        command();
        EXPECT_TRUE(debug->StoppedByError);
        EXPECT_EQ(chip.SRAM.Values, data);
        EXPECT_EQ(cpu.PC, 0);
        EXPECT_EQ(cpu.Cycles, cycles);
        EXPECT_EQ(debug->RunToElement, 10);
        EXPECT_EQ(debug->RunToPage, 1);
        EXPECT_EQ(host.States.size(), states);
        EXPECT_TRUE(log.empty()) << log.front();
    }

    debug->ResetAndShow();
    debug->TraceInto();
    EXPECT_EQ(cpu.Cycles, 1u);
    EXPECT_EQ(cpu.Data(16), 2);
}

// ---- on the chip ------------------------------------------------------------------------

// The chip on the port as the controller sees it: its calls go to the log, its answers are
// set by the test.
struct TFakeChip : IOnChipTarget {
    std::vector<std::string>* Log = nullptr;
    bool Just = false;
    bool GoDone = true, WriteDone = true, ReadDone = true, Error = false;
    TStatement Stop{30, 2};

    void Reset() override {
        Log->push_back("chip.Reset");
        Just = true;
    }
    bool JustReset() const override { return Just; }
    void ResetTarget() override { Log->push_back("chip.ResetTarget"); }
    bool Go() override { return Read("chip.Go", GoDone); }
    bool WriteTarget() override {
        Log->push_back("chip.Write");
        return WriteDone;
    }
    bool ReadTarget() override { return Read("chip.Read", ReadDone); }
    void Cancel() override { Log->push_back("chip.Cancel"); }
    TStatement StopStatement() const override { return Stop; }
    bool LinkError() const override { return Error; }

private:
    bool Read(const char* name, bool done) {
        Log->push_back(name);
        if (done) Just = false;
        return done;
    }
};

class OnChip : public Debugger {
protected:
    void SetUp() override {
        Debugger::SetUp();
        AttachRecorders();
        chip_.Log = &log;
        debug->SetOnChip(&chip_);
    }
    // The log of the chip's calls, the updates and the enables, each slot's calls as one entry.
    Names Summary() const {
        Names out;
        for (const std::string& entry : log) {
            const bool chipCall = entry.rfind("chip.", 0) == 0;
            const std::string what = chipCall ? entry : entry.substr(entry.find('.') + 1);
            if (!chipCall && what != "Update" && what != "Enable") continue;
            if (chipCall || out.empty() || out.back() != what) out.push_back(what);
        }
        return out;
    }
    TFakeChip chip_;
};

// The start resets the chip and runs it to its first stop; the CPU never steps.
TEST_F(OnChip, StartRunsTheChipToItsFirstStopAndShowsIt) {
    debug->Start(false);
    const auto reset = std::find(log.begin(), log.end(), "chip.Reset");
    ASSERT_NE(reset, log.end());
    EXPECT_EQ(*(reset - 1), "ProcessTime.Reset") << "after every window's reset";
    EXPECT_EQ(Summary(), (Names{"chip.Reset", "chip.ResetTarget", "Enable", "chip.Go", "Update", "Enable"}));
    EXPECT_EQ(Filter("Enable"), windowOrder + windowOrder);
    EXPECT_EQ(host.States, (std::vector<TDebugState>{TDebugState::Running, TDebugState::ChipStopped}));
    EXPECT_EQ(host.Marked.back(), (TStatement{30, 2}));
    EXPECT_FALSE(host.MarkedWithError.back());
    EXPECT_EQ(debug->Instructions, 0u);

    // Tracing is no command on the chip; Run resumes it, Reset starts it again.
    log.clear();
    debug->TraceInto();
    debug->TraceOver();
    debug->TraceOut();
    EXPECT_TRUE(log.empty());
    debug->Run();
    EXPECT_EQ(Summary(), (Names{"Enable", "chip.Go", "Update", "Enable"}));
    log.clear();
    debug->ResetAndShow();
    EXPECT_EQ(Summary(), (Names{"chip.Reset", "chip.ResetTarget", "Enable", "chip.Go", "Update", "Enable"}));
    log.clear();
    debug->Finish();
    EXPECT_EQ(Summary(), (Names{"chip.Cancel", "Enable"}));
}

// An edit goes to the chip and comes back, except while the chip runs to its first stop;
// a failed exchange leaves the windows disabled and only Reset and Close.
TEST_F(OnChip, AnEditIsWrittenAndReadBack) {
    struct TCase {
        const char* Name;
        bool JustReset, WriteDone, ReadDone, Error;
        Names Expected;
        TDebugState State;
    };
    const TCase cases[] = {
        {"edit", false, true, true, false, {"Enable", "chip.Write", "chip.Read", "Enable", "Update"}, TDebugState::ChipStopped},
        {"stack below its limit", false, true, true, true, {"Enable", "chip.Write", "chip.Read", "Enable", "Update"}, TDebugState::Error},
        {"write cancelled", false, false, true, false, {"Enable", "chip.Write"}, TDebugState::LinkDown},
        {"read cancelled", false, true, false, false, {"Enable", "chip.Write", "chip.Read"}, TDebugState::LinkDown},
        {"still running to its first stop", true, true, true, false, {"Update"}, TDebugState::Running},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.States = {TDebugState::Running};
        chip_.Just = c.JustReset;
        chip_.WriteDone = c.WriteDone;
        chip_.ReadDone = c.ReadDone;
        chip_.Error = c.Error;
        log.clear();
        debug->Refresh();
        EXPECT_EQ(Summary(), c.Expected);
        EXPECT_EQ(host.States.back(), c.State);
        if (c.Expected.back() == "Update") { EXPECT_EQ(host.MarkedWithError.back(), c.Error); }
    }
}

// A cancelled wait (Stop) leaves the windows disabled; Stop cancels the link's wait.
TEST_F(OnChip, StopCancelsTheWaitAndLeavesResetAndClose) {
    debug->Start(false);
    chip_.GoDone = false;
    log.clear();
    debug->Run();
    EXPECT_EQ(Summary(), (Names{"Enable", "chip.Go"}));
    EXPECT_EQ(Filter("Enable"), windowOrder);
    EXPECT_EQ(host.States.back(), TDebugState::LinkDown);
    log.clear();
    debug->Stop();
    EXPECT_EQ(log, Names{"chip.Cancel"});
    // Without the chip the controller is the simulator's again.
    debug->SetOnChip(nullptr);
    log.clear();
    debug->Stop();
    EXPECT_TRUE(log.empty());
}

// ---- the fast path against the per-cycle reference ------------------------------------

// Every peripheral model is bound, as zentrik-sim binds them.
struct TMachine {
    TChip Loaded;
    TWComponents& Chip = Loaded.Model;
    THost Host;
    std::unique_ptr<TDebug> Debug;
    std::unique_ptr<TDbgPeripherals> Models;
};

// Raises INTF0 and INTF1 now and then, after instructions or per cycle.
struct TFlagSource : TDbgModel {
    TWComponents* Chip = nullptr;
    int32_t Flag0 = -1, Flag1 = -1;
    uint64_t Count = 0;
    bool Raise() {
        ++Count;
        if (Count % 37 == 0) Chip->SetIOBit(Flag0, true);
        if (Count % 101 == 0) Chip->SetIOBit(Flag1, true);
        return false;
    }
    void InstructionDone() override { Raise(); }
    bool Tick() override { return Raise(); }
};

void Prepare(TMachine& m, const std::string& hex, bool fast, TFlagSource* source, TDbgSlot slot) {
    test::LoadTestChip(m.Loaded, hex);
    m.Debug = std::make_unique<TDebug>(m.Loaded, m.Host);
    m.Models = std::make_unique<TDbgPeripherals>(m.Loaded, *m.Debug);
    m.Debug->FastPath = fast;
    if (source) {
        source->Chip = &m.Chip;
        for (size_t i = 0; i < m.Chip.IOBits.size(); ++i) {
            if (m.Chip.IOBits[i].Name == "INTF0") source->Flag0 = static_cast<int32_t>(i);
            if (m.Chip.IOBits[i].Name == "INTF1") source->Flag1 = static_cast<int32_t>(i);
        }
        m.Debug->Attach(slot, *source);
    }
    m.Debug->Start(false);
}

void CompareTraces(const std::string& file, bool withSource, TDbgSlot slot) {
    const test::TAvrProgram program = test::BuildAvrProgram(file);
    TMachine fast, reference;
    TFlagSource fastSource, referenceSource;
    Prepare(fast, program.Hex, true, withSource ? &fastSource : nullptr, slot);
    Prepare(reference, program.Hex, false, withSource ? &referenceSource : nullptr, slot);
    TDbgCPU& a = fast.Debug->CPU();
    TDbgCPU& b = reference.Debug->CPU();
    int steps = 0;
    while (b.PC != program.StopWord && !reference.Debug->StoppedByError) {
        fast.Debug->InstructionStep();
        reference.Debug->InstructionStep();
        ++steps;
        ASSERT_LT(steps, 3000000) << file << " does not reach its end";
        ASSERT_EQ(a.PC, b.PC) << file << " step " << steps;
        ASSERT_EQ(a.Cycles, b.Cycles) << file << " step " << steps;
        ASSERT_EQ(a.GetSREG(), b.GetSREG()) << file << " step " << steps;
        ASSERT_EQ(a.GetSP(), b.GetSP()) << file << " step " << steps;
        ASSERT_EQ(a.Sleeping, b.Sleeping) << file << " step " << steps;
        ASSERT_EQ(fast.Chip.SRAM.LastWritten, reference.Chip.SRAM.LastWritten) << file << " step " << steps;
        for (int r = 0; r < 32; ++r) ASSERT_EQ(a.Data(r), b.Data(r)) << file << " r" << r << " step " << steps;
        test::ExpectSameModels(fast.Loaded, *fast.Models, reference.Loaded, *reference.Models,
                               file + " step " + std::to_string(steps));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    EXPECT_FALSE(reference.Debug->StoppedByError) << reference.Debug->ErrorText;
    EXPECT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values) << file;

    // The run loop of the fast path ends in the same state.
    TMachine run;
    TFlagSource runSource;
    Prepare(run, program.Hex, true, withSource ? &runSource : nullptr, slot);
    run.Debug->StopAddress = static_cast<int32_t>(program.StopWord);
    run.Debug->Run();
    EXPECT_EQ(run.Debug->CPU().Cycles, b.Cycles) << file;
    EXPECT_EQ(run.Chip.SRAM.Values, reference.Chip.SRAM.Values) << file;
}

// Every three words of the program make one statement of page 1; every eleventh runs as
// one block under Trace Over. Each round has stop points of its own.
void AddStatements(TMachine& m, int round) {
    TPgm& pgm = m.Chip.Pgm;
    m.Host.StopPoints.clear();
    pgm.Extend(pgm.Highest + 1);
    for (int32_t w = 0; w <= pgm.Highest; ++w) {
        const int32_t element = w / 3;
        pgm.ElementRefs[w] = element;
        pgm.Pages[w] = 1;
        if (element % 37 == round % 37) m.Host.StopPoints.insert({1, element});
        m.Host.Trace[{1, element}] = {element % 11 == 0, element + 1};
    }
}

// The debugger's commands, one after another, on both paths: each ends in the same state.
void CompareCommands(const std::string& file, bool withSource) {
    const test::TAvrProgram program = test::BuildAvrProgram(file);
    TMachine fast, reference;
    TFlagSource fastSource, referenceSource;
    Prepare(fast, program.Hex, true, withSource ? &fastSource : nullptr, TDbgSlot::Ports);
    Prepare(reference, program.Hex, false, withSource ? &referenceSource : nullptr, TDbgSlot::Ports);
    for (int i = 0; i < 120; ++i) {
        for (TMachine* m : {&fast, &reference}) {
            AddStatements(*m, i / 6 * 5);
            TDebug& d = *m->Debug;
            d.CycleLimit = d.CPU().Cycles + 5000;
            switch (i % 6) {
            case 0: d.Run(); break;
            case 1: d.TraceOver(); break;
            case 2: d.TraceInto(); break;
            case 3: d.TraceOut(); break;
            case 4:
                d.RunToElement = d.StatementAt(d.CPU().PC).Element + 7;
                d.RunToPage = 1;
                d.Go();
                break;
            default:
                d.StopAddress = d.CPU().PC;   // back to where this run began
                d.Run();
                d.StopAddress = -1;
                break;
            }
        }
        const TDbgCPU& a = fast.Debug->CPU();
        const TDbgCPU& b = reference.Debug->CPU();
        ASSERT_EQ(a.PC, b.PC) << file << " command " << i;
        ASSERT_EQ(a.Cycles, b.Cycles) << file << " command " << i;
        ASSERT_EQ(fast.Debug->Instructions, reference.Debug->Instructions) << file << " command " << i;
        ASSERT_EQ(fast.Debug->StoppedByError, reference.Debug->StoppedByError) << file << " command " << i;
        ASSERT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values) << file << " command " << i;
    }
    EXPECT_FALSE(reference.Debug->StoppedByError) << reference.Debug->ErrorText;
}

TEST(FastPath, RunCommandsStopWhereTheReferenceStops) {
    TMessageContext messages;
    TMessageScope scope(messages);
    CompareCommands("recursion.c", false);
    CompareCommands("interrupts.c", true);
}

TEST(FastPath, GivesTheReferenceTraceOnTheTestPrograms) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (const char* file : test::avrPrograms) CompareTraces(file, false, TDbgSlot::Ports);
}

TEST(FastPath, GivesTheReferenceTraceWithInterrupts) {
    TMessageContext messages;
    TMessageScope scope(messages);
    CompareTraces("interrupts.c", true, TDbgSlot::Ports);    // flags raised after instructions
    CompareTraces("interrupts.c", true, TDbgSlot::Timers);   // flags raised per cycle
}

} // namespace
} // namespace zk
