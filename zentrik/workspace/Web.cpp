/*
 * Keeps a table of the targets (vertices, labels) and branches (conditions, jump vectors) of the
 * current page, and keeps arrows attached to targets as objects move. Collect walks the page,
 * stamps each record with a 1-based link number and notes the vertex heading it. ResolveBranches
 * finds which target each arrow reaches, directly or through a chain of arrows ending on other
 * arrows' paths. Update later re-finds the records by those numbers, drags target vertices along
 * with moved arrows and re-routes each vector onto its target or joined path. Only then does it
 * write size-changing vector edits, shifting every stored offset once.
 */
#include "Web.h"

#include "DB.h"
#include "Obj.h"
#include "WebIndex.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zk {

namespace {

// Bound on drag-and-recollect rounds, since dragging one vertex can shift arrows that drag others.
constexpr int kMaxDragPasses = 10;

bool FitsMove(int move) { return std::abs(move) <= kMaxVectorMoves; }

void WriteLinkNumber(TP0& buffer, int32_t offset, uint32_t number) {
    // The number takes four bytes at offset+5 to offset+8, low byte first: 258 is written as 02 01
    // 00 00. A record that would not hold all nine bytes is left alone.
    if (offset < 0 || offset + 9 > buffer.Size()) return;
    for (int i = 0; i < 4; ++i) buffer.Data()[offset + 5 + i] = static_cast<uint8_t>(number >> (8 * i));
}

// Removes the zero move K (1-based): the moves around it merge. A 0 whose neighbours
// would merge beyond 127 cells stays, so the arrow still ends where it did.
void RemoveZeroMove(std::vector<int8_t>& v, size_t k, bool isJump) {
    if (isJump && v.size() == 2 && k == 1) return;  // a jump that starts downward keeps its 0
    // Moves alternate between horizontal and vertical, so the moves on either side of the zero run
    // the same way and add up: {3,0,4} with K 2 becomes {7}. A zero as the last move is just cut
    // off.
    if (k >= 2 && k < v.size()) {
        if (!FitsMove(v[k - 2] + v[k])) return;
        v[k - 2] = static_cast<int8_t>(v[k - 2] + v[k]);
    }
    v.resize(k - 1);
    // A jump reduced to a lone zero move has no length left and is emptied.
    if (isJump && v.size() == 1 && v[0] == 0) v.clear();
}

// The page walk shared by Collect and Recollect.
template <class Visit>
void WalkPage(TPg* const* pageVar, Visit visit) {
    // No page or an empty algorithm visits nothing; otherwise the object at offset 0 is decoded
    // first and every object after it is visited in page order.
    if (!pageVar || !*pageVar || (*pageVar)->Algorithm.Size() == 0) return;
    TPObj cursor(pageVar);
    cursor.SetPosition(0, 0, 0);
    cursor.Decode();
    do {
        visit(cursor);
    } while (cursor.NextObject());
}

void ReadRecord(TWebRecord& r, TPg* page, const TPObj& cursor) {
    r.Page = page;
    r.Offset = static_cast<int32_t>(cursor.Offset());
    r.Kind = cursor.Kind();
    r.Column = cursor.Column();
    r.Row = cursor.Row();
    r.Number = cursor.LinkNumber();
}

// The arrow's parts that change when its vector does.
void ReadArrow(TWebBranch& b, const TPObj& cursor) {
    b.EndColumn = cursor.EndColumn();
    b.EndRow = cursor.ExtentRow();
    b.VectorOffset = static_cast<int32_t>(cursor.Parts().Vector);
    b.HalfWidth = cursor.Cells();
}

// A re-read: the record found again by its number, at its new offset and position.
void RereadRecord(TWebRecord& r, const TPObj& cursor, int32_t head) {
    r.Offset = static_cast<int32_t>(cursor.Offset());
    r.HeadOffset = head;
    r.ColumnShift = cursor.Column() - r.Column;
    r.RowShift = cursor.Row() - r.Row;
    r.Column = cursor.Column();
    r.Row = cursor.Row();
    r.Unseen = false;
}

} // namespace

