#pragma once
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DbgAllInterrupts.h"
#include "DbgCPU.h"
#include "DbgModel.h"
#include "zentrik/chip/Chip.h"

namespace zk {

// Clock cycles as microseconds at the clock, with three decimals and the thousands apart
// (" 1 234.567"); empty without a clock.
std::string MicrosecondsText(uint64_t cycles, int32_t clock);

// The debug windows and peripheral models, each a place the simulation controller calls
// in its fixed orders.
enum class TDbgSlot : uint8_t {
    ProgramMap, SRAMMap, EEPROMMap, IOMap, WorkingRegisters, Ports, Processor, Prescalers,
    Timers, EEPROM, AllInterrupts, ExternalInterrupts, Watchdog, Pins, SRAMWatch,
    EEPROMWatch, LabelsWatch, Comparator, ADC, SPI, USARTs, ProcessTime, Count
};

// The statement (algorithm record) a program word came from: its element position and
// page, page 0 for words no record produced.
struct TStatement {
    int32_t Element = 0;
    int32_t Page = 0;
    bool operator==(const TStatement&) const = default;
};

// Stopped and Running as in the simulator; Error: an error stop (Reset, Close and the stop
// points); on the chip also ChipStopped (Reset, Run and Close) and LinkDown, after a
// failed or cancelled exchange (Reset and Close).
enum class TDebugState { Stopped, Running, Error, ChipStopped, LinkDown };

// The chip on the port in on-chip debugging: the controller drives it instead of the CPU.
class IOnChipTarget {
public:
    virtual ~IOnChipTarget() = default;
    // The chip restarts from its reset vector: the next Go sends no resume.
    virtual void Reset() = 0;
    virtual bool JustReset() const = 0;
    // The reset pulse on the chip's RESET line.
    virtual void ResetTarget() = 0;
    // Resume and wait for the next stop, with the chip's state read into the model; false
    // when the wait or the exchange was cancelled or failed.
    virtual bool Go() = 0;
    // The edited model into the chip, and the chip's state back; false as Go.
    virtual bool WriteTarget() = 0;
    virtual bool ReadTarget() = 0;
    // Ends a wait of the link; a Go under way returns false.
    virtual void Cancel() = 0;
    // Where the chip stopped, and whether reading it failed.
    virtual TStatement StopStatement() const = 0;
    virtual bool LinkError() const = 0;
};

// What the controller needs of the application: the menus, the message pump, the
// execution point in the editor and the algorithm records behind program words.
class IDebugHost {
public:
    virtual ~IDebugHost() = default;
    virtual void SetDebugState(TDebugState) {}
    virtual void ProcessMessages() {}
    virtual void ShowExecutionPoint(const TStatement&, bool /*error*/) {}
    // The record is a stop point (flag 0x80).
    virtual bool IsStopPoint(const TStatement&) { return false; }
    // Trace Over: whether the record runs as one step (a macro or a setter block), and
    // the next record that is not disabled, a label or a vertex (-1 when none).
    struct TTraceInfo {
        bool WholeBlock = false;
        int32_t NextElement = -1;
    };
    virtual TTraceInfo TraceInfo(const TStatement&) { return {}; }
};

// The simulation controller: the only place the simulated chip advances. It simulates
// whichever chip the selection holds when a simulation starts.
class TDebug {
public:
    TDebug(TChip& chip, IDebugHost& host);

    TDbgCPU& CPU() { return cpu_; }
    // The chip being simulated: its model and its peripheral descriptors.
    TChip& Chip() { return chip_; }
    TDbgAllInterrupts& Interrupts() { return interrupts_; }

    // The run-to target, -1 / 0 when none.
    int32_t RunToElement = -1;
    int32_t RunToPage = 0;
    bool StepOut = false;
    bool StopAtNextStatement = false;
    bool StoppedByError = false;
    bool StopRequested = false;
    // The text of the error that stopped the last step.
    std::string ErrorText;
    // The messages of the last Bind: the interrupt binding's, then the models'.
    std::vector<std::string> BindMessages;

