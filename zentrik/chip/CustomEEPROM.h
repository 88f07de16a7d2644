#pragma once
#include "ResolveContext.h"

#include <cstdint>

namespace zk {

// The EEPROM's address, data and control registers.
class TCustomEEPROM {
public:
    uint8_t Present = 0;
    TIORegisterRef EEARL, EEARH, EEDR;
    int32_t EERE = -1, EEWE = -1, EEMWE = -1, EERIE = -1;
    int32_t AddressWidth = 1;

    void Resolve(const TResolveContext& context);
};

} // namespace zk