TWeb::TWeb(TPg* const* pageVar) : pageVar_(pageVar) {}

bool TWeb::IsTargetKind(char kind) { return kind == ObjKind::Vertex || kind == ObjKind::Label; }
bool TWeb::IsBranchKind(char kind) { return kind == ObjKind::Condition || kind == ObjKind::Jump; }

TWebTarget TWeb::TargetAt(TPg* page, const TPObj& cursor) {
    TWebTarget t;
    ReadRecord(t, page, cursor);
    t.Text = cursor.Text();
    return t;
}

TWebBranch TWeb::BranchAt(TPg* page, const TPObj& cursor) {
    TWebBranch b;
    ReadRecord(b, page, cursor);
    ReadArrow(b, cursor);
    b.Link = cursor.Link();
    return b;
}

void TWeb::Build() {
    Collect();
    ResolveBranches();
}

void TWeb::Collect() {
    Targets.clear();
    Branches.clear();
    ClearEdits();
    // head and headTarget follow the last vertex seen; branches before the first vertex keep
    // HeadOffset 0 and HeadTarget -1.
    int32_t head = 0;
    int32_t headTarget = -1;
    WalkPage(pageVar_, [&](TPObj& cursor) {
        TPg* page = *pageVar_;
        const char kind = cursor.Kind();
        const auto offset = static_cast<int32_t>(cursor.Offset());
        // Numbers the record in page order and appends it.
        auto append = [&](auto& table, auto record) {
            // Numbers start at 1 in each table, so a number of 0 never matches a collected record.
            record.Number = static_cast<uint32_t>(table.size() + 1);
            record.HeadOffset = head;
            // Stamping the number into the page buffer is what lets Recollect find the record
            // after it moves.
            WriteLinkNumber(page->Algorithm, offset, record.Number);
            table.push_back(std::move(record));
        };
        if (IsTargetKind(kind)) {
            append(Targets, TargetAt(page, cursor));
            if (kind == ObjKind::Vertex) {
                head = offset;
                headTarget = static_cast<int32_t>(Targets.size() - 1);
            }
        } else if (IsBranchKind(kind)) {
            TWebBranch b = BranchAt(page, cursor);
            b.HeadTarget = headTarget;
            append(Branches, std::move(b));
        }
    });
}

std::vector<int8_t> TWeb::Moves(int branch) const {
    const TWebBranch& b = Branches.at(static_cast<size_t>(branch));
    // A pending edit not yet written back takes precedence over the bytes in the buffer.
    if (pageVar_ && b.Page == *pageVar_)
        if (const TWebEdit* edit = FindEdit(b.Offset)) return edit->Vector;
    if (!b.Page || b.VectorOffset <= 0) return {};
    auto bytes = b.Page->Algorithm.Used();
    const auto at = static_cast<size_t>(b.VectorOffset);
    if (at >= bytes.size()) return {};
    // The count byte is signed; a negative count reads as no moves, and reading stops at the end
    // of the used bytes.
    const int count = std::max<int>(static_cast<int8_t>(bytes[at]), 0);
    std::vector<int8_t> moves;
    for (int i = 0; i < count && at + 1 + static_cast<size_t>(i) < bytes.size(); ++i)
        moves.push_back(static_cast<int8_t>(bytes[at + 1 + static_cast<size_t>(i)]));
    return moves;
}

