/*
 * Tests TWeb, which gathers the targets (vertices and labels) and the branches (jumps and
 * conditions) of a page, resolves where each arrow ends, reshapes arrow moves and writes the
 * changed records back. PageBuilder writes test pages one object at a time through a TEObj cursor,
 * and DecodePage reads them back through TPObj. Tests first fill a web with Build, or with Collect
 * followed by ResolveBranches, and only then read Branches, call SetMove and ApplyEdits, or move
 * vertices and call Update. Resolution is checked against PlainResolution, a brute-force walk, on
 * fixed cases and on random pages. Write-back is checked against PlainApplyEdits, which writes the
 * edits one at a time.
 */
#include "zentrik/workspace/Web.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

using Moves = std::vector<int8_t>;

// A page written object by object; chains start with a vertex at a given cell.
class PageBuilder {
public:
    // The cursor is bound to var_, the pointer to page_, so every record it inserts lands in this
    // builder's page.
    PageBuilder() : object_(&var_) {}

    // Returns the address of the page pointer, the double indirection that TWeb, TPObj and
    // DecodePage take.
    TPg* const* Var() const { return &var_; }
    TPg& Page() { return page_; }

    // Starts a chain: it sets the current cell to (column, row) and appends a vertex there, and
    // each object added after it goes one row further down in the same column.
    uint32_t Vertex(int column, int row, const std::string& name = {}) {
        column_ = column;
        row_ = row;
        return Add(ObjKind::Vertex, name, {}, {});
    }
    // Fields and labels take the row below the last object; the default field text is "NOP".
    uint32_t Field(const std::string& text = "NOP") { return Next(ObjKind::Field, text, {}, {}); }
    uint32_t Label(const std::string& name) { return Next(ObjKind::Label, name, {}, {}); }
    // Comment names the vertex the arrow is meant to end on (for checks).
    uint32_t Condition(const Moves& moves, const std::string& link = {}, const std::string& comment = {}) {
        // A condition always gets the text "x", which the set-move cases treat as a box of
        // half-width 2; the moves, link name and comment are stored as given.
        return Next(ObjKind::Condition, "x", moves, link, comment);
    }
    // A jump has no text; with no moves its end cell is its start cell.
    uint32_t Jump(const Moves& moves, const std::string& link = {}, const std::string& comment = {}) {
        return Next(ObjKind::Jump, {}, moves, link, comment);
    }

private:
    // Steps one row down before adding, so the objects of a chain sit on consecutive rows; only
    // Vertex changes the column.
    uint32_t Next(char kind, const std::string& text, const Moves& moves, const std::string& link,
                  const std::string& comment = {}) {
        ++row_;
        return Add(kind, text, moves, link, comment);
    }

    // Appends one record through the shared cursor and returns its offset, the page size before
    // the insert. The cursor is replaced by a fresh TEObj each time, so no field carries over from
    // the previous record, and Side is always 1. A failed insert fails the test, but the offset is
    // still returned.
    uint32_t Add(char kind, const std::string& text, const Moves& moves, const std::string& link,
                 const std::string& comment = {}) {
        const auto offset = static_cast<uint32_t>(page_.Algorithm.Size());
        object_ = TEObj(&var_);
        object_.Offset = offset;
        object_.Kind = kind;
        object_.Column = column_;
        object_.Row = row_;
        object_.Text = text;
        object_.Side = 1;
        object_.Vector = moves;
        object_.Link = link;
        object_.Comment = comment;
        EXPECT_TRUE(object_.Insert());
        return offset;
    }

    // Declared before var_ and object_, so the page exists when var_ takes its address.
    TPg page_;
    TPg* var_ = &page_;
    TEObj object_;
    // Cell of the last added object; Next only increments row_.
    int column_ = 0, row_ = 0;
};

// One record as DecodePage reads it: start and end cells, text, comment, link number and moves.
struct Decoded {
    char Kind;
    int Column, Row, EndColumn, EndRow;
    std::string Text, Comment;
    uint32_t Number;
    Moves Vector;
};

// Reads every record in page order, from offset 0 until NextObject reports no further object.
std::vector<Decoded> DecodePage(TPg* const* var) {
    std::vector<Decoded> out;
    // An empty algorithm returns an empty list without creating a cursor.
    if ((*var)->Algorithm.Size() == 0) return out;
    TPObj cursor(var);
    cursor.SetPosition(0, 0, 0);
    cursor.Decode();
    do {
        out.push_back({cursor.Kind(), cursor.Column(), cursor.Row(), cursor.EndColumn(), cursor.ExtentRow(),
                       cursor.Text(), cursor.Comment(), cursor.LinkNumber(), cursor.Vector()});
    } while (cursor.NextObject());
    return out;
}

