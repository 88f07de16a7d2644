#pragma once
#include "CustomSetter.h"

namespace zk {

// Record bytes of the SPI page.
namespace SPIByte {
constexpr int SPR = 1, CPHA = 2, CPOL = 3, MSTR = 4, DORD = 5, SPE = 6, SPIE = 7, SPI2X = 8, DDSS = 9;
}

// The SPI page: the pin directions, SPCR and SPI2X.
class TSPISetter final : public TCustomSetter {
public:
    explicit TSPISetter(const TChip& chip) : TCustomSetter(chip, SetterPage::SPI, 20) {}

    bool Present() const override;
    std::string Caption() const override { return "SPI"; }
    void Validate(TSetterRecord& record) const override;
    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    // Selecting the tab starts from the defaults, whatever was loaded.
    void PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const override;

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    // The DDR bits of SS, SCK, MOSI and MISO.
    std::array<int32_t, 4> PinBits() const;
    bool DoubleSpeed(const TSetterRecord& record) const;
};

} // namespace zk