void TWeb::ResolveBranches() {
    for (TWebBranch& b : Branches) {
        b.Target = b.Next = b.Final = -1;
        b.Resolved = false;
    }
    const int count = static_cast<int>(Branches.size());
    const TTargetCells targetAt(Targets);
    const TJoinIndex joins(*this, targetAt);
    // The walk that last visited each branch: a new walk needs no clearing.
    std::vector<int> visitedIn(Branches.size(), -1);
    for (int i = 0; i < count; ++i) {
        if (Branches[static_cast<size_t>(i)].Resolved) continue;
        int cur = i;
        for (;;) {
            TWebBranch& c = Branches[static_cast<size_t>(cur)];
            // An arrow whose end lies on a target's cell resolves to it, which ends the chain.
            const int32_t hit = targetAt.Find(c.Page, c.EndColumn, c.EndRow);
            if (hit >= 0) {
                c.Target = hit;
                c.Resolved = true;
                break;
            }
            // An arrow with link text resolves without a target.
            if (!c.Link.empty()) {
                c.Resolved = true;
                break;
            }
            visitedIn[static_cast<size_t>(cur)] = i;
            // Branches already visited in this walk are skipped, so a ring of arrows ending on
            // each other stops instead of looping.
            const int joined = joins.FirstPassing(cur, [&](int b) { return visitedIn[static_cast<size_t>(b)] != i; });
            // An end lying on nothing resolves without a target.
            if (joined < 0) {
                c.Resolved = true;
                break;
            }
            c.Next = joined;
            cur = joined;
            // A chain reaching a branch resolved earlier takes that branch's Target and Final
            // below.
            if (Branches[static_cast<size_t>(joined)].Resolved) break;
        }
        const TWebBranch& last = Branches[static_cast<size_t>(cur)];
        // A last branch resolved by an earlier walk already names the chain's end in Final;
        // otherwise it is the end. Example: chain 0 to 3 to 5 with 5 ending on target 2 gives
        // branches 0 and 3 Target 2 and Final 5.
        const int32_t final = last.Final != -1 ? last.Final : cur;
        const int32_t target = last.Target;
        // Each branch appears in the walk once: the chain cannot loop.
        for (int at = i, steps = 0; Branches[static_cast<size_t>(at)].Next != -1 && steps < count; ++steps) {
            TWebBranch& b = Branches[static_cast<size_t>(at)];
            b.Target = target;
            b.Final = final;
            b.Resolved = true;
            at = b.Next;
        }
    }
}

void TWeb::Recollect() {
    // Only records whose number turns up again on the page are marked seen below.
    for (TWebTarget& t : Targets) t.Unseen = true;
    for (TWebBranch& b : Branches) b.Unseen = true;
    size_t nextTarget = 0, nextBranch = 0;
    int32_t head = 0;
    int32_t headTarget = -1;
    // Forward scans by link number: the tables are in page order. An object inserted
    // since the collection (number 0) finds nothing and leaves the scan where it was.
    auto find = [](auto& table, size_t& from, uint32_t number) -> int {
        for (size_t i = from; i < table.size(); ++i)
            if (table[i].Number == number) {
                from = i + 1;
                return static_cast<int>(i);
            }
        return -1;
    };
    WalkPage(pageVar_, [&](TPObj& cursor) {
        const char kind = cursor.Kind();
        const auto offset = static_cast<int32_t>(cursor.Offset());
        // A vertex resets the head before its lookup, so branches after a vertex that is not found
        // get no head target; the head offset still moves to it.
        if (kind == ObjKind::Vertex) headTarget = -1;
        if (IsTargetKind(kind)) {
            const int i = find(Targets, nextTarget, cursor.LinkNumber());
            if (i >= 0) {
                TWebTarget& t = Targets[static_cast<size_t>(i)];
                RereadRecord(t, cursor, head);
                // Moved marks targets that shifted by themselves; DragTargets leaves them where
                // they are.
                t.Moved = t.ColumnShift != 0 || t.RowShift != 0;
                if (kind == ObjKind::Vertex) headTarget = i;
            }
            if (kind == ObjKind::Vertex) head = offset;
        } else if (IsBranchKind(kind)) {
            const int i = find(Branches, nextBranch, cursor.LinkNumber());
            if (i >= 0) {
                TWebBranch& b = Branches[static_cast<size_t>(i)];
                RereadRecord(b, cursor, head);
                ReadArrow(b, cursor);
                b.HeadTarget = headTarget;
            }
        }
    });
}

