#pragma once
#include "CustomSetter.h"

namespace zk {

// The watchdog page: prescaler, enable and the change (or turn-off) enable in WDTCR.
class TWDTSetter final : public TCustomSetter {
public:
    explicit TWDTSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::WDT, 10) {}

    bool Present() const override;
    std::string Caption() const override { return "WDT"; }
    // "Turn-off Enable" or "Change Enable" by the chip's bit.
    std::string ChangeEnableCaption() const;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;
};

} // namespace zk
