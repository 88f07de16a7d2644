#include "DbgProcessTime.h"

#include <algorithm>
#include <charconv>

#include "common/IniFile.h"

namespace zk {

void TDbgProcessTime::InitStopwatches() { Stopwatches.fill(TStopwatch()); }

void TDbgProcessTime::ResetState() {
    for (TStopwatch& s : Stopwatches) {
        s.Cycles = 0;
        s.Reached = s.ClearPending = s.ShowStop = false;
    }
}

// A stop is raised once per crossing of the stop count. The restart after a stop keeps
// the overshoot, never going below 0 (a stop count raised since the stop).
bool TDbgProcessTime::Tick() {
    for (int32_t i = 0; i < kCount; ++i) {
        TStopwatch& s = Stopwatches[i];
        if (s.ClearPending && ViewUpdated) {
            s.ClearPending = false;
            s.Cycles = std::max<int64_t>(s.Cycles - s.StopCycles, 0);
        }
        ++s.Cycles;
        if (!s.StopEnable) continue;
        if (s.Cycles < s.StopCycles) {
            s.Reached = false;
        } else if (!s.Reached) {
            debug_.StopRequested = true;
            s.Reached = s.ShowStop = true;
            Selected = i;
            if (s.ClearAfterStop) s.ClearPending = true;
        }
    }
    ViewUpdated = false;
    return false;
}

uint64_t TDbgProcessTime::NextEvent() const {
    uint64_t next = kNoEvent;
    for (const TStopwatch& s : Stopwatches) {
        if (s.ClearPending && ViewUpdated) return Time + 1;
        if (!s.StopEnable) continue;
        if (s.Cycles < s.StopCycles)
            next = std::min(next, Time + static_cast<uint64_t>(s.StopCycles - s.Cycles));
        else if (!s.Reached)
            return Time + 1;
    }
    return next;
}

void TDbgProcessTime::Skip(uint64_t cycles) {
    for (TStopwatch& s : Stopwatches) {
        s.Cycles += static_cast<int64_t>(cycles);
        if (s.StopEnable && s.Cycles < s.StopCycles) s.Reached = false;
    }
    ViewUpdated = false;
}

void TDbgProcessTime::WindowsUpdated() {
    for (TStopwatch& s : Stopwatches) s.ShowStop = false;
    ViewUpdated = true;
    Reschedule();
}

void TDbgProcessTime::Clear(int32_t index) {
    if (index < 0 || index >= kCount) return;
    Stopwatches[index].Cycles = 0;
    Stopwatches[index].ClearPending = false;
    Reschedule();
}

std::string TDbgProcessTime::TimeText(int32_t index) const {
    if (index < 0 || index >= kCount) return {};
    return MicrosecondsText(Stopwatches[index].Cycles, chip_.Components.CPU.ClockFrequency);
}

// The stop count is written in decimal at its full 64 bits.
void TDbgProcessTime::SaveSettings(TIniFile& ini, const std::string& section) const {
    ini.WriteInteger(section, "Count", kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        const TStopwatch& s = Stopwatches[i];
        const std::string n = std::to_string(i);
        ini.WriteBool(section, "Stop" + n, s.StopEnable);
        ini.WriteString(section, "StopCycle" + n, std::to_string(s.StopCycles));
        ini.WriteBool(section, "Clear" + n, s.ClearAfterStop);
    }
}

void TDbgProcessTime::LoadSettings(const TIniFile& ini, const std::string& section) {
    const int32_t count = std::min(ini.ReadInteger(section, "Count", 0), kCount);
    for (int32_t i = 0; i < count; ++i) {
        TStopwatch& s = Stopwatches[i];
        const std::string n = std::to_string(i);
        s.StopEnable = ini.ReadBool(section, "Stop" + n, s.StopEnable);
        const std::string cycles = ini.ReadString(section, "StopCycle" + n, "");
        int64_t value = 0;
        const auto [end, error] = std::from_chars(cycles.data(), cycles.data() + cycles.size(), value);
        if (error == std::errc() && end == cycles.data() + cycles.size() && !cycles.empty()) s.StopCycles = value;
        s.ClearAfterStop = ini.ReadBool(section, "Clear" + n, s.ClearAfterStop);
    }
    Reschedule();
}

} // namespace zk
