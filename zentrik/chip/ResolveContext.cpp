#include "ResolveContext.h"

#include "WComponents.h"
#include "zentrik/workspace/XStr.h"

namespace zk {

namespace {

void Mark(std::vector<uint8_t>& found, int32_t index) {
    if (index < 0) return;
    if (found.size() <= static_cast<std::size_t>(index)) found.resize(static_cast<std::size_t>(index) + 1);
    found[index] = 1;
}

} // namespace

TIORegisterRef TResolveContext::RegisterAt(int32_t index) const {
    const auto& items = Model.IORegisters.Items;
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return {};
    return {index, items[index].IOAddress + Model.IORegisters.PortsOrg};
}

TIORegisterRef TResolveContext::Taken(int32_t index) const {
    NoteRegister(index);
    return RegisterAt(index);
}

TIORegisterRef TResolveContext::Register(std::string_view name) const {
    const auto& items = Model.IORegisters.Items;
    for (int32_t i = static_cast<int32_t>(items.size()) - 1; i >= 0; --i)
        if (items[i].Name == name) return Taken(i);
    return {};
}

TIORegisterRef TResolveContext::FirstRegister(std::string_view name) const {
    const auto& items = Model.IORegisters.Items;
    for (int32_t i = 0; i < static_cast<int32_t>(items.size()); ++i)
        if (items[i].Name == name) return Taken(i);
    return {};
}

TIORegisterRef TResolveContext::RegisterNoCase(std::string_view name) const {
    const auto& items = Model.IORegisters.Items;
    for (int32_t i = static_cast<int32_t>(items.size()) - 1; i >= 0; --i)
        if (EqualNoCase(items[i].Name, name)) return Taken(i);
    return {};
}

int32_t TResolveContext::Bit(std::string_view name) const {
    const auto& bits = Model.IOBits;
    for (int32_t i = static_cast<int32_t>(bits.size()) - 1; i >= 0; --i)
        if (bits[i].Name == name) {
            Note(i);
            return i;
        }
    return -1;
}

void TResolveContext::Note(int32_t bit) const {
    if (Found) Mark(Found->Bits, bit);
}

void TResolveContext::NoteRegister(int32_t index) const {
    if (Found) Mark(Found->Registers, index);
}

int32_t TResolveContext::Bit(std::initializer_list<std::string_view> spellings) const {
    for (std::string_view name : spellings)
        if (const int32_t bit = Bit(name); bit >= 0) return bit;
    return -1;
}

int32_t TResolveContext::BitIOAddress(int32_t bit) const {
    if (bit < 0 || bit >= static_cast<int32_t>(Model.IOBits.size())) return -1;
    return Model.IOBits[bit].IOAddress;
}

int32_t TResolveContext::RegisterIOAddress(int32_t registerIndex) const {
    const auto& items = Model.IORegisters.Items;
    if (registerIndex < 0 || registerIndex >= static_cast<int32_t>(items.size())) return -1;
    return items[registerIndex].IOAddress;
}

} // namespace zk