// Targets are the four vertices in order, and branches are the six arrows in order. A direct hit
// leaves Next and Final at -1, while the arrows that join a path take Final from the end of their
// walk.
TEST(WebResolve, DirectHitJoinsAndDanglingArrows) {
    PageBuilder p;
    p.Vertex(10, 0, "Top");         // target 0
    p.Field();
    p.Condition({4, 5});            // (10,2) -> end (14,7): on Right
    p.Jump({0, 3, -10});            // (10,3) -> end (0,6): dangling, no link
    p.Condition({-3, 2}, "Far");    // (10,4) -> end (7,6): has a link name
    p.Vertex(14, 7, "Right");       // target 1
    p.Field();
    p.Vertex(30, 0, "Other");       // target 2
    p.Jump({0, 3, -4, 8});          // (30,1) -> (30,4) -> (26,4) -> (26,12): on Bottom
    // Traced: the first jump's last segment is column 26, rows 4 to 12; this jump's last move is
    // horizontal and ends at (26,8), on that segment.
    p.Jump({0, 6, -4});             // (30,2) -> (26,8): horizontal end on its vertical
    p.Jump({-2, 1});                // (30,3) -> (28,4): vertical end on its horizontal
    p.Vertex(26, 12, "Bottom");     // target 3

    TWeb web(p.Var());
    web.Build();
    ASSERT_EQ(web.Targets.size(), 4u);
    ASSERT_EQ(web.Branches.size(), 6u);
    auto& b = web.Branches;

    EXPECT_EQ(b[0].Target, 1);
    EXPECT_EQ(b[0].Next, -1);
    EXPECT_EQ(b[0].Final, -1);

    EXPECT_EQ(b[1].Target, -1) << "dangling";
    EXPECT_EQ(b[1].Next, -1);
    EXPECT_TRUE(b[1].Resolved);

    EXPECT_EQ(b[2].Target, -1) << "the link name decides";
    EXPECT_EQ(b[2].Next, -1);
    EXPECT_EQ(b[2].Link, "Far");

    EXPECT_EQ(b[3].Target, 3);
    EXPECT_EQ(b[3].Next, -1);
    // Both arrows that end on the path of the first jump take its target and final index.
    for (size_t i : {4u, 5u}) {
        EXPECT_EQ(b[i].Target, 3) << i;
        EXPECT_EQ(b[i].Next, 3) << i;
        EXPECT_EQ(b[i].Final, 3) << i;
    }
}

// Arrow 0 ends on arrow 1's vertical at column 5 (rows 1 to 21), arrow 1 ends on arrow 2's
// vertical at column 10 (rows 1 to 31), and arrow 2 hits End. So all three take End, target 3, and
// both joined arrows name arrow 2 as Final.
TEST(WebResolve, ChainsOfJoinsShareTargetAndFinal) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Jump({0, 10, 5});   // (0,1) -> (0,11) -> (5,11): on jump 1's vertical
    p.Vertex(5, 0, "B");
    p.Jump({0, 20, 5});   // (5,1) -> (5,21) -> (10,21): on jump 2's vertical
    p.Vertex(10, 0, "C");
    p.Jump({0, 30, 5});   // (10,1) -> (10,31) -> (15,31)
    p.Vertex(15, 31, "End");
    TWeb web(p.Var());
    web.Build();
    const auto& b = web.Branches;
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b[static_cast<size_t>(i)].Target, 3) << i;
    EXPECT_EQ(b[0].Next, 1);
    EXPECT_EQ(b[1].Next, 2);
    EXPECT_EQ(b[0].Final, 2);
    EXPECT_EQ(b[1].Final, 2);
}

// Traced: down 6 to (10,7), right 3 to (13,7), up 2 to (13,5), left 3 to (10,5). The last move is
// horizontal and ends on the arrow's own column-10 segment, which never counts, so the arrow is
// resolved with no target.
TEST(WebResolve, ArrowOnItsOwnPathIsNotJoinedToItself) {
    PageBuilder p;
    p.Vertex(10, 0, "A");
    // (10,1): down 6, right 3, up 2, left 3 -> ends at (10,5) on its own first segment.
    p.Jump({0, 6, 3, -2, -3});
    TWeb web(p.Var());
    web.Build();
    ASSERT_EQ(web.Branches.size(), 1u);
    EXPECT_EQ(web.Branches[0].Next, -1);
    EXPECT_EQ(web.Branches[0].Target, -1);
    EXPECT_TRUE(web.Branches[0].Resolved);
}

// The condition's end (12,1) lies on the zero-length first move of the jump from (12,1), which
// would be a join for any other arrow ending there; a condition with no moves is excluded from
// joining instead.
TEST(WebResolve, ConditionWithoutMovesIsNeverJoined) {
    PageBuilder p;
    p.Vertex(10, 0);
    p.Condition({});          // exit at its box edge (12,1)
    p.Vertex(12, 0);          // a second chain whose jump passes (12,1)
    p.Jump({0, 5});
    TWeb web(p.Var());
    web.Build();
    EXPECT_EQ(web.Branches[0].Next, -1);
    EXPECT_EQ(web.Branches[0].Target, -1);
}

// The resolution done the plain way, each arrow searching every target and every arrow,
// for comparison with the web's own.
struct TResolution {
    // Just the four values resolution sets, so one equality compares one arrow.
    int32_t Target, Next, Final;
    bool Resolved;
    bool operator==(const TResolution&) const = default;
};

// Tells whether a branch's path covers a cell. Moves alternate horizontal (even index) and
// vertical (odd index) from the start cell. If the searching arrow's last move is horizontal, only
// vertical segments are tested, and otherwise (including no moves) only horizontal ones. Segment
// ends count, and a zero-length move still covers its own cell.
bool PathPasses(const TWeb& web, int branch, int column, int row, bool lastHorizontal) {
    const TWebBranch& b = web.Branches[static_cast<size_t>(branch)];
    int x = b.Column, y = b.Row;
    const Moves moves = web.Moves(branch);
    for (size_t i = 0; i < moves.size(); ++i) {
        const int m = moves[i];
        if (i % 2 == 0) {
            // Example: from (30,1) with {0,3,-4,8}, the segments are row 1 at column 30, column 30
            // rows 1 to 4, row 4 columns 26 to 30, and column 26 rows 4 to 12.
            if (!lastHorizontal && row == y && column >= std::min(x, x + m) && column <= std::max(x, x + m)) return true;
            x += m;
        } else {
            if (lastHorizontal && column == x && row >= std::min(y, y + m) && row <= std::max(y, y + m)) return true;
            y += m;
        }
    }
    return false;
}

