#pragma once
#include "Canvas.h"
#include "DB.h"
#include "Obj.h"
#include "Views.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk {

class TWPage;

// A selected run of records: the offsets of its first and last record.
struct TSelRange {
    uint32_t First;
    uint32_t Last;
    bool operator==(const TSelRange&) const = default;
};

// A move by whole cells.
struct TCellDelta {
    int Columns = 0;
    int Rows = 0;
    bool operator==(const TCellDelta&) const = default;
};

// What a mouse press did to the selection or to a fragment being placed.
enum class TSelectorEvent { None, BandStarted, Dropped, Cancelled, Cleared };
struct TSelectorPress {
    TSelectorEvent Event = TSelectorEvent::None;
    uint32_t DropOffset = 0;  // the dropped fragment's first record
};

enum class TPasteResult { Refused, Inserted, Placing };

// The object selector: ranges of selected records on the current page, sorted by offset,
// and whether they cover whole chains (a chain runs from its head, a vertex or a text
// head, to the record before the next head); the rubber band; the fragment buffer, which
// belongs to no page, so a fragment copied on one page pastes on another; and the
// placing of a pasted fragment of chains with the mouse. It changes page bytes, ranges
// and the buffer only: the editor pushes undo steps, runs the web and repaints.
class TSelector {
public:
    static constexpr TColor kBandColor = 0x808000;

    TSelector(TPg* const* pageVar, const TWPage& view);
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;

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

    // --- mouse, in pixels of the view ------------------------------------------------------
    // Placing: a left press drops the fragment, a right press cancels it. Otherwise
    // Shift+left starts a rubber band and a right press clears the selection.
    TSelectorPress MouseDown(int x, int y, TMouseButton button, TShift shift);
    // True when it took the motion: the band changed, or the fragment followed the mouse.
    bool MouseMove(int x, int y, TShift shift);
    // True when a band ended (releasing the left button with Shift held selects).
    bool MouseUp(int x, int y, TMouseButton button, TShift shift);
    // The band in view pixels while one is drawn.
    std::optional<TRect> Band() const;
    // Adds every chain whose head row lies above Bottom, whose last row is not above Top
    // and whose vertex column lies within Left..Right (text blocks by rows only); whole
    // chains when anything was selected.
    void SelectRect(int left, int top, int right, int bottom);

    // Painting asks for increasing offsets after ResetMarkScan: 'P' on a fragment being
    // placed, 'S' inside a range, else 0.
    void ResetMarkScan() { markScan_ = 0; }
    char MarkOf(uint32_t offset);

    // Whole chains: every head in the ranges moves; otherwise the head of the first range's
    // chain. The group moves by one delta, cut at the grid's edge so it keeps its shape:
    // the delta applied is returned.
    TCellDelta Move(int dx, int dy);

    // --- the fragment buffer ---------------------------------------------------------------
    // False without ranges.
    bool Copy();
    // The ranges, or the cursor's record when none, may go: nothing would join objects to a
    // text line (a text line before a range must be followed by a text line, a chain head or
    // the page end).
    bool CanDelete(uint32_t cursor) const;
    // Removes the ranges (never the page's first record) and clears them; the cursor moves
    // off removed records. Refused with a beep when CanDelete is false.
    bool Delete(uint32_t& cursor);
    bool CopyAndDelete(uint32_t& cursor);
    std::span<const uint8_t> Fragment() const { return fragment_.Algorithm.Used(); }

    bool BufferEmpty() const { return bufferEmpty_; }
    // Whole chains, or a fragment that begins with a vertex: both are placed with the mouse.
    bool FragmentIsChains() const { return fragmentChains_; }
    int FragmentHeight() const { return fragmentHeight_; }
    bool CanPaste(char cursorKind) const;
    // Text lines from inside a block: the chains below the cursor make room first.
    bool NeedsRows() const;
    // Chains start placing at the last mouse position (kept inside the view); anything
    // else goes right after the cursor's record. Beeps when there is nothing to paste or
    // it does not fit here.
    TPasteResult Paste(uint32_t cursorOffset);

    // --- placing a fragment ----------------------------------------------------------------
    bool Placing() const { return placing_; }
    uint32_t PlacementStart() const { return placementStart_; }
    TCellDelta Origin() const { return origin_; }
    TCellDelta MoveFragment(int dx, int dy);
    // Puts the fragment before the first chain head below its top row, at the cells shown;
    // gives where it begins (the new cursor offset).
    std::optional<uint32_t> DropFragment();
    // Clears the ranges and ends a placing; true when a placed fragment was taken back.
    bool Cancel();
    // Takes a placed fragment back off its page, leaving the page byte for byte as before
    // the paste; true when one was placed. Called before a close, a save or a page switch.
    bool CancelPlacement();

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
    bool SnapOverHead(TSelRange& range, uint32_t& newOffset);
    bool IsRecordStart(uint32_t offset) const;
    // Of Ranges, those whose ends are records of the page, joined where they overlap; for a
    // deletion also where they touch, and a range at offset 0 starts at the next record
    // (the first record stays).
    std::vector<TSelRange> SoundRanges(const std::vector<TSelRange>& ranges, bool forDeletion) const;
    uint32_t End(const TSelRange& range) const { return records_.OffsetAfter(range.Last); }
    TPoint PagePixel(int x, int y) const;
    TCellDelta MouseCell(int x, int y) const;
    bool PlacementIntact() const;
    TCellDelta MovePlaced(int dx, int dy);

    TPg* const* pageVar_;
    const TWPage& view_;
    TPObj records_;
    std::vector<TSelRange> ranges_;
    bool wholeChains_ = false;
    size_t markScan_ = 0;

    bool bandActive_ = false;
    TPoint bandStart_, bandEnd_;  // page pixels
    int lastX_ = 0, lastY_ = 0;

    TPg fragment_;
    TPg* fragmentPage_ = &fragment_;
    bool bufferEmpty_ = true;
    bool fragmentChains_ = false;
    int fragmentHeight_ = 0;

    bool placing_ = false;
    TPg* placementPage_ = nullptr;
    uint32_t placementStart_ = 0;
    uint32_t placedSize_ = 0;
    TCellDelta origin_;
};

} // namespace zk