    // Headless stops, tested after each step of a run: PC reaches this word address
    // (before executing it), or the cycles from the start reach the limit.
    int32_t StopAddress = -1;
    uint64_t CycleLimit = std::numeric_limits<uint64_t>::max();
    // Cycles since the start or the user's reset: a watchdog reset sets the CPU's count
    // back, not this one.
    uint64_t CyclesFromStart() const { return cyclesBeforeReset_ + cpu_.Cycles; }

    // Whole instructions up to the models' next event, idle models catching up lazily and
    // cached decisions (true), or the per-cycle order with a full interrupt scan before
    // every step (false). Both give the same results.
    bool FastPath = true;
    // Steps between two calls of the host's message pump.
    int BatchSize = 1000;

    // On-chip debugging: the commands drive Target instead of the CPU until it is unset.
    void SetOnChip(IOnChipTarget* target) { onChip_ = target; }
    bool OnChip() const { return onChip_ != nullptr; }

    // A slot may hold a model, a view or both; each is called in the orders of its role.
    void Attach(TDbgSlot slot, TDbgModel& model);
    void Attach(TDbgSlot slot, TDbgView& view);

    // A simulation: randomSRAM false gives every data byte 0 instead of random values.
    // Raises std::invalid_argument, before any participant binds, when the chip cannot be
    // simulated.
    void Start(bool randomSRAM = true);
    void Finish();
    // The CPU takes its registers from the chip's descriptors (raising as Start does),
    // then every participant its part of the chip.
    void Bind();
    void Reset();
    // The watchdog's reset, from inside its tick: the cycle of the time-out counts.
    void WatchdogReset();
    void ResetAndShow();
    void ShowPosition();

    // The step commands do nothing after an error stop until Reset: the failed
    // instruction may have written part of its results already.
    void InstructionStep();
    void TraceInto();
    void TraceOver();
    void TraceOut();
    void Run();
    void Go();
    // On the chip Stop also ends the link's wait for the next stop point.
    void Stop();
    bool PCInAlgorithm() const;
    void Refresh();
    // Refresh as the change callback that windows keep.
    std::function<void()> RefreshEvent() { return [this] { Refresh(); }; }
    void UpdateWindows();
    void EnableWindows(bool enabled);
    void MarkPCLine();

    // How far a run has come: the cycles since the start and their time at the chip's clock.
    std::string ProgressText() const;

