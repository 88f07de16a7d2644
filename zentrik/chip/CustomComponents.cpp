#include "CustomComponents.h"

#include "ChipReader.h"
#include "GeneratorChipFiles.h"

namespace zk {

void TCustomComponents::Generate(TGeneratorChipFile& generator) {
    TCustomCPU::Generate(generator);
    TCustomADC::Generate(generator);
    TCustomTimers::Generate(generator);
    TCustomPins::Generate(generator);
    TCustomEI::Generate(generator);
    TCustomSM::Generate(generator);
}

void TCustomComponents::Load(TChipReader& reader) {
    CPU.Load(reader);
    ADC.Load(reader);
    Timers.Load(reader);
    Pins.Load(reader);
    EI.Load(reader);
    SM.Load(reader);
}

void TCustomComponents::Resolve(const TResolveContext& context) {
    PComponents.Resolve(context);
    Ports.Resolve(context, Pins);
    SP.Resolve(context);
    Timers.Resolve(context, Pins);
    WDT.Resolve(context);
    CPU.Resolve(context);
    ADC.Resolve(context, Pins);
    USARTs.Resolve(context, Pins, Ports);
    SPI.Resolve(context, Pins, Ports);
    AC.Resolve(context, Pins);
    EI.Resolve(context, Pins);
    SM.Resolve(context);
    EEPROM.Resolve(context);
}

void TCustomComponents::ClearBitList(std::span<int32_t> list) {
    for (int32_t& entry : list) entry = -1;
}

int32_t TCustomComponents::CountBitSequence(const TResolveContext& context, std::span<const int32_t> list,
                                            const std::string& message) {
    int32_t count = 0;
    while (count < static_cast<int32_t>(list.size()) && list[count] >= 0) ++count;
    for (std::size_t i = count; i < list.size(); ++i)
        if (list[i] >= 0) context.Warn(message);
    return count;
}

} // namespace zk
