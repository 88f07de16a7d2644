/*
 * Keeps the selection of records on the current algorithm page and carries copied fragments
 * between pages. Ranges stay sorted by First and inclusive of both ends. Most operations pass them
 * through SoundRanges first, which drops ranges whose ends are not record starts and joins
 * overlaps. ExtendTo and the rubber band (MouseDown, MouseMove, MouseUp, then SelectRect) build
 * ranges, and Move, Copy, Delete and EnableDisable act on them. A paste of chains appends the
 * fragment at the page end and sets placing_. Mouse moves then shift it, until DropFragment or
 * CancelPlacement ends the placing after checking with PlacementIntact that the page still ends
 * with exactly the placed bytes.
 */
#include "Selector.h"

#include "MessageContext.h"
#include "WPage.h"
#include "common/Arithmetic.h"

#include <algorithm>
#include <climits>

namespace zk {

namespace {

// Byte offset of the flags within a record, where EnableDisable reads and writes the disabled bit.
constexpr uint32_t kFlagsAt = 3;
// Largest row and column a head may take; MoveHeads cuts deltas to keep heads within 0 and these.
constexpr int kLastRow = 65535;
constexpr int kLastColumn = 255;

bool IsTextKind(char kind) { return kind == ObjKind::Text || kind == ObjKind::TextHead; }

// Visits every record of a page with its row and column (headers only).
template <class Visit>
void WalkHeaders(TPg* const* pageVar, Visit visit) {
    // A missing or empty page visits nothing; otherwise the do-while visits at least the first
    // record.
    if (!*pageVar || (*pageVar)->Algorithm.Size() == 0) return;
    TPObj cursor(pageVar);
    cursor.SetPosition(0, 0, 0);
    cursor.LoadHeader();
    do visit(cursor);
    while (cursor.Next());
}

// Moves the heads at Offsets by one delta, cut so that every head stays on the grid (a
// text head has a row only): the group keeps its shape. Gives the delta applied.
TCellDelta MoveHeads(TPg* const* pageVar, const std::vector<uint32_t>& offsets, int dx, int dy) {
    if (offsets.empty()) return {};
    TPObj head(pageVar);
    auto load = [&](uint32_t offset) {
        head.SetPosition(offset, 0, 0);
        head.LoadHeader();
    };
    for (uint32_t offset : offsets) {
        load(offset);
        // Each head can only narrow the delta. For example, a head at row 2 cuts dy from -5 to -2,
        // and a later head may cut it further. After the loop every head fits on the grid. Only
        // vertices narrow dx, since a text head has no column.
        dy = std::clamp(dy, -head.Row(), kLastRow - head.Row());
        if (head.Kind() == ObjKind::Vertex) dx = std::clamp(dx, -head.Column(), kLastColumn - head.Column());
    }
    // A delta cut to nothing writes no bytes.
    if (dx == 0 && dy == 0) return {};
    for (uint32_t offset : offsets) {
        load(offset);
        head.MoveVertex(dx, dy);
    }
    return {dx, dy};
}

// The chain heads from First up to End.
std::vector<uint32_t> HeadsIn(const TPObj& records, uint32_t first, uint32_t end) {
    std::vector<uint32_t> heads;
    // Steps record by record from First up to End and keeps the offsets for which IsVertexAt
    // holds.
    for (uint32_t at = first; at < end; at = records.OffsetAfter(at))
        if (records.IsVertexAt(at)) heads.push_back(at);
    return heads;
}

} // namespace

TSelector::TSelector(TPg* const* pageVar, const TWPage& view)
    : pageVar_(pageVar), view_(view), records_(pageVar) {
    // The fragment buffer starts empty; bufferEmpty_ says so until the first Copy.
    fragment_.Algorithm.Assign(std::span<const uint8_t>{});
}

bool TSelector::Contains(uint32_t offset) const {
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const TSelRange& r) { return offset >= r.First && offset <= r.Last; });
}

void TSelector::AddRange(uint32_t first, uint32_t last) {
    const TSelRange range{first, last};
    // upper_bound puts a range after any with the same First; ranges are not joined here,
    // SoundRanges joins them later.
    ranges_.insert(std::upper_bound(ranges_.begin(), ranges_.end(), range,
                                    [](const TSelRange& a, const TSelRange& b) { return a.First < b.First; }),
                   range);
}