    TStatement StatementAt(uint32_t pc) const;
    // Steps completed since the last reset, interrupt entries not counted (a cycle of sleep
    // is a step).
    uint64_t Instructions = 0;

private:
    template <class F>
    void ForEachModel(std::initializer_list<TDbgSlot> order, F f);
    template <class F>
    void ForEachView(std::initializer_list<TDbgSlot> order, F f);
    static void BeforeIO(void* debug, int32_t address);
    static void IOWritten(void* debug, int32_t address, uint8_t old);
    // A write of a register that no lone model takes: its owners, or every model. Apart
    // from IOWritten, whose lone-model write then saves and restores no registers.
    void OwnersWritten(int32_t address, uint8_t old);
    static bool RunLimitReached(void* debug);
    // The cycle at which a run of whole instructions stops for the models: their next
    // event, less the longest step for those that cannot catch up after an instruction.
    uint64_t WholeRunLimit() const;
    // The pin changes a model holds back settle before the models tick this cycle.
    void SettleBefore(uint64_t cycle) {
        if (cycle >= schedule_.SettleCycle) schedule_.Settling->Settle(false);
    }
    // Every model catches up to the CPU's cycle count.
    void CatchUp();
    // The models pass the events up to the CPU's cycle count, not the quiet cycles after
    // them; false when one reset the simulation.
    bool PassEvents();
    // The models' event cycle, the earliest of their next events. Gives the last model
    // that ticked in it, or the count of models when a tick reset the simulation.
    size_t PassEventCycle(uint64_t cycle);
    void SyncModels();
    void AfterStep();
    void FindNextEvent();
    // Asks every model for its next event.
    void FindEvents();
    // Asks the first count models again and finds the earliest event of all.
    void AskModels(size_t count);
    // After the owners of a register took a write: the models asked again where an event
    // may have moved away (later) or the schedule changed, and the run's limit brought closer.
    void AskAfterWrite(bool later);
    // The instruction just run whole may have passed events of models that catch up after
    // it: they do, before anything looks at their flags.
    void CatchUpAcrossEvents();
    bool CanRunWhole() const;
    // The cycle limit on the CPU's own count.
    uint64_t CPUCycleLimit() const { return CycleLimit > cyclesBeforeReset_ ? CycleLimit - cyclesBeforeReset_ : 0; }
    void Step();
    template <bool Plain>
    void StepUnguarded();
    template <bool Plain>
    void RunBatch(TStatement& start, int64_t& depth);
    void StepFailed(const std::exception& e);
    bool DispatchInterrupt();
    void FindPending();
    // The registers that hold an interrupt flag or enable bit.
    void FindInterruptRegisters();
    bool EntryMovesEvents() const;
    void RunSimulator();
    // Resumes the chip and shows where it stops.
    void RunChip();
    // The menus and windows after a stop on the chip.
    void ChipStopped();
    void BuildStopMap();
    void BuildBreakMap(const TStatement& start);

    TChip& chip_;
    TWComponents& model_;
    IDebugHost& host_;
    IOnChipTarget* onChip_ = nullptr;
    TDbgCPU cpu_;
    TDbgAllInterrupts interrupts_;
    std::array<std::vector<TDbgModel*>, static_cast<size_t>(TDbgSlot::Count)> models_;
    std::array<std::vector<TDbgView*>, static_cast<size_t>(TDbgSlot::Count)> views_;
    std::vector<TDbgModel*> tickers_;            // in tick order
    std::vector<uint8_t> catchesUp_;             // per ticker: CatchesUpAfterInstruction
    std::vector<uint64_t> events_;               // per ticker: its next event, as last asked
    std::vector<TDbgModel*> afterStep_;          // in after-instruction order
    std::vector<TDbgModel*> owners_;             // each model once, at the index of its Bit
    std::vector<int32_t> tickerOf_;              // per owner: its index in tickers_, -1 for none
    uint64_t tickerBits_ = 0;                    // the Bits of the tickers
    std::vector<uint8_t> interruptRegisters_;    // per data address: holds a flag or enable bit
    // Per data address: the one model that claimed the register, when that model has no events
    // and the register holds no interrupt bit; a write concerns it alone.
    std::vector<TDbgModel*> loneOwners_;
    bool eagerAfterStep_ = false;                // one of them without the lazy contract
    TDbgSchedule schedule_;
    uint64_t nextEvent_ = 0;                     // the models' earliest event
    uint64_t cycleEvent_ = 0;                    // ... of those that cannot catch up after an instruction
    uint64_t cyclesBeforeReset_ = 0;             // before the last watchdog reset
    uint64_t runCycleLimit_ = 0;                 // the cycle limit of the run in progress
    bool ioWritten_ = false;                     // the instruction in progress wrote I/O
    bool syncPending_ = true;                    // models re-read their registers first
    bool eagerModels_ = false;                   // a model without the lazy contract
    bool interruptTaken_ = false;
    int32_t pendingVector_ = -1;                 // cached while the CPU touched no I/O
    std::vector<uint8_t> stopMap_;               // per program word: a stop point
    std::vector<uint8_t> breakMap_;              // per word address: a test may stop here
    TStatement breakStart_;
    bool breakMapValid_ = false;
};

} // namespace zk
