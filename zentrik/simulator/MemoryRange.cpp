/*
 * Lets a debug view read and write bytes the same way whether a byte vector or a vector of program
 * words backs them. Get and Set check the index first against the range's size and then against
 * the vector's current size. Read and Write build values of several bytes, lowest first, out of
 * those two calls.
 */
#include "MemoryRange.h"

#include <cstddef>

namespace zk {

TMemoryRange TMemoryRange::Bytes(std::vector<uint8_t>& memory, int32_t first, int32_t size) {
    TMemoryRange range;
    range.bytes_ = &memory;
    range.first_ = first;
    range.size_ = size < 0 ? 0 : size;
    return range;
}

TMemoryRange TMemoryRange::Words(std::vector<uint16_t>& words, int32_t bytes) {
    TMemoryRange range;
    range.words_ = &words;
    range.size_ = bytes < 0 ? 0 : bytes;
    return range;
}

uint8_t TMemoryRange::Get(int32_t index) const {
    if (index < 0 || index >= size_) return 0;
    if (words_) {
        const auto word = static_cast<std::size_t>(index / 2);
        // Index 5 is the high byte of word 2: 5 / 2 = 2, and the shift is 8 * (5 % 2) = 8.
        return word < words_->size() ? static_cast<uint8_t>((*words_)[word] >> (8 * (index % 2))) : 0;
    }
    // Widened to 64 bits so that first plus index cannot overflow before the bounds test.
    const int64_t at = int64_t{first_} + index;
    return bytes_ && at >= 0 && at < static_cast<int64_t>(bytes_->size()) ? (*bytes_)[static_cast<std::size_t>(at)] : 0;
}

void TMemoryRange::Set(int32_t index, uint8_t value) {
    if (index < 0 || index >= size_) return;
    if (words_) {
        const auto word = static_cast<std::size_t>(index / 2);
        if (word >= words_->size()) return;
        const int shift = 8 * (index % 2);
        uint16_t& w = (*words_)[word];
        // Clears only the addressed byte of the word and ORs in the new one, so the word's other
        // byte is kept.
        w = static_cast<uint16_t>((w & ~(0xFF << shift)) | (value << shift));
        return;
    }
    const int64_t at = int64_t{first_} + index;
    if (bytes_ && at >= 0 && at < static_cast<int64_t>(bytes_->size())) (*bytes_)[static_cast<std::size_t>(at)] = value;
}

uint64_t TMemoryRange::Read(int32_t index, int count) const {
    uint64_t value = 0;
    // Goes from the highest byte down, so the byte at Index ends up lowest: bytes 0x34, 0x12 read
    // as 0x1234.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | Get(index + i);
    return value;
}

void TMemoryRange::Write(int32_t index, int count, uint64_t value) {
    for (int i = 0; i < count; ++i, value >>= 8) Set(index + i, static_cast<uint8_t>(value));
}

} // namespace zk