// Brute-force reference. Each arrow not yet resolved starts a walk. A target on the same page at
// the end cell (the first in table order), or a non-empty link name, stops the walk; with a link
// name and no such target, Target stays -1. A condition with no moves stops with no target.
// Otherwise the first arrow in table order on the same page, not yet in this walk, whose path
// passes the end becomes Next. The walk also stops on reaching an arrow resolved earlier, or when
// nothing can be joined.
std::vector<TResolution> PlainResolution(const TWeb& web) {
    const int count = static_cast<int>(web.Branches.size());
    std::vector<TResolution> r(web.Branches.size(), {-1, -1, -1, false});
    for (int i = 0; i < count; ++i) {
        if (r[static_cast<size_t>(i)].Resolved) continue;
        std::vector<bool> visited(web.Branches.size(), false);
        int cur = i;
        for (;;) {
            const TWebBranch& c = web.Branches[static_cast<size_t>(cur)];
            TResolution& rc = r[static_cast<size_t>(cur)];
            int hit = -1;
            for (size_t t = 0; t < web.Targets.size() && hit < 0; ++t)
                if (web.Targets[t].Page == c.Page && web.Targets[t].Column == c.EndColumn &&
                    web.Targets[t].Row == c.EndRow)
                    hit = static_cast<int>(t);
            if (hit >= 0 || !c.Link.empty()) {
                rc.Target = hit;
                rc.Resolved = true;
                break;
            }
            // Marked before the search, so the arrow's own path and every arrow already in this
            // walk are never joined; this keeps the walk from looping.
            visited[static_cast<size_t>(cur)] = true;
            const size_t moves = web.Moves(cur).size();
            if (c.Kind == ObjKind::Condition && moves == 0) {
                rc.Resolved = true;
                break;
            }
            int joined = -1;
            for (int b = 0; b < count && joined < 0; ++b)
                if (!visited[static_cast<size_t>(b)] && web.Branches[static_cast<size_t>(b)].Page == c.Page &&
                    PathPasses(web, b, c.EndColumn, c.EndRow, moves % 2 == 1))
                    joined = b;
            if (joined < 0) {
                rc.Resolved = true;
                break;
            }
            rc.Next = joined;
            cur = joined;
            // Reaching an already resolved arrow ends the walk; its Target and Final then spread
            // back over the new arrows.
            if (r[static_cast<size_t>(joined)].Resolved) break;
        }
        // Spreads the outcome back along the walk. Every arrow from i that has a Next takes the
        // last arrow's target. Final is the last arrow's own Final if it joined further, and
        // otherwise the last arrow's index. The step count bounds the loop by the number of
        // arrows, and the last arrow keeps its own entry.
        const TResolution last = r[static_cast<size_t>(cur)];
        const int32_t final = last.Final != -1 ? last.Final : cur;
        for (int at = i, steps = 0; r[static_cast<size_t>(at)].Next != -1 && steps < count; ++steps) {
            TResolution& b = r[static_cast<size_t>(at)];
            b = {last.Target, b.Next, final, true};
            at = b.Next;
        }
    }
    return r;
}

// Resolves Web and compares every arrow with the plain resolution.
void ExpectPlainResolution(TWeb& web, const std::string& name) {
    // Expected values come from the collected tables. ResolveBranches then fills Target, Next,
    // Final and Resolved for every arrow, and a mismatch prints all four pairs.
    const std::vector<TResolution> expected = PlainResolution(web);
    web.ResolveBranches();
    for (size_t i = 0; i < web.Branches.size(); ++i) {
        const TWebBranch& b = web.Branches[i];
        const TResolution& e = expected[i];
        EXPECT_EQ((TResolution{b.Target, b.Next, b.Final, b.Resolved}), e)
            << name << ", arrow " << i << ": target " << b.Target << "/" << e.Target << ", next " << b.Next << "/"
            << e.Next << ", final " << b.Final << "/" << e.Final;
    }
}

// The tables of several pages in one web, as the compiler fills them.
void AppendPage(TWeb& into, PageBuilder& page) {
    // Each page is collected on its own and its tables are appended, so entries of both pages
    // share one table and differ only in their Page pointers.
    TWeb one(page.Var());
    one.Collect();
    into.Targets.insert(into.Targets.end(), one.Targets.begin(), one.Targets.end());
    into.Branches.insert(into.Branches.end(), one.Branches.begin(), one.Branches.end());
}

// Each case writes a page, checks every arrow against the plain way, and then checks the listed
// arrows exactly.
struct ResolveCase {
    const char* Name;
    std::function<void(PageBuilder&)> Write;
    // (arrow, target, next, final) of the arrows the case is about.
    std::vector<std::array<int, 4>> Expected;
};

