#include "CustomAC.h"

#include "CustomPins.h"

#include <array>
#include <string_view>

namespace zk {

namespace {

constexpr std::array<std::string_view, 4> kACISTexts = {"Output Toggle", "(Reserved)", "Falling Output Edge",
                                                        "Rising Output Edge"};

} // namespace

void TcustomAC::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    *this = TcustomAC();
    ACSR = context.Register("ACSR");
    Present = ACSR.Present();
    if (!Present) return;
    ACIS0 = context.Bit("ACIS0");
    ACIC = context.Bit("ACIC");
    ACIE = context.Bit("ACIE");
    ACI = context.Bit("ACI");
    ACO = context.Bit("ACO");
    Bandgap = context.Bit({"ACBG", "AINBG", "GREF"});
    ACME = context.Bit("ACME");
    ACD = context.Bit("ACD");
    if (ACIS0 < 0) context.Warn("Can not detect ACIS");
    if (ACIE < 0) context.Warn("Can not detect ACIE");
    if (ACI < 0) context.Warn("Can not detect ACI");
    if (ACO < 0) context.Warn("Can not detect ACO");
    if (ACD < 0) context.Warn("Can not detect ACD");
    PlusPin = pins.FindInput("AC+");
    MinusPin = pins.FindInput("AC-");
    if (PlusPin < 0) context.Warn("Can not detect pin \"AC+\"");
    if (MinusPin < 0) context.Warn("Can not detect pin \"AC-\"");
}

TValueList TcustomAC::ACISList() {
    TValueList list;
    for (std::string_view text : kACISTexts) list.Texts.emplace_back(text);
    return list;
}

std::string TcustomAC::ACISText(int32_t i) {
    if (i < 0 || i >= static_cast<int32_t>(kACISTexts.size())) return "Bad ACIS Value : " + std::to_string(i);
    return "Interrupt sence : " + std::string(kACISTexts[i]);
}

TValueList TcustomAC::ADCChannelList() {
    TValueList list;
    for (int i = 0; i < 8; ++i) list.Texts.push_back("ADC" + std::to_string(i));
    return list;
}

} // namespace zk
