#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "Debug.h"

namespace zk {

// One stopwatch: clock cycles counted, and the stop it may raise.
struct TStopwatch {
    bool Reached = false;          // the stop count was reached and the stop raised
    bool ShowStop = false;         // "STOP" at the next view update
    int64_t Cycles = 0;
    bool StopEnable = false;
    int64_t StopCycles = 1000;
    bool ClearAfterStop = false;
    bool ClearPending = false;     // the count restarts once the stop has been shown
};

// Four stopwatches counting CPU clock cycles; each may stop the simulation after a number
// of cycles and restart from the overshoot, so a periodic stop keeps its period.
class TDbgProcessTime : public TDbgModel {
public:
    static constexpr int32_t kCount = 4;

    TDbgProcessTime(TChip& chip, TDebug& debug) : chip_(chip), debug_(debug) {}

    std::array<TStopwatch, kCount> Stopwatches;
    // The windows were updated since the last cycle (with or without a window open).
    bool ViewUpdated = false;
    // The stopwatch whose stop came last: the window shows its tab.
    int32_t Selected = 0;

    void InitStopwatches();
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    bool Lazy() const override { return true; }
    void WindowsUpdated() override;

    // The count starts again from 0 and the stop is armed again.
    void Clear(int32_t index);
    // The count as time at the chip's clock: microseconds with three decimals, the whole
    // part in groups of three, each group after a blank; empty for a clock of 0 or less.
    std::string TimeText(int32_t index) const;

    // The stop settings of the four stopwatches in the window's settings section ("Count",
    // then "Stop", "StopCycle" and "Clear" with the index). Loading reads the indices below
    // "Count" that exist; a key that is missing or unreadable keeps the current value.
    void SaveSettings(TIniFile& ini, const std::string& section) const;
    void LoadSettings(const TIniFile& ini, const std::string& section);

protected:
    void Skip(uint64_t cycles) override;

private:
    TChip& chip_;
    TDebug& debug_;
};

} // namespace zk