void TWeb::DragTargets() {
    for (int pass = 0; pass < kMaxDragPasses; ++pass) {
        bool changed = false;
        for (const TWebBranch& b : Branches) {
            // Only a seen arrow that shifted, ends its chain itself and reaches a target can drag
            // it.
            if (b.Unseen || (b.ColumnShift == 0 && b.RowShift == 0) || b.Next != -1 || b.Target < 0) continue;
            TWebTarget& t = Targets[static_cast<size_t>(b.Target)];
            // Only vertices are dragged, and never the vertex heading the arrow's own chain, one
            // that moved itself, or one already dragged in this Update.
            if (t.Kind != ObjKind::Vertex || t.Unseen || b.Target == b.HeadTarget || t.Moved || t.Adjusted) continue;
            // Target and head are marked before the bounds check, so neither is considered again
            // in this Update.
            t.Adjusted = true;
            if (b.HeadTarget >= 0) Targets[static_cast<size_t>(b.HeadTarget)].Adjusted = true;
            // The vertex moves by the arrow's own shift: an arrow shifted 2 columns right drags a
            // target at column 5 to column 7.
            const int column = t.Column + b.ColumnShift, row = t.Row + b.RowShift;
            if (column < 0 || column > 255 || row < 0 || row > 65535) continue;
            TPObj vertex(pageVar_);
            vertex.SetPosition(static_cast<uint32_t>(t.Offset), t.Row, t.Column);
            changed = vertex.MoveVertex(b.ColumnShift, b.RowShift) || changed;
        }
        // A pass that moves nothing ends the loop; otherwise the tables are re-read so the next
        // pass sees the new positions and offsets.
        if (!changed) return;
        Recollect();
    }
}

void TWeb::Update() {
    // Order matters: earlier edits are dropped, positions are re-read by number, vertices are
    // dragged, and only then are vectors rerouted. ApplyEdits runs last, so offsets stay valid
    // while routing.
    ClearEdits();
    for (TWebTarget& t : Targets) t.Adjusted = false;
    Recollect();
    DragTargets();
    for (TWebBranch& b : Branches) b.Visited = false;
    for (size_t i = 0; i < Branches.size(); ++i) {
        TWebBranch& b = Branches[i];
        // Visited keeps a branch already placed by an earlier FollowJoin from being handled twice.
        if (b.Unseen || b.Visited || b.Target < 0) continue;
        if (b.Next == -1)
            MoveOntoTarget(static_cast<int>(i));
        else
            FollowJoin(static_cast<int>(i));
        Branches[i].Visited = true;
    }
    ApplyEdits();
}

void TWeb::MoveOntoTarget(int branch) {
    const TWebBranch& b = Branches[static_cast<size_t>(branch)];
    if (b.Target < 0) return;
    const TWebTarget& t = Targets[static_cast<size_t>(b.Target)];
    if (t.Unseen) return;
    // The end moves by the gap to its target: end (10,4) and target (12,4) give SetMove(+2, 0).
    SetMove(branch, t.Column - b.EndColumn, t.Row - b.EndRow);
}

void TWeb::FollowJoin(int branch) {
    auto at = [&](int i) -> TWebBranch& { return Branches[static_cast<size_t>(i)]; };
    const int limit = static_cast<int>(Branches.size()) + 1;
    // Every restart marks one more branch of the chain visited.
    for (int restart = 0; !at(branch).Visited && restart < limit; ++restart) {
        int cur = branch;
        for (int step = 0;; ++step) {
            // The walk goes toward the chain's end. The first link whose next branch is already
            // placed, or ends on a target, is aligned, so branches are placed from the far end
            // back to Branch.
            const int next = at(cur).Next;
            // An unseen or missing next branch, or a chain longer than the table, stops routing
            // this branch altogether.
            if (next < 0 || at(next).Unseen || step >= limit) return;
            if (at(next).Visited) {
                AlignToJoined(cur, next);
                break;
            }
            if (at(next).Next < 0) {
                MoveOntoTarget(next);
                at(next).Visited = true;
                AlignToJoined(cur, next);
                break;
            }
            cur = next;
        }
    }
}

