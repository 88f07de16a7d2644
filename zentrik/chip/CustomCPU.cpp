#include "CustomCPU.h"

#include "ChipReader.h"
#include "GeneratorChipFiles.h"
#include "Mnemonics.h"
#include "common/IniFile.h"

#include <array>
#include <string_view>

namespace zk {

void TCustomCPU::Generate(TGeneratorChipFile& generator) {
    generator.SkipToSection("CPU:");
    generator.Expect("InternalClock:");
    generator.ReadDecInteger();
    generator.ReadDecInteger();
}

void TCustomCPU::Load(TChipReader& reader) {
    InternalClock5V = reader.ReadInteger();
    InternalClock3V = reader.ReadInteger();
}

void TCustomCPU::Resolve(const TResolveContext& context) {
    RAMPZ = context.Register("RAMPZ");
    SREG = context.Register("SREG");
    if (!SREG.Present()) context.Warn("Internal Error. Can not find SREG in CustomCPU");
    CheckELPM(context);
}

void TCustomCPU::CheckELPM(const TResolveContext& context) const {
    if (RAMPZ.Present()) return;
    static constexpr std::array<std::string_view, 5> kELPM = {"ELPM", "ELPM[Z]", "ELPM->R", "ELPM[Z]->R",
                                                              "ELPM[Z++]->R"};
    for (const TChipMnemonic& row : context.Mnemonics.Table(TMnemonicTable::Operations))
        for (std::string_view signature : kELPM)
            if (row.Signature == signature)
                context.Warn("Internal error: \"" + std::string(signature) + "\" without \"RAMPZ\"");
}

int64_t TCustomCPU::WatchdogTimeBase() const {
    int64_t clock = 0;
    if (OperatingVoltage == 0) clock = InternalClock5V;
    else if (OperatingVoltage == 1) clock = InternalClock3V;
    else return 0;
    return clock * 1000 / 2048;
}

std::string TCustomCPU::VccText() const {
    if (OperatingVoltage == 0) return "( Vcc = 5.0 V )";
    if (OperatingVoltage == 1) return "( Vcc = 3.0 V )";
    return {};
}

std::string TCustomCPU::ClockText() const {
    return "( CUP clock frequency is " + std::to_string(ClockFrequency) + " Hz )";
}

void TCustomCPU::SaveToIni(TIniFile& ini) const {
    ini.WriteInteger("CPU", "Clock Frequency", ClockFrequency);
    ini.WriteInteger("CPU", "Operating Voltage", OperatingVoltage);
}

void TCustomCPU::LoadFromIni(const TIniFile& ini) {
    // The file is outside input: a clock of 0 would divide later.
    const int32_t clock = ini.ReadInteger("CPU", "Clock Frequency", kDefaultClock);
    ClockFrequency = clock >= 1 && clock <= kMaxClock ? clock : kDefaultClock;
    const int32_t vcc = ini.ReadInteger("CPU", "Operating Voltage", 0);
    OperatingVoltage = static_cast<uint8_t>(vcc == 1 ? 1 : 0);
}

void T_PullUp::Resolve(const TResolveContext& context) {
    PUDBit = context.Bit("PUD");
    PUDAddress = context.BitIOAddress(PUDBit);
}

void TTWI::Resolve(const TResolveContext& context) {
    *this = TTWI();
    const auto find = [&context](std::string_view name) {
        const TIORegisterRef ref = context.Register(name);
        return TRegister{ref.Index, context.RegisterIOAddress(ref.Index)};
    };
    TWCR = find("TWCR");
    TWDR = find("TWDR");
    TWAR = find("TWAR");
    TWSR = find("TWSR");
    Present = TWDR.Index >= 0;
    if (!Present) return;
    if (TWCR.Index < 0) context.Warn("TWCR not detected in TTWI");
    if (TWAR.Index < 0) context.Warn("TWAR not detected in TTWI");
    if (TWSR.Index < 0) context.Warn("TWSR not detected in TTWI");
    const std::array<std::pair<std::string_view, int32_t*>, 10> bits = {{{"TWIE", &TWIE},
                                                                         {"TWEN", &TWEN},
                                                                         {"TWWC", &TWWC},
                                                                         {"TWSTO", &TWSTO},
                                                                         {"TWSTA", &TWSTA},
                                                                         {"TWEA", &TWEA},
                                                                         {"TWINT", &TWINT},
                                                                         {"TWGCE", &TWGCE},
                                                                         {"TWS3", &TWS3},
                                                                         {"TWPS0", &TWPS0}}};
    for (const auto& [name, field] : bits) {
        *field = context.Bit(name);
        if (*field < 0 && name != "TWPS0") context.Warn("\"" + std::string(name) + "\" not detected in TWI");
    }
}

} // namespace zk