TEST(WebResolve, CasesResolveAsThePlainWay) {
    const std::vector<ResolveCase> cases = {
        {"two arrows ending on each other's paths, a third joining them",
         [](PageBuilder& p) {
             // Traced: arrow 0 ends at (4,5) with a vertical move and joins arrow 1's row 5. Arrow
             // 1 ends at (2,1), where only arrow 0's row 1 passes, and arrow 0 is already in the
             // walk, so arrow 1 joins nothing. Arrow 2 ends horizontally at (4,5), on arrow 0's
             // column 4, and takes arrow 0's Final, 1.
             p.Vertex(0, 0);
             p.Jump({4, 4});        // (0,1) -> (4,1) -> (4,5): on the second's row 5 (and the third's)
             p.Vertex(10, 4);
             p.Jump({-8, -4});      // (10,5) -> (2,5) -> (2,1): on the first's row 1, which is in the walk
             p.Vertex(20, 0);
             p.Jump({0, 4, -16});   // (20,1) -> (20,5) -> (4,5): on the first's column 4
         },
         {{0, -1, 1, 1}, {1, -1, -1, -1}, {2, -1, 0, 1}}},
        {"arrows ending on arrows ending on a target",
         [](PageBuilder& p) {
             p.Vertex(0, 0);
             p.Jump({0, 10, 5});       // -> (5,11) on the next one's column
             p.Vertex(5, 0);
             p.Jump({0, 20, 5});       // -> (10,21) on the condition's column
             p.Vertex(10, 0);
             p.Condition({0, 30, 3});  // (10,1) -> (13,31)
             p.Vertex(13, 31, "End");
         },
         {{0, 3, 1, 2}, {1, 3, 2, 2}, {2, 3, -1, -1}}},
        {"the first target in table order at one cell",
         [](PageBuilder& p) {
             // Targets in order are X, the label First, Second and the last vertex. The second
             // jump ends at (40,6), shared by First and Second, and takes First, index 1. The
             // first jump ends at (40,7) with a vertical move, and no horizontal segment passes
             // there.
             p.Vertex(40, 5, "X");
             p.Label("First");      // (40,6)
             p.Vertex(40, 6, "Second");
             p.Vertex(30, 0);
             p.Jump({10, 6});       // (30,1) -> (40,7): below both
             p.Jump({10, 4});       // (30,2) -> (40,6)
         },
         {{0, -1, -1, -1}, {1, 1, -1, -1}}},
        {"the end cell wins over a link name, which decides where no target is",
         [](PageBuilder& p) {
             // Arrow 0 carries a link name but ends on B, so it takes B, index 1. Arrow 1's link
             // name resolves it to no target without any path search.
             p.Vertex(0, 0, "A");
             p.Jump({5, 5}, "Named");   // (0,1) -> (5,6): on B
             p.Jump({5, 3}, "Other");   // (0,2) -> (5,5): nothing there
             p.Vertex(5, 6, "B");
             p.Jump({-3, 2});           // (5,7) -> (2,9): dangling
             p.Condition({});           // never joins
         },
         {{0, 1, -1, -1}, {1, -1, -1, -1}, {2, -1, -1, -1}, {3, -1, -1, -1}}},
        {"the first arrow in order passing an end is in the walk: the next one",
         [](PageBuilder& p) {
             // Arrow 0 joins arrow 1 at (8,5). Arrow 1 ends at (4,1), where arrow 0's row 1 also
             // passes, but arrow 0 is already in the walk, so the later arrow 2 is joined. Its hit
             // on T, index 3, reaches all three.
             p.Vertex(0, 0);
             p.Jump({8, 4});        // (0,1) -> (8,1) -> (8,5): on the second's row 5
             p.Vertex(12, 4);
             p.Jump({-8, -4});      // (12,5) -> (4,5) -> (4,1): on the first's and the third's row 1
             p.Vertex(2, 0);
             p.Jump({6, 10});       // (2,1) -> (8,1) -> (8,11): on T
             p.Vertex(8, 11, "T");
         },
         {{0, 3, 1, 2}, {1, 3, 2, 2}, {2, 3, -1, -1}}},
        {"a walk through two dozen arrows that all pass one end",
         [](PageBuilder& p) {
             // Traced for arrow i: a vertex at (39-i,19), then a jump from (39-i,20) right i+3 to
             // (42,20), up 2, left 2 to (40,18), and down 2 to (40,20). Every first segment covers
             // (40,20), so the walk from arrow 0 joins 1, then 2, and so on up to 23. Arrow 23
             // finds only arrows already in the walk and ends with no target, so Final is 23 for
             // every joined arrow.
             for (int i = 0; i < 24; ++i) {
                 p.Vertex(39 - i, 19);
                 p.Jump({static_cast<int8_t>(i + 3), -2, -2, 2});   // through (40,20) and back onto it
             }
         },
         [] {
             std::vector<std::array<int, 4>> expected;
             for (int i = 0; i < 23; ++i) expected.push_back({i, -1, i + 1, 23});
             expected.push_back({23, -1, -1, -1});
             return expected;
         }()},
    };
    for (const ResolveCase& c : cases) {
        PageBuilder p;
        c.Write(p);
        TWeb web(p.Var());
        web.Collect();
        ExpectPlainResolution(web, c.Name);
        // Only the listed arrows are checked exactly; each must also be marked resolved.
        for (const auto& [arrow, target, next, final] : c.Expected) {
            ASSERT_LT(static_cast<size_t>(arrow), web.Branches.size()) << c.Name;
            const TWebBranch& b = web.Branches[static_cast<size_t>(arrow)];
            EXPECT_EQ(b.Target, target) << c.Name << ", arrow " << arrow;
            EXPECT_EQ(b.Next, next) << c.Name << ", arrow " << arrow;
            EXPECT_EQ(b.Final, final) << c.Name << ", arrow " << arrow;
            EXPECT_TRUE(b.Resolved) << c.Name << ", arrow " << arrow;
        }
    }
}

// A page of a few chains of random objects on a small grid, so that arrows end on
// targets, on other arrows and on their own paths, and targets share cells.
void WriteRandomPage(PageBuilder& p, std::mt19937& random) {
    // Small grid: 1 to 6 chains of 0 to 7 objects each, vertices within columns 0 to 14 and rows 0
    // to 10, and 0 to 4 moves of -6 to 6. An arrow gets a link name with chance one in six.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto moves = [&] {
        Moves v(static_cast<size_t>(pick(0, 4)));
        for (int8_t& m : v) m = static_cast<int8_t>(pick(-6, 6));
        return v;
    };
    const int chains = pick(1, 6);
    for (int chain = 0; chain < chains; ++chain) {
        p.Vertex(pick(0, 14), pick(0, 10), "V");
        for (int i = pick(0, 7); i > 0; --i) {
            switch (pick(0, 4)) {
            case 0: p.Field(); break;
            case 1: p.Label("L"); break;
            case 2: p.Condition(moves(), pick(0, 5) == 0 ? "Named" : ""); break;
            default: p.Jump(moves(), pick(0, 5) == 0 ? "Named" : ""); break;
            }
        }
    }
}

