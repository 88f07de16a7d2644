#include "ChipReader.h"

#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <cstring>

namespace zk {

void TChipReader::Damaged() { throw EAVRMessage(AVRMsg::kErrorInChipFile); }

void TChipReader::CheckPosition() const {
    if (position_ >= data_.size()) Damaged();
}

int32_t TChipReader::ReadInteger() {
    CheckPosition();
    if (Remaining() < 4) Damaged();
    const uint8_t* p = data_.data() + position_;
    position_ += 4;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

uint8_t TChipReader::ReadByte() {
    CheckPosition();
    return data_[position_++];
}

std::string TChipReader::ReadString() {
    CheckPosition();
    const auto* begin = reinterpret_cast<const char*>(data_.data() + position_);
    const void* end = std::memchr(begin, 0, Remaining());
    if (!end) Damaged();
    const std::size_t length = static_cast<const char*>(end) - begin;
    position_ += length + 1;
    return std::string(begin, length);
}

int32_t TChipReader::ReadInRange(int32_t low, int32_t high) {
    const int32_t value = ReadInteger();
    if (value < low || value > high) Damaged();
    return value;
}

int32_t TChipReader::ReadCount(int32_t max, std::size_t itemSize) {
    const int32_t count = ReadInRange(0, max);
    if (itemSize != 0 && static_cast<std::size_t>(count) > Remaining() / itemSize) Damaged();
    return count;
}

void TChipReader::CheckSection(std::string_view name) {
    if (ReadString() != name)
        throw ELineMessage::WithText(AVRText(AVRMsg::kChipFileSection) + std::string(name) +
                                     AVRText(AVRMsg::kSectionExpected));
}

} // namespace zk
