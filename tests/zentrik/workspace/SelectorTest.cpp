#include "zentrik/workspace/Selector.h"

#include "PageFixtures.h"
#include "RecordingSink.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/WPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

using test::SampleObject;

// Records by index: a vertex chain (0-2), a text block (3-5), a vertex chain (6-7).
class SelectorModel : public testing::Test {
protected:
    SelectorModel() {
        messages.Sink = &sink;
        LoadFixture();
    }

    // A vertex chain (0-2), a text block (3-5), a vertex chain (6-7).
    void LoadFixture() {
        Load({SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"),
              SampleObject('F', 0, 0, "out PORTB,r16"), SampleObject('Y', 0, 6, "notes"),
              SampleObject('T', 0, 0, "line 2"), SampleObject('T', 0, 0, "line 3"),
              SampleObject('V', 4, 12, "Loop"), SampleObject('F', 0, 0, "rjmp Loop")});
    }

    // A new current page of Objects.
    void Load(const std::vector<test::TSampleObject>& objects) {
        test::PageOf(db, objects);
        Index();
    }
    void Index() {
        offsets.clear();
        uint32_t at = 0;
        do offsets.push_back(at);
        while (records.NextOffset(at));
    }
    TP0& Page() { return db.CurrentPage()->Algorithm; }
    test::Bytes Bytes() { return {Page().Used().begin(), Page().Used().end()}; }
    void Select(int first, int last) { selector.AddRange(offsets[static_cast<size_t>(first)], offsets[static_cast<size_t>(last)]); }

    // The page from From on as text: kind, head cells, text; one record a word.
    std::string Describe(uint32_t from = 0) {
        std::string text;
        TPObj record(db.CurrentPageVar());
        record.SetPosition(0, 0, 0);
        record.Decode();
        do {
            if (record.Offset() < from) continue;
            if (!text.empty()) text += ' ';
            text += record.Kind();
            if (record.Kind() == 'V') text += std::to_string(record.Column()) + ',' + std::to_string(record.Row());
            if (record.Kind() == 'Y') text += '@' + std::to_string(record.Row());
            text += ':' + record.Text();
        } while (record.NextObject());
        return text;
    }