void TSelector::ClearRanges() {
    ranges_.clear();
    // Dropping the ranges also drops the whole-chains mode, so the next selection decides it
    // afresh.
    wholeChains_ = false;
}

void TSelector::SelectCursorIfEmpty(uint32_t cursor) {
    if (!ranges_.empty()) return;
    AddRange(cursor, cursor);
    wholeChains_ = false;
}

// Forward: landing on a chain head, or leaving a vertex, takes whole chains.
bool TSelector::SnapForward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset) {
    // Snaps when the cursor lands on a head or leaves a vertex record. The range then runs from
    // the chain start of First to the chain end of the new offset, and the cursor goes to that
    // chain end.
    if (!IsHead(newOffset) && records_.Buffer().Data()[oldOffset] != ObjKind::Vertex) return false;
    newOffset = records_.ChainEnd(newOffset);
    range.Last = newOffset;
    range.First = records_.ChainStart(range.First);
    return true;
}

// Backward: leaving a chain head takes whole chains.
bool TSelector::SnapBackward(TSelRange& range, uint32_t& newOffset, uint32_t oldOffset) {
    // Only leaving a head backwards snaps; the range then spans from the new offset's chain start
    // to the chain end of Last.
    if (!IsHead(oldOffset)) return false;
    newOffset = records_.ChainStart(newOffset);
    range.First = newOffset;
    range.Last = records_.ChainEnd(range.Last);
    return true;
}

// A range that the cursor left behind grows from its far end, past any chain head on the
// way; a fragment holding a head after its first record would mix chains (or a chain and
// a text block), so such a range takes whole chains. The cursor goes to the end it grew.
bool TSelector::SnapOverHead(TSelRange& range, uint32_t& newOffset) {
    // Heads are sought after the range's first record only, so a range beginning on a head does
    // not snap here. AtLast keeps the cursor at the end it was moving.
    if (HeadsIn(records_, records_.OffsetAfter(range.First), End(range)).empty()) return false;
    const bool atLast = newOffset >= range.Last;
    range.First = records_.ChainStart(range.First);
    range.Last = records_.ChainEnd(range.Last);
    newOffset = atLast ? range.Last : range.First;
    return true;
}

bool TSelector::ExtendTo(uint32_t& newOffset, uint32_t oldOffset) {
    uint32_t& n = newOffset;
    if (n == oldOffset) return false;
    const bool forward = n > oldOffset;
    if (ranges_.empty()) {
        // A first range spans both offsets in order; the direction picks which snap is tried.
        TSelRange range{std::min(oldOffset, n), std::max(oldOffset, n)};
        wholeChains_ = forward ? SnapForward(range, n, oldOffset) : SnapBackward(range, n, oldOffset);
        ranges_.push_back(range);
        return wholeChains_;
    }
    TSelRange& range = ranges_.front();
    bool snapped = false;
    if (forward) {
        // Moving forward onto First, or backward onto Last, undoes the selection: everything
        // clears and the result is false.
        if (n == range.First) {
            ClearRanges();
            return false;
        }
        // The cursor moved inside the range, so the range shrinks from its front. In whole-chain
        // mode the new First is the next vertex from the cursor, and if that lies past Last it
        // steps back one record.
        if (n <= range.Last) {
            if (wholeChains_) {
                n = records_.NextVertexFrom(n);
                if (n > range.Last) n = records_.OffsetBefore(n);
            }
            range.First = n;
        } else {
            // Growing past Last in whole-chain mode takes the rest of the chain that the cursor
            // entered.
            if (wholeChains_) n = records_.ChainEnd(n);
            range.Last = n;
        }
        // A range not yet of whole chains is checked after every change, since the move may have
        // crossed or reached a head.
        if (!wholeChains_) snapped = SnapForward(range, n, oldOffset) || SnapOverHead(range, n);
    } else {
        if (n == range.Last) {
            ClearRanges();
            return false;
        }
        if (n >= range.First) {
            if (wholeChains_) {
                // Shrinking from the back in whole-chain mode sets Last to the record before the
                // cursor's chain start, which is the end of the previous chain, unless that start
                // is First itself.
                n = records_.ChainStart(n);
                if (n > range.First) n = records_.OffsetBefore(n);
            }
            range.Last = n;
        } else {
            if (wholeChains_) n = records_.ChainStart(n);
            range.First = n;
        }
        if (!wholeChains_) snapped = SnapBackward(range, n, oldOffset) || SnapOverHead(range, n);
    }
    const bool whole = wholeChains_ || snapped;
    wholeChains_ = whole;
    // A range left with one record is dropped and the whole-chain mode ends, while the result
    // still reports the mode this move reached.
    if (range.First == range.Last) {
        ranges_.erase(ranges_.begin());
        wholeChains_ = false;
    }
    return whole;
}

