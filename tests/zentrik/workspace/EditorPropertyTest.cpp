/*
 * Fuzzes the editor with 1000 seeded runs. Each run builds a random page near the grid's edges,
 * applies up to 49 random commands and checks the page after every one. A check covers record
 * structure, what may follow a text line, and, after commands that ran the branch web, that every
 * judged branch that ended on its target still does. The run then undoes everything and compares
 * the page with its start, ignoring four bytes per record that renumbering may change. Seeding
 * std::mt19937 from the loop counter makes each failing seed repeatable from its trace.
 */
#include "EditorFixture.h"

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zk::test {
namespace {

// Random pages near the grid's edges and random command sequences shorter than the undo ring.
class EditorProperty : public EditorFixture {
protected:
    std::mt19937 random;

    // Gives a uniform value in [0, n); n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // Chains in a band of rows and columns, some of their jumps and conditions ending on the
    // next chain's vertex, and text blocks between them.
    std::vector<TSampleObject> RandomPage() {
        // 65440 + 3 * 10 for the last chain still leaves its rows and its text block below 65535.
        const int baseRow = Pick(2) ? 65440 : 2;
        const int baseColumn = Pick(2) ? 235 : 2;
        const int chains = 1 + Pick(4);
        std::vector<int> columns;
        // One more column than there are chains: entry c + 1 is the column of chain c + 1's
        // vertex, which is what chain c's branches aim at.
        for (int c = 0; c <= chains; ++c) columns.push_back(baseColumn + Pick(15));
        std::vector<TSampleObject> objects;
        // An optional text head two rows above the first chain.
        if (Pick(2)) objects.push_back(SampleObject('Y', 0, baseRow - 2, "head"));
        for (int c = 0; c < chains; ++c) {
            const int row = baseRow + c * 10, column = columns[static_cast<size_t>(c)];
            objects.push_back(SampleObject('V', column, row, "v" + std::to_string(c)));
            const int targetRow = row + 10, targetColumn = columns[static_cast<size_t>(c) + 1];
            const std::string target = "v" + std::to_string(c + 1);
            const int length = Pick(5);
            for (int i = 0; i < length; ++i) {
                const int r = row + 1 + i;
                // The last chain has no next vertex to branch to, so jumps and conditions there
                // fall through to a setter.
                const bool linked = c + 1 < chains;
                switch (Pick(6)) {
                case 0: objects.push_back(SampleObject('F', 0, 0, "ldi r16," + std::to_string(i))); break;
                case 1: objects.push_back(SampleObject('L', 0, 0, "l" + std::to_string(c) + std::to_string(i))); break;
                case 2:
                    if (linked) {
                        // The moves add up to the target's offset from the branch: 0 columns then
                        // targetColumn - column, and targetRow - r rows. Row offsets stay within 9
                        // and column offsets within 14, so the int8_t casts keep their values.
                        objects.push_back(SampleObject('J', 0, 0, "", 1, target,
                                                       {0, static_cast<int8_t>(targetRow - r),
                                                        static_cast<int8_t>(targetColumn - column)}));
                        break;
                    }
                    [[fallthrough]];
                case 3:
                    if (linked) {
                        // The first move of 3 is taken back in the last move, so the columns still
                        // sum to targetColumn - column. The extra - 3 reaches at most -17, within
                        // int8_t.
                        objects.push_back(SampleObject('C', 0, 0, "a", 1, target,
                                                       {3, static_cast<int8_t>(targetRow - r),
                                                        static_cast<int8_t>(targetColumn - column - 3)}));
                        break;
                    }
                    [[fallthrough]];
                case 4: objects.push_back(SampleObject('S', 0, 0, "")); break;
                default: objects.push_back(SampleObject('F', 0, 0, "nop")); break;
                }
            }
            // In one run out of three on average, a text block follows the chain, five rows below
            // its vertex, with 0 to 2 extra lines.
            if (Pick(3) == 0) {
                objects.push_back(SampleObject('Y', 0, row + 5, "  text " + std::to_string(c)));
                for (int i = Pick(3); i > 0; --i) objects.push_back(SampleObject('T', 0, 0, "line"));
            }
        }
        return objects;
    }

    // By link name of branches whose target exists: how many, whether all end on it, and
    // whether that can be judged. It cannot for a name that is empty or held by two
    // targets, for a target on a cell another target shares (the web takes the first one
    // there), nor for an arrow whose target lies beyond a move of 127 cells.
    struct TOnTarget {
        int Count = 0;
        bool On = true;
        bool Judged = true;
    };
    std::map<std::string, TOnTarget> BranchesOnTargets() {
        using TCell = std::pair<int, int>;
        // All cells carrying each name: more than one entry marks a name that is not judged.
        std::map<std::string, std::vector<TCell>> targets;
        std::map<TCell, int> targetsOnCell;
        struct TEnd {
            std::string Link;
            TCell Start, End;
        };
        std::vector<TEnd> ends;
        TPObj r(db.CurrentPageVar());
        // The record must be decoded before Kind, Text and the positions are read; NextObject
        // moves on after that.
        r.Decode();
        do {
            if (r.Kind() == ObjKind::Vertex || r.Kind() == ObjKind::Label) {
                targets[r.Text()].push_back({r.Column(), r.Row()});
                ++targetsOnCell[{r.Column(), r.Row()}];
            }
            if (r.Kind() == ObjKind::Jump || r.Kind() == ObjKind::Condition)
                ends.push_back({r.Link(), {r.Column(), r.Row()}, {r.EndColumn(), r.ExtentRow()}});
        } while (r.NextObject());
        std::map<std::string, TOnTarget> on;
        for (const TEnd& end : ends) {
            auto t = targets.find(end.Link);
            // Branches whose link names no vertex or label are left out of the map altogether.
            if (t == targets.end()) continue;
            // Only the first target of a name is compared. A name with two targets is marked
            // unjudged just below, so which one comes first does not matter.
            const TCell cell = t->second.front();
            TOnTarget& branches = on[end.Link];
            ++branches.Count;
            // A single branch that misses its target makes On false for the whole name.
            branches.On = branches.On && cell == end.End;
            branches.Judged = branches.Judged && !end.Link.empty() && t->second.size() == 1 &&
                              targetsOnCell[cell] == 1 && std::abs(cell.first - end.Start.first) <= 127 &&
                              std::abs(cell.second - end.Start.second) <= 127;
        }
        return on;
    }

    void CheckPage(const std::string& step) {
        auto used = db.CurrentPage()->Algorithm.Used();
        // ASSERT here stops only this helper; the caller wraps it in ASSERT_NO_FATAL_FAILURE so
        // the whole run stops too.
        ASSERT_FALSE(FindDamagedRecord(used)) << step;
        TPObj r(db.CurrentPageVar());
        r.Decode();
        char previous = 0;
        do {
            const char kind = r.Kind();
            // After a text head or text line only text or a vertex may follow. A field or branch
            // there would sit inside a text block.
            if (previous == ObjKind::Text || previous == ObjKind::TextHead) {
                ASSERT_TRUE(kind == ObjKind::Text || kind == ObjKind::TextHead || kind == ObjKind::Vertex)
                    << step << ": a '" << kind << "' follows a text line";
            }
            previous = kind;
        } while (r.NextObject());
    }

    // Runs one random command; true when it ran the branch web over objects.
    bool Step(std::string& name) {
        // Taken before the command runs, because delete, cut and move run the web only when the
        // selection is not whole chains.
        const bool chains = editor.Selector().WholeChains() && editor.Selector().Count() > 0;
        const int x = Pick(1000), y = Pick(600);
        switch (Pick(24)) {
        case 0: name = "field"; editor.InsertField(); return true;
        case 1: name = "vertex"; editor.InsertVertex(); return true;
        case 2: name = "label"; editor.InsertLabel(); return true;
        case 3: name = "condition"; editor.InsertCondition(); return true;
        case 4: name = "jump"; editor.InsertJmpVector(); return true;
        case 5: name = "text"; editor.InsertTextObject(); return true;
        // A setter and other commands returning false are not checked against the web, since they
        // do not run it over objects.
        case 6: name = "setter"; editor.InsertSetter(); return false;
        case 7: name = "delete"; editor.DeleteKey(); return !chains;
        case 8: name = "cut"; editor.Cut(); return !chains;
        case 9: {
            name = "copy and paste";
            editor.Copy();
            for (int i = Pick(3); i > 0; --i) editor.NextObject();
            editor.MouseMove(x, y, TShift::None);
            editor.Paste();
            // Mode 3 is the placement mode a chain paste enters, as the chain-paste test in
            // EditorTest shows. The step then ends it either with a shifted click that drops the
            // chains or with Escape, before the next step.
            if (host.Mode() == 3) {
                editor.MouseMove(Pick(1000), Pick(600), TShift::None);
                if (Pick(2)) {
                    name += " and drop";
                    editor.MouseDown(x, y, TMouseButton::Left, TShift::Left);
                } else {
                    name += " and cancel";
                    editor.EscapeKey();
                }
                return false;
            }
            // A paste of a fragment that is not chains runs the web; a chain paste finished
            // through placement does not count.
            return !editor.Selector().FragmentIsChains();
        }
        case 10: {
            const int dx = Pick(3) - 1, dy = Pick(3) - 1;
            name = "move " + std::to_string(dx) + "," + std::to_string(dy);
            editor.MoveSelection(dx, dy);
            return !chains;
        }
        case 11: {
            const int dx = Pick(3) - 1, dy = Pick(3) - 1;
            name = "vector " + std::to_string(dx) + "," + std::to_string(dy);
            editor.EditVector(dx, dy);
            return false;
        }
        case 12: name = "type"; editor.KeyPress(static_cast<char>('a' + Pick(26))); return false;
        case 13: name = "backspace"; editor.BackspaceKey(); return true;
        case 14: name = "delete at"; editor.DeleteAt(); return true;
        case 15: name = "enter"; editor.EnterKey(); return true;
        case 16: name = "shift up"; editor.ShiftUpKey(); return false;
        case 17: name = "shift down"; editor.ShiftDownKey(); return false;
        case 18: name = "undo"; editor.Undo(); return false;
        case 19: name = "down"; editor.DownKey(); return false;
        case 20: name = "chain down"; editor.ChainDown(); return false;
        case 21: name = "row below"; editor.InsertRowBelow(); return true;
        case 22: name = "end of line"; editor.EndKey(); return false;
        // Picks 23 and up place a vertex at the random pixel, which may lie on an occupied cell or
        // off the grid.
        default: name = "place vertex"; editor.PlaceVertexAt(x, y); return false;
        }
    }

};

// Each record's length sits little-endian in bytes 1 and 2. The loop zeroes bytes 5 to 8 of every
// record and jumps by that length, and stops once fewer than 9 bytes remain.
Bytes WithoutLinkNumbers(Bytes bytes) {
    for (size_t at = 0; at + 9 <= bytes.size();) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 5, bytes.begin() + static_cast<std::ptrdiff_t>(at) + 9, 0);
        at += static_cast<size_t>(bytes[at + 1] | bytes[at + 2] << 8);
    }
    return bytes;
}