void TWeb::AlignToJoined(int branch, int joined) {
    const TWebBranch& j = Branches[static_cast<size_t>(branch)];
    const TWebBranch& k = Branches[static_cast<size_t>(joined)];
    const std::vector<int8_t> moves = Moves(joined);
    // A joined branch without moves leaves 1 and 1, so the end shifts by -1 column and -1 row.
    int dColumn = 1, dRow = 1;
    if (!moves.empty()) {
        // Moves alternate starting horizontal, so an odd count means the branch's last move is
        // horizontal.
        const bool lastHorizontal = Moves(branch).size() % 2 == 1;
        std::optional<int> bestColumn, bestRow;
        // The correction that brings Value into [From, To], as value minus the nearer end.
        auto correction = [](int value, int from, int to) {
            const int low = std::min(from, to), high = std::max(from, to);
            if (value >= low && value <= high) return 0;
            return std::abs(value - low) <= std::abs(value - high) ? value - low : value - high;
        };
        auto keep = [](std::optional<int>& best, int value) {
            if (!best || std::abs(value) < std::abs(*best)) best = value;
        };
        int x = k.Column, y = k.Row;
        for (size_t i = 0; i < moves.size(); ++i) {
            const int m = moves[i];
            const bool horizontal = i % 2 == 0;
            const int toX = horizontal ? x + m : x, toY = horizontal ? y : y + m;
            // Only segments crossing the branch's last move are candidates; the smallest
            // correction on each axis is kept, possibly from different segments.
            if (horizontal != lastHorizontal) {
                keep(bestColumn, correction(j.EndColumn, x, toX));
                keep(bestRow, correction(j.EndRow, y, toY));
            }
            x = toX;
            y = toY;
        }
        // Example: joined from (5,3) with moves {4} spans columns 5 to 9 on row 3. A branch ending
        // vertically at (7,5) gets column 0 and row 2, so SetMove(0,-2) puts its end on row 3.
        dColumn = bestColumn.value_or(0);
        dRow = bestRow.value_or(0);
    }
    SetMove(branch, -dColumn, -dRow);
    // Marking it visited is what lets FollowJoin's restart loop end.
    Branches[static_cast<size_t>(branch)].Visited = true;
}

const TWebEdit* TWeb::FindEdit(int32_t offset) const {
    const auto found = editIndex_.find(offset);
    return found == editIndex_.end() ? nullptr : &edits_[found->second];
}

void TWeb::ClearEdits() {
    edits_.clear();
    editIndex_.clear();
}

