#include "DbgWDT.h"

#include <algorithm>

#include "Debug.h"

namespace zk {

TDbgWDT::TDbgWDT(TChip& chip, TDebug& debug) : chip_(chip), debug_(debug), hooks_(chip.Model.SRAM, this) {}

void TDbgWDT::Bind(std::vector<std::string>&) {
    hooks_.Clear();
    const TCustomWDT& d = Descriptor();
    Active = d.Present && d.WDE >= 0;
    if (!Active) {
        debug_.CPU().OnWatchdogReload = nullptr;
        return;
    }
    hooks_.Write(d.WDTCR.Address, MakeWriteAction<&TDbgWDT::WDTCRWrite>(this));
    // WDR comes in the middle of an instruction: the count catches up to that cycle first.
    debug_.CPU().OnWatchdogReload = [this] {
        AdvanceTo(debug_.CPU().Cycles);
        Reload();
    };
}

void TDbgWDT::ResetState() {
    Elapsed = 0;
    ChangeWindow = 0;
    SleepWhenIdle();
}

int32_t TDbgWDT::WDP() const {
    const TCustomWDT& d = Descriptor();
    return std::max(chip_.Model.ReadBitField(d.WDP0, d.WDPCount), 0);
}

int64_t TDbgWDT::TimeoutCycles() const { return TCustomWDT::TimeoutCycles(chip_.Components.CPU, WDP()); }

void TDbgWDT::SetCountdown(int64_t cycles) {
    Elapsed = TimeoutCycles() - std::clamp<int64_t>(cycles, 1, kMaxCountdown);
    Reschedule();
}

void TDbgWDT::Reload() {
    Elapsed = 0;
    Reschedule();
}

bool TDbgWDT::Tick() {
    if (!Active) return false;
    if (Enabled() && ++Elapsed >= TimeoutCycles()) {
        debug_.WatchdogReset();
        chip_.Model.SetIOBit(Descriptor().WDRF, true);
        return true;
    }
    if (ChangeWindow > 0) --ChangeWindow;
    if (ChangeWindow == 0) chip_.Model.SetIOBit(Descriptor().ChangeEnable, false);
    return false;
}

uint64_t TDbgWDT::NextEvent() const {
    if (!Active) return kNoEvent;
    uint64_t event = kNoEvent;
    if (Enabled()) event = Time + static_cast<uint64_t>(std::max<int64_t>(Countdown(), 1));
    if (ChangeWindow > 0 || chip_.Model.GetIOBit(Descriptor().ChangeEnable))
        event = std::min(event, Time + static_cast<uint64_t>(std::max(ChangeWindow, 1)));
    return event;
}

void TDbgWDT::Skip(uint64_t cycles) {
    if (!Active) return;
    if (Enabled()) Elapsed += static_cast<int64_t>(cycles);
    ChangeWindow -= static_cast<int32_t>(std::min<uint64_t>(cycles, static_cast<uint64_t>(ChangeWindow)));
}

// Outside the timed sequence WDE cannot be cleared, and on WDCE chips WDP cannot change.
void TDbgWDT::WDTCRWrite(uint8_t value) {
    const TCustomWDT& d = Descriptor();
    TWComponents& model = chip_.Model;
    const TIOBitRecord& wde = model.IOBits[d.WDE];
    const uint8_t wdeMask = static_cast<uint8_t>(1 << wde.Bit);
    const uint8_t changeMask = model.IOBitMask(d.ChangeEnable);
    uint8_t& stored = model.SRAM.Values[d.WDTCR.Address];
    if (ChangeWindow == 0) {
        if (changeMask && (value & wdeMask) && (value & changeMask)) ChangeWindow = kChangeWindow;
        if (stored & wdeMask)
            value |= wdeMask;
        else if (value & wdeMask)
            Reload();
        if (!d.ChangeEnableIsWDTOE && d.WDP0 >= 0) {
            const uint8_t wdpMask = static_cast<uint8_t>(((1 << d.WDPCount) - 1) << model.IOBits[d.WDP0].Bit);
            value = static_cast<uint8_t>((value & ~wdpMask) | (stored & wdpMask));
        }
    }
    stored = value & model.SRAM.ImplementedBits[d.WDTCR.Address];
    Reschedule();
}

} // namespace zk