char TSelector::MarkOf(uint32_t offset) {
    // A fragment being placed occupies the placement page from placementStart_ to its end, so
    // every offset there is marked 'P'.
    if (placing_ && *pageVar_ == placementPage_ && offset >= placementStart_) return 'P';
    while (markScan_ < ranges_.size() && ranges_[markScan_].Last < offset) ++markScan_;
    return markScan_ < ranges_.size() && offset >= ranges_[markScan_].First ? 'S' : 0;
}

void TSelector::EnableDisable(uint32_t cursor) {
    if (!*pageVar_) return;
    SelectCursorIfEmpty(cursor);
    uint8_t* bytes = records_.Buffer().Data();
    for (const TSelRange& range : SoundRanges(ranges_, false)) {
        // The first record's flag decides for the whole range: an enabled first record disables
        // all of them, a disabled one enables all.
        const bool disable = !(bytes[range.First + kFlagsAt] & ObjFlag::Disabled);
        uint32_t at = range.First;
        // The do-while writes First even for a one-record range; NextOffset advances At and stops
        // at the page end.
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
        // Only ends strictly after Offset shift, since the record at Offset keeps its start.
        // Adding a negative delta as unsigned wraps and so subtracts.
        if (range.First > offset) range.First += static_cast<uint32_t>(delta);
        if (range.Last > offset) range.Last += static_cast<uint32_t>(delta);
    }
}

bool TSelector::IsRecordStart(uint32_t offset) const {
    bool found = false;
    // Walks the whole page on each call, so the cost grows with the page's record count.
    WalkHeaders(pageVar_, [&](const TPObj& record) { found = found || record.Offset() == offset; });
    return found;
}

std::vector<TSelRange> TSelector::SoundRanges(const std::vector<TSelRange>& ranges, bool forDeletion) const {
    std::vector<uint32_t> starts;
    // binary_search needs the starts in increasing order, as the walk from offset 0 gives them.
    WalkHeaders(pageVar_, [&](const TPObj& record) { starts.push_back(record.Offset()); });
    auto isRecord = [&](uint32_t offset) { return std::binary_search(starts.begin(), starts.end(), offset); };
    std::vector<TSelRange> sound;
    for (TSelRange range : ranges) {
        if (!isRecord(range.First) || !isRecord(range.Last)) continue;
        // NextOffset moves this copy's First off offset 0, so the first record is never deleted.
        // With no next record the range goes. A range of the first record alone then has First
        // past Last and is dropped below.
        if (forDeletion && range.First == 0 && !records_.NextOffset(range.First)) continue;
        if (range.First > range.Last) continue;
        // Overlaps would be copied or moved twice; a deletion also looks past touching ranges.
        if (!sound.empty() && (range.First <= sound.back().Last || (forDeletion && range.First == End(sound.back()))))
            sound.back().Last = std::max(sound.back().Last, range.Last);
        else
            sound.push_back(range);
    }
    return sound;
}

// ---------------------------------------------------------------- mouse

TPoint TSelector::PagePixel(int x, int y) const {
    const TP0& page = (*pageVar_)->Algorithm;
    // Adds the scroll in pixels, so band corners stay on the same page spot while the view
    // scrolls.
    return {page.ScrollColumn * view_.CellWidth + x, page.ScrollRow * view_.CellHeight + y};
}