TEST(WebResolve, RandomPagesResolveAsThePlainWay) {
    // Fixed seed, so every run checks the same 400 single pages and 100 page pairs.
    std::mt19937 random(2024);
    for (int round = 0; round < 400; ++round) {
        PageBuilder p;
        WriteRandomPage(p, random);
        TWeb web(p.Var());
        web.Collect();
        ExpectPlainResolution(web, "page " + std::to_string(round));
    }
    // Two pages in one web, as the compiler collects them: an arrow never reaches a
    // target or a path of another page, even at the same cell.
    for (int round = 0; round < 100; ++round) {
        PageBuilder first, second;
        WriteRandomPage(first, random);
        WriteRandomPage(second, random);
        // Both pages can use the same cells; the plain way matches only targets and paths whose
        // Page equals the arrow's, and the web must agree.
        TWeb web(first.Var());
        AppendPage(web, first);
        AppendPage(web, second);
        ExpectPlainResolution(web, "pages " + std::to_string(round));
    }
}

// A page of 40,000 arrows, half of them joining another: each condition joins the jump below it
// and both reach the label above (its time is measured by bench_branch_web).
TEST(WebResolve, LargePageJoinsEveryConditionToItsJump) {
    // Records are encoded without a page and assigned in one piece instead of being inserted one
    // by one. Eight chains of 2500 runs with two arrows per run give 40,000 arrows.
    TPg page;
    TPg* var = &page;
    std::vector<uint8_t> records;
    auto add = [&](char kind, int column, int row, const std::string& text, Moves vector) {
        TEObj object(nullptr);
        object.Kind = kind;
        object.Column = column;
        object.Row = row;
        object.Side = 1;
        object.Text = text;
        object.Vector = std::move(vector);
        const std::vector<uint8_t> bytes = object.Encode();
        records.insert(records.end(), bytes.begin(), bytes.end());
    };
    constexpr int kChains = 8, kRuns = 2500;
    for (int chain = 0; chain < kChains; ++chain) {
        const int column = 4 + 10 * chain;
        add(ObjKind::Vertex, column, 0, "V", {});
        for (int run = 0; run < kRuns; ++run) {
            // The final check expects the label that ends run 9 at row 40, one row per record
            // below the vertex: run r's condition, field, jump and label sit at rows 4r+1 to 4r+4.
            // Run 10's jump at row 43 goes right 6 and then up to row 40, so its vertical covers
            // the condition's end at row 41.
            add(ObjKind::Condition, column, 0, "=", {6});        // joins the jump below it
            add(ObjKind::Field, column, 0, "NOP", {});
            add(ObjKind::Jump, column, 0, {}, {6, -3, -6});      // back to the label above
            add(ObjKind::Label, column, 0, "L", {});
        }
    }
    page.Algorithm.Assign(records);
    TWeb web(&var);
    web.Collect();
    ASSERT_EQ(web.Branches.size(), size_t{2 * kChains * kRuns});
    web.ResolveBranches();
    // Index 20 is run 10's condition in chain 0, since each run adds a condition and then a jump.
    // Its Next is that jump, 21, and the two share the label's target.
    const TWebBranch& condition = web.Branches[2 * 10];
    EXPECT_EQ(condition.Next, 2 * 10 + 1);
    EXPECT_EQ(condition.Target, web.Branches[2 * 10 + 1].Target);
    EXPECT_EQ(web.Targets[static_cast<size_t>(condition.Target)].Row, 4 * 10);
}

// After Collect, records carry numbers: targets and branches are counted separately, each from 1
// in page order, as the expected list shows. Saving and loading must keep them.
TEST(WebCollect, NumbersPersistThroughSaveAndLoad) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Condition({3, 4});
    p.Label("L1");
    p.Jump({});
    p.Vertex(8, 0, "B");
    p.Jump({0, 2});
    TWeb web(p.Var());
    web.Collect();

    const std::vector<uint8_t> file = p.Page().SaveToBytes(TDB::kDefaultVersionText);
    TPg loaded;
    loaded.LoadFromBytes(file, "x.alp");
    TPg* var = &loaded;
    std::vector<std::pair<char, uint32_t>> numbers;
    for (const Decoded& d : DecodePage(&var)) numbers.emplace_back(d.Kind, d.Number);
    const std::vector<std::pair<char, uint32_t>> expected = {
        {'V', 1}, {'C', 1}, {'L', 2}, {'J', 2}, {'V', 3}, {'J', 3}};
    EXPECT_EQ(numbers, expected);

    // A re-read after loading finds every record again by its number.
    TWeb again(&var);
    // The first web's tables are copied with their Page pointers moved to the loaded page.
    // Recollect must find every entry among the loaded records, so none may be left Unseen.
    again.Targets = web.Targets;
    again.Branches = web.Branches;
    for (auto& t : again.Targets) t.Page = &loaded;
    for (auto& b : again.Branches) b.Page = &loaded;
    again.Recollect();
    for (const auto& t : again.Targets) EXPECT_FALSE(t.Unseen);
    for (const auto& b : again.Branches) EXPECT_FALSE(b.Unseen);
}

struct SetMoveCase {
    const char* Name;
    char Kind;
    Moves Before;
    int DColumn, DRow;
    Moves After;
};

class WebSetMove : public testing::TestWithParam<SetMoveCase> {};

