#include "DbgEI.h"

#include <algorithm>

namespace zk {

void TDbgEI::Bind(std::vector<std::string>&) {
    const TCustomEI& ei = chip_.Components.EI;
    const TWComponents& model = chip_.Model;
    Previous.assign(static_cast<size_t>(std::max(ei.Count, 0)), 0);
    Latched.assign(Previous.size(), 0);
    sensed_.clear();
    for (int32_t n = 0; n < static_cast<int32_t>(Previous.size()); ++n) {
        const TCustomEI::TInterrupt& i = ei.Interrupts[n];
        if (i.ISCCount == 0 || i.Pin < 0) continue;
        sensed_.push_back({n, i.Pin, model.IOBitRef(i.INTF), model.IOBitRef(i.ISC0), model.IOBitRef(i.ISC1),
                           i.ISCCount == 1, i.AnyChange != 0, i.INTF < 0});
        WatchFlag(i.INTF);
        pins_.Watch(i.Pin);
    }
    // PINB's byte follows every pin of its port.
    if (PINB() >= 0)
        for (int32_t pin = 0; pin < pins_.PinCount(); ++pin) pins_.Watch(pin);
    pins_.AddListener(this);
}

void TDbgEI::ResetState() {
    std::fill(Previous.begin(), Previous.end(), 0);
    std::fill(Latched.begin(), Latched.end(), 0);
    LastPINB = 0;
}

int32_t TDbgEI::PINB() const {
    const TCustomEI& ei = chip_.Components.EI;
    const TWComponents& model = chip_.Model;
    if (ei.PCIE < 0 || ei.PINBIOAddress < 0) return -1;
    return model.SRAM.Values[ei.PINBIOAddress + model.IORegisters.PortsOrg];
}

int32_t TDbgEI::Sense(const TSensed& i) const {
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    return i.ISC0.Get(data) | (i.ISC1.Get(data) << 1);
}

bool TDbgEI::Condition(const TSensed& i, uint8_t previous, uint8_t level) const {
    const int32_t sense = Sense(i);
    if (i.OneBit) return sense == 0 ? previous && !level : !previous && level;
    switch (sense) {
    case 0: return !level;
    case 1: return i.AnyChange && level != previous;
    case 2: return previous && !level;
    default: return !previous && level;
    }
}

bool TDbgEI::LowLevel(const TSensed& i) const { return !i.OneBit && Sense(i) == 0; }

const TDbgEI::TSensed* TDbgEI::LatchOf(int32_t pin) const {
    for (const TSensed& i : sensed_)
        if (i.Latches && i.Pin == pin) return &i;
    return nullptr;
}

int32_t TDbgEI::Request(int32_t pin) const {
    const TSensed* i = LatchOf(pin);
    if (!i || LowLevel(*i)) return -1;
    return Latched[i->Index];
}

void TDbgEI::Taken(int32_t pin) {
    if (const TSensed* i = LatchOf(pin)) Latched[i->Index] = 0;
}

bool TDbgEI::Tick() {
    const TCustomEI& ei = chip_.Components.EI;
    TWComponents& model = chip_.Model;
    if (const int32_t pinb = PINB(); pinb >= 0) {
        if (pinb != LastPINB) model.SetIOBit(ei.PCIF, true);
        LastPINB = static_cast<uint8_t>(pinb);
    }
    for (const TSensed& i : sensed_) {
        const uint8_t level = pins_.PinLevel(i.Pin);
        if (Condition(i, Previous[i.Index], level)) {
            if (!i.Latches)
                model.SetIOBit(ei.Interrupts[i.Index].INTF, true);
            else if (!LowLevel(i))
                Latched[i.Index] = 1;
        }
        Previous[i.Index] = level;
    }
    return false;
}

// Quiet while every pin keeps its level, PINB its byte and no low level finds its flag
// cleared: a flagless low level is the dispatcher's to read.
uint64_t TDbgEI::NextEvent() const {
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    if (const int32_t pinb = PINB(); pinb >= 0 && pinb != LastPINB) return Time + 1;
    for (const TSensed& i : sensed_) {
        const uint8_t level = pins_.PinLevel(i.Pin);
        if (level != Previous[i.Index]) return Time + 1;
        // A steady level acts only when low.
        if (!level && !i.Latches && !i.INTF.Get(data) && Condition(i, level, level)) return Time + 1;
    }
    return kNoEvent;
}

} // namespace zk
