#pragma once
#include "ResolveContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// A numbered group of I/O bits that together form one field (SM0, SM1, ...), found by
// its name prefix; the bits may lie in several registers.
class TIOBitsGroup {
public:
    struct TBit {
        std::string Name;
        int32_t Index = -1;
        int32_t IOAddress = -1;
        int32_t BitNumber = -1;     // 0..7 in its register
        int32_t RegisterSlot = -1;
    };
    struct TRegister {
        int32_t IOAddress = -1;
        uint8_t Value = 0;
        uint8_t Mask = 0;
    };

    TIOBitsGroup(std::string prefix, int32_t maxCount) : Prefix(std::move(prefix)), MaxCount(maxCount) {}

    std::string Prefix;
    int32_t MaxCount;
    int32_t Count = 0;
    std::vector<TBit> Bits;
    std::vector<TRegister> Registers;

    // False when the chip lacks bit 0 (the group is then empty).
    bool Resolve(const TResolveContext& context);
    // Per register: the bits of Value that fall in it and the mask of the group's bits.
    void SplitValue(uint32_t value);
};

} // namespace zk
