#include "LockFuseBits.h"

namespace zk {

namespace {

constexpr const char* kLockNames[TLockFuseBits::kLockIndexes] = {
    "LockBit1", "LockBit2", "BootLockBit01", "BootLockBit02", "BootLockBit11", "BootLockBit12"};

// The bit number 0..31 (most significant first) of a pattern character, -1 for a separator.
int BitOf(std::size_t index) {
    const std::size_t inGroup = index % 5;
    if (inGroup == 4) return -1;
    return static_cast<int>(index / 5 * 4 + inGroup);
}

std::vector<TPatternRecord> Patterns(const std::vector<std::string>& texts) {
    std::vector<TPatternRecord> patterns;
    for (const std::string& text : texts) {
        TPatternRecord pattern;
        pattern.Text = text;
        pattern.Base = TLockFuseBits::PatternBase(text);
        pattern.Work = pattern.Base;
        patterns.push_back(pattern);
    }
    return patterns;
}

} // namespace

std::array<uint8_t, 4> TLockFuseBits::PatternBase(const std::string& text) {
    std::array<uint8_t, 4> base{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int bit = BitOf(i);
        if (bit < 0 || bit >= 32 || text[i] == '0') continue;
        base[static_cast<std::size_t>(bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    return base;
}

TBitPosition TLockFuseBits::FindLetter(const std::vector<TPatternRecord>& patterns, const std::string& letter) {
    TBitPosition position;
    if (letter.size() != 1) return position;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        const std::string& text = patterns[p].Text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int bit = BitOf(i);
            if (bit < 0 || bit >= 32 || text[i] != letter[0]) continue;
            position.Pattern = static_cast<int32_t>(p);
            position.Byte = bit / 8;
            position.Mask = static_cast<uint8_t>(~(0x80 >> (bit % 8)));
            return position;
        }
    }
    return position;
}

void TLockFuseBits::Build(const TChipProgrammerData& data) {
    LockBits.clear();
    FuseBits.clear();
    LockIndex.fill(-1);
    WritePatterns = Patterns(data.WritePatterns);
    ReadPatterns = Patterns(data.ReadPatterns);
    const auto record = [this](const TLockFuseBit& bit, bool checked) {
        TBitRecord r;
        r.Name = bit.Name;
        r.Letter = bit.Symbol;
        r.Read = FindLetter(ReadPatterns, bit.Symbol);
        r.Write = FindLetter(WritePatterns, bit.Symbol);
        r.Checked = checked;
        return r;
    };
    for (const TLockFuseBit& bit : data.LockBits) {
        for (int i = 0; i < kLockIndexes; ++i)
            if (bit.Name == kLockNames[i]) LockIndex[static_cast<std::size_t>(i)] = static_cast<int32_t>(LockBits.size());
        LockBits.push_back(record(bit, false));
    }
    for (const TLockFuseBit& bit : data.FuseBits) FuseBits.push_back(record(bit, true));
}

bool TLockFuseBits::ReadsOne(const TBitRecord& bit) const {
    const TPatternRecord& pattern = ReadPatterns[static_cast<std::size_t>(bit.Read.Pattern)];
    return (pattern.Work[static_cast<std::size_t>(bit.Read.Byte)] | bit.Read.Mask) == 0xFF;
}

void TLockFuseBits::ResetWork() {
    for (TPatternRecord& p : WritePatterns) p.Work = p.Base;
    for (TPatternRecord& p : ReadPatterns) p.Work = p.Base;
}

} // namespace zk
