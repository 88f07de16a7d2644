#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zk {

class TIniFile;
class TDbgModel;

constexpr uint64_t kNoEvent = std::numeric_limits<uint64_t>::max();
// In TDbgSchedule::Owners: a register that models read only when they tick an event.
constexpr uint64_t kReadAtEvents = uint64_t{1} << 63;
// The enable bit of a timed sequence (the watchdog's change enable, the EEPROM's master
// write enable) stays set in the cycle of its write and the four after: the sequence's
// second write counts in any of those four.
constexpr int32_t kTimedSequenceCycles = 5;

// What the controller and its models share on the fast path.
struct TDbgSchedule {
    // A model's next event may have moved: ask every model again.
    bool Changed = true;
    // A lazy model wants its InstructionDone call after the instruction in progress.
    bool AfterInstruction = true;
    // Per I/O bit: an interrupt flag some model's next event reads, which an interrupt
    // entry that clears it may bring closer.
    std::vector<uint8_t> Watched;
    // Per data address: the models (by their Bit) that a program's write to it concerns,
    // 0 where no model claimed the register, which concerns them all; kReadAtEvents where
    // it concerns none.
    std::vector<uint64_t> Owners;
    // Per data address, the CPU's TDbgCPU::DirectAccess marks. A model may mark a register
    // it claimed while nothing reads it before its own Sync (a stopped timer's count).
    std::vector<uint8_t> DirectAccess;
    // The cycle of the write a model's Written takes.
    uint64_t WriteCycle = 0;
    // A model holds pin changes no one watches until this cycle's step ends.
    uint64_t SettleCycle = kNoEvent;
    TDbgModel* Settling = nullptr;

    bool Watches(int32_t bit) const { return bit >= 0 && static_cast<size_t>(bit) < Watched.size() && Watched[bit]; }
    uint64_t OwnersOf(int32_t address) const {
        return address >= 0 && static_cast<size_t>(address) < Owners.size() ? Owners[address] : 0;
    }
};

// The model half of a peripheral: its state, its clock cycles and its event contract.
// The reference path calls Tick once per cycle; the fast path calls AdvanceTo, which must
// give the same state. A model that does not override NextEvent has an event every cycle,
// so it is ticked cycle by cycle on both paths.
class TDbgModel {
public:
    virtual ~TDbgModel() = default;
    // Take the loaded chip's registers, bits and pins; install hooks and pin drivers.
    // Problems found go to messages.
    virtual void Bind(std::vector<std::string>& /*messages*/) {}
    virtual void ResetState() {}
    // One clock cycle of the reference path; true when it reset the simulation (watchdog).
    virtual bool Tick() { return false; }
    // After each instruction on the reference path; on the fast path only when the model
    // asked through the schedule (lazy models) or always (the others).
    virtual void InstructionDone() {}
    // Takes its state from its registers again after the program or the user wrote them.
    virtual void Sync() {}
    // On the fast path, right after the program wrote a register the model claimed
    // (OwnRegister), at Schedule->WriteCycle, to which the claiming models caught up.
    virtual void Written(int32_t /*address*/, uint8_t /*old*/) { Sync(); }
    // Whether its quiet cycles now neither read nor change a register it claimed: an
    // access to it needs no catch-up.
    virtual bool QuietWithout(int32_t /*address*/) const { return false; }
    // The pin changes it holds back (Schedule->SettleCycle): the levels, and with pin
    // registers true, the PINx bits of a step that ended at or after that cycle.
    virtual void Settle(bool /*pinRegisters*/) {}
    // The controller redrew the windows, whether or not any is open.
    virtual void WindowsUpdated() {}
    // The first cycle whose Tick would change anything observable: a flag, a pin level or
    // driver, a readable byte, a stop request, a reset. Never earlier than Time + 1.
    virtual uint64_t NextEvent() const { return Time + 1; }
    // Whether the model keeps the contract lazily (NextEvent, Skip, the schedule).
    virtual bool Lazy() const { return false; }
    // Whether its events change only flags, pins and bytes the CPU reads through the I/O
    // space, where the controller catches the models up first: an instruction may then run
    // whole across such an event and the model catch up after it. Not so for a reset, a
    // CPU stall or a stop request.
    virtual bool CatchesUpAfterInstruction() const { return false; }
    // The cycle of an event on the fast path: Tick, unless the model knows a shorter way
    // to the same state.
    virtual bool EventTick() { return Tick(); }