void TWeb::SetMove(int branch, int dColumn, int dRow) {
    // A branch on another page is skipped because only the current page's buffer is edited.
    if (dColumn == 0 && dRow == 0) return;
    TWebBranch& b = Branches.at(static_cast<size_t>(branch));
    if (!pageVar_ || b.Page != *pageVar_) return;
    const bool isJump = b.Kind == ObjKind::Jump;
    std::vector<int8_t> v = Moves(branch);
    if (!isJump && v.empty()) return;  // a condition's exit is its box edge
    const std::vector<int8_t> before = v;

    // Adds Delta to move K (1-based); a move that becomes 0 goes.
    auto change = [&](size_t k, int delta) {
        const int value = v[k - 1] + delta;
        if (!FitsMove(value)) return;
        v[k - 1] = static_cast<int8_t>(value);
        if (value == 0) RemoveZeroMove(v, k, isJump);
    };

    if (dColumn != 0) {
        if (isJump && v.empty()) {
            if (FitsMove(dColumn)) v = {static_cast<int8_t>(dColumn)};
        } else {
            // Odd positions (1-based) are horizontal, so the column shift goes to the last
            // horizontal move: {3,2} changes move 1, and {3,2,-1} changes move 3.
            const size_t k = v.size() % 2 == 1 ? v.size() : v.size() - 1;
            if (k != 0) {
                const int value = v[k - 1] + dColumn;
                // Example: HalfWidth 2, {4,3} and dColumn -3 would leave 1 inside the box, so v
                // becomes {4,3,-3}.
                if (!isJump && k == 1 && std::abs(value) <= b.HalfWidth) {
                    // Shrinking the exit into the box: add a tail instead.
                    if (v.size() > 1 && FitsMove(dColumn)) v = {v[0], v[1], static_cast<int8_t>(dColumn)};
                } else {
                    change(k, dColumn);
                }
            }
        }
    }
    if (dRow != 0) {
        if (isJump && v.empty()) {
            // An empty jump gains a zero horizontal move and then the vertical one, and only for a
            // non-negative dRow.
            if (dRow >= 0 && FitsMove(dRow)) v = {0, static_cast<int8_t>(dRow)};
        } else if (v.size() == 1) {
            const int m = v[0];
            const int w = isJump ? 0 : b.HalfWidth;
            if (FitsMove(dRow)) {
                // A single move gets a vertical tail. For an upward shift with more than one cell
                // beyond the box, the horizontal move is split around the new vertical: HalfWidth
                // 2, move 8 and dRow -3 give first 5 and {5,-3,3}.
                if (std::abs(m) - w <= 1 || dRow >= 0) {
                    v = {static_cast<int8_t>(m), static_cast<int8_t>(dRow)};
                } else {
                    const int first = w + (m - w) / 2;
                    v = {static_cast<int8_t>(first), static_cast<int8_t>(dRow), static_cast<int8_t>(m - first)};
                }
            }
        } else {
            // Even positions are vertical, so the row shift goes to the last of them.
            const size_t k = v.size() % 2 == 0 ? v.size() : v.size() - 1;
            if (k != 0) change(k, dRow);
        }
    }
    // Unchanged when every change was refused for leaving a move's range.
    if (v == before) return;

    // A branch already pending keeps its one edit. A length change starts a pending edit, and a
    // same-length vector is written straight into the buffer, since no offset moves.
    if (const auto found = editIndex_.find(b.Offset); found != editIndex_.end()) {
        edits_[found->second].Vector = v;
    } else if (v.size() != before.size()) {
        editIndex_.emplace(b.Offset, edits_.size());
        edits_.push_back({b.Offset, v});
    } else {
        uint8_t* moves = b.Page->Algorithm.Data() + b.VectorOffset + 1;
        for (size_t i = 0; i < v.size(); ++i) moves[i] = static_cast<uint8_t>(v[i]);
    }
    // The stored end is recomputed from the new moves, so later alignments in this update see it.
    const TExtents e = ArrowExtents(b.Kind, b.Column, b.Row, 0, 1, v);
    b.EndColumn = e.EndColumn;
    b.EndRow = e.Row;
}

// Each edit moves what lies after it; the offsets saved before any edit find their
// records through the resizes so far, and every offset of the tables moves once.
void TWeb::ApplyEdits() {
    std::vector<int32_t> saved;
    for (const TWebEdit& edit : edits_) saved.push_back(edit.Offset);
    TResizes resizes(std::move(saved));
    for (const TWebEdit& edit : edits_) {
        // Earlier edits may have grown or shrunk records before this one, so its saved offset is
        // mapped to where the record now lies.
        const int32_t at = resizes.Now(edit.Offset);
        TEObj object(pageVar_);
        object.Offset = static_cast<uint32_t>(at);
        object.Reload();
        object.Vector = edit.Vector;
        const int32_t difference = object.Update();
        if (difference == 0) continue;
        // The resize is keyed by the saved offset, as Now is asked with saved offsets, while
        // RecordResized is told the current one.
        resizes.Add(edit.Offset, difference);
        if (RecordResized) RecordResized(at, difference);
    }
    ClearEdits();
    // With no size change, every table offset is still current.
    if (resizes.Empty()) return;
    auto shift = [&](int32_t& offset) { offset = resizes.Now(offset); };
    for (TWebTarget& t : Targets) {
        shift(t.Offset);
        shift(t.HeadOffset);
    }
    for (TWebBranch& b : Branches) {
        shift(b.Offset);
        shift(b.HeadOffset);
        shift(b.VectorOffset);
    }
}

} // namespace zk
