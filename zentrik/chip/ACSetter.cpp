#include "ACSetter.h"

#include "Chip.h"

namespace zk {

namespace {

constexpr int kFirstOption = 2;
constexpr int kACMEByte = 7;

} // namespace

bool TACSetter::Present() const { return chip_.Components.AC.Present != 0; }

void TACSetter::Validate(TSetterRecord& record) const { record.LimitChoice(1, 4); }

std::array<TACSetter::TOption, 6> TACSetter::Options() const {
    const TcustomAC& ac = chip_.Components.AC;
    return {{{"ACICCheckBox", "Input Capture Enable", ac.ACIC},
             {"ACIECheckBox", "Interrupt Enable", ac.ACIE},
             {"ACICheckBox", "Clear Interrupt Flag", ac.ACI},
             {"ACBGCheckBox", "Connect the positive input to the internal voltage reference", ac.Bandgap},
             {"ACDCheckBox", "Disable", ac.ACD},
             {"ACMECheckBox", "ADC multiplexer Enable for negative input", ac.ACME}}};
}

void TACSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    const TcustomAC& ac = chip_.Components.AC;
    uint32_t value = Has(ac.ACIS0) ? record[1] << Position(ac.ACIS0) : 0;
    const auto options = Options();
    for (int i = 0; i < 5; ++i)
        if (record.IsSet(kFirstOption + i)) value |= Mask(options[static_cast<std::size_t>(i)].Bit);
    lines.Write("ACSR", value);
    if (Has(ac.ACME) && record.IsSet(kACMEByte)) {
        const std::string port = "p" + std::to_string(BitIOAddress(ac.ACME));
        lines.Add(port + "->r16");
        lines.Add("r16 ! " + HexByte(Mask(ac.ACME)));
        lines.Add("r16->" + port);
    }
}

std::string TACSetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    std::string text = TcustomAC::ACISText(record[1]);
    const auto options = Options();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (Has(options[i].Bit) && record.IsSet(kFirstOption + static_cast<int>(i)))
            text += std::string("\r\n") + options[i].Caption;
    return text;
}

std::vector<TSetterControl> TACSetter::Controls(const TSetterRecord&) const {
    const TcustomAC& ac = chip_.Components.AC;
    TSetterControl mode = Box("ACISLabel", 1, "Interrupt Mode:", Has(ac.ACIS0));
    mode.Hint = "ACIS";
    mode.Texts = TcustomAC::ACISList().Texts;
    std::vector<TSetterControl> controls = {mode};
    const auto options = Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        TSetterControl box = Box(options[i].Name, kFirstOption + static_cast<int>(i), options[i].Caption,
                                 Has(options[i].Bit));
        box.Hint = options[i].Bit == ac.Bandgap ? ac.BandgapName : BitName(options[i].Bit);
        controls.push_back(box);
    }
    return controls;
}

} // namespace zk
