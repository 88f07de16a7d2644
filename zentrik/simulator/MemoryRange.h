#pragma once
#include <cstdint>
#include <vector>

namespace zk {

// The bytes a debug window shows: a stretch of a byte memory, or program words as
// little-endian bytes whatever the host. It keeps the memory and an offset, so it
// follows the memory when the memory grows or moves; bytes outside read as 0 and are
// never written.
class TMemoryRange {
public:
    TMemoryRange() = default;
    static TMemoryRange Bytes(std::vector<uint8_t>& memory, int32_t first, int32_t size);
    static TMemoryRange Words(std::vector<uint16_t>& words, int32_t bytes);

    int32_t Size() const { return size_; }
    uint8_t Get(int32_t index) const;
    void Set(int32_t index, uint8_t value);
    // Count (1 to 8) bytes from Index, the first lowest, zero-extended.
    uint64_t Read(int32_t index, int count) const;
    void Write(int32_t index, int count, uint64_t value);

private:
    std::vector<uint8_t>* bytes_ = nullptr;
    std::vector<uint16_t>* words_ = nullptr;
    int32_t first_ = 0;
    int32_t size_ = 0;
};

} // namespace zk