    // Cycles ticked since the reset.
    uint64_t Time = 0;
    TDbgSchedule* Schedule = nullptr;
    // The model's bit in TDbgSchedule::Owners, 0 past the 63rd model.
    uint64_t Bit = 0;
    // Sure to have no event and quiet cycles that change nothing until its own Sync or
    // ResetState looks again: the fast path neither asks it nor passes it cycles.
    bool Asleep = false;

    // The next event as the fast path asks for it.
    uint64_t ComingEvent() const { return Asleep ? kNoEvent : NextEvent(); }

    // The reference cycle: Tick, and the clock moves on, unless the tick reset the
    // simulation and with it every model's clock.
    bool TickCycle() {
        if (Tick()) return true;
        ++Time;
        return false;
    }
    // A Tick for every cycle up to and including cycle; true when one reset the
    // simulation.
    bool AdvanceTo(uint64_t cycle);
    // The cycles up to cycle, which the caller knows to be quiet (NextEvent lies beyond),
    // pass at once.
    void PassQuiet(uint64_t cycle) {
        if (cycle <= Time) return;
        if (!Asleep) Skip(cycle - Time);
        Time = cycle;
    }

protected:
    // Cycles known to be quiet (none reaches NextEvent) pass at once.
    virtual void Skip(uint64_t /*cycles*/) {}
    // For a model whose events come from its own registers alone, which Sync reads again,
    // and whose quiet cycles change nothing while it has none.
    void SleepWhenIdle() { Asleep = NextEvent() == kNoEvent; }
    // Lets the controller know that a next event may have moved.
    void Reschedule() const {
        if (Schedule) Schedule->Changed = true;
    }
    // A lazy model wants its InstructionDone call after the instruction in progress.
    void AskInstructionDone() const {
        if (Schedule) Schedule->AfterInstruction = true;
    }
    // At Bind: no other model reads this register or needs its write: a program's write
    // concerns only the models that claimed it, which take it through Written.
    void OwnRegister(int32_t address) const {
        if (!Schedule || address < 0 || static_cast<size_t>(address) >= Schedule->Owners.size()) return;
        Schedule->Owners[address] |= Bit;
    }
    // At Bind: the model reads this register only when it ticks an event, and no other
    // model reads it: a program's write needs nothing but the store.
    void ReadAtEvents(int32_t address) const {
        if (Schedule && address >= 0 && static_cast<size_t>(address) < Schedule->Owners.size())
            Schedule->Owners[address] = kReadAtEvents;
    }
    // At Bind: NextEvent reads this interrupt flag.
    void WatchFlag(int32_t bit) const {
        if (!Schedule || bit < 0) return;
        if (Schedule->Watched.size() <= static_cast<size_t>(bit)) Schedule->Watched.resize(static_cast<size_t>(bit) + 1);
        Schedule->Watched[bit] = 1;
    }
};

inline bool TDbgModel::AdvanceTo(uint64_t cycle) {
    while (Time < cycle) {
        // A single cycle is ticked: that costs no more than finding out whether it is quiet.
        const uint64_t event = Time + 1 < cycle ? NextEvent() : Time + 1;
        if (event > Time + 1) {
            const uint64_t quiet = (event - 1 < cycle ? event - 1 : cycle) - Time;
            Skip(quiet);
            Time += quiet;
        } else {
            if (EventTick()) return true;
            ++Time;
        }
    }
    return false;
}

// The window half: it reads its model and repaints; it never changes results or speed.
class TDbgView {
public:
    virtual ~TDbgView() = default;
    // After every model has bound: the window takes the chip's rows, names and memories.
    virtual void BindView() {}
    // The simulation was reset.
    virtual void ResetView() {}
    virtual void UpdateView() {}
    virtual void EnableControls(bool) {}
    // Opens again when it was open at the end of the last simulation.
    virtual void RestoreShowed() {}
    virtual void Close() {}
    virtual void SaveToIni(TIniFile&) {}
    virtual void LoadFromIni(const TIniFile&) {}
};

} // namespace zk
