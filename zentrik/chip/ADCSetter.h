#pragma once
#include "CustomSetter.h"

namespace zk {

// Record bytes of the ADC page.
namespace ADCByte {
constexpr int ADPS = 1, ADIE = 2, ADIF = 3, ADFR = 4, ADSC = 5, ADEN = 6, MUX = 7, ADLAR = 8, REFS = 9,
              WriteADCSR = 10, WriteADMUX = 11;
}

// The ADC page: ADMUX and the control and status register.
class TADCSetter final : public TCustomSetter {
public:
    explicit TADCSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::ADC, 20) {}

    bool Present() const override;
    std::string Caption() const override { return "ADC"; }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;

    // The ADC clock of the chosen prescaler: "( Valid )" for 50 to 200 kHz, "( )" for a
    // choice that divides by 0, else the range text; Valid tells which colour it takes.
    struct TClockCheck {
        std::string Text;
        bool Valid;
    };
    TClockCheck CheckClock(const TSetterRecord& buffer) const;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    int PrescalerCount() const;
};

} // namespace zk
