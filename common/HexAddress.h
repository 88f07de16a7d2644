#pragma once
#include <cstdint>

namespace zk {

// The base the last Intel HEX address record set. A segment base (type 02) keeps a data
// record's offsets within its 64 KiB: the byte after offset FFFF is the segment's first.
// A linear base (type 04) lets them run on.
struct THexBase {
    uint32_t Address = 0;
    bool Segment = false;

    // Where byte Index of a data record at Offset lands.
    uint64_t At(uint32_t offset, uint32_t index) const {
        const uint32_t inRecord = offset + index;
        return uint64_t{Address} + (Segment ? inRecord & 0xFFFF : inRecord);
    }
};

} // namespace zk
