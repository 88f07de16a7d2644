#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "DbgHooks.h"
#include "DbgModel.h"
#include "DbgPins.h"
#include "DbgUnits.h"

namespace zk {

// The run-time state of one timer prescaler.
struct TDbgTCPrescaler {
    const TCustomTCPrescaler* Descriptor = nullptr;
    TIOBitRef AS, PSR;   // found at Bind
    uint16_t Counter = 0;
    uint16_t Previous = 0;
    uint16_t TickMask = 0;   // bit n: the divide-by-2^n output fired in this cycle
    uint8_t LastClockPin = 0;

    void Reset();
};

// The chip's prescalers, ticked first of all models in a cycle. While a prescaler counts
// the CPU clock and no reset is asked for, its count is a function of the cycle.
class TDbgTCPrescalers : public TDbgModel {
public:
    TDbgTCPrescalers(TChip& chip, TDbgPins& pins) : chip_(chip), pins_(pins) {}

    std::vector<TDbgTCPrescaler> Prescalers;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }

    // The first prescaler serving the timer of that letter; none: a bind message.
    TDbgTCPrescaler* FindByName(char letter, std::vector<std::string>& messages);
    // Counts the CPU clock without a pending reset (the fast path can foresee it).
    bool Steady(const TDbgTCPrescaler& prescaler) const;
    // The count after the tick of a cycle, while the prescaler stays steady.
    uint16_t CounterAt(const TDbgTCPrescaler& prescaler, uint64_t cycle) const {
        return static_cast<uint16_t>(prescaler.Counter - static_cast<uint16_t>(Time - cycle));
    }

protected:
    void Skip(uint64_t cycles) override;

private:
    uint8_t ClockPinLevel(const TDbgTCPrescaler& prescaler) const;

    TChip& chip_;
    TDbgPins& pins_;
};

// One compare channel of a timer.
struct TCompareChannel {
    int32_t Compare = 0;
    int32_t Buffer = 0;
    int32_t COM = 0;
    int32_t OCPin = -1;
    int32_t OCDDRBit = -1;
    uint8_t OCLevel = 0;
};

// One timer/counter: counts from its clock source, flags overflow, compare match and
// capture, drives its output-compare pins and keeps the 16-bit registers behind TEMP.
class TDbgTimer : public IPinDriver {
public:
    TDbgTimer(TChip& chip, TDbgPins& pins, TDbgTCPrescalers& prescalers, int32_t index);
    TDbgTimer(const TDbgTimer&) = delete;
    TDbgTimer& operator=(const TDbgTimer&) = delete;

    bool Active = false;
    int32_t TCNT = 0;
    int32_t CS = 0;
    int32_t WGM = 0;
    std::array<TCompareChannel, 3> Channels{};
    int32_t ICR = 0;
    uint8_t TLevel = 0, TPrevious = 0;
    uint8_t ICPSamples = 0;
    uint8_t TEMP = 0;
    bool CountingDown = false;
    int32_t TOP = -1;
    bool Counted = false;

    const TCustomTimer& Descriptor() const { return chip_.Components.Timers.Timers[index_]; }
    // The prescaler serving the timer, none when the chip names none for it.
    TDbgTCPrescaler* Prescaler() const { return prescaler_; }
    void Bind(std::vector<std::string>& messages);
    void ResetState();
    void Tick();
    // The tick of an event cycle on the fast path, from the values decoded at the last
    // Sync.
    void EventTick();
    // Decodes the registers again after the program or the user wrote them; the fast
    // path works from the decoded values in between.
    void Sync();
    // What a program's write to the count, a compare or the capture register changes;
    // false for another register.
    bool TakeWrite(int32_t address);
    // Its quiet cycles leave its registers alone: it rests.
    bool Rests() const { return Active && resting_; }
    // The first cycle after now whose tick changes anything observable.
    uint64_t NextEvent(uint64_t now) const;
    void Skip(uint64_t now, uint64_t cycles);

