#include "Selector.h"

#include "DB.h"

#include <algorithm>

namespace zk {

namespace {

constexpr uint32_t kFlagsAt = 3;

} // namespace

TSelector::TSelector(TPg* const* pageVar) : records_(pageVar) {}

bool TSelector::Contains(uint32_t offset) const {
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const TSelRange& r) { return offset >= r.First && offset <= r.Last; });
}

void TSelector::AddRange(uint32_t first, uint32_t last) {
    const TSelRange range{first, last};
    ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), range,
                                    [](const TSelRange& a, const TSelRange& b) { return a.First < b.First; }),
                   range);
}

void TSelector::ClearRanges() {
    ranges_.clear();
    wholeChains_ = false;
}

void TSelector::SelectCursorIfEmpty(uint32_t cursor) {
    if (!ranges_.empty()) return;
    AddRange(cursor, cursor);
    wholeChains_ = false;
}

// Forward: landing on a chain head, or leaving a vertex, takes whole chains.
bool TSelector::SnapForward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset) {
    if (!IsHead(newOffset) && records_.Buffer().Data()[oldOffset] != ObjKind::Vertex) return false;
    newOffset = records_.ChainEnd(newOffset);
    range.Last = newOffset;
    range.First = records_.ChainStart(range.First);
    return true;
}

// Backward: leaving a chain head takes whole chains.
bool TSelector::SnapBackward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset) {
    if (!IsHead(oldOffset)) return false;
    newOffset = records_.ChainStart(newOffset);
    range.First = newOffset;
    range.Last = records_.ChainEnd(range.Last);
    return true;
}

bool TSelector::ExtendTo(uint32_t& newOffset, uint32_t oldOffset) {
    uint32_t& n = newOffset;
    if (n == oldOffset) return false;
    const bool forward = n > oldOffset;
    if (ranges_.empty()) {
        TSelRange range{std::min(oldOffset, n), std::max(oldOffset, n)};
        wholeChains_ = forward ? SnapForward(range, n, oldOffset) : SnapBackward(range, n, oldOffset);
        ranges_.push_back(range);
        return wholeChains_;
    }
    TSelRange& range = ranges_.front();
    bool snapped = false;
    if (forward) {
        if (n == range.First) {
            ClearRanges();
            return false;
        }
        if (n <= range.Last) {
            if (wholeChains_) {
                n = records_.NextVertexFrom(n);
                if (n > range.Last) n = records_.OffsetBefore(n);
            }
            range.First = n;
        } else {
            if (wholeChains_) n = records_.ChainEnd(n);
            range.Last = n;
        }
        if (!wholeChains_) snapped = SnapForward(range, n, oldOffset);
    } else {
        if (n == range.Last) {
            ClearRanges();
            return false;
        }
        if (n >= range.First) {
            if (wholeChains_) {
                n = records_.ChainStart(n);
                if (n > range.First) n = records_.OffsetBefore(n);
            }
            range.Last = n;
        } else {
            if (wholeChains_) n = records_.ChainStart(n);
            range.First = n;
        }
        if (!wholeChains_) snapped = SnapBackward(range, n, oldOffset);
    }
    const bool whole = wholeChains_ || snapped;
    wholeChains_ = whole;
    if (range.First == range.Last) {
        ranges_.erase(ranges_.begin());
        wholeChains_ = false;
    }
    return whole;
}

char TSelector::MarkOf(uint32_t offset) {
    while (markScan_ < ranges_.size() && ranges_[markScan_].Last < offset) ++markScan_;
    return markScan_ < ranges_.size() && offset >= ranges_[markScan_].First ? 'S' : 0;
}

void TSelector::EnableDisable(uint32_t cursor) {
    SelectCursorIfEmpty(cursor);
    uint8_t* bytes = records_.Buffer().Data();
    for (const TSelRange& range : ranges_) {
        const bool disable = !(bytes[range.First + kFlagsAt] & ObjFlag::Disabled);
        uint32_t at = range.First;
        do {
            if (disable)
                bytes[at + kFlagsAt] |= ObjFlag::Disabled;
            else
                bytes[at + kFlagsAt] &= static_cast<uint8_t>(~ObjFlag::Disabled);
        } while (at < range.Last && records_.NextOffset(at));
    }
}

void TSelector::AdjustOffsets(uint32_t offset, int32_t delta) {
    for (TSelRange& range : ranges_) {
        if (range.First > offset) range.First += static_cast<uint32_t>(delta);
        if (range.Last > offset) range.Last += static_cast<uint32_t>(delta);
    }
}

} // namespace zk
