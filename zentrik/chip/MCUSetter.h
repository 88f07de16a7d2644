#pragma once
#include "CustomSetter.h"

namespace zk {

// The sleep-mode page: SE and the sleep-mode bits, written or updated in place.
class TMCUSetter final : public TCustomSetter {
public:
    explicit TMCUSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::MCU, 30) {}

    bool Present() const override { return true; }
    std::string Caption() const override { return "MCU"; }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;
    bool SummaryChecksComponent() const override { return false; }
};

} // namespace zk
