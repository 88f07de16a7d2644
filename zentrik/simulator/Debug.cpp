#include "Debug.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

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

// The longest step the fast path runs whole: CALL, RET, RETI or an interrupt entry.
constexpr uint64_t kLongestStep = 4;

void ClearStatus() {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage("");
}

} // namespace

std::string MicrosecondsText(uint64_t cycles, int32_t clock) {
    if (clock <= 0) return {};
    const double ns = std::nearbyint(static_cast<double>(cycles) / (clock / 1000000.0) * 1000);
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", ns);
    std::string s = digits;
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    std::string text = "." + s.substr(s.size() - 3);
    for (size_t end = s.size() - 3; end > 0;) {
        const size_t begin = end > 3 ? end - 3 : 0;
        text = " " + s.substr(begin, end - begin) + text;
        end = begin;
    }
    return text;
}

TDebug::TDebug(TChip& chip, IDebugHost& host)
    : chip_(chip), model_(chip.Model), host_(host), cpu_(chip.Model), interrupts_(chip.Model) {}

template <class F>
void TDebug::ForEachModel(std::initializer_list<TDbgSlot> order, F f) {
    for (TDbgSlot slot : order)
        for (TDbgModel* m : models_[static_cast<size_t>(slot)]) f(*m);
}

template <class F>
void TDebug::ForEachView(std::initializer_list<TDbgSlot> order, F f) {
    for (TDbgSlot slot : order)
        for (TDbgView* v : views_[static_cast<size_t>(slot)]) f(*v);
}

void TDebug::Attach(TDbgSlot slot, TDbgModel& model) {
    models_[static_cast<size_t>(slot)].push_back(&model);
    model.Schedule = &schedule_;
    if (std::find(owners_.begin(), owners_.end(), &model) == owners_.end()) {
        model.Bit = owners_.size() < 63 ? uint64_t{1} << owners_.size() : 0;
        owners_.push_back(&model);
    }
    tickers_.clear();
    catchesUp_.clear();
    ForEachModel(tickOrder, [this](TDbgModel& m) {
        tickers_.push_back(&m);
        catchesUp_.push_back(m.CatchesUpAfterInstruction());
    });
    events_.assign(tickers_.size(), kNoEvent);
    tickerOf_.assign(owners_.size(), -1);
    tickerBits_ = 0;
    for (size_t i = 0; i < tickers_.size(); ++i) {
        const auto owner = std::find(owners_.begin(), owners_.end(), tickers_[i]);
        if (owner == owners_.end()) continue;
        tickerOf_[owner - owners_.begin()] = static_cast<int32_t>(i);
        tickerBits_ |= tickers_[i]->Bit;
    }
    schedule_.Changed = true;
    afterStep_.clear();
    eagerAfterStep_ = false;
    ForEachModel(afterInstructionOrder, [this](TDbgModel& m) {
        afterStep_.push_back(&m);
        eagerAfterStep_ = eagerAfterStep_ || !m.Lazy();
    });
    eagerModels_ = eagerModels_ || !model.Lazy();
    cpu_.OnIOAccess = &TDebug::BeforeIO;
    cpu_.OnIOWritten = &TDebug::IOWritten;
    cpu_.OnRunLimit = &TDebug::RunLimitReached;
    cpu_.IOAccessObject = this;
}

void TDebug::Attach(TDbgSlot slot, TDbgView& view) { views_[static_cast<size_t>(slot)].push_back(&view); }

void TDebug::Start(bool randomSRAM) {
    if (randomSRAM) {
        model_.RandomizeSRAM();
    } else {
        std::fill(model_.SRAM.Values.begin(), model_.SRAM.Values.end(), 0);
    }
    Bind();
    ForEachView(restoreOrder, [](TDbgView& v) { v.RestoreShowed(); });
    MarkPCLine();
    ShowPosition();
}

void TDebug::Finish() {
    ForEachView(windowOrder, [](TDbgView& v) { v.Close(); });
    if (onChip_) onChip_->Cancel();
    host_.ProcessMessages();
    ClearStatus();
    EnableWindows(true);
}