// SetMove changes the branch's moves at once, as Moves shows before ApplyEdits. ApplyEdits then
// writes the record, perhaps at a new size; the field after it must still decode, and the branch's
// end cell must match the decoded end.
TEST_P(WebSetMove, ReshapesTheVector) {
    const SetMoveCase& c = GetParam();
    PageBuilder p;
    p.Vertex(100, 100, "A");
    if (c.Kind == ObjKind::Jump)
        p.Jump(c.Before);
    else
        p.Condition(c.Before);  // text "x": half-width 2
    p.Field("after");
    TWeb web(p.Var());
    web.Build();
    web.SetMove(0, c.DColumn, c.DRow);
    EXPECT_EQ(web.Moves(0), c.After);
    web.ApplyEdits();
    const auto page = DecodePage(p.Var());
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[1].Vector, c.After);
    EXPECT_EQ(page[2].Text, "after") << "the following record survives the resize";
    EXPECT_EQ(web.Branches[0].EndColumn, page[1].EndColumn);
    EXPECT_EQ(web.Branches[0].EndRow, page[1].EndRow);
}

// Examples: "JumpGoesUpInAZ" drags the end of {5} up 3 at the same column, giving right 2, up 3,
// right 3, still 5 across. In "MergeBeyond127Stays" the middle move drops to 0, but merging the
// two 100s would need 200, beyond the signed-byte range, so the zero stays.
// "ConditionGoesUpOnTheLeft" keeps -6 across, split as -2 and -4 around the climb.
INSTANTIATE_TEST_SUITE_P(Cases, WebSetMove, testing::Values(
    SetMoveCase{"JumpStartsRight", 'J', {}, 3, 0, {3}},
    SetMoveCase{"JumpStartsDown", 'J', {}, 0, 4, {0, 4}},
    SetMoveCase{"JumpNeverStartsUpward", 'J', {}, 0, -4, {}},
    SetMoveCase{"JumpStartsRightAndDown", 'J', {}, 2, 4, {2, 4}},
    SetMoveCase{"JumpTurnsDown", 'J', {5}, 0, 3, {5, 3}},
    SetMoveCase{"JumpGoesUpInAZ", 'J', {5}, 0, -3, {2, -3, 3}},
    SetMoveCase{"JumpTurnsUp", 'J', {1}, 0, -3, {1, -3}},
    SetMoveCase{"LastZeroMoveIsRemoved", 'J', {0, 4, 3}, -3, 0, {0, 4}},
    SetMoveCase{"SingleZeroMoveIsNone", 'J', {0, 4}, 0, -4, {}},
    SetMoveCase{"DownwardStartKeepsItsZero", 'J', {2, 4}, -2, 0, {0, 4}},
    SetMoveCase{"MovesAroundAZeroMerge", 'J', {2, 4, 3}, 0, -4, {5}},
    SetMoveCase{"RightBeyond127IsRefused", 'J', {100}, 30, 0, {100}},
    SetMoveCase{"DownBeyond127IsRefused", 'J', {0, 120}, 0, 10, {0, 120}},
    SetMoveCase{"LastCornerMoves", 'J', {0, 4, 3}, 2, 1, {0, 5, 5}},
    SetMoveCase{"MergeBeyond127Stays", 'J', {100, 5, 100}, 0, -5, {100, 0, 100}},  // merged, 200 would not fit
    SetMoveCase{"ZeroMoveBetweenWideMovesStays", 'J', {100, 30, 3, 100}, -3, 0, {100, 30, 0, 100}},
    SetMoveCase{"MergeWithin127", 'J', {100, 5, 20}, 0, -5, {120}},
    SetMoveCase{"ConditionExitsAtTheBoxEdge", 'C', {}, 3, 3, {}},
    SetMoveCase{"ConditionNeverEntersTheBox", 'C', {4}, -2, 0, {4}},
    SetMoveCase{"ConditionGetsATail", 'C', {4, 3}, -2, 0, {4, 3, -2}},
    SetMoveCase{"ConditionFirstMoveGrows", 'C', {4, 3}, 2, 0, {6, 3}},
    SetMoveCase{"ConditionGoesUpOnTheRight", 'C', {4}, 0, -3, {3, -3, 1}},
    SetMoveCase{"ConditionGoesUpOnTheLeft", 'C', {-6}, 0, -3, {-2, -3, -4}},
    SetMoveCase{"ConditionTurnsUp", 'C', {3}, 0, -3, {3, -3}},
    SetMoveCase{"ConditionLastMoveCancels", 'C', {4, 3}, 0, -3, {4}}),
    [](const testing::TestParamInfo<SetMoveCase>& info) { return std::string(info.param.Name); });

// {0,4,3} becomes {0,5,4}, which has the same number of moves, so it is written in place: there is
// no pending edit and the algorithm size is unchanged.
TEST(WebUpdate, DirectWritesKeepTheRecordSize) {
    PageBuilder p;
    p.Vertex(0, 0);
    p.Jump({0, 4, 3});
    TWeb web(p.Var());
    web.Build();
    const auto size = p.Page().Algorithm.Size();
    web.SetMove(0, 1, 1);
    EXPECT_TRUE(web.PendingEdits().empty());
    EXPECT_EQ(p.Page().Algorithm.Size(), size);
    EXPECT_EQ(DecodePage(p.Var())[1].Vector, (Moves{0, 5, 4}));
}

// Resizes are reported in page order with each record's size difference. The first jump grows from
// no moves to {0,3}, a difference of 2, and the second from none to {2}, a difference of 1. The
// second's report and its stored offset are already shifted by the first's 2.
TEST(WebUpdate, ResizedRecordsReportTheirDifference) {
    PageBuilder p;
    p.Vertex(0, 0);
    p.Jump({});
    p.Jump({});
    TWeb web(p.Var());
    web.Build();
    std::vector<std::pair<int32_t, int32_t>> reported;
    web.RecordResized = [&](int32_t offset, int32_t difference) { reported.emplace_back(offset, difference); };
    const int32_t second = web.Branches[1].Offset;
    web.SetMove(0, 0, 3);
    web.SetMove(1, 2, 0);
    web.ApplyEdits();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::make_pair(web.Branches[0].Offset, 2));
    EXPECT_EQ(reported[1], std::make_pair(second + 2, 1));
    EXPECT_EQ(web.Branches[1].Offset, second + 2);
    const auto page = DecodePage(p.Var());
    EXPECT_EQ(page[1].Vector, (Moves{0, 3}));
    EXPECT_EQ(page[2].Vector, (Moves{2}));
}

