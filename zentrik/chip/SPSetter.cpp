#include "SPSetter.h"

#include "Chip.h"
#include "zentrik/workspace/XStr.h"

namespace zk {

bool TSPSetter::Present() const { return chip_.Components.SP.Present != 0; }

uint32_t TSPSetter::EndOfSRAM() const {
    return chip_.Model.SRAM.SRAMSize > 0 ? static_cast<uint32_t>(chip_.Model.SRAM.SRAMSize - 1) : 0;
}

std::string TSPSetter::EndAddressCaption() const {
    return "Load end address of SRAM: ($" + HexText(EndOfSRAM()) + ")";
}

TSetterRecord TSPSetter::ValueRecord(TXStr& scanner, const std::string& text) {
    const auto value = static_cast<uint64_t>(scanner.TextToValue(text));
    return TSetterRecord({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

std::string TSPSetter::ValueText(const TSetterRecord& record) const { return "$" + HexText(Value(record)); }

uint32_t TSPSetter::Value(const TSetterRecord& record) const {
    return record.Length() == 0 ? EndOfSRAM() : static_cast<uint32_t>(record[1] | record[2] << 8);
}

std::vector<TSetterControl> TSPSetter::Controls(const TSetterRecord& buffer) const {
    const bool end = buffer.Length() == 0;
    TSetterControl box = Box("SP0CheckBox", 0, EndAddressCaption());
    box.Checked = end;
    TSetterControl value = Box("SPValueEdit", 0, ValueText(buffer), !end);
    return {box, Box("SPValueLabel", 0, "Load value:", !end), value};
}

void TSPSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    const uint32_t value = Value(record);
    // SPL before SPH, at their fixed I/O addresses.
    lines.Write("p61", value);
    if (chip_.Components.SP.SPH.Present()) lines.Write("p62", value >> 8);
}

std::string TSPSetter::GetSummary(TSetterRecord& record) const {
    return record.Length() == 0 ? EndAddressCaption() : "Load $" + HexText(Value(record));
}

} // namespace zk