void TDebug::Bind() {
    cpu_.Bind(TCPUBinding::Of(chip_.Components));
    BindMessages.clear();
    schedule_.Watched.clear();
    schedule_.Owners.assign(static_cast<size_t>(std::max(model_.SRAM.SRAMSize, 0)), 0);
    for (TDbgSlot slot : bindOrder) {
        if (slot == S::AllInterrupts) {
            std::vector<std::string> messages = interrupts_.Bind();
            BindMessages.insert(BindMessages.begin(), messages.begin(), messages.end());
            FindInterruptRegisters();
        }
        for (TDbgModel* m : models_[static_cast<size_t>(slot)]) m->Bind(BindMessages);
    }
    // Before the next event BeforeIO passes no event and settles no pin: it only catches up
    // the tickers among a register's owners. IOWritten leaves a register alone that only
    // models' events read.
    schedule_.DirectAccess.resize(schedule_.Owners.size());
    std::transform(schedule_.Owners.begin(), schedule_.Owners.end(), schedule_.DirectAccess.begin(), [this](uint64_t owners) {
        const bool noCatchUp = owners != 0 && (owners & tickerBits_) == 0;
        return static_cast<uint8_t>((noCatchUp ? TDbgCPU::kNoCatchUp : 0) |
                                    (owners == kReadAtEvents ? TDbgCPU::kStoreOnly : 0));
    });
    cpu_.DirectAccess = schedule_.DirectAccess.data();
    loneOwners_.assign(schedule_.Owners.size(), nullptr);
    for (size_t a = 0; a < loneOwners_.size(); ++a) {
        const uint64_t owners = schedule_.Owners[a];
        if (std::has_single_bit(owners) && owners != kReadAtEvents && (owners & tickerBits_) == 0 &&
            !interruptRegisters_[a])
            loneOwners_[a] = owners_[std::countr_zero(owners)];
    }
    ForEachView(bindOrder, [](TDbgView& v) { v.BindView(); });
    Reset();
}

void TDebug::FindInterruptRegisters() {
    interruptRegisters_.assign(schedule_.Owners.size(), 0);
    for (const TInterruptRecord& v : model_.Interrupts)
        for (const int32_t bit : {v.EnableBit, v.FlagBit}) {
            const int32_t address = model_.IOBitRef(bit).Address;
            if (address >= 0 && static_cast<size_t>(address) < interruptRegisters_.size()) interruptRegisters_[address] = 1;
        }
}

void TDebug::Reset() {
    cyclesBeforeReset_ = 0;
    model_.ClearIORegisters();
    cpu_.Reset();
    schedule_.SettleCycle = kNoEvent;
    ForEachModel(resetOrder, [](TDbgModel& m) {
        m.Time = 0;
        m.ResetState();
    });
    ForEachView(resetOrder, [](TDbgView& v) { v.ResetView(); });
    syncPending_ = true;
    RunToElement = -1;
    RunToPage = 0;
    StoppedByError = false;
    StepOut = false;
    StopAtNextStatement = false;
    ErrorText.clear();
    Instructions = 0;
    ClearStatus();
    if (onChip_) onChip_->Reset();
}

void TDebug::WatchdogReset() {
    const uint64_t cycles = CyclesFromStart() + 1;
    Reset();
    cyclesBeforeReset_ = cycles;
}

void TDebug::ResetAndShow() {
    Reset();
    ShowPosition();
}

void TDebug::ShowPosition() {
    if (onChip_) {
        onChip_->ResetTarget();
        RunChip();
        return;
    }
    host_.SetDebugState(TDebugState::Stopped);
    UpdateWindows();
}

TStatement TDebug::StatementAt(uint32_t pc) const {
    const TPgm& pgm = model_.Pgm;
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
    if (cpu_.IOTouched) {
        pendingVector_ = interrupts_.FirstPending();
        cpu_.IOTouched = false;
    }
    if (pendingVector_ < 0) return false;
    // The events asked for after the entry cleared its flag lie after the entry.
    if (EntryMovesEvents()) CatchUp();
    interrupts_.Take(cpu_, pendingVector_);
    return true;
}