    TPinDrive Drive(int32_t pin) const override;
    void SetLevel(int32_t pin, int32_t value) override;

private:
    void ReadRegisters();
    // A compare register goes to the compare value in the modes that update it at once,
    // else to its buffer.
    void TakeCompare(size_t channel, const TWaveformMode* mode);
    // A cycle: decoded, from the values of the last Sync, else from the registers.
    void Step(bool decoded);
    bool Resting();
    const TClockSelectEntry* ClockSource() const;
    // The mode of WGM value wgm, null past the chip's table.
    const TWaveformMode* ModeOf(int32_t wgm) const;
    const TWaveformMode* Mode() const;
    void CountStep();
    void CompareMatch();
    void CompareAction(int32_t channel);
    // The direction the count takes from the value it holds.
    bool HeadingDown() const;
    // A channel that clears or sets by the direction takes the level of a match in that one.
    void SetByDirection(int32_t channel, bool down);
    // At the TOP reached or at BOTTOM, where the count turns with the compare values just
    // updated.
    void TurnWithNewCompare(bool atTop);
    // The TOP kind of the mode the control registers select now.
    int32_t SelectedTop() const;
    // True when it captured.
    bool InputCapture();
    uint64_t StepsToEvent() const;
    void MoveCount(uint64_t steps);
    void Sample(uint64_t cycles, bool running);
    uint8_t COMCode(int32_t channel) const;
    void InstallTEMPHooks();
    uint8_t Byte(const TIORegisterRef& reg) const;
    int32_t Pair(const TIORegisterRef& low, const TIORegisterRef& high) const;
    void WritePair(const TIORegisterRef& low, const TIORegisterRef& high, int32_t value);
    uint8_t ReadTCNTL();
    uint8_t ReadICRL();
    uint8_t ReadTEMP() { return TEMP; }
    void WriteTEMP(uint8_t value) { TEMP = value; }
    void WriteTCNTL(uint8_t value);
    void WriteTCNT(uint8_t value);   // an 8-bit timer's
    void BlockCompare();
    void WriteICRL(uint8_t value);
    template <int Channel>
    void WriteOCRL(uint8_t value);

    TChip& chip_;
    TDbgPins& pins_;
    TDbgTCPrescalers& prescalers_;
    int32_t index_;
    TDbgTCPrescaler* prescaler_ = nullptr;
    TDbgHooks hooks_;
    bool skipCount_ = false;            // a compare clear took this cycle's count step
    bool compareBlocked_ = false;       // a program write to TCNT: no match at the next count step
    bool resting_ = true;               // as Resting found at the last Sync
    std::array<uint8_t, 3> comCodes_{}; // each channel's COMBehaviour code, as decoded
    std::array<TIOBitRef, 3> foc_;      // found at Bind: read whenever the timer rests
    std::array<TIOBitRef, 3> ocf_, ocie_;
    TIOBitRef ctc_;
    TIOBitRef cs_;
};

// The output compare modulator of a pin that carries the compare outputs of two timers
// (OC1C and OC2 on the ATmega128's PB7): with both enabled the pin shows their AND while
// its PORT bit is 0 and their OR while it is 1; one enabled output alone drives it.
class TDbgOCModulator : public IPinDriver {
public:
    TDbgOCModulator(TDbgTimer& first, TDbgTimer& second, const TChip& chip, int32_t pin);

    TPinDrive Drive(int32_t pin) const override;
    void SetLevel(int32_t pin, int32_t value) override;

private:
    const TChip& chip_;
    TDbgTimer& first_;
    TDbgTimer& second_;
    TIOBitRef port_;
};

// The timers of the chip as one model, ticked right after the prescalers.
class TDbgTimers : public TDbgUnits<TDbgTimer> {
public:
    TDbgTimers(TChip& chip, TDbgPins& pins, TDbgTCPrescalers& prescalers);

    std::vector<std::unique_ptr<TDbgTimer>> Timers;
    std::vector<std::unique_ptr<TDbgOCModulator>> Modulators;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool EventTick() override;
    void Sync() override;
    void Written(int32_t address, uint8_t old) override;
    // A stopped timer's count, compare and capture registers stand still.
    bool QuietWithout(int32_t address) const override;

protected:
    void Skip(uint64_t cycles) override;

private:
    TChip& chip_;
    TDbgPins& pins_;
    // timerOf_ at the address, -1 outside the data space.
    int8_t TimerAt(int32_t address) const;
    // Marks the registers of the timers that rest for direct access.
    void MarkResting();
    std::vector<int8_t> timerOf_;   // per data address: the timer whose register it is, -1
    std::vector<int32_t> owned_;    // the data addresses of the registers the timers claimed
};

} // namespace zk
