#include "DbgEI.h"

#include <algorithm>

namespace zk {

void TDbgEI::Bind(std::vector<std::string>&) {
    Previous.assign(static_cast<size_t>(std::max(chip_.Components.EI.Count, 0)), 0);
    pins_.AddListener(this);
}

void TDbgEI::ResetState() {
    std::fill(Previous.begin(), Previous.end(), 0);
    LastPINB = 0;
}

int32_t TDbgEI::PINB() const {
    const TCustomEI& ei = chip_.Components.EI;
    const TWComponents& model = chip_.Model;
    if (ei.PCIE < 0 || ei.PINBIOAddress < 0) return -1;
    return model.SRAM.Values[ei.PINBIOAddress + model.IORegisters.PortsOrg];
}

bool TDbgEI::Condition(int32_t n, uint8_t previous, uint8_t level) const {
    const TCustomEI::TInterrupt& i = chip_.Components.EI.Interrupts[n];
    const TWComponents& model = chip_.Model;
    const int32_t sense = model.GetIOBit(i.ISC0) | (model.GetIOBit(i.ISC1) << 1);
    if (i.ISCCount == 1) return sense == 0 ? previous && !level : !previous && level;
    switch (sense) {
    case 0: return !level;
    case 1: return i.AnyChange && level != previous;
    case 2: return previous && !level;
    default: return !previous && level;
    }
}

bool TDbgEI::Tick() {
    const TCustomEI& ei = chip_.Components.EI;
    TWComponents& model = chip_.Model;
    if (const int32_t pinb = PINB(); pinb >= 0) {
        if (pinb != LastPINB) model.SetIOBit(ei.PCIF, true);
        LastPINB = static_cast<uint8_t>(pinb);
    }
    for (int32_t n = 0; n < static_cast<int32_t>(Previous.size()); ++n) {
        const TCustomEI::TInterrupt& i = ei.Interrupts[n];
        if (i.ISCCount == 0 || i.INTF < 0 || i.Pin < 0) continue;
        const uint8_t level = pins_.PinLevel(i.Pin);
        if (Condition(n, Previous[n], level)) model.SetIOBit(i.INTF, true);
        Previous[n] = level;
    }
    return false;
}

// Quiet while every pin keeps its level, PINB its byte and no low level finds its flag
// cleared.
uint64_t TDbgEI::NextEvent() const {
    const TCustomEI& ei = chip_.Components.EI;
    const TWComponents& model = chip_.Model;
    if (const int32_t pinb = PINB(); pinb >= 0 && pinb != LastPINB) return Time + 1;
    for (int32_t n = 0; n < static_cast<int32_t>(Previous.size()); ++n) {
        const TCustomEI::TInterrupt& i = ei.Interrupts[n];
        if (i.ISCCount == 0 || i.INTF < 0 || i.Pin < 0) continue;
        const uint8_t level = pins_.PinLevel(i.Pin);
        if (level != Previous[n]) return Time + 1;
        // A steady level acts only when low.
        if (!level && !model.GetIOBit(i.INTF) && Condition(n, level, level)) return Time + 1;
    }
    return kNoEvent;
}

} // namespace zk