// Before a run on the fast path, the models past their events: the pending vector, found
// again when an access or an event may have moved a flag, so that a run may follow when
// there is none. The instruction after SEI or RETI then runs with the others: an
// interrupt that becomes pending in it is taken after it all the same, as an access or an
// event stops the run there.
void TDebug::FindPending() {
    if (!(cpu_.GetSREG() & sreg::I) || cpu_.Cycles >= nextEvent_) return;
    if (cpu_.IOTouched) {
        pendingVector_ = interrupts_.FirstPending();
        cpu_.IOTouched = false;
    }
    if (pendingVector_ < 0) cpu_.DelayInterrupt = false;
}

// The flag the entry cleared may bring an event closer, if a model's next event reads it.
bool TDebug::EntryMovesEvents() const {
    if (!FastPath || pendingVector_ < 0) return true;
    const TInterruptRecord& v = model_.Interrupts[pendingVector_];
    return v.ClearOnEntry && v.ActiveLevel != 0 && schedule_.Watches(v.FlagBit);
}

// The CPU is about to reach the I/O space: the models pass their events up to the cycle
// in progress, and the models that claimed the register, or all when none did, their
// quiet cycles too, unless these leave the register alone. The others catch up when they
// are next looked at.
void TDebug::BeforeIO(void* debug, int32_t address) {
    auto& d = *static_cast<TDebug*>(debug);
    const uint64_t owners = d.FastPath ? d.schedule_.OwnersOf(address) : 0;
    if (owners == 0) {
        d.CatchUp();
        return;
    }
    d.SettleBefore(d.cpu_.Cycles);
    if (!d.PassEvents()) return;
    for (uint64_t bits = owners & d.tickerBits_; bits != 0; bits &= bits - 1) {
        TDbgModel& m = *d.tickers_[d.tickerOf_[std::countr_zero(bits)]];
        if (!m.QuietWithout(address)) m.PassQuiet(d.cpu_.Cycles);
    }
}

// A write to a register that models claimed concerns only them: they take it at once, are
// asked for their next events again, and the run goes on unless an event came closer.
// After any other write every model reads its registers again when the instruction ends.
void TDebug::IOWritten(void* debug, int32_t address, uint8_t old) {
    auto& d = *static_cast<TDebug*>(debug);
    // The CPU writes within the data space.
    if (TDbgModel* lone = d.FastPath ? d.loneOwners_[address] : nullptr) {
        d.schedule_.WriteCycle = d.cpu_.Cycles;
        lone->Written(address, old);
        d.AskAfterWrite(false);
        return;
    }
    d.OwnersWritten(address, old);
}

void TDebug::OwnersWritten(int32_t address, uint8_t old) {
    const uint64_t owners = FastPath ? schedule_.OwnersOf(address) : 0;
    if (owners == 0) {
        ioWritten_ = true;
        cpu_.IOTouched = true;
        return;
    }
    if (owners == kReadAtEvents) return;
    if (interruptRegisters_[address]) cpu_.IOTouched = true;
    schedule_.WriteCycle = cpu_.Cycles;
    bool later = false;   // an event that may have been the earliest moved away
    for (uint64_t bits = owners & ~kReadAtEvents; bits != 0; bits &= bits - 1) {
        const int index = std::countr_zero(bits);
        owners_[index]->Written(address, old);
        const int32_t i = tickerOf_[index];
        if (i < 0) continue;
        const uint64_t event = tickers_[i]->ComingEvent();
        later = later || event > events_[i];
        events_[i] = event;
        nextEvent_ = std::min(nextEvent_, event);
        if (!catchesUp_[i]) cycleEvent_ = std::min(cycleEvent_, event);
    }
    AskAfterWrite(later);
}

void TDebug::AskAfterWrite(bool later) {
    if (later || schedule_.Changed) AskModels(schedule_.Changed ? tickers_.size() : 0);
    cpu_.RunLimit = std::min(cpu_.RunLimit, WholeRunLimit());
}

