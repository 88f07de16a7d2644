/*
 * Checks how a drag edits a branch vector: a list of signed moves in cells, where even positions
 * are horizontal and odd positions are vertical, leading from an object to its branch end. Each
 * case builds a TBranchVector from the moves, the exit side, the box half-width and the object's
 * column and row, applies one drag with EditConditionVector or EditJmpVector, and compares the
 * moves and side. Further tests cover clipping to the grid, the 127 limits, and RefitCondition
 * after the box widens.
 */
#include "zentrik/workspace/VectorEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk {
namespace {

using Moves = std::vector<int8_t>;

// One drag: the starting moves and side (1 right, -1 left), the drag in cells, and the moves and
// side expected afterwards.
struct TVectorCase {
    const char* Name;
    bool Condition;
    Moves Start;
    int Side;
    int Dx, Dy;
    Moves After;
    int SideAfter;
};

// Half-width 2, the object's point at column 100, row 1000.
TEST(VectorEdit, CountAxisAndSignTable) {
    // With half-width 2, a condition's first move must clear the box, so it starts at 3 and only
    // the drag's sign counts. Dragging away from the side only flips the side, and shrinking the
    // first move back to 2 removes it. A jump's first move starts at 1, or at 0 when the drag is
    // vertical. Removing a vertical move also drops a zero horizontal move before it, and the side
    // is then taken from the sign of the new last horizontal move.
    const std::vector<TVectorCase> cases = {
        // Conditions, no moves.
        {"C 0 right, side right: exit of half-width + 1", true, {}, 1, 1, 0, {3}, 1},
        {"C 0 left, side right: only the side flips", true, {}, 1, -1, 0, {}, -1},
        {"C 0 left, side left: exit to the left", true, {}, -1, -1, 0, {-3}, -1},
        {"C 0 right, side left: only the side flips", true, {}, -1, 1, 0, {}, 1},
        {"C 0 a drag of 5 takes the sign only", true, {}, 1, 5, 0, {3}, 1},
        {"C 0 down", true, {}, -1, 0, 1, {3, 1}, 1},
        {"C 0 up, a drag of 4", true, {}, 1, 0, -4, {3, -1}, 1},
        // Odd: last move horizontal.
        {"C 1 right grows", true, {3}, 1, 1, 0, {4}, 1},
        {"C 1 left back to the box edge removes it", true, {3}, 1, -1, 0, {}, 1},
        {"C 3 left to zero removes the last", true, {3, 1, 1}, 1, -1, 0, {3, 1}, 1},
        {"C 1 down appends", true, {3}, 1, 0, 2, {3, 2}, 1},
        {"C 1 saturates at 127", true, {126}, 1, 5, 0, {127}, 1},
        // Even: last move vertical.
        {"C 2 right appends, side follows", true, {3, 1}, 1, -1, 0, {3, 1, -1}, -1},
        {"C 2 down adds", true, {3, 1}, 1, 0, 1, {3, 2}, 1},
        {"C 2 up to zero removes it, side from the new last", true, {-3, 1}, 1, 0, -1, {-3}, -1},
        {"C 4 up to zero removes a zero before it too", true, {3, 1, 0, 1}, 1, 0, -1, {3, 1}, 1},
        // Jump vectors.
        {"J 0 right", false, {}, -1, 1, 0, {1}, 1},
        {"J 0 down starts downward", false, {}, 1, 0, 1, {0, 1}, 1},
        {"J 0 up does nothing", false, {}, 1, 0, -1, {}, 1},
        {"J 1 left to zero", false, {1}, 1, -1, 0, {}, 1},
        {"J 1 down appends", false, {2}, 1, 0, 3, {2, 3}, 1},
        {"J 2 left appends, side follows", false, {0, 2}, 1, -2, 0, {0, 2, -2}, -1},
        {"J 2 up to zero drops the zero before it", false, {0, 1}, 1, 0, -1, {}, 1},
        {"J 4 up to zero, side from the new last", false, {0, 2, -3, 1}, 1, 0, -1, {0, 2, -3}, -1},
        {"J 2 at 127 takes no more", false, {0, 127}, 1, 0, 1, {0, 127}, 1},
        {"J 2 at -127 takes no less", false, {0, -127}, 1, 0, -1, {0, -127}, 1},
        {"J both parts: vertical first", false, {}, 1, 2, 1, {0, 1, 2}, 1},
    };
    for (const TVectorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Column 100 and row 1000 are far from the grid edges, so no case here is clipped.
        TBranchVector v{c.Start, c.Side, 2, 100, 1000};
        if (c.Condition)
            EditConditionVector(v, c.Dx, c.Dy);
        else
            EditJmpVector(v, c.Dx, c.Dy);
        EXPECT_EQ(v.Moves, c.After);
        EXPECT_EQ(v.Side, c.SideAfter);
    }
}

// right ends at column 250 + 5 = 255, the last column, so a drag of 9 adds nothing. left ends at 4
// - 3 = 1, so a drag of -5 stops at column 0 and the move becomes -4. many already holds 127
// moves, so a vertical drag adds none.
TEST(VectorEdit, TheEndStaysOnTheGridAndMovesStopAt127) {
    TBranchVector right{{5}, 1, 2, 250, 10};
    EditJmpVector(right, 9, 0);
    EXPECT_EQ(right.Moves, Moves{5});  // already at column 255
    TBranchVector left{{-3}, -1, 2, 4, 10};
    EditJmpVector(left, -5, 0);
    EXPECT_EQ(left.Moves, Moves{-4});  // cut at column 0
    TBranchVector low{{0, 10}, 1, 2, 4, 65530};
    EditConditionVector(low, 0, 9);
    EXPECT_EQ(low.EndRow(), 65535);
    Moves full(127, 1);
    TBranchVector many{full, 1, 2, 4, 10};
    EditJmpVector(many, 0, 1);
    EXPECT_EQ(many.Moves.size(), 127u);
}

// When a widened box swallows the exit, the first move grows to half-width + 1 and the third move
// gives back the difference. For {3, 1, 2} with half-width 6, the first move becomes 7 and the
// third becomes 2 - 4 = -2, so the end column stays at 50 + 5.
TEST(VectorEdit, RefitKeepsTheExitOutsideTheBoxAndTheEndInPlace) {
    struct TRefit {
        Moves Start;
        int HalfWidth;
        int Side;
        Moves After;
    };
    const std::vector<TRefit> cases = {
        {{3, 1, 2}, 2, 1, {3, 1, 2}},       // still outside
        {{3, 1, 2}, 3, 1, {4, 1, 1}},       // equal: one more
        {{3, 1, 2}, 6, 1, {7, 1, -2}},      // a paste widened by several cells
        {{-3, 2}, 5, -1, {-6, 2}},          // two moves: no third to give back
        {{-3, 1, -2}, 4, 1, {-5, 1, 0}},    // to the left
        {{}, 9, 1, {}},                     // no vector
    };
    for (const TRefit& c : cases) {
        TBranchVector v{c.Start, c.Side, c.HalfWidth, 50, 50};
        const int end = v.EndColumn();
        RefitCondition(v);
        EXPECT_EQ(v.Moves, c.After);
        // The end column is compared only when a third move exists to absorb the change.
        if (v.Moves.size() >= 3) {
            EXPECT_EQ(v.EndColumn(), end);
        }
    }
}

} // namespace
} // namespace zk