TCellDelta TSelector::MouseCell(int x, int y) const {
    const TP0& page = (*pageVar_)->Algorithm;
    // Rounds view pixels to cells with RoundHalfEven and adds the scrolled cells.
    return {static_cast<int>(Arithmetic::RoundHalfEven(x, view_.CellWidth)) + page.ScrollColumn,
            static_cast<int>(Arithmetic::RoundHalfEven(y, view_.CellHeight)) + page.ScrollRow};
}

TSelectorPress TSelector::MouseDown(int x, int y, TMouseButton button, TShift shift) {
    if (!*pageVar_) return {};
    // While placing, only the left press (drop) and right press (cancel) act. A drop that gives no
    // offset has already cancelled a placement that was no longer intact.
    if (placing_) {
        if (button == TMouseButton::Left) {
            if (auto at = DropFragment()) return {TSelectorEvent::Dropped, *at};
            return {TSelectorEvent::Cancelled};
        }
        if (button == TMouseButton::Right && Cancel()) return {TSelectorEvent::Cancelled};
        return {};
    }
    if (button == TMouseButton::Right) {
        // A right press always reports Cleared, whether or not anything was selected or placed.
        Cancel();
        return {TSelectorEvent::Cleared};
    }
    if (button != TMouseButton::Left || !Has(shift, TShift::Shift)) return {};
    // The old selection goes before a band starts; both band corners begin at the press, in page
    // pixels.
    ClearRanges();
    bandActive_ = true;
    bandStart_ = bandEnd_ = PagePixel(x, y);
    return {TSelectorEvent::BandStarted};
}

bool TSelector::MouseMove(int x, int y, TShift shift) {
    lastX_ = x;
    lastY_ = y;
    if (!*pageVar_) return false;
    if (placing_) {
        const TCellDelta cell = MouseCell(x, y);
        // origin_ holds the move already applied, so the target cell minus origin_ is what
        // remains. For example, an origin of 3 columns and a mouse at column 5 move the fragment
        // by 2. It is true only when something moved.
        return MoveFragment(cell.Columns - origin_.Columns, cell.Rows - origin_.Rows) != TCellDelta{};
    }
    if (!bandActive_) return false;
    // The band follows only while Shift and the left button are held. Letting either go ends it,
    // and the motion still counts as taken.
    if (Has(shift, TShift::Shift | TShift::Left))
        bandEnd_ = PagePixel(x, y);
    else
        bandActive_ = false;
    return true;
}

bool TSelector::MouseUp(int x, int y, TMouseButton button, TShift shift) {
    if (!bandActive_ || button != TMouseButton::Left || !*pageVar_) return false;
    bandActive_ = false;
    // Releasing without Shift ends the band without selecting.
    if (!Has(shift, TShift::Shift)) return true;
    bandEnd_ = PagePixel(x, y);
    const int left = std::min(bandStart_.X, bandEnd_.X), right = std::max(bandStart_.X, bandEnd_.X);
    const int top = std::min(bandStart_.Y, bandEnd_.Y), bottom = std::max(bandStart_.Y, bandEnd_.Y);
    // Integer division turns page pixels into cells. With cells 10 pixels wide, pixels 0 to 25
    // give columns 0 to 2.
    SelectRect(left / view_.CellWidth, top / view_.CellHeight, right / view_.CellWidth, bottom / view_.CellHeight);
    return true;
}

std::optional<TRect> TSelector::Band() const {
    if (!bandActive_ || !*pageVar_) return std::nullopt;
    // Subtracting the scroll origin turns the stored page pixels back into view pixels.
    const TPoint origin = PagePixel(0, 0);
    return TRect{std::min(bandStart_.X, bandEnd_.X) - origin.X, std::min(bandStart_.Y, bandEnd_.Y) - origin.Y,
                 std::max(bandStart_.X, bandEnd_.X) - origin.X, std::max(bandStart_.Y, bandEnd_.Y) - origin.Y};
}