    // Index of the record at Offset.
    int Index(uint32_t offset) const {
        for (size_t i = 0; i < offsets.size(); ++i)
            if (offsets[i] == offset) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::pair<int, int>> Ranges() const {
        std::vector<std::pair<int, int>> indices;
        for (const TSelRange& r : selector.Ranges()) indices.emplace_back(Index(r.First), Index(r.Last));
        return indices;
    }
    uint16_t FlagsOf(int index) {
        TPObj at(db.CurrentPageVar());
        at.SetPosition(offsets[static_cast<size_t>(index)], 0, 0);
        return at.Flags();
    }

    TDB db;
    TPObj records{db.CurrentPageVar()};
    test::TRecordingSink sink;
    TMessageContext messages;
    TMessageScope scope{messages};
    TDefaultColors colors;
    TWPage view{colors};
    TSelector selector{db.CurrentPageVar(), view};
    std::vector<uint32_t> offsets;
};

TEST_F(SelectorModel, ExtendToTable) {
    struct {
        const char* Name;
        std::vector<int> Moves;  // cursor records, the first where it starts
        std::vector<std::pair<int, int>> Ranges;
        bool Whole;
        int Cursor;
    } const cases[] = {
        {"field to field", {1, 2}, {{1, 2}}, false, 2},
        {"onto the next chain head", {2, 3}, {{0, 5}}, true, 5},
        {"off a vertex", {0, 1}, {{0, 2}}, true, 2},
        {"off a text head", {3, 4}, {{3, 4}}, false, 4},
        {"back off a chain head", {3, 2}, {{0, 5}}, true, 0},
        {"back onto a text head", {4, 3}, {{3, 4}}, false, 3},
        {"back to where it began", {1, 2, 1}, {}, false, 1},
        {"a field range reaching a head", {1, 2, 3}, {{0, 5}}, true, 5},
        {"whole chains grow by a chain", {2, 3, 6}, {{0, 7}}, true, 7},
        {"whole chains shrink by a chain", {2, 3, 4}, {{0, 2}}, true, 2},
        {"whole chains shrink from the front", {6, 5, 4}, {{6, 7}}, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        selector.ClearRanges();
        uint32_t cursor = offsets[static_cast<size_t>(c.Moves[0])];
        bool whole = false;
        for (size_t m = 1; m < c.Moves.size(); ++m) {
            const uint32_t old = cursor;
            cursor = offsets[static_cast<size_t>(c.Moves[m])];
            whole = selector.ExtendTo(cursor, old);
        }
        EXPECT_EQ(Ranges(), c.Ranges);
        EXPECT_EQ(whole, c.Whole);
        EXPECT_EQ(selector.WholeChains(), c.Whole && !c.Ranges.empty());
        EXPECT_EQ(Index(cursor), c.Cursor);
    }
    uint32_t same = offsets[2];
    EXPECT_FALSE(selector.ExtendTo(same, offsets[2]));
}

// The cursor can leave a range behind (a move selects the cursor's record, then Down goes
// on); Shift then grows the range from its far end over the records between.
TEST_F(SelectorModel, ARangeLeftBehindTakesWholeChainsWhenItGrowsOverAHead) {
    struct {
        const char* Name;
        int Kept, From, To;
        std::vector<std::pair<int, int>> Ranges;
        int Cursor;
    } const cases[] = {
        {"a field grown down into a text block", 1, 4, 5, {{0, 5}}, 5},
        {"a field grown back over a text head", 7, 4, 3, {{3, 7}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        selector.ClearRanges();
        Select(c.Kept, c.Kept);
        uint32_t cursor = offsets[static_cast<size_t>(c.To)];
        EXPECT_TRUE(selector.ExtendTo(cursor, offsets[static_cast<size_t>(c.From)]));
        EXPECT_EQ(Ranges(), c.Ranges);
        EXPECT_TRUE(selector.WholeChains());
        EXPECT_EQ(Index(cursor), c.Cursor);
    }
}

TEST_F(SelectorModel, RangesStaySortedAndMarkTheirRecords) {
    selector.AddRange(offsets[4], offsets[5]);
    selector.AddRange(offsets[1], offsets[2]);
    EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{1, 2}, {4, 5}}));
    EXPECT_EQ(selector.Count(), 2);
    std::string marks;
    selector.ResetMarkScan();
    for (uint32_t offset : offsets) marks += selector.MarkOf(offset) ? 'S' : '.';
    EXPECT_EQ(marks, ".SS.SS..");
    EXPECT_TRUE(selector.Contains(offsets[5]));
    EXPECT_FALSE(selector.Contains(offsets[3]));

    selector.SelectCursorIfEmpty(offsets[7]);
    EXPECT_EQ(selector.Count(), 2) << "a selection is kept";
    selector.ClearRanges();
    selector.SelectCursorIfEmpty(offsets[7]);
    EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{7, 7}}));
    EXPECT_FALSE(selector.WholeChains());
}

TEST_F(SelectorModel, AdjustOffsetsMovesTheEndsAfterTheChange) {
    selector.AddRange(offsets[1], offsets[2]);
    selector.AddRange(offsets[4], offsets[5]);
    selector.AdjustOffsets(offsets[2], 10);
    EXPECT_EQ(selector.Ranges(), (std::vector<TSelRange>{{offsets[1], offsets[2]}, {offsets[4] + 10, offsets[5] + 10}}));
    selector.AdjustOffsets(offsets[1], -3);
    EXPECT_EQ(selector.Ranges(), (std::vector<TSelRange>{{offsets[1], offsets[2] - 3}, {offsets[4] + 7, offsets[5] + 7}}));
}

TEST_F(SelectorModel, EnableDisableFlipsEachRangeByItsFirstRecord) {
    selector.AddRange(offsets[1], offsets[2]);
    selector.AddRange(offsets[4], offsets[6]);
    selector.EnableDisable(offsets[0]);
    for (int i : {1, 2, 4, 5, 6}) EXPECT_TRUE(FlagsOf(i) & ObjFlag::Disabled) << i;
    for (int i : {0, 3, 7}) EXPECT_FALSE(FlagsOf(i) & ObjFlag::Disabled) << i;

    // The first record decides for its range: a mixed range ends up all enabled.
    selector.ClearRanges();
    selector.AddRange(offsets[5], offsets[7]);
    selector.EnableDisable(offsets[0]);
    for (int i : {5, 6, 7}) EXPECT_FALSE(FlagsOf(i) & ObjFlag::Disabled) << i;

    // Nothing selected: the cursor's record.
    selector.ClearRanges();
    selector.EnableDisable(offsets[3]);
    EXPECT_TRUE(FlagsOf(3) & ObjFlag::Disabled);
    EXPECT_TRUE(FlagsOf(4) & ObjFlag::Disabled) << "its neighbours keep their flags";
    EXPECT_FALSE(FlagsOf(0) & ObjFlag::Disabled);

    // Touching ranges (two chains of a band) decide each by its own first record.
    selector.ClearRanges();
    Select(0, 2);
    Select(3, 5);
    selector.EnableDisable(offsets[0]);
    for (int i : {0, 1, 2}) EXPECT_TRUE(FlagsOf(i) & ObjFlag::Disabled) << i;
    for (int i : {3, 4, 5}) EXPECT_FALSE(FlagsOf(i) & ObjFlag::Disabled) << i;
}