// A run of whole instructions reached its limit. When only pin changes held back ask for
// it, they settle as the end of the step would settle them, and the run goes on.
bool TDebug::RunLimitReached(void* debug) {
    auto& d = *static_cast<TDebug*>(debug);
    if (!d.FastPath || d.cpu_.Cycles < d.schedule_.SettleCycle || d.cpu_.Cycles >= d.runCycleLimit_ ||
        d.cpu_.Cycles >= d.nextEvent_ || d.schedule_.AfterInstruction || !d.CanRunWhole())
        return false;
    d.schedule_.Settling->Settle(true);
    d.cpu_.RunLimit = std::min(d.runCycleLimit_, d.WholeRunLimit());
    return d.cpu_.Cycles < d.cpu_.RunLimit;
}

uint64_t TDebug::WholeRunLimit() const {
    uint64_t limit = std::min(nextEvent_, schedule_.SettleCycle);
    if (cycleEvent_ != kNoEvent) limit = std::min(limit, cycleEvent_ > kLongestStep ? cycleEvent_ - kLongestStep : 0);
    return schedule_.AfterInstruction ? 0 : limit;
}

// The models pass each event cycle together, in the tick order, as on the reference path:
// an event's effect on a model later in the order shows in the same cycle, on one earlier
// in the next.
void TDebug::CatchUp() {
    SettleBefore(cpu_.Cycles);   // held levels take their drivers before a write of this cycle
    if (PassEvents())
        for (TDbgModel* m : tickers_) m->PassQuiet(cpu_.Cycles);
}

bool TDebug::PassEvents() {
    for (;;) {
        FindNextEvent();
        if (nextEvent_ > cpu_.Cycles) return true;
        const size_t ticked = PassEventCycle(nextEvent_);
        // An event may have set a flag, also in the catch-up of a plain read: the run
        // ends after the instruction and the dispatcher looks again.
        cpu_.IOTouched = true;
        if (ticked == tickers_.size()) {   // the watchdog reset the simulation
            schedule_.Changed = true;
            return false;
        }
        // The models after the last that ticked were asked after it.
        AskModels(ticked + 1);
    }
}

// The models before the first whose event falls in the cycle pass it quietly; the others
// reach the cycle before, so that its ticks change nothing they have passed. Each after a
// model that ticked is asked again, as that tick may have brought its event in; one that
// stays quiet waits at the cycle before until a later one ticks.
size_t TDebug::PassEventCycle(uint64_t cycle) {
    SettleBefore(cycle);
    size_t first = 0;
    while (events_[first] > cycle) ++first;
    for (size_t i = 0; i < tickers_.size(); ++i) tickers_[i]->PassQuiet(i < first ? cycle : cycle - 1);
    size_t last = first;
    for (size_t i = first; i < tickers_.size(); ++i) {
        // An event asked for before keeps its cycle: the tick may have moved what the
        // model would read there (a prescaler's reset) but not what it must pass through.
        if (i > first) events_[i] = std::min(events_[i], tickers_[i]->ComingEvent());
        if (events_[i] > cycle) continue;
        for (size_t j = first; j < i; ++j) tickers_[j]->PassQuiet(cycle);
        if (tickers_[i]->AdvanceTo(cycle)) return tickers_.size();
        last = i;
    }
    return last;
}

void TDebug::SyncModels() {
    syncPending_ = false;
    ForEachModel(tickOrder, [](TDbgModel& m) { m.Sync(); });
    ForEachModel(afterInstructionOrder, [](TDbgModel& m) { m.Sync(); });
    schedule_.Changed = true;
    schedule_.AfterInstruction = true;
    cpu_.IOTouched = true;
}

// A stall the EEPROM asked for comes before the next instruction, in the same step.
bool TDebug::CanRunWhole() const { return cycleEvent_ > cpu_.Cycles + kLongestStep + cpu_.Stall; }

void TDebug::CatchUpAcrossEvents() {
    if (cpu_.Cycles < nextEvent_) return;
    // A register written in the step is read again before the cycles after the write.
    if (ioWritten_) {
        ioWritten_ = false;
        SyncModels();
    }
    // The quiet cycles after the events pass when an access, an entry or a look needs them.
    PassEvents();
    cpu_.IOTouched = true;
}

