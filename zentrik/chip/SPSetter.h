#pragma once
#include "CustomSetter.h"

namespace zk {

class TXStr;

// The stack-pointer page: the end address of SRAM (N = 0) or a value (N = 2).
class TSPSetter final : public TCustomSetter {
public:
    explicit TSPSetter(const TChip& chip) : TCustomSetter(chip, SetterPage::SP, 0) {}

    bool Present() const override;
    std::string Caption() const override { return "SP"; }
    // The last address of the data space.
    uint32_t EndOfSRAM() const;
    // "Load end address of SRAM: ($10FF)".
    std::string EndAddressCaption() const;
    // The record of a value typed into the value field, read as the line scanner reads
    // values; the scanner's error passes on. Only the low 16 bits are kept.
    static TSetterRecord ValueRecord(TXStr& scanner, const std::string& text);
    // The record of the end-address box.
    static TSetterRecord EndAddressRecord() { return {}; }
    // The text of the value field for a record.
    std::string ValueText(const TSetterRecord& record) const;

    std::vector<TSetterControl> Controls(const TSetterRecord& buffer) const override;
    TSetterRecord Load(const TSetterRecord& object) const override { return object; }
    TSetterRecord Save(const TSetterRecord& buffer) const override { return buffer; }

protected:
    void MakeLines(TSetterRecord& record, TSetterLines& lines) const override;
    std::string GetSummary(TSetterRecord& record) const override;

private:
    uint32_t Value(const TSetterRecord& record) const;
};

} // namespace zk
