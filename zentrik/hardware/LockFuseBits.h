#pragma once
#include "zentrik/chip/Chip.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// A serial-programming instruction pattern of the chip file: 32 bit characters in groups
// of four with a separator between groups; '0' is a 0 in Base, every other character a 1.
struct TPatternRecord {
    std::string Text;
    std::array<uint8_t, 4> Base{};
    std::array<uint8_t, 4> Work{};
    bool Used = false;
};

// Where a lock or fuse bit sits in one of the patterns; Pattern -1 when nowhere.
struct TBitPosition {
    int32_t Pattern = -1;
    int32_t Byte = 0;       // 0..3
    uint8_t Mask = 0xFF;    // all ones except the bit
};

// One lock or fuse bit. Checked: for a fuse bit, unprogrammed (1); for a lock bit, to be
// programmed (0).
struct TBitRecord {
    std::string Name;
    std::string Letter;
    TBitPosition Read;
    TBitPosition Write;
    bool Checked = false;
};

// The lock and fuse bits of the selected chip and the patterns that write and read them.
class TLockFuseBits {
public:
    enum TLockIndex { LockBit1, LockBit2, BootLockBit01, BootLockBit02, BootLockBit11, BootLockBit12, kLockIndexes };

    std::vector<TBitRecord> LockBits;
    std::vector<TBitRecord> FuseBits;
    std::vector<TPatternRecord> WritePatterns;
    std::vector<TPatternRecord> ReadPatterns;
    std::array<int32_t, kLockIndexes> LockIndex{};

    TLockFuseBits() { LockIndex.fill(-1); }

    // Fills the records from a chip's programmer data; fuse bits start checked.
    void Build(const TChipProgrammerData& data);

    bool HasLock(TLockIndex index) const { return LockIndex[index] >= 0; }
    // Whether a bit, as the read patterns' Work holds it, reads 1.
    bool ReadsOne(const TBitRecord& bit) const;
    // Work := Base in every pattern.
    void ResetWork();

    static std::array<uint8_t, 4> PatternBase(const std::string& text);
    static TBitPosition FindLetter(const std::vector<TPatternRecord>& patterns, const std::string& letter);
};

} // namespace zk
