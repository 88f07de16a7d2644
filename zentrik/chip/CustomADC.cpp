#include "CustomADC.h"

#include "ChipReader.h"
#include "CustomCPU.h"
#include "CustomPins.h"
#include "GeneratorChipFiles.h"
#include "zentrik/workspace/XStr.h"

namespace zk {

namespace {

// Names of the multiplexer and reference choices: a power of two, at most this many.
constexpr int32_t kMaxNames = 256;
constexpr int kREFSWrapWidth = 20;

bool IsNameCount(int32_t count) { return count >= 0 && count <= kMaxNames && (count & (count - 1)) == 0; }

void GenerateNames(TGeneratorChipFile& generator, std::string_view key, const std::string& what) {
    generator.Expect(key);
    generator.ReadLine();
    const std::size_t count = generator.AppendCount();
    for (std::string line = generator.ReadLine(); line != "..."; line = generator.ReadLine()) {
        generator.AppendString(line);
        generator.IncrementCount(count);
    }
    const int32_t n = generator.CountAt(count);
    if (!IsNameCount(n)) TGeneratorChipFile::Fail("Bad " + what + " count (" + std::to_string(n) + ") in ADC");
}

std::vector<std::string> LoadNames(TChipReader& reader) {
    const int32_t count = reader.ReadCount(kMaxNames, 1);
    if (!IsNameCount(count)) TChipReader::Damaged();
    std::vector<std::string> names(count);
    for (std::string& name : names) name = reader.ReadString();
    return names;
}

} // namespace

TCustomADC::TCustomADC()
    : Prescalers{{{"Invalid", 0},
                  {"CK / 2", 2},
                  {"CK / 4", 4},
                  {"CK / 8", 8},
                  {"CK / 16", 16},
                  {"CK / 32", 32},
                  {"CK / 64", 64},
                  {"CK / 128", 128}}} {}

void TCustomADC::Generate(TGeneratorChipFile& generator) {
    generator.SkipToSection("Analog to Digital Convertor:");
    GenerateNames(generator, "MUX:", "MUX");
    GenerateNames(generator, "REFS:", "REFS");
    const std::string value = generator.ReadKeyString("PS=000:");
    if (value == "Invalid") generator.AppendInteger(0);
    else if (value == "2") generator.AppendInteger(1);
    else TGeneratorChipFile::Fail("Bad value of PS=000: \"" + value + "\"");
}

void TCustomADC::Load(TChipReader& reader) {
    MUXNames = LoadNames(reader);
    REFSNames = LoadNames(reader);
    PrescalerZero = reader.ReadInRange(0, 1);
}

void TCustomADC::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    Present = 0;
    ADCL = ADCH = ADCSR = ADMUX = {};
    ADPS0 = ADIE = ADIF = ADFR = ADSC = ADEN = ADLAR = REFS0 = -1;
    MUX.fill(-1);
    ChannelPins.fill(-1);
    MUXCount = 0;
    Suffix.clear();

    ADCL = context.Register("ADCL");
    ADCH = context.Register("ADCH");
    const TIORegisterRef adcsr = context.Register("ADCSR");
    const TIORegisterRef adcsra = context.Register("ADCSRA");
    ADCSR = adcsra.Index > adcsr.Index ? adcsra : adcsr;
    if (adcsra.Present()) Suffix = "A";
    ADMUX = context.Register("ADMUX");
    Present = ADCL.Present();
    if (!Present) return;
    if (!ADCH.Present()) context.Warn("Can not detect ADCH");
    if (!ADCSR.Present()) context.Warn("Can not detect ADSCR");
    if (!ADMUX.Present()) context.Warn("Can not detect ADMUX");

    for (int i = 0; i < 5; ++i) MUX[i] = context.Bit("MUX" + std::to_string(i));
    ADPS0 = context.Bit("ADPS0");
    ADIE = context.Bit("ADIE");
    ADIF = context.Bit("ADIF");
    ADFR = context.Bit("ADFR");
    ADSC = context.Bit("ADSC");
    ADEN = context.Bit("ADEN");
    ADLAR = context.Bit("ADLAR");
    REFS0 = context.Bit("REFS0");
    if (MUX[0] < 0) context.Warn("Can not Autodetect \"MUX\"");
    if (ADPS0 < 0) context.Warn("Can not Autodetect \"ADPS\"");
    if (ADIE < 0) context.Warn("Can not Autodetect \"ADIE\"");
    if (ADIF < 0) context.Warn("Can not Autodetect \"ADIF\"");
    if (ADSC < 0) context.Warn("Can not Autodetect \"ADSC\"");
    if (ADEN < 0) context.Warn("Can not Autodetect \"ADEN\"");

    CountMUXBits(context);
    ApplyPS0();
    for (int32_t pin = 0; pin < pins.Count(); ++pin)
        for (int c = 0; c < 8; ++c)
            if (pins.HasFunction(pin, "ADC" + std::to_string(c))) ChannelPins[c] = pin;
}

void TCustomADC::CountMUXBits(const TResolveContext& context) {
    MUXCount = 0;
    while (MUXCount < static_cast<int32_t>(MUX.size()) && MUX[MUXCount] >= 0) ++MUXCount;
    for (std::size_t i = MUXCount; i < MUX.size(); ++i)
        if (MUX[i] >= 0) {
            context.Warn("Bad MUX sequence (MUX" + std::to_string(i) + ")");
            break;
        }
}

void TCustomADC::ApplyPS0() {
    Prescalers[0] = PrescalerZero == 1 ? TPrescaler{"CK / 2", 2} : TPrescaler{"Invalid", 0};
}

std::string TCustomADC::PrescalerComment(const TCustomCPU& cpu, int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(Prescalers.size()) || Prescalers[i].Divider == 0) return "( )";
    return "( Clock frequency is " + std::to_string(cpu.ClockFrequency / Prescalers[i].Divider / 1000) + " kHz )";
}

TValueList TCustomADC::PrescalerList(const TCustomCPU& cpu) const {
    TValueList list;
    for (int32_t i = 0; i < static_cast<int32_t>(Prescalers.size()); ++i) {
        list.Texts.push_back(Prescalers[i].Text);
        list.Hints.push_back(PrescalerComment(cpu, i));
    }
    return list;
}

TValueList TCustomADC::MUXList() const {
    TValueList list;
    list.Texts = MUXNames;
    return list;
}

TValueList TCustomADC::REFSList() const {
    TValueList list;
    for (int32_t i = 0; i < static_cast<int32_t>(REFSNames.size()); ++i) list.Texts.push_back(REFSText(i, true));
    return list;
}

std::string TCustomADC::REFSText(int32_t i, bool wrap) const {
    if (i < 0 || i >= static_cast<int32_t>(REFSNames.size())) return {};
    return wrap ? TXStr::WrapText(REFSNames[i], kREFSWrapWidth) : REFSNames[i];
}

} // namespace zk
