#include "WDTSetter.h"

#include "Chip.h"

namespace zk {

bool TWDTSetter::Present() const { return chip_.Components.WDT.Present != 0; }

std::string TWDTSetter::ChangeEnableCaption() const {
    return chip_.Components.WDT.ChangeEnableIsWDTOE ? "Turn-off Enable" : "Change Enable";
}

std::vector<TSetterControl> TWDTSetter::Controls(const TSetterRecord&) const {
    const TCustomWDT& wdt = chip_.Components.WDT;
    TSetterControl prescaler = Box("WDP_Label", 1, "Prescaler :");
    prescaler.Hint = "WDP";
    prescaler.Texts = TCustomWDT::PrescalerList(chip_.Components.CPU).Texts;
    TSetterControl vcc = Box("WDTCPUOptionsLabel", 0, chip_.Components.CPU.VccText());
    return {prescaler, Box("WDECheckBox", 2, "Enable", Has(wdt.WDE)),
            Box("WDCECheckBox", 3, ChangeEnableCaption(), Has(wdt.ChangeEnable)), vcc};
}

void TWDTSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    const TCustomWDT& wdt = chip_.Components.WDT;
    const std::string name = RegisterName(wdt.WDTCR);
    uint32_t value = Has(wdt.WDP0) ? record[1] << Position(wdt.WDP0) : 0;
    if (record.IsSet(2)) value |= Mask(wdt.WDE);
    if (record.IsSet(3)) value |= Mask(wdt.ChangeEnable);
    // A write without the timed sequence cannot change the prescaler (WDCE) nor stop a
    // running watchdog (WDTOE): open the four-cycle window first, back to back.
    const bool wdce = Has(wdt.ChangeEnable) && !wdt.ChangeEnableIsWDTOE;
    const bool turnOff = Has(wdt.ChangeEnable) && wdt.ChangeEnableIsWDTOE && !record.IsSet(2) && record.IsSet(3);
    if (wdce || turnOff) {
        lines.Write(name, Mask(wdt.ChangeEnable) | Mask(wdt.WDE));
        value &= ~static_cast<uint32_t>(Mask(wdt.ChangeEnable));
    }
    lines.Write(name, value);
}

std::string TWDTSetter::GetSummary(TSetterRecord& record) const {
    const TCustomWDT& wdt = chip_.Components.WDT;
    std::string text = record.IsSet(2) ? "Enable\r\n" : "";
    text += "Prescaler: " + TCustomWDT::PrescalerText(chip_.Components.CPU, record[1]);
    if (Has(wdt.ChangeEnable) && record.IsSet(3)) text += "\r\n" + ChangeEnableCaption();
    return text;
}

} // namespace zk