// The pending edits written back one by one, each moving every offset after it, for
// comparison with the web's own.
void PlainApplyEdits(TWeb& web, TPg* const* var, std::vector<std::pair<int32_t, int32_t>>& reported) {
    // Reference write-back: each edit reloads the record at its offset, swaps in the new vector
    // and calls Update, which returns the size change. Offsets strictly after the edited record,
    // both in later edits and in every target and branch offset field, move by that change. A
    // change of zero reports nothing.
    std::vector<TWebEdit> edits = web.PendingEdits();
    for (size_t i = 0; i < edits.size(); ++i) {
        TEObj object(var);
        object.Offset = static_cast<uint32_t>(edits[i].Offset);
        object.Reload();
        object.Vector = edits[i].Vector;
        const int32_t difference = object.Update();
        if (difference == 0) continue;
        const int32_t at = edits[i].Offset;
        auto shift = [&](int32_t& offset) {
            // An offset equal to at is the edited record's own start, which does not move.
            if (offset > at) offset += difference;
        };
        for (size_t later = i + 1; later < edits.size(); ++later) shift(edits[later].Offset);
        for (TWebTarget& t : web.Targets) {
            shift(t.Offset);
            shift(t.HeadOffset);
        }
        for (TWebBranch& b : web.Branches) {
            shift(b.Offset);
            shift(b.HeadOffset);
            shift(b.VectorOffset);
        }
        reported.emplace_back(at, difference);
    }
}

TEST(WebUpdate, PendingEditsLandAsWrittenOneByOne) {
    // Both pages come from generators with the same seed, reseeded before the second page, so the
    // pages match. The same sequence of SetMove calls then goes to both webs.
    for (int round = 0; round < 200; ++round) {
        // Two copies of one random page, with the same random vector changes.
        std::mt19937 pages(static_cast<unsigned>(round)), changes(static_cast<unsigned>(round));
        PageBuilder ours, plain;
        WriteRandomPage(ours, pages);
        pages.seed(static_cast<unsigned>(round));
        WriteRandomPage(plain, pages);
        TWeb web(ours.Var()), reference(plain.Var());
        web.Build();
        reference.Build();
        // Pages with no arrows are skipped, since picking a branch needs a non-empty range.
        if (web.Branches.empty()) continue;
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(changes); };
        for (int i = pick(1, 12); i > 0; --i) {
            const int branch = pick(0, static_cast<int>(web.Branches.size()) - 1);
            const int dColumn = pick(-3, 3), dRow = pick(-3, 3);
            web.SetMove(branch, dColumn, dRow);
            reference.SetMove(branch, dColumn, dRow);
        }
        std::vector<std::pair<int32_t, int32_t>> reported, expected;
        web.RecordResized = [&](int32_t offset, int32_t difference) { reported.emplace_back(offset, difference); };
        web.ApplyEdits();
        PlainApplyEdits(reference, plain.Var(), expected);
        const std::string name = "page " + std::to_string(round);
        EXPECT_EQ(reported, expected) << name;
        // The two algorithms must match byte for byte, and so must every offset in both webs.
        EXPECT_TRUE(std::ranges::equal(ours.Page().Algorithm.Used(), plain.Page().Algorithm.Used())) << name;
        for (size_t i = 0; i < web.Targets.size(); ++i) {
            EXPECT_EQ(web.Targets[i].Offset, reference.Targets[i].Offset) << name << ", target " << i;
            EXPECT_EQ(web.Targets[i].HeadOffset, reference.Targets[i].HeadOffset) << name << ", target " << i;
        }
        for (size_t i = 0; i < web.Branches.size(); ++i) {
            const TWebBranch &a = web.Branches[i], &b = reference.Branches[i];
            EXPECT_EQ(std::tie(a.Offset, a.HeadOffset, a.VectorOffset), std::tie(b.Offset, b.HeadOffset, b.VectorOffset))
                << name << ", arrow " << i;
        }
    }
}

// Records in order are A, field, jump, B, field. Moving A down 2 must carry B from row 6 to row 8
// in the same column, since the jump ends on B, and the jump's moves must not change.
TEST(WebUpdate, RowShiftDragsTheOtherChainsHeadVertex) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Field();
    p.Jump({0, 4, 10});  // (0,2) -> (10,6): the head of chain B
    p.Vertex(10, 6, "B");
    p.Field();
    TWeb web(p.Var());
    web.Build();
    // Chain A moves down two rows; B did not move, so it is dragged along.
    TPObj vertex(p.Var());
    vertex.SetPosition(0, 0, 0);
    vertex.Decode();
    ASSERT_TRUE(vertex.MoveVertex(0, 2));
    web.Update();
    const auto page = DecodePage(p.Var());
    EXPECT_EQ(page[3].Row, 8);
    EXPECT_EQ(page[3].Column, 10);
    EXPECT_EQ(page[2].Vector, (Moves{0, 4, 10})) << "the arrow keeps its shape";
}

// B moves by (3,-2) to (13,3). The arrow from (0,1) is re-routed to go down 2 and right 13, while
// B stays where it was moved.
TEST(WebUpdate, MovedTargetIsNotDraggedButReRouted) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Jump({0, 4, 10});  // (0,1) -> (10,5)
    p.Vertex(10, 5, "B");
    TWeb web(p.Var());
    web.Build();
    TPObj vertex(p.Var());
    vertex.SetPosition(web.Targets[1].Offset, 5, 10);
    ASSERT_TRUE(vertex.MoveVertex(3, -2));
    web.Update();
    const auto page = DecodePage(p.Var());
    EXPECT_EQ(page[1].Vector, (Moves{0, 2, 13}));
    EXPECT_EQ(page[2].Column, 13);
    EXPECT_EQ(page[2].Row, 3);
}

