#include "Debug.h"

#include <algorithm>

#include "InstructionSet.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

namespace zk {

namespace {

using S = TDbgSlot;

// The fixed orders in which the controller calls its participants.
constexpr std::initializer_list<TDbgSlot> bindOrder = {
    S::Pins, S::WorkingRegisters, S::ProgramMap, S::EEPROMMap, S::SRAMMap, S::IOMap, S::Ports,
    S::Processor, S::EEPROM, S::Prescalers, S::Timers, S::AllInterrupts, S::ExternalInterrupts,
    S::Watchdog, S::SRAMWatch, S::EEPROMWatch, S::LabelsWatch, S::Comparator, S::ADC, S::SPI,
    S::USARTs};
constexpr std::initializer_list<TDbgSlot> resetOrder = {
    S::Processor, S::WorkingRegisters, S::EEPROM, S::EEPROMMap, S::ProgramMap, S::SRAMMap,
    S::IOMap, S::Ports, S::Prescalers, S::Timers, S::Watchdog, S::Pins, S::ExternalInterrupts,
    S::SRAMWatch, S::EEPROMWatch, S::LabelsWatch, S::ADC, S::SPI, S::USARTs, S::ProcessTime};
constexpr std::initializer_list<TDbgSlot> tickOrder = {
    S::Prescalers, S::Timers, S::EEPROM, S::Pins, S::ADC, S::SPI, S::USARTs,
    S::ExternalInterrupts, S::ProcessTime, S::Watchdog};
constexpr std::initializer_list<TDbgSlot> afterInstructionOrder = {
    S::WorkingRegisters, S::SRAMMap, S::SRAMWatch, S::EEPROMMap, S::EEPROMWatch, S::IOMap,
    S::Processor, S::Comparator, S::Ports};
constexpr std::initializer_list<TDbgSlot> restoreOrder = {
    S::SRAMMap, S::EEPROMMap, S::ProgramMap, S::IOMap, S::WorkingRegisters, S::Ports,
    S::Processor, S::Timers, S::EEPROM, S::AllInterrupts, S::ExternalInterrupts, S::Watchdog,
    S::Pins, S::Comparator, S::ADC, S::SPI, S::USARTs, S::ProcessTime, S::SRAMWatch,
    S::EEPROMWatch, S::LabelsWatch};
constexpr std::initializer_list<TDbgSlot> updateOrder = {
    S::Pins, S::Processor, S::SRAMMap, S::ProgramMap, S::EEPROMMap, S::IOMap, S::Ports,
    S::WorkingRegisters, S::Timers, S::EEPROM, S::AllInterrupts, S::ExternalInterrupts,
    S::Watchdog, S::SRAMWatch, S::EEPROMWatch, S::LabelsWatch, S::Comparator, S::ADC, S::SPI,
    S::USARTs, S::ProcessTime};
// Enabling and closing share one order.
constexpr std::initializer_list<TDbgSlot> windowOrder = {
    S::ProgramMap, S::SRAMMap, S::EEPROMMap, S::IOMap, S::WorkingRegisters, S::Ports,
    S::Processor, S::Timers, S::EEPROM, S::AllInterrupts, S::ExternalInterrupts, S::Watchdog,
    S::Pins, S::SRAMWatch, S::EEPROMWatch, S::LabelsWatch, S::Comparator, S::ADC, S::SPI,
    S::USARTs, S::ProcessTime};

void ClearStatus() {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage("");
}

} // namespace

TDebug::TDebug(TWComponents& chip, const TCPUBinding& binding, IDebugHost& host)
    : chip_(chip), host_(host), cpu_(chip, binding), interrupts_(chip) {}

template <class F>
void TDebug::ForEach(std::initializer_list<TDbgSlot> order, F f) {
    for (TDbgSlot slot : order)
        for (TDbgParticipant* p : slots_[static_cast<size_t>(slot)]) f(*p);
}

void TDebug::Attach(TDbgSlot slot, TDbgParticipant& participant) {
    slots_[static_cast<size_t>(slot)].push_back(&participant);
    tickers_.clear();
    ForEach(tickOrder, [this](TDbgParticipant& p) { tickers_.push_back(&p); });
    afterStep_.clear();
    ForEach(afterInstructionOrder, [this](TDbgParticipant& p) { afterStep_.push_back(&p); });
}

void TDebug::Start(bool randomSRAM) {
    if (randomSRAM) {
        chip_.RandomizeSRAM();
    } else {
        std::fill(chip_.SRAM.Values.begin(), chip_.SRAM.Values.end(), 0);
    }
    Bind();
    ForEach(restoreOrder, [](TDbgParticipant& p) { p.RestoreShowed(); });
    MarkPCLine();
    ShowPosition();
}

void TDebug::Finish() {
    ForEach(windowOrder, [](TDbgParticipant& p) { p.Close(); });
    host_.ProcessMessages();
    ClearStatus();
    EnableWindows(true);
}

void TDebug::Bind() {
    for (TDbgSlot slot : bindOrder) {
        if (slot == S::AllInterrupts) BindMessages = interrupts_.Bind();
        for (TDbgParticipant* p : slots_[static_cast<size_t>(slot)]) p->Bind();
    }
    Reset();
}

void TDebug::Reset() {
    chip_.ClearIORegisters();
    cpu_.Reset();
    ForEach(resetOrder, [](TDbgParticipant& p) { p.ResetState(); });
    RunToElement = -1;
    RunToPage = 0;
    StoppedByError = false;
    StepOut = false;
    StopAtNextStatement = false;
    ErrorText.clear();
    Instructions = 0;
    ClearStatus();
}

void TDebug::ResetAndShow() {
    Reset();
    ShowPosition();
}

void TDebug::ShowPosition() {
    host_.SetDebugState(TDebugState::Stopped);
    UpdateWindows();
}

TStatement TDebug::StatementAt(uint32_t pc) const {
    const TPgm& pgm = chip_.Pgm;
    if (pc >= pgm.ElementRefs.size() || pc >= pgm.Pages.size()) return {};
    return {pgm.ElementRefs[pc], pgm.Pages[pc]};
}

bool TDebug::PCInAlgorithm() const { return StatementAt(cpu_.PC).Page != 0; }

// Before each step. SEI and RETI hold the next interrupt back for one instruction. The
// fast path keeps the pending vector while nothing that could change a flag, an enable
// bit or a pin has happened.
bool TDebug::DispatchInterrupt() {
    if (cpu_.DelayInterrupt) {
        cpu_.DelayInterrupt = false;
        return false;
    }
    if (!FastPath) return interrupts_.Dispatch(cpu_);
    if (!(cpu_.GetSREG() & sreg::I)) return false;
    if (cpu_.IOTouched || !tickers_.empty()) {
        pendingVector_ = interrupts_.FirstPending();
        cpu_.IOTouched = false;
    }
    if (pendingVector_ < 0) return false;
    interrupts_.Take(cpu_, pendingVector_);
    return true;
}

void TDebug::Step() {
    StoppedByError = false;
    try {
        interruptTaken_ = false;
        interruptTaken_ = DispatchInterrupt();
        if (FastPath && tickers_.empty()) {
            cpu_.Execute();
        } else {
            for (;;) {
                for (TDbgParticipant* p : tickers_)
                    if (p->Tick()) return;      // the watchdog reset the simulation
                if (cpu_.Step()) break;
            }
        }
        if (!interruptTaken_) ++Instructions;
        for (TDbgParticipant* p : afterStep_) p->InstructionDone();
        if (!afterStep_.empty()) cpu_.IOTouched = true;   // they may have moved a flag or a pin
    } catch (const std::exception& e) {
        StopRequested = true;
        StoppedByError = true;
        ErrorText = e.what();
        if (!dynamic_cast<const EMessage*>(&e)) {
            // Errors that are not the program's own were not shown yet.
            if (IStatusSink* sink = CurrentMessages().Sink) {
                sink->Beep();
                sink->ShowStatusMessage(ErrorText);
            }
        }
        host_.SetDebugState(TDebugState::Error);
    }
}

void TDebug::InstructionStep() {
    cpu_.IOTouched = true;   // the user may have edited anything since the last step
    Step();
}

void TDebug::TraceInto() {
    InstructionStep();
    Refresh();
}

void TDebug::TraceOver() {
    if (!PCInAlgorithm()) return;
    const TStatement here = StatementAt(cpu_.PC);
    RunToElement = here.Element;
    RunToPage = here.Page;
    const IDebugHost::TTraceInfo info = host_.TraceInfo(here);
    if (info.WholeBlock) {
        StopAtNextStatement = true;
        Go();
        StopAtNextStatement = false;
        return;
    }
    RunToElement = info.NextElement;
    InstructionStep();
    if (StoppedByError) {
        Refresh();
        return;
    }
    host_.SetDebugState(TDebugState::Stopped);
    if (cpu_.CallExecuted) {
        Go();
    } else {
        RunToElement = -1;
        RunToPage = 0;
        Refresh();
    }
}

void TDebug::TraceOut() {
    StepOut = true;
    Go();
    StepOut = false;
}

void TDebug::Run() {
    RunToElement = -1;
    RunToPage = 0;
    Go();
}

void TDebug::Go() { RunSimulator(); }

void TDebug::BuildStopMap() {
    const TPgm& pgm = chip_.Pgm;
    stopMap_.assign(pgm.Words.size(), 0);
    const auto end = std::min<size_t>(stopMap_.size(), static_cast<size_t>(std::max(pgm.Highest + 1, 0)));
    TStatement previous;
    bool previousStop = false;
    for (size_t pc = 0; pc < end; ++pc) {
        const TStatement statement = StatementAt(static_cast<uint32_t>(pc));
        if (statement.Page == 0) continue;   // no record: never a stop point
        if (statement != previous) {
            previous = statement;
            previousStop = host_.IsStopPoint(statement);
        }
        stopMap_[pc] = previousStop;
    }
}

void TDebug::RunSimulator() {
    host_.SetDebugState(TDebugState::Running);
    EnableWindows(false);
    TStatement start = StatementAt(cpu_.PC);
    StopRequested = false;
    int64_t depth = 0;
    BuildStopMap();
    cpu_.IOTouched = true;
    while (!StopRequested) {
        for (int i = 0; i < BatchSize; ++i) {
            Step();
            if (StopRequested) break;
            if (StepOut) {
                if (cpu_.CallExecuted || interruptTaken_) {
                    ++depth;
                } else if (cpu_.ReturnExecuted) {
                    if (depth == 0) {
                        StopRequested = true;
                        break;
                    }
                    --depth;
                }
            }
            const uint32_t pc = cpu_.PC;
            if (static_cast<int64_t>(pc) == StopAddress || cpu_.Cycles >= CycleLimit) {
                StopRequested = true;
                break;
            }
            const TStatement statement = StatementAt(pc);
            if (statement == start) continue;
            start = {-1, 0};
            if (statement.Element == RunToElement && statement.Page == RunToPage) {
                StopRequested = true;
                break;
            }
            if (StopAtNextStatement || (pc < stopMap_.size() && stopMap_[pc])) {
                StopRequested = true;
                break;
            }
        }
        host_.ProcessMessages();
        cpu_.IOTouched = true;
    }
    if (!StoppedByError) host_.SetDebugState(TDebugState::Stopped);
    EnableWindows(true);
    Refresh();
}

// In the simulator the monitor link stays in its just-reset state, so a refresh only
// redraws.
void TDebug::Refresh() { UpdateWindows(); }

void TDebug::UpdateWindows() {
    ForEach(updateOrder, [](TDbgParticipant& p) { p.UpdateView(); });
    MarkPCLine();
}

void TDebug::EnableWindows(bool enabled) {
    ForEach(windowOrder, [enabled](TDbgParticipant& p) { p.EnableControls(enabled); });
}

void TDebug::MarkPCLine() { host_.ShowExecutionPoint(StatementAt(cpu_.PC), StoppedByError); }

} // namespace zk