void TSelector::SelectRect(int left, int top, int right, int bottom) {
    struct TChain {
        uint32_t Head = 0, Last = 0;
        char Kind = 0;
        int Column = 0, Row = 0, LastRow = 0;
    };
    std::optional<TChain> chain;
    // Judges one finished chain by its head row, last row and vertex column. A text head passes
    // the column test whatever its column.
    auto judge = [&] {
        if (!chain) return;
        const bool columns = chain->Kind == ObjKind::TextHead || (chain->Column >= left && chain->Column <= right);
        if (chain->Row < bottom && chain->LastRow >= top && columns) AddRange(chain->Head, chain->Last);
    };
    WalkHeaders(pageVar_, [&](const TPObj& record) {
        // Each head closes the chain before it and opens a new one; records before the first head
        // belong to no chain.
        if (record.IsVertexAt(record.Offset())) {
            judge();
            chain = TChain{record.Offset(), record.Offset(), record.Kind(), record.Column(), record.Row(), record.Row()};
        } else if (chain) {
            chain->Last = record.Offset();
            chain->LastRow = record.Row();
        }
    });
    // The last chain has no later head to close it.
    judge();
    // Ranges add to those already held; a band start clears them first in MouseDown.
    wholeChains_ = !ranges_.empty();
}

// ---------------------------------------------------------------- moving

TCellDelta TSelector::Move(int dx, int dy) {
    if (!*pageVar_ || ranges_.empty()) return {};
    std::vector<uint32_t> heads;
    // Whole chains move every head in every sound range as one group.
    if (wholeChains_) {
        for (const TSelRange& range : SoundRanges(ranges_, false)) {
            const std::vector<uint32_t> in = HeadsIn(records_, range.First, End(range));
            heads.insert(heads.end(), in.begin(), in.end());
        }
    } else if (const std::vector<TSelRange> sound = SoundRanges(ranges_, false); !sound.empty()) {
        // Otherwise at most one record moves: Head after PrevVertex, and nothing when PrevVertex
        // returns false.
        if (uint32_t head = sound.front().First; records_.PrevVertex(head)) heads.push_back(head);
    }
    return MoveHeads(pageVar_, heads, dx, dy);
}

// ---------------------------------------------------------------- the fragment buffer

bool TSelector::Copy() {
    if (!*pageVar_) return false;
    const std::vector<TSelRange> ranges = SoundRanges(ranges_, false);
    if (ranges.empty()) return false;
    // The first pass finds the smallest column and row and the largest row among the selected
    // records. It keeps one range index moving forward, since ranges and record offsets both
    // increase.
    int minColumn = INT_MAX, minRow = INT_MAX, maxRow = INT_MIN;
    size_t in = 0;
    WalkHeaders(pageVar_, [&](const TPObj& record) {
        const uint32_t at = record.Offset();
        while (in < ranges.size() && ranges[in].Last < at) ++in;
        if (in == ranges.size() || at < ranges[in].First) return;
        minColumn = std::min(minColumn, record.Column());
        minRow = std::min(minRow, record.Row());
        maxRow = std::max(maxRow, record.Row());
    });
    TP0& buffer = fragment_.Algorithm;
    // The buffer is emptied and refilled with each range's bytes back to back, in range order.
    buffer.Assign(std::span<const uint8_t>{});
    const uint8_t* page = (*pageVar_)->Algorithm.Data();
    for (const TSelRange& range : ranges)
        buffer.InsertBytes(buffer.Size(), page + range.First, static_cast<int32_t>(End(range) - range.First));

    TPObj copied(&fragmentPage_);
    // The second walk runs over the fragment itself: every record loses its link number, and heads
    // shift so the group's top-left cell becomes column 0, row 0. For example, with a least column
    // of 3 and row of 7, a head at 5,9 moves to 2,2.
    WalkHeaders(&fragmentPage_, [&](TPObj& record) {
        copied.SetPosition(record.Offset(), record.Row(), record.Column());
        copied.ClearLinkNumber();
        if (record.IsVertexAt(record.Offset())) copied.MoveVertex(-minColumn, -minRow);
    });
    const char first = static_cast<char>(buffer.Data()[0]);
    // Lines copied from inside a block start with a text head; it becomes a plain line, so the
    // fragment pastes as lines into another block.
    if (first == ObjKind::TextHead && !wholeChains_) {
        TEObj line(&fragmentPage_);
        line.Offset = 0;
        line.Reload();
        line.Kind = ObjKind::Text;
        line.Update();
    }
    // Reread after the change above, so a converted head counts as a text line.
    const char kind = static_cast<char>(buffer.Data()[0]);
    fragmentChains_ = wholeChains_ || kind == ObjKind::Vertex;
    // Height in rows is kept for whole chains and text lines, else 0. For example, rows 4 to 6
    // give 3.
    fragmentHeight_ = wholeChains_ || kind == ObjKind::Text ? maxRow - minRow + 1 : 0;
    bufferEmpty_ = false;
    return true;
}

