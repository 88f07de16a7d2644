#pragma once
#include <cstdint>

#include "DbgHooks.h"
#include "DbgModel.h"
#include "zentrik/chip/Chip.h"

namespace zk {

class TDebug;

// The watchdog: it counts the cycles since the last WDR or enable and resets the whole
// simulation when they reach the time-out of the WDP now in WDTCR; WDE and WDP change
// only through the timed sequence of the change-enable bit (WDTOE or WDCE).
class TDbgWDT : public TDbgModel {
public:
    // The cycles in which the change-enable bit stays set and a write may change WDE and WDP.
    static constexpr int32_t kChangeWindow = kTimedSequenceCycles;
    // The largest countdown the window takes.
    static constexpr int64_t kMaxCountdown = 268435455;

    TDbgWDT(TChip& chip, TDebug& debug);

    bool Active = false;
    int32_t ChangeWindow = 0;
    // Cycles counted since the last WDR or enable.
    int64_t Elapsed = 0;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    void Sync() override { SleepWhenIdle(); }
    bool Lazy() const override { return true; }

    // The WDP field now in WDTCR, and its time-out in CPU cycles (at least 1).
    int32_t WDP() const;
    int64_t TimeoutCycles() const;
    // Cycles left to the time-out; setting it moves the count, not the time-out.
    int64_t Countdown() const { return TimeoutCycles() - Elapsed; }
    void SetCountdown(int64_t cycles);
    // WDR: the count starts again.
    void Reload();

protected:
    void Skip(uint64_t cycles) override;

private:
    const TCustomWDT& Descriptor() const { return chip_.Components.WDT; }
    bool Enabled() const { return chip_.Model.GetIOBit(Descriptor().WDE); }
    void WDTCRWrite(uint8_t value);

    TChip& chip_;
    TDebug& debug_;
    TDbgHooks hooks_;
};

} // namespace zk
