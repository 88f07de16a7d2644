#include "CustomSetter.h"

#include "Chip.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <cstdio>

namespace zk {

void TSetterRecord::Set(int k, uint8_t value) {
    if (k < 1 || k > Length() || data_[k - 1] == value) return;
    data_[k - 1] = value;
    changed_.push_back(k);
}

void TSetterRecord::LimitChoice(int k, int count) {
    if ((*this)[k] >= count) Set(k, 0);
}

std::string HexByte(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", value & 0xFF);
    return text;
}

std::string HexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

void TSetterLines::Write(const std::string& name, uint32_t value) {
    Add(HexByte(value) + "->r16");
    Add("r16->" + name);
}

void TSetterLines::Update(const std::string& name, uint32_t mask, uint32_t value, bool skipZero) {
    Add(name + "->r16");
    Add("r16 &| " + HexByte(mask));
    if (!skipZero || (value & 0xFF) != 0) Add("r16 ! " + HexByte(value));
    Add("r16->" + name);
}

std::string TSetterLines::Text() const {
    std::string text;
    for (const std::string& line : Items) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

void TCustomSetter::Validate(TSetterRecord&) const {}

TSetterLines TCustomSetter::Compile(TSetterRecord& record) const {
    if (!Present()) throw ELineMessage(AlgMsg::kComponentAbsent);
    TSetterLines lines;
    MakeLines(record, lines);
    return lines;
}

std::string TCustomSetter::Summary(TSetterRecord& record) const {
    if (SummaryChecksComponent() && !Present()) return AlgorithmText(AlgMsg::kComponentAbsent);
    return GetSummary(record);
}

std::vector<TSetterControl> TCustomSetter::Controls(const TSetterRecord&) const { return {}; }

void TCustomSetter::SetByte(TSetterRecord& buffer, int k, uint8_t value) const { buffer.Set(k, value); }

void TCustomSetter::PageChanged(TSetterRecord&, const TSetterRecord&) const {}

TSetterRecord TCustomSetter::Load(const TSetterRecord& object) const {
    std::vector<uint8_t> data(static_cast<std::size_t>(recordLength_), 0);
    for (int k = 1; k <= recordLength_; ++k) data[static_cast<std::size_t>(k - 1)] = object[k];
    TSetterRecord buffer(std::move(data));
    Validate(buffer);
    return buffer;
}

TSetterRecord TCustomSetter::Save(const TSetterRecord& buffer) const {
    TSetterRecord record = TSetterRecord::OfLength(recordLength_);
    for (const TSetterControl& control : Controls(buffer))
        for (int k = control.Byte; control.Byte > 0 && k < control.Byte + control.Width; ++k) record.Set(k, buffer[k]);
    return TSetterRecord(record.Data());
}

std::string TCustomSetter::Preview(const TSetterRecord& buffer) const {
    if (!Present()) return {};
    TSetterRecord copy(buffer.Data());
    TSetterLines lines;
    MakeLines(copy, lines);
    return lines.Text();
}

bool TCustomSetter::Has(int32_t bit) const {
    return bit >= 0 && bit < static_cast<int32_t>(chip_.Model.IOBits.size());
}

uint8_t TCustomSetter::Mask(int32_t bit) const {
    return chip_.Model.IOBitMask(bit);
}

int TCustomSetter::Position(int32_t bit) const {
    return Has(bit) ? chip_.Model.IOBits[static_cast<std::size_t>(bit)].Bit : 0;
}

std::string TCustomSetter::BitName(int32_t bit) const {
    return Has(bit) ? chip_.Model.IOBits[static_cast<std::size_t>(bit)].Name : std::string();
}

int32_t TCustomSetter::BitIOAddress(int32_t bit) const {
    return Has(bit) ? chip_.Model.IOBits[static_cast<std::size_t>(bit)].IOAddress : -1;
}

bool TCustomSetter::InRegister(int32_t bit, const TIORegisterRef& reg) const {
    return Has(bit) && reg.Present() && chip_.Model.BitInRegister(bit, reg.Index);
}

std::string TCustomSetter::RegisterName(const TIORegisterRef& reg) const {
    const auto& items = chip_.Model.IORegisters.Items;
    return reg.Index >= 0 && reg.Index < static_cast<int32_t>(items.size())
               ? items[static_cast<std::size_t>(reg.Index)].Name
               : std::string();
}

std::string TCustomSetter::RegisterNameAt(int32_t ioAddress) const {
    if (ioAddress < 0) return {};
    return RegisterName({chip_.Model.IORegisterIndex(ioAddress), ioAddress});
}

TSetterControl TCustomSetter::Box(const std::string& name, int k, const std::string& caption, bool visible,
                                  bool enabled) {
    TSetterControl control;
    control.Name = name;
    control.Byte = k;
    control.Caption = caption;
    control.Visible = visible;
    control.Enabled = enabled;
    return control;
}

} // namespace zk
