#include "CustomSPI.h"

#include "CustomPins.h"

#include <array>
#include <string_view>

namespace zk {

void TCustomSPI::Resolve(const TResolveContext& context, const TCustomPins& pins, const TCustomPorts& ports) {
    *this = TCustomSPI();
    SPCR = context.Register("SPCR");
    SPSR = context.Register("SPSR");
    SPDR = context.Register("SPDR");
    Present = SPDR.Present();
    if (!Present) return;
    if (!SPCR.Present()) context.Warn("Can not Autodetect SPCR in TCustomSPI");
    if (!SPSR.Present()) context.Warn("Can not Autodetect SPSR in TCustomSPI");

    const std::array<std::pair<std::string_view, int32_t*>, 11> bits = {{{"SPR0", &SPR0},
                                                                         {"SPR1", &SPR1},
                                                                         {"CPHA", &CPHA},
                                                                         {"CPOL", &CPOL},
                                                                         {"MSTR", &MSTR},
                                                                         {"DORD", &DORD},
                                                                         {"SPE", &SPE},
                                                                         {"SPIE", &SPIE},
                                                                         {"SPI2X", &SPI2X},
                                                                         {"WCOL", &WCOL},
                                                                         {"SPIF", &SPIF}}};
    for (const auto& [name, field] : bits) {
        *field = context.Bit(name);
        if (*field < 0 && name != "SPI2X") context.Warn("Can not find \"" + std::string(name) + "\" for CustomSPI");
    }

    SSPin = pins.FindInput("SS");
    SCKPin = pins.FindInput("SCK");
    MOSIPin = pins.FindInput("MOSI");
    MISOPin = pins.FindInput("MISO");
    const auto warn = [&context](const char* kind, const char* name) {
        context.Warn("Can not find " + std::string(kind) + " \"" + name + "\" for CustomSPI");
    };
    if (SSPin < 0) warn("input", "SS");
    if (SCKPin < 0) warn("input", "SCK");
    if (pins.FindOutput("SCK") < 0) warn("output", "SCK");
    if (MOSIPin < 0) warn("input", "MOSI");
    if (pins.FindOutput("MOSI") < 0) warn("output", "MOSI");
    if (MISOPin < 0) warn("input", "MISO");
    if (pins.FindOutput("MISO") < 0) warn("output", "MISO");

    SSDDR = ports.DDRBitOfPin(pins, SSPin);
    SCKDDR = ports.DDRBitOfPin(pins, SCKPin);
    MOSIDDR = ports.DDRBitOfPin(pins, MOSIPin);
    MISODDR = ports.DDRBitOfPin(pins, MISOPin);
}

int32_t TCustomSPI::ClockDivider(int32_t i, bool doubleSpeed) {
    static constexpr std::array<int32_t, 4> kDividers = {4, 16, 64, 128};
    if (i < 0 || i >= 4) return 0;
    return doubleSpeed ? kDividers[i] / 2 : kDividers[i];
}

TValueList TCustomSPI::ClockList() {
    TValueList list;
    for (int32_t i = 0; i < 4; ++i) list.Texts.push_back("CK / " + std::to_string(ClockDivider(i, false)));
    return list;
}

std::string TCustomSPI::ModeText(bool master) { return master ? "Master" : "Slave"; }

std::string TCustomSPI::OrderText(bool lsbFirst) {
    return lsbFirst ? "LSB is transmitted first" : "MSB is transmitted first";
}

} // namespace zk
