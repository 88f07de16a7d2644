#include "CustomWDT.h"

#include "CustomCPU.h"

#include <algorithm>
#include <array>

namespace zk {

namespace {

constexpr std::array<int32_t, TCustomWDT::kPrescalerCount> kKiloCycles = {16, 32, 64, 128, 256, 512, 1024, 2048};

} // namespace

void TCustomWDT::Resolve(const TResolveContext& context) {
    *this = TCustomWDT();
    WDTCR = context.FirstRegister("WDTCR");
    if (!WDTCR.Present()) return;
    Present = 1;
    WDP0 = context.Bit("WDP0");
    WDE = context.Bit("WDE");
    const int32_t wdtoe = context.Bit("WDTOE");
    const int32_t wdce = context.Bit("WDCE");
    ChangeEnableIsWDTOE = wdtoe >= 0;
    ChangeEnable = wdce >= 0 ? wdce : wdtoe;
    WDRF = context.Bit("WDRF");
    if (WDP0 < 0) context.Warn("IO Bit WDP0 not found");
    if (WDE < 0) context.Warn("IO Bit WDE not found");
}

int32_t TCustomWDT::KiloCycles(int32_t i) {
    return kKiloCycles[i >= 0 && i < kPrescalerCount ? i : 0];
}

int64_t TCustomWDT::TimeoutTime(const TCustomCPU& cpu, int32_t i) {
    return KiloCycles(i) * cpu.WatchdogTimeBase() / 1000;
}

int64_t TCustomWDT::TimeoutCycles(const TCustomCPU& cpu, int32_t i) {
    // K x base x clock / 10^6 without overflow for any 32-bit clock: split the clock
    // into whole megahertz and the rest. A time-out lasts at least one cycle, whatever
    // the clock.
    const int64_t microseconds = KiloCycles(i) * cpu.WatchdogTimeBase();
    const int64_t clock = cpu.ClockFrequency;
    return std::max<int64_t>(1, microseconds * (clock / 1000000) + microseconds * (clock % 1000000) / 1000000);
}

std::string TCustomWDT::PrescalerText(const TCustomCPU& cpu, int32_t i) {
    const int64_t time = TimeoutTime(cpu, i);
    std::string text = std::to_string(KiloCycles(i)) + "K cycles (";
    if (time < 100) return text + std::to_string(time) + " ms)";
    // Seconds with two decimals, independent of the locale.
    const int64_t hundredths = (time + 5) / 10;
    const int64_t fraction = hundredths % 100;
    return text + std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction) + " s)";
}

TValueList TCustomWDT::PrescalerList(const TCustomCPU& cpu) {
    TValueList list;
    for (int32_t i = 0; i < kPrescalerCount; ++i) list.Texts.push_back(PrescalerText(cpu, i));
    return list;
}

} // namespace zk