// Records in order are A, jump, B, jump, End. Moving B three columns right takes its jump and End
// along, so End lands at column 18. The first jump, joined to that vertical, now ends at column 8,
// its last move grown from 5 to 8. A fresh Build must still join it and resolve it to End, target
// 2.
TEST(WebUpdate, JoinedArrowFollowsItsMovedPath) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Jump({0, 10, 5}, {}, "End");   // (0,1) -> (5,11): on the second jump's vertical
    p.Vertex(5, 0, "B");
    p.Jump({0, 20, 10}, {}, "End");  // (5,1) -> (15,21)
    p.Vertex(15, 21, "End");
    TWeb web(p.Var());
    web.Build();
    ASSERT_EQ(web.Branches[0].Next, 1);
    // Chain B moves three columns right and drags End along; the joined jump
    // stretches to the moved vertical segment.
    TPObj vertex(p.Var());
    vertex.SetPosition(web.Targets[1].Offset, 0, 5);
    ASSERT_TRUE(vertex.MoveVertex(3, 0));
    web.Update();
    const auto page = DecodePage(p.Var());
    EXPECT_EQ(page[3].Vector, (Moves{0, 20, 10}));
    EXPECT_EQ(page[4].Column, 18);
    EXPECT_EQ(page[1].Vector, (Moves{0, 10, 8}));
    web.Build();
    EXPECT_EQ(web.Branches[0].Next, 1);
    EXPECT_EQ(web.Branches[0].Target, 2);
}

// After B's record is deleted, moving A leaves the jump's moves unchanged, and Update marks B's
// target entry Unseen.
TEST(WebUpdate, DeletedTargetLeavesArrowsAlone) {
    PageBuilder p;
    p.Vertex(0, 0, "A");
    p.Jump({0, 4, 10});
    const uint32_t b = p.Vertex(10, 5, "B");
    p.Field();
    TWeb web(p.Var());
    web.Build();
    TPObj cursor(p.Var());
    cursor.DeleteRecord(b);
    TPObj vertex(p.Var());
    vertex.SetPosition(0, 0, 0);
    vertex.Decode();
    ASSERT_TRUE(vertex.MoveVertex(1, 1));
    web.Update();
    EXPECT_EQ(DecodePage(p.Var())[1].Vector, (Moves{0, 4, 10}));
    EXPECT_TRUE(web.Targets[1].Unseen);
}

// Random moves of whole chains: after Update every arrow that was attached still ends on
// its target. Distances and steps stay well inside the 127-cell limit.
TEST(WebUpdate, AttachedEndsStayOnTheirTargetsForRandomMoves) {
    // Heads sit 20 columns apart on rows 40 to 70, so every move stays within the signed-byte
    // range before and after shifts of up to 3 cells. Each chain aims a jump and a condition at
    // the next chain's head, and the last chain aims at the first.
    std::mt19937 random(12345);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int trial = 0; trial < 200; ++trial) {
        PageBuilder p;
        const int chains = pick(2, 5);
        std::vector<std::pair<int, int>> heads;
        for (int c = 0; c < chains; ++c) heads.emplace_back(10 + 20 * c, 40 + pick(0, 30));
        for (int c = 0; c < chains; ++c) {
            const auto [column, row] = heads[static_cast<size_t>(c)];
            const std::string name = "V" + std::to_string(c);
            p.Vertex(column, row, name);
            p.Field();
            const auto [tc, tr] = heads[static_cast<size_t>((c + 1) % chains)];
            const std::string target = "V" + std::to_string((c + 1) % chains);
            // From (column, row + 2): down or up, then across (the jump); from the
            // next row across, then down or up (the condition).
            int at = row + 2;
            // The jump is left out when the target row equals the jump's own row, and the
            // condition when it equals the row after.
            if (tr != at) {
                p.Jump({0, static_cast<int8_t>(tr - at), static_cast<int8_t>(tc - column)}, {}, target);
                ++at;
            }
            if (tr != at) p.Condition({static_cast<int8_t>(tc - column), static_cast<int8_t>(tr - at)}, {}, target);
            p.Field();
        }
        TWeb web(p.Var());
        web.Build();
        // Every arrow must hit its head before any move; the arrow's comment names that head,
        // which is checked at the end against the decoded vertex cells by text.
        for (const auto& b : web.Branches) ASSERT_GE(b.Target, 0) << "trial " << trial;
        // Move some chains.
        for (int m = pick(1, chains); m > 0; --m) {
            // The only targets here are the head vertices, in chain order, so indices 0 to
            // chains-1 pick a chain; the same chain can be picked more than once.
            const auto& t = web.Targets[static_cast<size_t>(pick(0, chains - 1))];
            TPObj vertex(p.Var());
            vertex.SetPosition(static_cast<uint32_t>(t.Offset), 0, 0);
            vertex.Decode();
            vertex.MoveVertex(pick(-3, 3), pick(-3, 3));
        }
        web.Update();
        std::map<std::string, std::pair<int, int>> vertices;
        const auto page = DecodePage(p.Var());
        for (const Decoded& d : page)
            if (d.Kind == ObjKind::Vertex) vertices[d.Text] = {d.Column, d.Row};
        for (const Decoded& d : page) {
            if (d.Kind != ObjKind::Jump && d.Kind != ObjKind::Condition) continue;
            EXPECT_EQ(std::make_pair(d.EndColumn, d.EndRow), vertices.at(d.Comment))
                << "trial " << trial << " arrow " << d.Kind << " to " << d.Comment;
        }
    }
}

} // namespace
} // namespace zk