// One instruction step with its clock cycles, without the guard around it. Plain: the
// fast path with no model attached.
template <bool Plain>
inline void TDebug::StepUnguarded() {
    if (!Plain && FastPath && syncPending_) {
        SyncModels();
        FindNextEvent();
    }
    if (!Plain && FastPath) {
        CatchUpAcrossEvents();   // the flags of events the models have not ticked yet
        FindNextEvent();
    }
    interruptTaken_ = false;
    if (cpu_.DelayInterrupt || !FastPath || (cpu_.GetSREG() & sreg::I)) interruptTaken_ = DispatchInterrupt();
    if (!Plain && interruptTaken_ && EntryMovesEvents()) {
        schedule_.Changed = true;
        FindNextEvent();
    }
    if (Plain || (FastPath && (tickers_.empty() || CanRunWhole()))) {
        cpu_.Execute();
        if (!Plain) CatchUpAcrossEvents();
    } else {
        for (;;) {
            const uint64_t cycle = cpu_.Cycles + 1;
            SettleBefore(cycle);
            for (TDbgModel* m : tickers_)
                if (FastPath ? m->AdvanceTo(cycle) : m->TickCycle()) return;   // the watchdog reset the simulation
            if (cpu_.Step()) break;
        }
        // The models' events of these cycles may have set flags or moved pins.
        schedule_.Changed = true;
        cpu_.IOTouched = true;
    }
    if (!interruptTaken_) ++Instructions;
    if (!Plain) AfterStep();
}

// After each step: on the reference path every model's InstructionDone; on the fast path
// the models read a written register again, those that asked get their call, and the
// next event is found again when it may have moved.
void TDebug::AfterStep() {
    if (!FastPath) {
        for (TDbgModel* m : afterStep_) m->InstructionDone();
        return;
    }
    if (cpu_.Cycles >= schedule_.SettleCycle) schedule_.Settling->Settle(true);
    if (ioWritten_) {
        ioWritten_ = false;
        SyncModels();
    }
    const bool asked = schedule_.AfterInstruction;
    schedule_.AfterInstruction = false;
    if (!asked && !eagerAfterStep_) {
        FindNextEvent();
        return;
    }
    CatchUp();   // what the calls change comes after the instruction
    bool called = false;
    for (TDbgModel* m : afterStep_) {
        if (m->Lazy() && !asked) continue;
        m->InstructionDone();
        called = true;
    }
    if (called) {
        cpu_.IOTouched = true;   // they may have moved a flag or a pin
        schedule_.Changed = true;
    }
    FindNextEvent();
}

void TDebug::FindNextEvent() {
    if (schedule_.Changed) FindEvents();
}

void TDebug::FindEvents() {
    AskModels(tickers_.size());
}

void TDebug::AskModels(size_t count) {
    schedule_.Changed = false;
    nextEvent_ = cycleEvent_ = kNoEvent;
    for (size_t i = 0; i < tickers_.size(); ++i) {
        if (i < count) events_[i] = tickers_[i]->ComingEvent();
        nextEvent_ = std::min(nextEvent_, events_[i]);
        if (!catchesUp_[i]) cycleEvent_ = std::min(cycleEvent_, events_[i]);
    }
}

