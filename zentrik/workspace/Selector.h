#pragma once
#include "Obj.h"

#include <cstdint>
#include <vector>

namespace zk {

class TPg;

// A selected run of records: the offsets of its first and last record.
struct TSelRange {
    uint32_t First;
    uint32_t Last;
    bool operator==(const TSelRange&) const = default;
};

// The object selector: ranges of selected records on the current page, sorted by offset,
// and whether they cover whole chains (a chain runs from its head, a vertex or a text
// head, to the record before the next head).
class TSelector {
public:
    explicit TSelector(TPg* const* pageVar);

    int Count() const { return static_cast<int>(ranges_.size()); }
    const std::vector<TSelRange>& Ranges() const { return ranges_; }
    bool Contains(uint32_t offset) const;
    bool WholeChains() const { return wholeChains_; }

    void AddRange(uint32_t first, uint32_t last);
    void ClearRanges();
    // The cursor's record alone, when nothing is selected; not whole chains then.
    void SelectCursorIfEmpty(uint32_t cursor);

    // Shift+Up/Down moved the cursor from Old to New: grows or shrinks the first range,
    // snapping to whole chains where the move crosses a chain head. New may move with the
    // snap. True when the selection is of whole chains (the cursor object is reloaded
    // from New then); false when nothing is selected any more.
    bool ExtendTo(uint32_t& newOffset, uint32_t oldOffset);

    // Painting asks for increasing offsets after ResetMarkScan: 'S' inside a range, else 0.
    void ResetMarkScan() { markScan_ = 0; }
    char MarkOf(uint32_t offset);

    // Each range takes the opposite of its first record's disabled flag, written straight
    // into the page; the cursor's record when nothing is selected.
    void EnableDisable(uint32_t cursor);

    // A record at Offset changed size by Delta: range ends after it follow.
    void AdjustOffsets(uint32_t offset, int32_t delta);

private:
    bool IsHead(uint32_t offset) const { return records_.IsVertexAt(offset); }
    // Tries the snap to whole chains of a selection just made or changed.
    bool SnapForward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset);
    bool SnapBackward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset);

    TPObj records_;
    std::vector<TSelRange> ranges_;
    bool wholeChains_ = false;
    size_t markScan_ = 0;
};

} // namespace zk
