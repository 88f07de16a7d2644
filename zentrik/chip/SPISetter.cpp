#include "SPISetter.h"

#include "Chip.h"

namespace zk {

bool TSPISetter::Present() const { return chip_.Components.SPI.Present != 0; }

void TSPISetter::Validate(TSetterRecord& record) const {
    for (int k : {SPIByte::MSTR, SPIByte::DORD})
        if (record[k] > 1) record.Set(k, 1);
}

std::array<int32_t, 4> TSPISetter::PinBits() const {
    const TCustomSPI& spi = chip_.Components.SPI;
    return {spi.SSDDR, spi.SCKDDR, spi.MOSIDDR, spi.MISODDR};
}

bool TSPISetter::DoubleSpeed(const TSetterRecord& record) const {
    return Has(chip_.Components.SPI.SPI2X) && record.IsSet(SPIByte::SPI2X);
}

void TSPISetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    const TCustomSPI& spi = chip_.Components.SPI;
    const auto pins = PinBits();
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (Has(pins[i]) && record.IsSet(SPIByte::DDSS + static_cast<int>(i))) lines.SetBit(BitName(pins[i]));
    uint32_t value = Has(spi.SPR0) ? record[SPIByte::SPR] << Position(spi.SPR0) : 0;
    const std::array<int32_t, 6> bits = {spi.CPHA, spi.CPOL, spi.MSTR, spi.DORD, spi.SPE, spi.SPIE};
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (record.IsSet(SPIByte::CPHA + static_cast<int>(i))) value |= Mask(bits[i]);
    lines.Write("SPCR", value);
    if (Has(spi.SPI2X)) lines.Add(std::string(record.IsSet(SPIByte::SPI2X) ? "1" : "0") + "->" + BitName(spi.SPI2X));
}

std::string TSPISetter::GetSummary(TSetterRecord& record) const {
    const bool fast = DoubleSpeed(record);
    std::string text = record.IsSet(SPIByte::SPE) ? "Enabled" : "Disabled";
    text += "\r\nClockRate: CK / " + std::to_string(TCustomSPI::ClockDivider(record[SPIByte::SPR], fast));
    text += "\r\nCPHA = " + std::to_string(record[SPIByte::CPHA]);
    text += "\r\nCPOL = " + std::to_string(record[SPIByte::CPOL]);
    text += "\r\n" + TCustomSPI::ModeText(record.IsSet(SPIByte::MSTR));
    text += "\r\n" + TCustomSPI::OrderText(record.IsSet(SPIByte::DORD));
    if (record.IsSet(SPIByte::SPIE)) text += "\r\nInterrupt enable";
    if (fast) text += "\r\nDouble speed";
    return text;
}

std::vector<TSetterControl> TSPISetter::Controls(const TSetterRecord& buffer) const {
    const TCustomSPI& spi = chip_.Components.SPI;
    TSetterControl clock = Box("SPRLabel", SPIByte::SPR, "Clock rate :");
    clock.Hint = "SPR";
    for (int i = 0; i < 4; ++i)
        clock.Texts.push_back("CK / " + std::to_string(TCustomSPI::ClockDivider(i, DoubleSpeed(buffer))));
    TSetterControl mode = Box("MSTRLabel", SPIByte::MSTR, "");
    mode.Hint = "MSTR";
    mode.Texts = {TCustomSPI::ModeText(false), TCustomSPI::ModeText(true)};
    TSetterControl order = Box("DORDLabel", SPIByte::DORD, "");
    order.Hint = "DORD";
    order.Texts = {TCustomSPI::OrderText(false), TCustomSPI::OrderText(true)};
    std::vector<TSetterControl> controls = {clock,
                                            mode,
                                            order,
                                            Box("CPHACheckBox", SPIByte::CPHA, "Clock Phase"),
                                            Box("CPOLCheckBox", SPIByte::CPOL, "Clock Polarity"),
                                            Box("SPECheckBox", SPIByte::SPE, "Enable"),
                                            Box("SPIECheckBox", SPIByte::SPIE, "Interrupt Enable"),
                                            Box("SPI2XCheckBox", SPIByte::SPI2X, "Double Speed", Has(spi.SPI2X))};
    const std::array<const char*, 4> pins = {"SS", "SCK", "MOSI", "MISO"};
    const auto bits = PinBits();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        TSetterControl pin = Box(std::string("DD_") + pins[i] + "CheckBox", SPIByte::DDSS + static_cast<int>(i),
                                 std::string("DD_") + pins[i]);
        pin.Hint = BitName(bits[i]);
        controls.push_back(pin);
    }
    return controls;
}

void TSPISetter::PageChanged(TSetterRecord& buffer, const TSetterRecord&) const {
    buffer = TSetterRecord::OfLength(RecordLength());
}

} // namespace zk
