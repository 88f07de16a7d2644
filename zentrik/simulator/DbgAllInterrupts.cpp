#include "DbgAllInterrupts.h"

#include <algorithm>

#include "InstructionSet.h"

namespace zk {

std::vector<std::string> TDbgAllInterrupts::Bind() {
    auto& vectors = chip_.Interrupts;
    for (TInterruptRecord& v : vectors) v.EnableBit = v.FlagBit = v.Pin = -1;

    const int32_t chipBits = std::min<int32_t>(chip_.ChipIOBitCount, static_cast<int32_t>(chip_.IOBits.size()));
    for (int32_t b = 0; b < chipBits; ++b) {
        const TIOBitRecord& bit = chip_.IOBits[b];
        for (TInterruptRecord& v : vectors) {
            if (bit.Name == v.Name) v.EnableBit = b;
            if (!v.FlagName.empty() && bit.Name == v.FlagName) {
                v.FlagBit = b;
                const int32_t address = bit.IOAddress + chip_.IORegisters.PortsOrg;
                if (v.ActiveLevel != 0 && address >= 0 && address < chip_.SRAM.SRAMSize)
                    chip_.SRAM.WriteOneClears[address] |= static_cast<uint8_t>(1 << bit.Bit);
            }
        }
    }
    if (pins_) {
        for (int32_t p = 0; p < pins_->PinCount(); ++p)
            for (TInterruptRecord& v : vectors)
                if (!v.PinFunction.empty() && pins_->HasFunction(p, v.PinFunction)) v.Pin = p;
        for (const TInterruptRecord& v : vectors) pins_->Watch(v.Pin);
    }

    ResolveSources();
    std::vector<std::string> messages;
    for (const TInterruptRecord& v : vectors) {
        if (IsResetVector(v)) continue;
        if (v.EnableBit == -1) messages.push_back("Can not detect Interrupt Enable of \"" + v.Caption + "\"");
        if (v.FlagBit == -1 && v.Pin == -1)
            messages.push_back("Can not detect Interrupt Flag of \"" + v.Caption + "\"");
    }
    return messages;
}

void TDbgAllInterrupts::ResolveSources() {
    sources_.clear();
    const int32_t org = chip_.IORegisters.PortsOrg;
    const auto count = static_cast<int32_t>(chip_.Interrupts.size());
    for (int32_t i = 0; i < count; ++i) {
        const TInterruptRecord& v = chip_.Interrupts[i];
        if (IsResetVector(v) || v.EnableBit < 0) continue;
        const TIOBitRecord& enable = chip_.IOBits[v.EnableBit];
        TSource source{i, enable.IOAddress + org, static_cast<uint8_t>(1 << enable.Bit)};
        if (v.FlagBit >= 0) {
            const TIOBitRecord& flag = chip_.IOBits[v.FlagBit];
            source.FlagAddress = flag.IOAddress + org;
            source.FlagMask = static_cast<uint8_t>(1 << flag.Bit);
        } else if (v.Pin < 0) {
            continue;   // never pending
        }
        source.Pin = v.Pin;
        source.ActiveHigh = v.ActiveLevel != 0;
        sources_.push_back(source);
    }
}

bool TDbgAllInterrupts::IsResetVector(const TInterruptRecord& vector) { return vector.VectorAddress == 0; }

bool TDbgAllInterrupts::IsPending(int32_t vector) const {
    const TInterruptRecord& v = chip_.Interrupts[vector];
    if (IsResetVector(v) || !chip_.GetIOBit(v.EnableBit)) return false;
    if (v.FlagBit != -1) return chip_.GetIOBit(v.FlagBit) == (v.ActiveLevel != 0);
    return v.Pin != -1 && pins_ && PinRequest(v.Pin, v.ActiveLevel != 0);
}

bool TDbgAllInterrupts::PinRequest(int32_t pin, bool activeHigh) const {
    if (requests_)
        if (const int32_t latched = requests_->Request(pin); latched >= 0) return latched != 0;
    return pins_->GetPinLevel(pin) == activeHigh;
}

int32_t TDbgAllInterrupts::FirstPending() const {
    const uint8_t* data = chip_.SRAM.Values.data();
    for (const TSource& s : sources_) {
        if (!(data[s.EnableAddress] & s.EnableMask)) continue;
        if (s.FlagAddress >= 0 ? ((data[s.FlagAddress] & s.FlagMask) != 0) == s.ActiveHigh
                               : pins_ && PinRequest(s.Pin, s.ActiveHigh))
            return s.Vector;
    }
    return -1;
}

bool TDbgAllInterrupts::Dispatch(TDbgCPU& cpu) {
    if (!(cpu.GetSREG() & sreg::I)) return false;
    const int32_t vector = FirstPending();
    if (vector < 0) return false;
    Take(cpu, vector);
    return true;
}

void TDbgAllInterrupts::Take(TDbgCPU& cpu, int32_t vector) {
    const TInterruptRecord& v = chip_.Interrupts[vector];
    cpu.SetSREG(cpu.GetSREG() & ~sreg::I);
    // Only a flag that is active at 1 goes back by itself: an active-at-0 flag (EEPROM
    // ready, SPM ready) is the state of a control bit that entry must not set.
    if (v.ClearOnEntry && v.ActiveLevel != 0) chip_.SetIOBit(v.FlagBit, false);
    if (v.FlagBit < 0 && v.Pin >= 0 && requests_) requests_->Taken(v.Pin);
    cpu.IOTouched = true;
    if (cpu.Sleeping) {
        cpu.Sleeping = false;
        cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    }
    cpu.PushReturnAddress(0);
    cpu.PC = static_cast<uint16_t>(v.VectorAddress);
    cpu.SetBusy(4);
}

} // namespace zk