TEST_F(EditorProperty, RandomCommandsKeepThePageSoundAndUndoToTheStart) {
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        random.seed(seed);
        // A placement left by the previous seed would otherwise carry its mode into this run.
        host.SetMode(0);
        Open(RandomPage());
        MoveTo(Pick(3));
        // Captured after MoveTo so the final comparison is against the page as it stood before any
        // command.
        const Bytes original = WithoutLinkNumbers(PageBytes());
        // 1 to 49 steps, fewer than the undo ring holds, so every step can still be undone.
        const int steps = 1 + Pick(49);
        // Accumulates step names so a failure message shows the whole command sequence that led to
        // it.
        std::string trail;
        for (int i = 0; i < steps; ++i) {
            const auto before = BranchesOnTargets();
            std::string name;
            bool web = false;
            ASSERT_NO_THROW(web = Step(name)) << trail << name;
            trail += name + "; ";
            ASSERT_NO_FATAL_FAILURE(CheckPage(trail));
            if (!web) continue;
            // Pasted copies of a branch are new arrows: those names are not judged.
            for (const auto& [link, after] : BranchesOnTargets()) {
                const auto was = before.find(link);
                // A name is checked only if it was judged and on target before the step and is
                // still judged after it. A higher count means a paste added arrows, which are not
                // expected to end on the target.
                if (was != before.end() && was->second.Judged && was->second.On && after.Judged &&
                    after.Count <= was->second.Count) {
                    EXPECT_TRUE(after.On) << trail << " left " << link;
                }
            }
        }
        // Any placement still pending is ended before undoing.
        editor.CancelPlacement();
        while (editor.CanUndo()) editor.Undo();
        EXPECT_EQ(WithoutLinkNumbers(PageBytes()), original) << trail;
        // Stops at the first failing seed so one bad sequence does not flood the output.
        if (HasFailure()) return;
    }
}

} // namespace
} // namespace zk::test
