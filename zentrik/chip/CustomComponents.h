#pragma once
#include "CustomAC.h"
#include "CustomADC.h"
#include "CustomCPU.h"
#include "CustomEEPROM.h"
#include "CustomEI.h"
#include "CustomPins.h"
#include "CustomSM.h"
#include "CustomSP.h"
#include "CustomSPI.h"
#include "CustomTimers.h"
#include "CustomUSARTs.h"
#include "CustomWDT.h"

#include <span>
#include <string>

namespace zk {

// Every peripheral descriptor of the loaded chip and the three phases that fill them:
// Generate (text description to chip file), Load (chip file) and Resolve (names to
// register, bit and pin indices).
class TCustomComponents {
public:
    TCustomCPU CPU;
    TPComponents PComponents;
    TCustomSP SP;
    TCustomTimers Timers;
    TCustomWDT WDT;
    TCustomADC ADC;
    TCustomUSARTs USARTs;
    TCustomPins Pins;
    TCustomPorts Ports;
    TCustomSPI SPI;
    TcustomAC AC;
    TCustomEI EI;
    TCustomSM SM;
    TCustomEEPROM EEPROM;

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    // The pull-up and TWI descriptors, then every peripheral.
    void Resolve(const TResolveContext& context);

    // Every entry -1.
    static void ClearBitList(std::span<int32_t> list);
    // Leading entries that are not -1; every later entry that is not -1 shows Message once.
    static int32_t CountBitSequence(const TResolveContext& context, std::span<const int32_t> list,
                                    const std::string& message);
};

} // namespace zk
