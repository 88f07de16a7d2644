#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk {

// The read position in a chip file's bytes. The file is outside input: every item must
// lie wholly inside the bytes, and counts and values that the format bounds are checked
// before use. Any violation raises EAVRMessage "Error in Chip File".
class TChipReader {
public:
    explicit TChipReader(std::span<const uint8_t> data) : data_(data) {}

    // A 32-bit little-endian signed integer.
    int32_t ReadInteger();
    // One byte.
    uint8_t ReadByte();
    // The bytes up to the next 0, which is skipped.
    std::string ReadString();
    // An integer that must lie in Low..High.
    int32_t ReadInRange(int32_t low, int32_t high);
    // A count of items of at least ItemSize bytes each: 0..Max and no more than the
    // bytes left can hold.
    int32_t ReadCount(int32_t max, std::size_t itemSize);
    // Reads a text that must equal Name; raises ELineMessage
    // "Error in the Chip file.\"Name\" expected" otherwise.
    void CheckSection(std::string_view name);

    std::size_t& Position() { return position_; }
    std::span<const uint8_t> Data() const { return data_; }
    std::size_t Remaining() const { return data_.size() - position_; }

    [[noreturn]] static void Damaged();

private:
    void CheckPosition() const;

    std::span<const uint8_t> data_;
    std::size_t position_ = 0;
};

} // namespace zk
