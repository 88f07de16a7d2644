#pragma once
#include "ResolveContext.h"

#include <cstdint>
#include <string>

namespace zk {

class TCustomPins;
class TCustomPorts;

// The serial peripheral interface.
class TCustomSPI {
public:
    uint8_t Present = 0;
    TIORegisterRef SPCR, SPSR, SPDR;
    int32_t SPR0 = -1, SPR1 = -1, CPHA = -1, CPOL = -1, MSTR = -1, DORD = -1, SPE = -1, SPIE = -1,
            SPI2X = -1, WCOL = -1, SPIF = -1;
    // DDxn bits of the pins' port bits.
    int32_t SSDDR = -1, SCKDDR = -1, MOSIDDR = -1, MISODDR = -1;
    int32_t SSPin = -1, SCKPin = -1, MOSIPin = -1, MISOPin = -1;

    void Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports);

    // CK divider of SPR choice I (0 for other choices).
    static int32_t ClockDivider(int32_t i, bool doubleSpeed);
    static TValueList ClockList();
    static std::string ModeText(bool master);
    static std::string OrderText(bool lsbFirst);
};

} // namespace zk