// An error ends the step and the run; its message was shown when it was raised.
void TDebug::StepFailed(const std::exception& e) {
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

void TDebug::Step() {
    StoppedByError = false;
    try {
        StepUnguarded<false>();
    } catch (const std::exception& e) {
        StepFailed(e);
    }
    CatchUp();   // the user's edits come after every cycle of the step
}

void TDebug::InstructionStep() {
    if (StoppedByError) return;
    cpu_.IOTouched = true;   // the user may have edited anything since the last step
    syncPending_ = true;
    Step();
}

// The chip runs from stop point to stop point: there is no tracing on it.
void TDebug::TraceInto() {
    if (StoppedByError || onChip_) return;
    InstructionStep();
    Refresh();
}

void TDebug::TraceOver() {
    if (StoppedByError || onChip_ || !PCInAlgorithm()) return;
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
    if (StoppedByError || onChip_) return;
    StepOut = true;
    Go();
    StepOut = false;
}

void TDebug::Run() {
    if (StoppedByError) return;
    RunToElement = -1;
    RunToPage = 0;
    Go();
}

void TDebug::Go() {
    if (onChip_)
        RunChip();
    else if (!StoppedByError)
        RunSimulator();
}

void TDebug::Stop() {
    StopRequested = true;
    if (onChip_) onChip_->Cancel();
}

// While the chip runs only Stop is offered: a Reset or Close taken in the link's message
// pump would talk to the chip in the middle of the waiting exchange.
void TDebug::RunChip() {
    host_.SetDebugState(TDebugState::Running);
    EnableWindows(false);
    if (!onChip_->Go()) {
        host_.SetDebugState(TDebugState::LinkDown);
        return;
    }
    UpdateWindows();
    ChipStopped();
}

void TDebug::ChipStopped() {
    host_.SetDebugState(onChip_->LinkError() ? TDebugState::Error : TDebugState::ChipStopped);
    EnableWindows(true);
}

void TDebug::BuildStopMap() {
    const TPgm& pgm = model_.Pgm;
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

// One batch of the run loop: instruction steps with the stop tests after each, until a
// test stops the run or the batch is done.
template <bool Plain>
void TDebug::RunBatch(TStatement& start, int64_t& depth) {
    const TPgm& pgm = model_.Pgm;
    const int32_t* const elements = pgm.ElementRefs.data();
    const int32_t* const pages = pgm.Pages.data();
    const size_t statements = std::min(pgm.ElementRefs.size(), pgm.Pages.size());
    const uint8_t* const stops = stopMap_.data();
    const size_t stopCount = stopMap_.size();
    const bool stepOut = StepOut, nextStatement = StopAtNextStatement;
    const int64_t stopAddress = StopAddress;
    const TStatement target{RunToElement, RunToPage};
    const uint32_t batch = static_cast<uint32_t>(std::max(BatchSize, 1));
    StoppedByError = false;
    for (uint32_t i = 0; i < batch;) {
        const uint64_t cycleLimit = CPUCycleLimit();
        const bool settled = Plain || (FastPath && !syncPending_ && !eagerModels_ && !schedule_.AfterInstruction);
        if (!Plain && settled && (cpu_.DelayInterrupt || cpu_.IOTouched)) FindPending();
        // No interrupt can be taken before an I/O access changes a flag or an enable bit.
        const bool quiet = !cpu_.DelayInterrupt && settled &&
                           (!(cpu_.GetSREG() & sreg::I) || (!cpu_.IOTouched && pendingVector_ < 0));
        if (quiet && cpu_.Sleeping && (Plain || nextEvent_ > cpu_.Cycles + 1)) {
            // Nothing happens before the next event: the sleeping steps pass at once.
            uint64_t until = Plain ? kNoEvent : nextEvent_ - 1;
            if (cycleLimit > cpu_.Cycles) until = std::min(until, cycleLimit);
            if (until == kNoEvent) until = cpu_.Cycles + 1;
            const uint64_t skipped = std::max<uint64_t>(until - cpu_.Cycles, 1);
            cpu_.Cycles += skipped;
            Instructions += skipped;
            interruptTaken_ = false;
            ++i;
        } else if (quiet && !stepOut && !nextStatement && (Plain || CanRunWhole())) {
            // No test can stop the run before a marked word, no model changes anything
            // observable before its next event.
            if (!breakMapValid_ || breakStart_ != start) BuildBreakMap(start);
            const uint64_t before = Instructions;
            // The run stops at the first event, which the models then catch up to.
            const uint64_t limit = Plain ? cycleLimit : std::min(cycleLimit, WholeRunLimit());
            const bool stale = cpu_.IOTouched;   // no pending vector was looked for while I was 0
            cpu_.IOTouched = false;
            interruptTaken_ = false;
            runCycleLimit_ = cycleLimit;
            cpu_.RunUntil(breakMap_.data(), limit, batch - i, Instructions);
            cpu_.IOTouched = cpu_.IOTouched || stale;
            i += static_cast<uint32_t>(Instructions - before);
            if (!Plain) {
                CatchUpAcrossEvents();
                AfterStep();
            }
        } else {
            StepUnguarded<Plain>();
            ++i;
        }
        if (StopRequested) return;
        if (stepOut) {
            if (cpu_.CallExecuted || interruptTaken_) {
                ++depth;
            } else if (cpu_.ReturnExecuted) {
                if (depth == 0) {
                    StopRequested = true;
                    return;
                }
                --depth;
            }
        }
        const uint32_t pc = cpu_.PC;
        if (pc == stopAddress || CyclesFromStart() >= CycleLimit) {
            StopRequested = true;
            return;
        }
        const TStatement statement = pc < statements ? TStatement{elements[pc], pages[pc]} : TStatement{};
        if (statement == start) continue;
        start = {-1, 0};
        if (statement == target || nextStatement || (pc < stopCount && stops[pc])) {
            StopRequested = true;
            return;
        }
    }
}

// The words where a test after a step may stop the run or forget the start statement:
// the stop address, and while the start statement holds every word outside it, else the
// run-to target's words and the stop points.
void TDebug::BuildBreakMap(const TStatement& start) {
    breakMap_.assign(65536, 0);
    const bool startHolds = start != TStatement{-1, 0};
    const TStatement target{RunToElement, RunToPage};
    for (uint32_t pc = 0; pc < breakMap_.size(); ++pc) {
        const TStatement statement = StatementAt(pc);
        breakMap_[pc] = startHolds ? statement != start
                                   : statement == target || (pc < stopMap_.size() && stopMap_[pc]);
    }
    if (StopAddress >= 0 && StopAddress < static_cast<int64_t>(breakMap_.size())) breakMap_[StopAddress] = 1;
    breakStart_ = start;
    breakMapValid_ = true;
}

void TDebug::RunSimulator() {
    host_.SetDebugState(TDebugState::Running);
    EnableWindows(false);
    TStatement start = StatementAt(cpu_.PC);
    StopRequested = false;
    int64_t depth = 0;
    BuildStopMap();
    breakMapValid_ = false;
    syncPending_ = true;
    while (!StopRequested) {
        cpu_.IOTouched = true;   // the message pump may have changed anything
        try {
            if (FastPath && tickers_.empty() && afterStep_.empty())
                RunBatch<true>(start, depth);
            else
                RunBatch<false>(start, depth);
        } catch (const std::exception& e) {
            StepFailed(e);
        }
        host_.ProcessMessages();
    }
    CatchUp();
    if (!StoppedByError) host_.SetDebugState(TDebugState::Stopped);
    EnableWindows(true);
    Refresh();
}

// A refresh redraws and has the models read the registers the user may have edited. On
// the chip the edits go to the chip first and its state comes back, unless the chip is
// still running towards its first stop since a reset.
void TDebug::Refresh() {
    syncPending_ = true;
    cpu_.IOTouched = true;
    if (onChip_ && !onChip_->JustReset()) {
        host_.SetDebugState(TDebugState::LinkDown);
        EnableWindows(false);
        if (!onChip_->WriteTarget() || !onChip_->ReadTarget()) return;
        ChipStopped();
    }
    UpdateWindows();
}

void TDebug::UpdateWindows() {
    CatchUp();
    ForEachView(updateOrder, [](TDbgView& v) { v.UpdateView(); });
    ForEachModel(updateOrder, [](TDbgModel& m) { m.WindowsUpdated(); });
    MarkPCLine();
}

void TDebug::EnableWindows(bool enabled) {
    ForEachView(windowOrder, [enabled](TDbgView& v) { v.EnableControls(enabled); });
}

std::string TDebug::ProgressText() const {
    return "Cycles: " + std::to_string(CyclesFromStart()) + "   Time (mcs):" +
           MicrosecondsText(CyclesFromStart(), chip_.Components.CPU.ClockFrequency);
}

void TDebug::MarkPCLine() {
    if (onChip_)
        host_.ShowExecutionPoint(onChip_->StopStatement(), onChip_->LinkError());
    else
        host_.ShowExecutionPoint(StatementAt(cpu_.PC), StoppedByError);
}

} // namespace zk
