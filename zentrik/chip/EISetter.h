#pragma once
#include "CustomSetter.h"

namespace zk {

// Record bytes of the external-interrupt page.
namespace EIByte {
constexpr int INT0 = 1, INTF0 = 17, ISC0 = 25, WriteMask = 41, WriteFlags = 42, WriteA = 43, WriteB = 44,
              Update = 45, PCIE = 46, PCIF = 47;
}

// The external-interrupt page: sense control in control registers A and B, then the
// flags cleared, then the enables.
class TEISetter final : public TCustomSetter {
public:
    explicit TEISetter(const TChip& chip) : TCustomSetter(chip, SetterPage::EI, 60) {}

    bool Present() const override { return true; }
    std::string Caption() const override { return "EXT INT"; }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;
    // The choice between updating and setting the control registers is offered where an
    // existing control register holds bits other than sense bits.
    bool OffersUpdate() const;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    bool InControlRegister(int n, int slot) const;
};

} // namespace zk