constexpr int kCell = TWPage::kCellSize;
constexpr TShift kBand = TShift::Shift | TShift::Left;

using TRangeList = std::vector<std::pair<int, int>>;

// Bands in view pixels over the fixture page: chains at (4, 0..2), a text block on rows
// 6..8 and a chain at (4, 12..13).
TEST_F(SelectorModel, RubberBandSelectsChainsByTheirHeads) {
    struct {
        const char* Name;
        int ScrollRow;
        TPoint From, To;
        TRangeList Ranges;
    } const cases[] = {
        {"around the first head", 0, {3 * kCell, 0}, {5 * kCell, kCell + 5}, {{0, 2}}},
        {"dragged up and left", 0, {5 * kCell, kCell + 5}, {3 * kCell, 0}, {{0, 2}}},
        {"part of a chain's rows below its head", 0, {3 * kCell, kCell}, {5 * kCell, 3 * kCell}, {{0, 2}}},
        {"a text block by its rows only", 0, {10 * kCell, 7 * kCell}, {20 * kCell, 8 * kCell}, {{3, 5}}},
        {"columns beside the vertices", 0, {10 * kCell, 0}, {20 * kCell, 20 * kCell}, {{3, 5}}},
        {"everything", 0, {0, 0}, {10 * kCell, 20 * kCell}, {{0, 2}, {3, 5}, {6, 7}}},
        {"inside the head's own row", 0, {3 * kCell, 2}, {5 * kCell, kCell - 2}, {}},
        {"scrolled down ten rows", 10, {3 * kCell, kCell}, {5 * kCell, 3 * kCell}, {{6, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Page().ScrollRow = c.ScrollRow;
        Select(1, 1);
        EXPECT_EQ(selector.MouseDown(c.From.X, c.From.Y, TMouseButton::Left, kBand).Event, TSelectorEvent::BandStarted);
        EXPECT_EQ(selector.Count(), 0) << "a band starts afresh";
        EXPECT_TRUE(selector.MouseMove(c.To.X, c.To.Y, kBand));
        EXPECT_TRUE(selector.MouseUp(c.To.X, c.To.Y, TMouseButton::Left, TShift::Shift));
        EXPECT_EQ(Ranges(), c.Ranges);
        EXPECT_EQ(selector.WholeChains(), !c.Ranges.empty());
        EXPECT_FALSE(selector.Band());
    }
}

TEST_F(SelectorModel, BandIsDrawnInViewPixelsAndDroppedWithoutShift) {
    Page().ScrollColumn = 2;
    Page().ScrollRow = 3;
    selector.MouseDown(100, 80, TMouseButton::Left, kBand);
    selector.MouseMove(40, 120, kBand);
    EXPECT_EQ(selector.Band(), (TRect{40, 80, 100, 120}));
    Page().ScrollRow = 4;
    EXPECT_EQ(selector.Band(), (TRect{40, 80 - kCell, 100, 120 - kCell})) << "the band stays on the page";

    EXPECT_TRUE(selector.MouseMove(50, 130, TShift::Left)) << "Shift let go: the band goes";
    EXPECT_FALSE(selector.Band());
    EXPECT_FALSE(selector.MouseUp(50, 130, TMouseButton::Left, TShift::Shift));
    EXPECT_EQ(selector.Count(), 0);

    EXPECT_EQ(selector.MouseDown(10, 10, TMouseButton::Left, TShift::Left).Event, TSelectorEvent::None)
        << "a plain click is the editor's";
    Select(1, 2);
    EXPECT_EQ(selector.MouseDown(10, 10, TMouseButton::Right, TShift::Right).Event, TSelectorEvent::Cleared);
    EXPECT_EQ(selector.Count(), 0);
}

// Deleting selected records: which deletions would join objects to a text line, and what is
// left of the page.
TEST_F(SelectorModel, DeleteKeepsTextBlocksApart) {
    const std::vector<test::TSampleObject> chains{
        SampleObject('Y', 0, 0, "head"), SampleObject('T', 0, 0, "more"), SampleObject('V', 4, 2, "A"),
        SampleObject('F', 0, 0, "a1"),   SampleObject('F', 0, 0, "a2"),   SampleObject('V', 4, 6, "B"),
        SampleObject('F', 0, 0, "b1")};
    struct {
        const char* Name;
        bool Chains;  // the page above, else the fixture's
        TRangeList Ranges;
        int Cursor;
        const char* Left;  // nullptr: refused
        int CursorAfter;
    } const cases[] = {
        {"two fields", false, {{1, 2}}, 2,
         "V4,0:Start Y@6:notes T:line 2 T:line 3 V4,12:Loop F:rjmp Loop", 0},
        {"a text head: its next line heads the block", false, {{3, 3}}, 3,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:line 2 T:line 3 V4,12:Loop F:rjmp Loop", 2},
        {"a line inside a block", false, {{4, 4}}, 6,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:line 3 V4,12:Loop F:rjmp Loop", 5},
        {"a vertex after a text block, objects after it", false, {{6, 6}}, 6, nullptr, 6},
        {"the page's first record stays", false, {{0, 2}}, 7,
         "V4,0:Start Y@6:notes T:line 2 T:line 3 V4,12:Loop F:rjmp Loop", 5},
        {"a cursor beyond goes to the last record", false, {{6, 7}}, 7,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:line 2 T:line 3", 5},
        {"vertex and first field after text lines", true, {{2, 3}}, 3, nullptr, 3},
        {"a whole chain after text lines", true, {{2, 4}}, 3, "Y@0:head T:more V4,6:B F:b1", 1},
        {"a text line before a chain", true, {{1, 1}}, 4,
         "Y@0:head V4,2:A F:a1 F:a2 V4,6:B F:b1", 3},
        {"two ranges, back to front", true, {{1, 1}, {3, 4}}, 6, "Y@0:head V4,2:A V4,6:B F:b1", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Chains)
            Load(chains);
        else
            LoadFixture();
        selector.ClearRanges();
        for (auto [first, last] : c.Ranges) Select(first, last);
        const test::Bytes before = Bytes();
        const std::string was = Describe();
        const int beeps = sink.Beeps;
        uint32_t cursor = offsets[static_cast<size_t>(c.Cursor)];
        EXPECT_EQ(selector.CanDelete(cursor), c.Left != nullptr);
        EXPECT_EQ(selector.Delete(cursor), c.Left != nullptr);
        EXPECT_EQ(FindDamagedRecord(Page().Used()), std::nullopt);
        if (!c.Left) {
            EXPECT_EQ(Bytes(), before) << was;
            EXPECT_EQ(sink.Beeps, beeps + 1);
            EXPECT_EQ(cursor, offsets[static_cast<size_t>(c.Cursor)]);
            continue;
        }
        EXPECT_EQ(Describe(), c.Left);
        EXPECT_EQ(selector.Count(), 0);
        Index();
        EXPECT_EQ(Index(cursor), c.CursorAfter);
    }
}

TEST_F(SelectorModel, ARefusedCutKeepsTheBuffer) {
    Select(1, 2);
    ASSERT_TRUE(selector.Copy());
    const std::vector<uint8_t> fragment(selector.Fragment().begin(), selector.Fragment().end());
    selector.ClearRanges();
    Select(6, 6);
    uint32_t cursor = offsets[6];
    EXPECT_FALSE(selector.CopyAndDelete(cursor));
    EXPECT_EQ(std::vector<uint8_t>(selector.Fragment().begin(), selector.Fragment().end()), fragment);
    EXPECT_EQ(sink.Beeps, 1);
    Select(6, 7);
    EXPECT_TRUE(selector.CopyAndDelete(cursor));
    EXPECT_EQ(Describe(), "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:line 2 T:line 3");
    EXPECT_EQ(selector.Fragment()[0], 'V');
}

TEST_F(SelectorModel, DeletingTheCursorAloneFollowsTheSameRule) {
    Load({SampleObject('Y', 0, 0, "head"), SampleObject('V', 4, 2, "A"), SampleObject('F', 0, 0, "a1")});
    EXPECT_FALSE(selector.CanDelete(offsets[1])) << "a1 would join the text block";
    EXPECT_TRUE(selector.CanDelete(offsets[2]));
    Load({SampleObject('Y', 0, 0, "head"), SampleObject('V', 4, 2, "A"), SampleObject('V', 4, 4, "B")});
    EXPECT_TRUE(selector.CanDelete(offsets[1])) << "a vertex follows";
}

TEST_F(SelectorModel, CopyPutsTheFragmentAtTheOriginWithoutLinkNumbers) {
    Load({SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"), SampleObject('Y', 0, 6, "notes"),
          SampleObject('T', 0, 0, "line 2"), {'V', 9, 12, "Loop", 1, "", {}, 0, "", 77, 0, {}},
          {'J', 0, 0, "", 1, "Loop", {-3}, 0, "", 78, 0, {}}, SampleObject('V', 12, 15, "Next")});
    EXPECT_FALSE(selector.Copy()) << "nothing selected";
    EXPECT_TRUE(selector.BufferEmpty());

    selector.MouseDown(5 * kCell, 11 * kCell, TMouseButton::Left, kBand);
    selector.MouseUp(13 * kCell, 16 * kCell, TMouseButton::Left, TShift::Shift);
    ASSERT_EQ(Ranges(), (TRangeList{{4, 5}, {6, 6}}));
    const test::Bytes page = Bytes();
    EXPECT_TRUE(selector.Copy());
    EXPECT_EQ(Bytes(), page) << "the page is left alone";
    EXPECT_TRUE(selector.FragmentIsChains());
    EXPECT_EQ(selector.FragmentHeight(), 4);
    TPg* fragmentPage = nullptr;
    TPg copy;
    copy.Algorithm.Assign(selector.Fragment());
    fragmentPage = &copy;
    TPObj record(&fragmentPage);
    record.SetPosition(0, 0, 0);
    record.Decode();
    std::string text;
    do text += std::string(1, record.Kind()) + std::to_string(record.Column()) + ',' + std::to_string(record.Row()) + '#' +
               std::to_string(record.LinkNumber()) + ' ';
    while (record.NextObject());
    EXPECT_EQ(text, "V0,0#0 J0,1#0 V3,3#0 ");

    // Part of a text block: the copied head becomes a plain line.
    selector.ClearRanges();
    Select(2, 3);
    EXPECT_TRUE(selector.Copy());
    EXPECT_FALSE(selector.FragmentIsChains());
    EXPECT_EQ(selector.Fragment()[0], 'T');
    EXPECT_EQ(FindDamagedRecord(selector.Fragment()), std::nullopt);
    EXPECT_EQ(selector.FragmentHeight(), 2);
    EXPECT_TRUE(selector.NeedsRows());

    // Objects from inside a chain have no height; a lone vertex is a chain.
    selector.ClearRanges();
    Select(1, 1);
    selector.Copy();
    EXPECT_EQ(selector.FragmentHeight(), 0);
    EXPECT_FALSE(selector.NeedsRows());
    EXPECT_FALSE(selector.FragmentIsChains());
    selector.ClearRanges();
    selector.SelectCursorIfEmpty(offsets[0]);
    selector.Copy();
    EXPECT_TRUE(selector.FragmentIsChains());
}

TEST_F(SelectorModel, PasteInsertsLinesAmongLinesAndObjectsAmongObjects) {
    struct {
        int First, Last, Cursor;
        bool Pasted;
        const char* Page;
    } const cases[] = {
        {4, 4, 5, true,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:line 2 T:line 3 T:line 2 V4,12:Loop F:rjmp Loop"},
        {4, 4, 2, false, nullptr},
        {1, 2, 4, false, nullptr},
        {1, 2, 6, true,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:line 2 T:line 3 V4,12:Loop F:ldi r16,1 "
         "F:out PORTB,r16 F:rjmp Loop"},
        {3, 4, 3, true,
         "V4,0:Start F:ldi r16,1 F:out PORTB,r16 Y@6:notes T:notes T:line 2 T:line 2 T:line 3 V4,12:Loop F:rjmp Loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + ".." + std::to_string(c.Last) + " at " + std::to_string(c.Cursor));
        LoadFixture();
        selector.ClearRanges();
        Select(c.First, c.Last);
        selector.Copy();
        const std::string was = Describe();
        const int beeps = sink.Beeps;
        const char kind = static_cast<char>(Page().Data()[offsets[static_cast<size_t>(c.Cursor)]]);
        EXPECT_EQ(selector.CanPaste(kind), c.Pasted);
        EXPECT_EQ(selector.Paste(offsets[static_cast<size_t>(c.Cursor)]),
                  c.Pasted ? TPasteResult::Inserted : TPasteResult::Refused);
        EXPECT_EQ(Describe(), c.Pasted ? c.Page : was);
        EXPECT_EQ(sink.Beeps, beeps + (c.Pasted ? 0 : 1));
    }
}

// Placing a pasted fragment of chains with the mouse.
class SelectorPlacing : public SelectorModel {
protected:
    SelectorPlacing() {
        view.VisibleColumns = 30;
        view.VisibleRows = 20;
    }
    void CopyChain(int first, int last) {
        selector.ClearRanges();
        Select(first, last);
        uint32_t cursor = offsets[static_cast<size_t>(first)];
        selector.ExtendTo(cursor, cursor);
        ASSERT_TRUE(selector.Copy());
        selector.ClearRanges();
    }
    void MouseAt(int column, int row) { selector.MouseMove(column * kCell, row * kCell, TShift::None); }
};

TEST_F(SelectorPlacing, CancelLeavesThePageAsItWas) {
    CopyChain(6, 7);
    const test::Bytes before = Bytes();
    const std::string fragment(selector.Fragment().begin(), selector.Fragment().end());
    MouseAt(10, 3);
    EXPECT_EQ(selector.Paste(offsets[1]), TPasteResult::Placing);
    EXPECT_TRUE(selector.Placing());
    EXPECT_EQ(selector.PlacementStart(), before.size()) << "the fragment's first byte";
    EXPECT_EQ(Describe(selector.PlacementStart()), "V10,3:Loop F:rjmp Loop");
    Index();
    selector.ResetMarkScan();
    std::string marks;
    for (uint32_t at : offsets) marks += selector.MarkOf(at) ? selector.MarkOf(at) : '.';
    EXPECT_EQ(marks, "........PP");
    EXPECT_EQ(selector.MoveFragment(2, -1), (TCellDelta{2, -1}));
    EXPECT_EQ(selector.Paste(offsets[1]), TPasteResult::Refused) << "one fragment at a time";

    EXPECT_EQ(selector.MouseDown(0, 0, TMouseButton::Right, TShift::Right).Event, TSelectorEvent::Cancelled);
    EXPECT_FALSE(selector.Placing());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(std::string(selector.Fragment().begin(), selector.Fragment().end()), fragment);
    EXPECT_FALSE(selector.CancelPlacement()) << "nothing left to take back";

    MouseAt(1, 1);
    selector.Paste(offsets[1]);
    EXPECT_TRUE(selector.Cancel());
    EXPECT_EQ(Bytes(), before) << "Esc";
}

TEST_F(SelectorPlacing, DropLandsAtTheCellsShown) {
    CopyChain(6, 7);
    MouseAt(10, 3);
    selector.Paste(offsets[0]);
    Page().ScrollColumn = 1;
    selector.MouseMove(11 * kCell + kCell / 2, 4 * kCell + kCell / 2, TShift::None);
    EXPECT_EQ(selector.Origin(), (TCellDelta{13, 4})) << "halves round to the even cell; the scroll adds";
    EXPECT_EQ(Describe(selector.PlacementStart()), "V13,4:Loop F:rjmp Loop");
    const TSelectorPress press = selector.MouseDown(0, 0, TMouseButton::Left, kBand);
    EXPECT_EQ(press.Event, TSelectorEvent::Dropped) << "with Shift too: no band starts over a fragment";
    EXPECT_FALSE(selector.Band());
    EXPECT_FALSE(selector.Placing());
    EXPECT_EQ(press.DropOffset, offsets[3]) << "before the first head below its top row";
    EXPECT_EQ(Describe(), "V4,0:Start F:ldi r16,1 F:out PORTB,r16 V13,4:Loop F:rjmp Loop Y@6:notes T:line 2 "
                          "T:line 3 V4,12:Loop F:rjmp Loop");
    EXPECT_EQ(FindDamagedRecord(Page().Used()), std::nullopt);

    // A single vertex copied from the middle of the page follows the mouse as well and
    // leaves the cursor's chain where it was.
    LoadFixture();
    selector.SelectCursorIfEmpty(offsets[0]);
    ASSERT_TRUE(selector.Copy());
    const std::string was = Describe();
    MouseAt(20, 15);
    EXPECT_EQ(selector.Paste(offsets[1]), TPasteResult::Placing);
    const std::optional<uint32_t> dropped = selector.DropFragment();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(*dropped, Page().Size() - selector.Fragment().size()) << "no head below: the page end";
    EXPECT_EQ(Describe(), was + " V20,15:Start");
    EXPECT_FALSE(selector.DropFragment()) << "nothing to drop";
}

TEST_F(SelectorPlacing, ACopyOnOnePagePastesOnAnother) {
    TPg* first = db.CurrentPage();
    CopyChain(0, 2);
    const test::Bytes firstBytes = Bytes();
    Load({SampleObject('Y', 0, 0, ""), SampleObject('V', 5, 2, ""), SampleObject('F', 0, 0, "NOP")});
    MouseAt(7, 9);
    EXPECT_EQ(selector.Paste(offsets[2]), TPasteResult::Placing);
    ASSERT_TRUE(selector.DropFragment());
    EXPECT_EQ(Describe(), "Y@0: V5,2: F:NOP V7,9:Start F:ldi r16,1 F:out PORTB,r16");
    EXPECT_EQ(std::vector<uint8_t>(first->Algorithm.Used().begin(), first->Algorithm.Used().end()), firstBytes);

    // A placement left on a page that stopped being current is taken back there.
    MouseAt(1, 1);
    selector.Paste(offsets[2]);
    const TPg* second = db.CurrentPage();
    const size_t placed = static_cast<size_t>(second->Algorithm.Size());
    db.SelectPage(0);
    EXPECT_EQ(selector.MoveFragment(1, 1), TCellDelta{}) << "not on this page";
    EXPECT_FALSE(selector.DropFragment()) << "not on this page: taken back";
    EXPECT_EQ(static_cast<size_t>(second->Algorithm.Size()), placed - selector.Fragment().size());
    EXPECT_EQ(std::vector<uint8_t>(first->Algorithm.Used().begin(), first->Algorithm.Used().end()), firstBytes);
}

TEST_F(SelectorPlacing, AGroupAtTheGridsEdgeKeepsItsShape) {
    Load({SampleObject('Y', 0, 0, ""), SampleObject('V', 240, 65530, "A"), SampleObject('F', 0, 0, "a"),
          SampleObject('V', 250, 65532, "B"), SampleObject('F', 0, 0, "b")});
    selector.MouseDown(200 * kCell, 65529 * kCell, TMouseButton::Left, kBand);
    selector.MouseUp(255 * kCell, 65535 * kCell, TMouseButton::Left, TShift::Shift);
    ASSERT_EQ(Ranges(), (TRangeList{{1, 2}, {3, 4}}));
    EXPECT_EQ(selector.Move(10, 10), (TCellDelta{5, 3}));
    EXPECT_EQ(Describe(), "Y@0: V245,65533:A F:a V255,65535:B F:b");
    EXPECT_EQ(selector.Move(1, 0), TCellDelta{});
    EXPECT_EQ(selector.Move(-300, -70000), (TCellDelta{-245, -65533}));
    EXPECT_EQ(Describe(), "Y@0: V0,0:A F:a V10,2:B F:b");

    // Placing: the origin stops where the fragment's far vertex meets the edge.
    ASSERT_TRUE(selector.Copy());
    MouseAt(250, 3);
    Page().ScrollColumn = 0;
    EXPECT_EQ(selector.Paste(offsets[4]), TPasteResult::Placing);
    EXPECT_EQ(selector.Origin(), (TCellDelta{30, 3})) << "a keyboard paste keeps the mouse in the view";
    EXPECT_EQ(selector.MoveFragment(300, 0), (TCellDelta{215, 0}));
    EXPECT_EQ(Describe(selector.PlacementStart()), "V245,3:A F:a V255,5:B F:b");
    ASSERT_TRUE(selector.DropFragment());
    EXPECT_EQ(Describe(), "Y@0: V0,0:A F:a V10,2:B F:b V245,3:A F:a V255,5:B F:b") << "no head below row 3";
}

TEST_F(SelectorPlacing, AKeyboardPasteKeepsTheMouseInTheView) {
    CopyChain(0, 2);
    Page().ScrollColumn = 3;
    Page().ScrollRow = 40;
    struct {
        int X, Y;
        TCellDelta Origin;
    } const cases[] = {
        {5 * kCell, 6 * kCell, {8, 46}},
        {-500, -500, {3, 40}},
        {5000, 5000, {33, 60}},
    };
    for (const auto& c : cases) {
        selector.MouseMove(c.X, c.Y, TShift::None);
        ASSERT_EQ(selector.Paste(offsets[0]), TPasteResult::Placing);
        EXPECT_EQ(selector.Origin(), c.Origin) << c.X << "," << c.Y;
        selector.Cancel();
    }
}

// Random selector work on random pages never throws, never damages a record and never puts
// an object after a text line; taking a placement back restores the bytes.
TEST_F(SelectorPlacing, RandomSequencesKeepThePageSound) {
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<test::TSampleObject> objects{SampleObject('Y', 0, 0, "")};
        int row = 1 + pick(3);
        const bool nearEdge = pick(2);
        if (nearEdge) row = 65500;
        for (int chain = pick(6) + 1; chain > 0; --chain) {
            if (pick(3) == 0) {
                objects.push_back(SampleObject('Y', 0, row, "y"));
                for (int n = pick(3); n > 0; --n) objects.push_back(SampleObject('T', 0, 0, "t"));
            } else {
                objects.push_back(SampleObject('V', nearEdge ? 250 + pick(6) : pick(20), row, "v"));
                for (int n = pick(4); n > 0; --n)
                    objects.push_back(SampleObject("FCJLS"[pick(5)], 0, 0, "f", 1, "", {}, 0));
            }
            row += 2 + pick(4);
        }
        Load(objects);
        selector.ClearRanges();
        selector.CancelPlacement();
        uint32_t cursor = 0;
        test::Bytes beforePaste;
        for (int step = 0; step < 40; ++step) {
            Index();
            // The editor's cursor is always on a record.
            if (!selector.Placing()) cursor = *std::prev(std::upper_bound(offsets.begin(), offsets.end(), cursor));
            const int x = pick(40) * kCell / 2, y = pick(40) * kCell / 2;
            ASSERT_NO_THROW({
                switch (pick(12)) {
                case 0: {
                    // Shift+Up or Shift+Down: the cursor moves one record, the selection follows.
                    uint32_t to = cursor;
                    if (!selector.Placing() && (pick(2) ? records.NextOffset(to) : records.PrevOffset(to))) {
                        selector.ExtendTo(to, cursor);
                        cursor = to;
                    }
                    break;
                }
                case 1:
                    if (auto press = selector.MouseDown(x, y, TMouseButton::Left, kBand); press.Event == TSelectorEvent::Dropped)
                        cursor = press.DropOffset;
                    selector.MouseUp(x + pick(200), y + pick(200), TMouseButton::Left, TShift::Shift);
                    break;
                case 2: selector.SelectCursorIfEmpty(cursor); break;
                case 3: selector.Copy(); break;
                case 4:
                    if (!selector.Placing()) {
                        selector.SelectCursorIfEmpty(cursor);
                        selector.Delete(cursor);
                    }
                    break;
                case 5:
                    if (!selector.Placing()) {
                        beforePaste = Bytes();
                        selector.Paste(cursor);
                    }
                    break;
                case 6: selector.MoveFragment(pick(21) - 10, pick(21) - 10); break;
                case 7: selector.MouseMove(x, y, TShift::None); break;
                case 8:
                    if (auto at = selector.DropFragment()) cursor = *at;
                    break;
                case 9:
                    if (selector.Placing()) {
                        ASSERT_TRUE(selector.Cancel());
                        ASSERT_EQ(Bytes(), beforePaste);
                    }
                    break;
                case 10:
                    if (!selector.Placing()) selector.Move(pick(7) - 3, pick(7) - 3);
                    break;
                case 11:
                    if (!selector.Placing()) selector.EnableDisable(cursor);
                    break;
                }
            });
            ASSERT_EQ(FindDamagedRecord(Page().Used()), std::nullopt) << "step " << step;
            TPObj record(db.CurrentPageVar());
            for (uint32_t at = 0;; at = record.OffsetAfter(at)) {
                const char kind = static_cast<char>(Page().Data()[at]);
                const char next = record.KindAfter(at);
                if (kind == 'T' || kind == 'Y') {
                    ASSERT_TRUE(next == 0 || next == 'T' || next == 'Y' || next == 'V') << "step " << step << ": " << Describe();
                }
                if (next == 0) break;
            }
        }
    }
}

} // namespace
} // namespace zk