bool TSelector::CanDelete(uint32_t cursor) const {
    if (!*pageVar_) return false;
    const std::vector<TSelRange> ranges = SoundRanges(ranges_.empty() ? std::vector{TSelRange{cursor, cursor}} : ranges_, true);
    return std::all_of(ranges.begin(), ranges.end(), [&](const TSelRange& range) {
        // Only ranges after a text line are checked. KindAfter gives 0 at the page end, and a head
        // right after the range also keeps the block whole.
        if (!IsTextKind(records_.KindBefore(range.First))) return true;
        const char after = records_.KindAfter(range.Last);
        return after == 0 || after == ObjKind::Text || IsHead(End(range));
    });
}

bool TSelector::Delete(uint32_t& cursor) {
    if (!*pageVar_ || ranges_.empty()) return false;
    if (!CanDelete(cursor)) {
        Beep();
        return false;
    }
    const std::vector<TSelRange> ranges = SoundRanges(ranges_, true);
    ClearRanges();
    TP0& page = (*pageVar_)->Algorithm;
    // Deleting from the last range back leaves earlier ranges' offsets valid.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        const uint32_t first = range->First, end = End(*range);
        // A text block loses its head: its next line heads the rest at the same row.
        if (page.Data()[first] == ObjKind::TextHead && records_.KindAfter(range->Last) == ObjKind::Text) {
            TPObj head(pageVar_);
            head.SetPosition(first, 0, 0);
            head.LoadHeader();
            TEObj line(pageVar_);
            line.Offset = end;
            line.Reload();
            line.Kind = ObjKind::TextHead;
            line.Row = head.Row();
            const int grown = line.Update();
            if (cursor > end) cursor += static_cast<uint32_t>(grown);
        }
        // A cursor inside the removed bytes goes to the record before them; a cursor after them
        // moves back by their size.
        if (cursor >= first && cursor < end)
            cursor = records_.OffsetBefore(first);
        else if (cursor >= end)
            cursor -= end - first;
        page.DeleteBytes(static_cast<int32_t>(first), static_cast<int32_t>(end - first));
    }
    // A cursor left at or past the page end goes to the last record.
    if (cursor >= static_cast<uint32_t>(page.Size())) cursor = records_.OffsetBefore(static_cast<uint32_t>(page.Size()));
    return true;
}

// A refused cut leaves the buffer as it was.
bool TSelector::CopyAndDelete(uint32_t& cursor) {
    // Copy runs only when the delete will go through, so the buffer is replaced only by a cut that
    // happens.
    if (CanDelete(cursor)) Copy();
    return Delete(cursor);
}

bool TSelector::CanPaste(char cursorKind) const {
    if (bufferEmpty_) return false;
    if (fragmentChains_) return true;
    // A non-chain fragment must match the cursor: text lines paste only at text records, other
    // objects only at others.
    return IsTextKind(cursorKind) == IsTextKind(static_cast<char>(Fragment()[0]));
}

bool TSelector::NeedsRows() const {
    return !bufferEmpty_ && !fragmentChains_ && IsTextKind(static_cast<char>(Fragment()[0]));
}

