#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>

namespace zk {

class TChipReader;
class TCustomPins;
class TGeneratorChipFile;

// The external interrupts INT0 to INT7 and the pin-change interrupt.
class TCustomEI {
public:
    struct TInterrupt {
        int32_t INT = -1, INTF = -1, ISC0 = -1, ISC1 = -1;
        int32_t ISCCount = 0;
        int32_t Pin = -1;
        uint8_t AnyChange = 0;
    };

    uint8_t Present = 1;
    int32_t INT0IOAddress = -1;
    int32_t INTF0IOAddress = -1;
    int32_t ISCIOAddress[2] = {-1, -1};
    int32_t PCIE = -1, PCIF = -1;
    int32_t PINBIOAddress = -1;
    uint8_t ISCOnly[2] = {1, 1};
    std::array<TInterrupt, 8> Interrupts{};
    int32_t Count = 8;
    int32_t Type = 0;   // 0 reserved, 1 any logical change, 2 combination 0

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    void Resolve(const TResolveContext& context, const TCustomPins& pins);

    std::string SenseText(int32_t n, int32_t value) const;
    TValueList SenseList(int32_t n) const;

private:
    void NoteISCRegister(const TResolveContext& context, int32_t bit);
    bool IsForeignBit(int32_t bit) const;
};

} // namespace zk
