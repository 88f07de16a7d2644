#include "IOBitsGroup.h"

#include "WComponents.h"

namespace zk {

bool TIOBitsGroup::Resolve(const TResolveContext& context) {
    Count = 0;
    Registers.clear();
    Bits.assign(MaxCount > 0 ? MaxCount : 0, TBit());
    for (int32_t i = 0; i < static_cast<int32_t>(Bits.size()); ++i) Bits[i].Name = Prefix + std::to_string(i);
    if (Bits.empty()) return false;

    const auto& ioBits = context.Model.IOBits;
    for (int32_t i = 0; i < static_cast<int32_t>(ioBits.size()); ++i) {
        if (ioBits[i].Name == Bits[0].Name) Bits[0].Index = i;
        else if (ioBits[i].Name == Prefix) {
            Bits[0].Index = i;
            Bits[0].Name = Prefix;
        }
    }
    if (Bits[0].Index < 0) {
        Bits.clear();
        return false;
    }
    context.Note(Bits[0].Index);
    for (std::size_t b = 1; b < Bits.size(); ++b) Bits[b].Index = context.Bit(Bits[b].Name);

    while (Count < static_cast<int32_t>(Bits.size()) && Bits[Count].Index >= 0) ++Count;
    for (std::size_t b = Count; b < Bits.size(); ++b)
        if (Bits[b].Index >= 0) context.Warn("Error of IOBit sequence for \"" + Bits[b].Name + "\"");
    Bits.resize(Count);

    for (TBit& bit : Bits) {
        const TIOBitRecord& record = ioBits[bit.Index];
        bit.IOAddress = record.IOAddress;
        bit.BitNumber = record.Bit;
        bit.RegisterSlot = -1;
        for (std::size_t slot = 0; slot < Registers.size(); ++slot)
            if (Registers[slot].IOAddress == record.IOAddress) bit.RegisterSlot = static_cast<int32_t>(slot);
        if (bit.RegisterSlot < 0) {
            bit.RegisterSlot = static_cast<int32_t>(Registers.size());
            Registers.push_back({record.IOAddress, 0, 0});
        }
    }
    return true;
}

void TIOBitsGroup::SplitValue(uint32_t value) {
    for (TRegister& reg : Registers) reg.Value = reg.Mask = 0;
    for (int32_t i = 0; i < Count && i < static_cast<int32_t>(Bits.size()); ++i) {
        const TBit& bit = Bits[i];
        if (bit.RegisterSlot < 0 || bit.RegisterSlot >= static_cast<int32_t>(Registers.size())) continue;
        const auto mask = static_cast<uint8_t>(1u << (bit.BitNumber & 7));
        TRegister& reg = Registers[bit.RegisterSlot];
        reg.Mask |= mask;
        if (i < 32 && (value >> i) & 1) reg.Value |= mask;
    }
}

} // namespace zk
