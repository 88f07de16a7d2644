#pragma once
#include "CustomSetter.h"

namespace zk {

// The analog comparator page: ACSR in one write, then ACME set where it lies.
class TACSetter final : public TCustomSetter {
public:
    explicit TACSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::AC, 15) {}

    bool Present() const override;
    std::string Caption() const override { return "AC"; }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    struct TOption {
        const char* Name;
        const char* Caption;
        int32_t Bit;
    };
    // ACIC, ACIE, ACI, the internal reference, ACD and ACME, for bytes 2 to 7 in order.
    std::array<TOption, 6> Options() const;
};

} // namespace zk
