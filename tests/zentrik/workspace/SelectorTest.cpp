#include "zentrik/workspace/Selector.h"

#include "PageFixtures.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/WPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

using test::SampleObject;

// Records by index: a vertex chain (0-2), a text block (3-5), a vertex chain (6-7).
class SelectorModel : public testing::Test {
protected:
    SelectorModel() {
        test::PageOf(db, {SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"),
                          SampleObject('F', 0, 0, "out PORTB,r16"), SampleObject('Y', 0, 6, "notes"),
                          SampleObject('T', 0, 0, "line 2"), SampleObject('T', 0, 0, "line 3"),
                          SampleObject('V', 4, 12, "Loop"), SampleObject('F', 0, 0, "rjmp Loop")});
        uint32_t at = 0;
        do offsets.push_back(at);
        while (records.NextOffset(at));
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
}

} // namespace
} // namespace zk