TPasteResult TSelector::Paste(uint32_t cursorOffset) {
    // Refused for a cursor that is no record start, or while another fragment is being placed.
    if (!*pageVar_ || placing_ || !IsRecordStart(cursorOffset)) return TPasteResult::Refused;
    TP0& page = (*pageVar_)->Algorithm;
    const std::span<const uint8_t> fragment = Fragment();
    if (bufferEmpty_ || !CanPaste(static_cast<char>(page.Data()[cursorOffset]))) {
        Beep();
        return TPasteResult::Refused;
    }
    // Fragments that are not chains go in right after the cursor's record at once.
    if (!fragmentChains_) {
        page.InsertBytes(static_cast<int32_t>(records_.OffsetAfter(cursorOffset)), fragment.data(),
                         static_cast<int32_t>(fragment.size()));
        return TPasteResult::Inserted;
    }
    // Chains go at the page end. placementStart_ and placedSize_ let PlacementIntact later check
    // that the page is still exactly that much longer.
    placementStart_ = static_cast<uint32_t>(page.Size());
    placementPage_ = *pageVar_;
    page.InsertBytes(page.Size(), fragment.data(), static_cast<int32_t>(fragment.size()));
    placedSize_ = static_cast<uint32_t>(fragment.size());
    placing_ = true;
    // Copy put the fragment's top-left at cell 0,0, so origin_ from zero tracks its total move.
    origin_ = {};
    // A paste from the keyboard finds the mouse anywhere: it is kept inside the view.
    const TCellDelta cell = MouseCell(std::clamp(lastX_, 0, std::max(view_.VisibleColumns, 0) * view_.CellWidth),
                                      std::clamp(lastY_, 0, std::max(view_.VisibleRows, 0) * view_.CellHeight));
    MovePlaced(cell.Columns, cell.Rows);
    return TPasteResult::Placing;
}

// ---------------------------------------------------------------- placing

bool TSelector::PlacementIntact() const {
    // Any other page length means the bytes from placementStart_ on may no longer be the fragment
    // alone.
    return placing_ && placementPage_ && static_cast<uint32_t>(placementPage_->Algorithm.Size()) == placementStart_ + placedSize_;
}

TCellDelta TSelector::MovePlaced(int dx, int dy) {
    // Moves every head from placementStart_ to the page end, and adds the applied delta to
    // origin_.
    const TCellDelta moved = MoveHeads(pageVar_, HeadsIn(records_, placementStart_, static_cast<uint32_t>((*pageVar_)->Algorithm.Size())), dx, dy);
    origin_.Columns += moved.Columns;
    origin_.Rows += moved.Rows;
    return moved;
}

TCellDelta TSelector::MoveFragment(int dx, int dy) {
    // Moves nothing on another page or after the page changed size.
    if (!placing_ || *pageVar_ != placementPage_ || !PlacementIntact()) return {};
    return MovePlaced(dx, dy);
}

std::optional<uint32_t> TSelector::DropFragment() {
    if (!placing_) return std::nullopt;
    if (*pageVar_ != placementPage_ || !PlacementIntact()) {
        CancelPlacement();
        return std::nullopt;
    }
    TP0& page = (*pageVar_)->Algorithm;
    // The fragment is cut out before the walk, so the search for the first head below its top row
    // never meets its own heads. With no such head it goes back at the page end.
    const std::vector<uint8_t> placed(page.Data() + placementStart_, page.Data() + page.Size());
    page.DeleteBytes(static_cast<int32_t>(placementStart_), static_cast<int32_t>(placed.size()));
    placing_ = false;
    ClearRanges();
    std::optional<uint32_t> below;
    WalkHeaders(pageVar_, [&](const TPObj& record) {
        if (!below && record.IsVertexAt(record.Offset()) && record.Row() > origin_.Rows) below = record.Offset();
    });
    const uint32_t at = below.value_or(static_cast<uint32_t>(page.Size()));
    page.InsertBytes(static_cast<int32_t>(at), placed.data(), static_cast<int32_t>(placed.size()));
    return at;
}

bool TSelector::Cancel() {
    ClearRanges();
    bandActive_ = false;
    return CancelPlacement();
}

bool TSelector::CancelPlacement() {
    if (!placing_) return false;
    // When the page changed, no bytes are removed and only the placing state ends.
    if (PlacementIntact())
        placementPage_->Algorithm.DeleteBytes(static_cast<int32_t>(placementStart_), static_cast<int32_t>(placedSize_));
    placing_ = false;
    placementPage_ = nullptr;
    return true;
}

} // namespace zk
