/*
 * Checks the editor on single-page models, mostly through tables of objects, a cursor record and a
 * command with the page expected afterwards. The expected pages are Describe lines: a kind letter,
 * column and row, the text, then link, moves, side and flag parts. Most cases call
 * CommitEdit(false) before looking, because text typed into the line editor reaches the record
 * only when committed. The tests also cover hit testing and caret pixels against the fixture's
 * 18-pixel cells and 7-pixel characters, plus undo steps, mouse drags, execution marks, search and
 * the IAlgorithmView interface.
 */
#include "EditorFixture.h"

#include "zentrik/workspace/Controller.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

// A chain, a text block and a second chain.
std::vector<TSampleObject> ChainsAndText() {
    // Fields and text lines are given 0,0 and take their place from the object before them: fields
    // one row below in the vertex's column, as kChainsAndText shows.
    return {SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"),
            SampleObject('F', 0, 0, "out PORTB,r16"), SampleObject('Y', 0, 6, "notes"),
            SampleObject('T', 0, 0, "line 2"), SampleObject('V', 4, 12, "Loop"),
            SampleObject('F', 0, 0, "rjmp Loop")};
}

// A chain followed by a vertex, the page ending in a text block.
std::vector<TSampleObject> TwoChainsAndText() {
    // Unlike ChainsAndText, the second vertex follows the first chain directly, with no text block
    // between them.
    return {SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"), SampleObject('V', 4, 5, "Loop"),
            SampleObject('F', 0, 0, "rjmp Loop"), SampleObject('Y', 0, 9, "notes")};
}

// The Describe form of ChainsAndText(); text heads and lines show column 1 although they were
// given 0.
const Lines kChainsAndText = {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 notes",
                              "T 1,7 line 2", "V 4,12 Loop", "F 4,13 rjmp Loop"};

// An empty subclass, used only to name these tests apart from the property tests.
class EditorModel : public EditorFixture {};

TEST_F(EditorModel, NewPageHoldsTextHeadVertexAndNopByteForByte) {
    OpenNew();
    // A new page is a text head at row 0, a vertex at 5,2 and one NOP field below it, compared
    // byte for byte with the records built from those samples.
    EXPECT_EQ(PageBytes(), RecordsOf({SampleObject('Y', 0, 0, ""), SampleObject('V', 5, 2, ""),
                                      SampleObject('F', 0, 0, "NOP")}));
    EXPECT_EQ(Page(), (Lines{"Y 1,0", "V 5,2", "F 5,3 NOP"}));
    EXPECT_FALSE(editor.CanUndo());
    // The built-in content neither sets the page's Changed flag nor leaves an undo step.
    EXPECT_FALSE(db.CurrentPage()->Changed);
    EXPECT_EQ(editor.CursorObject().Offset, 0u);
}

struct TInsertCase {
    const char* Name;
    std::vector<TSampleObject> Objects;
    int Cursor;
    int Caret;  // 0: as loaded
    // std::function lets each case carry a one-call or several-call command.
    std::function<void(TEditor&)> Command;
    Lines Expected;  // empty: the page stays byte for byte, with a beep
    int CursorAfter;
};

TEST_F(EditorModel, InsertionTable) {
    const auto field = [](TEditor& e) { e.InsertField(); };
    const auto vertex = [](TEditor& e) { e.InsertVertex(); };
    const auto label = [](TEditor& e) { e.InsertLabel(); };
    const auto text = [](TEditor& e) { e.InsertTextObject(); };
    const auto enter = [](TEditor& e) { e.InsertNextLine(); };
    // In "a vertex splits the chain", the new vertex lands at row 3 and the moved field at 4, one
    // row below where the field stood. Placing a text block before Loop in TwoChainsAndText shifts
    // Loop from 5 to 6 and notes from 9 to 10. Splitting "notes" at caret 3 leaves "no" on the
    // head and moves "tes" onto a new line, pushing everything below down a row.
    const std::vector<TInsertCase> cases = {
        {"field after a field", ChainsAndText(), 1, 0, field,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 NOP", "F 4,3 out PORTB,r16", "Y 1,6 notes", "T 1,7 line 2",
          "V 4,12 Loop", "F 4,13 rjmp Loop"},
         2},
        {"condition and jump vector", ChainsAndText(), 2, 0,
         [](TEditor& e) {
             e.InsertCondition();
             e.InsertJmpVector();
         },
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "C 4,3 -= -> [] s1", "J 4,4 -> [] s1",
          "Y 1,6 notes", "T 1,7 line 2", "V 4,12 Loop", "F 4,13 rjmp Loop"},
         4},
        {"a vertex splits the chain", ChainsAndText(), 1, 0, vertex,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "V 4,3", "F 4,4 out PORTB,r16", "Y 1,6 notes", "T 1,7 line 2",
          "V 4,12 Loop", "F 4,13 rjmp Loop"},
         2},
        {"no vertex on a vertex", ChainsAndText(), 0, 0, vertex, {}, 0},
        {"no label on a vertex", ChainsAndText(), 0, 0, label, {}, 0},
        {"label after a field", ChainsAndText(), 2, 0, label,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "L 4,3", "Y 1,6 notes", "T 1,7 line 2",
          "V 4,12 Loop", "F 4,13 rjmp Loop"},
         3},
        {"no text inside a chain", ChainsAndText(), 1, 0, text, {}, 1},
        {"no field in a text block", ChainsAndText(), 4, 0, field, {}, 4},
        {"no text block right before a text head", ChainsAndText(), 2, 0, text, {}, 2},
        {"a text block before a vertex moves everything below", TwoChainsAndText(), 1, 0, text,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "Y 1,4", "V 4,6 Loop", "F 4,7 rjmp Loop", "Y 1,10 notes"}, 2},
        {"a text block at the end of the page", ChainsAndText(), 6, 0, text,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 notes", "T 1,7 line 2", "V 4,12 Loop",
          "F 4,13 rjmp Loop", "Y 1,16"},
         7},
        {"a new line before a text line", ChainsAndText(), 3, 3, text,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 no", "T 1,7 tes", "T 1,8 line 2",
          "V 4,13 Loop", "F 4,14 rjmp Loop"},
         4},
        {"Enter splits the last line before a text head",
         {SampleObject('Y', 0, 0, "notes"), SampleObject('T', 0, 0, "line 2"), SampleObject('Y', 0, 3, "more"),
          SampleObject('V', 4, 6, "")},
         1, 5, enter, {"Y 1,0 notes", "T 1,1 line", "T 1,2  2", "Y 1,4 more", "V 4,7"}, 2},
        {"Enter splits a line at the caret", ChainsAndText(), 4, 5, enter,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 notes", "T 1,7 line", "T 1,8  2",
          "V 4,13 Loop", "F 4,14 rjmp Loop"},
         5},
        {"Enter inside the indentation moves the whole line",
         {SampleObject('Y', 0, 0, "   indented"), SampleObject('V', 4, 3, "")}, 0, 2, enter,
         {"Y 1,0", "T 1,1    indented", "V 4,4"}, 1},
        {"Enter on a blank line adds a blank line", {SampleObject('Y', 0, 0, "    "), SampleObject('V', 4, 3, "")}, 0,
         3, enter, {"Y 1,0", "T 1,1", "V 4,4"}, 1},
        {"Enter after a field inserts a field", ChainsAndText(), 6, 0, enter,
         {"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 notes", "T 1,7 line 2", "V 4,12 Loop",
          "F 4,13 rjmp Loop", "F 4,14 NOP"},
         7},
        {"a field reaches row 65535", {SampleObject('V', 0, 65534, "a")}, 0, 0, field,
         {"V 0,65534 a", "F 0,65535 NOP"}, 1},
        {"a vertex reaches row 65535", {SampleObject('V', 0, 65532, "a"), SampleObject('F', 0, 0, "x")}, 1, 0,
         vertex, {"V 0,65532 a", "F 0,65533 x", "V 0,65535"}, 2},
        {"no vertex past row 65535", {SampleObject('V', 0, 65533, "a"), SampleObject('F', 0, 0, "x")}, 1, 0, vertex,
         {}, 1},
        {"no text block past row 65535", {SampleObject('V', 0, 65533, "a"), SampleObject('F', 0, 0, "x")}, 1, 0,
         text, {}, 1},
        {"no setter without a chip", ChainsAndText(), 1, 0, [](TEditor& e) { e.InsertSetter(); }, {}, 1},
    };
    // Every case starts from a freshly opened page, so cases do not affect each other.
    for (const TInsertCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.Objects, c.Cursor);
        // Caret 0 leaves the caret where Open put it, since valid carets start at 1.
        if (c.Caret) editor.LineEditor().SetCaret(c.Caret);
        const Bytes before = PageBytes();
        const int beeps = sink.Beeps;
        c.Command(editor);
        editor.CommitEdit(false);
        // Refused commands must leave every byte; accepted ones must not beep and must mark the
        // page changed.
        if (c.Expected.empty()) {
            EXPECT_EQ(PageBytes(), before);
        } else {
            EXPECT_EQ(Page(), c.Expected);
            EXPECT_EQ(sink.Beeps, beeps);
            EXPECT_TRUE(db.CurrentPage()->Changed);
        }
        EXPECT_EQ(CursorIndex(), c.CursorAfter);
        // Checked on every case, refused or not.
        EXPECT_FALSE(FindDamagedRecord(db.CurrentPage()->Algorithm.Used()));
    }
}

TEST_F(EditorModel, RefusedHeadsPastTheLastRowBeep) {
    // The field x sits on row 65534, so a vertex or text block needing rows after it would run
    // past 65535.
    Open({SampleObject('V', 0, 65533, "a"), SampleObject('F', 0, 0, "x")}, 1);
    editor.InsertVertex();
    editor.InsertTextObject();
    EXPECT_EQ(sink.Beeps, 2);
    // At 18 pixels a row, y = 1200000 is row 66666, and x = 256 * 18 is column 256: both lie past
    // the grid. Each placement beeps once.
    editor.PlaceVertexAt(10, 1200000);
    editor.PlaceVertexAt(256 * 18, 10);
    EXPECT_EQ(sink.Beeps, 4);
    EXPECT_EQ(Page(), (Lines{"V 0,65533 a", "F 0,65534 x"}));
}

TEST_F(EditorModel, EncodingAHeadOffTheGridThrows) {
    Open(ChainsAndText());
    // Encode refuses a position just past the grid with std::out_of_range: row 65536, column 256
    // and, for a text head, row -1.
    TEObj head(db.CurrentPageVar());
    head.Kind = ObjKind::Vertex;
    head.Row = 65536;
    EXPECT_THROW(head.Encode(), std::out_of_range);
    head.Row = 3;
    head.Column = 256;
    EXPECT_THROW(head.Encode(), std::out_of_range);
    head.Kind = ObjKind::TextHead;
    head.Row = -1;
    EXPECT_THROW(head.Encode(), std::out_of_range);
}

struct THitCase {
    const char* Name;
    int X, Y;
    int Index;  // -1: no hit
    int Caret;
    bool Link;
};

TEST_F(EditorModel, HitTestTable) {
    // Loop is placed left of its point by the -1 argument, which the "vertex name left of the
    // point" case hits at x = 330.
    Open({SampleObject('V', 4, 0, "Start"), SampleObject('F', 0, 0, "ldi r16,1"),
          SampleObject('C', 4, 2, "r16==0", 1, "Out", {4, 1}), SampleObject('Y', 0, 6, "  notes"),
          SampleObject('T', 0, 0, "line 2"), SampleObject('V', 20, 12, "Loop", -1), SampleObject('S', 0, 0, "")},
         1);
    // Characters are 7 pixels wide, cells 18; a field's text is centred on its column.
    const std::vector<THitCase> cases = {
        {"field text", 51, 27, 1, 2, false},
        {"field text, last half character", 41 + 63 + 3, 27, 1, 10, false},
        {"left of the field's box", 37, 27, -1, 0, false},
        {"vertex name right of the point", 111, 5, 0, 6, false},
        {"condition text", 72, 40, 2, 4, false},
        {"condition link name at the vector end", 150, 60, 2, 1, true},
        {"text line from the view's left edge", 0, 113, 3, 1, false},
        {"text line inside", 4 + 14, 113, 3, 3, false},
        {"vertex name left of the point", 330, 220, 5, 1, false},
        {"setter box", 360 + 50, 13 * 18 + 5, 6, 1, false},
        {"nothing there", 600, 400, -1, 0, false},
    };
    for (const THitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each hit starts from record 1, so a miss can be told from a hit by the cursor staying
        // there.
        MoveTo(1);
        const bool hit = editor.HitTestText(c.X, c.Y, TShift::Left);
        EXPECT_EQ(hit, c.Index >= 0);
        EXPECT_EQ(CursorIndex(), c.Index >= 0 ? c.Index : 1);
        if (c.Index < 0) continue;
        // A setter has no text for the caret, so only its cursor and link state are checked.
        if (editor.CursorObject().Kind != ObjKind::Setter) {
            EXPECT_EQ(editor.LineEditor().Caret(), c.Caret);
        }
        EXPECT_EQ(editor.CursorObject().EditingLink, c.Link);
    }
    // Adding Shift to the left button turns this into something other than a text hit, and it
    // reports no hit.
    EXPECT_FALSE(editor.HitTestText(51, 27, TShift::Left | TShift::Shift));
}

TEST_F(EditorModel, HitCaretRoundsHalfToEven) {
    Open({SampleObject('V', 4, 0, ""), SampleObject('F', 0, 0, "abcdef")}, 0);
    // Eight-pixel characters make the half positions exact.
    view.XWidth = 8;
    view.HalfXWidth = 4;
    // "abcdef" is 48 pixels wide, centred on x = 72: it starts at 48.
    const std::vector<std::pair<int, int>> cases = {{48 + 4, 1}, {48 + 12, 3}, {48 + 20, 3}, {48 + 28, 5}, {48 + 5, 2}};
    for (const auto& [x, caret] : cases) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(editor.HitTestText(x, 27, TShift::Left));
        EXPECT_EQ(editor.LineEditor().Caret(), caret);
    }
}

TEST_F(EditorModel, WalkingAPageAndSavingChangesNoByte) {
    // Blanks a commit would trim, and text lines the edit pads to 250 characters.
    Open({SampleObject('Y', 0, 0, "header  "), SampleObject('T', 0, 0, "  body"), SampleObject('V', 4, 3, " name "),
          SampleObject('F', 0, 0, " NOP "), SampleObject('C', 0, 0, " x==y", 1, " L ", {3, 1}),
          SampleObject('J', 0, 0, "", -1, "back", {0, 2, -1}), SampleObject('L', 0, 0, "lbl")});
    // Changed is cleared after loading so that any later change made by the walk would show.
    db.CurrentPage()->Changed = false;
    const Bytes before = db.CurrentPage()->SaveToBytes("v");
    for (int i = 0; i < 10; ++i) editor.DownKey();
    for (int i = 0; i < 10; ++i) editor.UpKey();
    editor.PageEnd();
    // CommitEdit(true) is run on the last record before saving; the saved bytes must still match
    // and the page must stay unchanged.
    editor.CommitEdit(true);
    EXPECT_EQ(db.CurrentPage()->SaveToBytes("v"), before);
    EXPECT_FALSE(db.CurrentPage()->Changed);
    // The cursor ends on the last record, a label, whose text the line editor now holds.
    EXPECT_EQ(editor.LineEditor().Text(), "lbl");
}

TEST_F(EditorModel, TypingOnTextLinesUsesThePaddingAndCommitsTrimmed) {
    Open(ChainsAndText(), 4);
    editor.LineEditor().SetCaret(12);
    editor.KeyPress('!');
    // Room is made from the padding: two blanks go, the key comes in.
    EXPECT_EQ(editor.LineEditor().Text().size(), 249u);
    editor.DownKey();
    // Moving down commits the line with its trailing blanks trimmed, keeping the 5 blanks before
    // '!'.
    EXPECT_EQ(Page()[4], "T 1,7 line 2     !");
    // The make-room rule: the padding gives way, the content limit holds.
    MoveTo(4);
    editor.LineEditor().SetCaret(1);
    Type(std::string(244, 'x'));
    editor.KeyPress('y');
    editor.CommitEdit(false);
    // 6 is the "T 1,7 " prefix of the Describe line.
    EXPECT_EQ(Page()[4].size(), 6u + 249u);
}

TEST_F(EditorModel, CursorMotionKeysAndPagePositions) {
    Open(ChainsAndText(), 2);
    // From a field, ChainUp goes to the chain's vertex; on the vertex it stays.
    editor.ChainUp();
    EXPECT_EQ(CursorIndex(), 0);
    editor.ChainUp();
    EXPECT_EQ(CursorIndex(), 0);
    // ChainDown goes to the next head: the text head at 3, then the Loop vertex at 5.
    editor.ChainDown();
    EXPECT_EQ(CursorIndex(), 3);
    editor.ChainDown();
    EXPECT_EQ(CursorIndex(), 5);
    editor.PageStart();
    EXPECT_EQ(CursorIndex(), 0);
    editor.PageEnd();
    EXPECT_EQ(CursorIndex(), 6);
    editor.ChainUp();
    EXPECT_EQ(CursorIndex(), 5);
    // Each page keeps its cursor, caret and scroll origin.
    MoveTo(1);
    editor.LineEditor().SetCaret(4);
    // Scroll origin is set on the page itself so the test can see whether it survives a page
    // switch.
    db.CurrentPage()->Algorithm.ScrollRow = 3;
    TPg* first = db.CurrentPage();
    // LeavePage before switching pages stores the cursor and caret with the page; TakePage on
    // return restores them.
    editor.LeavePage();
    PageOf(db, {SampleObject('V', 1, 1, "other")});
    editor.TakePage();
    EXPECT_EQ(editor.CursorObject().Text, "other");
    editor.LeavePage();
    db.SelectPage(0);
    // SelectPage(0) must hand back the very page object left above, not a copy.
    ASSERT_EQ(db.CurrentPage(), first);
    editor.TakePage();
    EXPECT_EQ(CursorIndex(), 1);
    EXPECT_EQ(editor.LineEditor().Caret(), 4);
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollRow, 3);
}

TEST_F(EditorModel, ScrollingFollowsTheCaretWithinTheGrid) {
    Open({SampleObject('V', 250, 0, "far"), SampleObject('F', 0, 0, "x")}, 0);
    editor.ScrollToCaret();
    // 54 columns are visible: the caret stays 5 columns from the right edge.
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollColumn, 250 - 54 + 5);
    // Row 100 is brought into view with a scroll row of 100 - 32 = 68.
    editor.ScrollIntoView(0, 100, 1, "", 1);
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollColumn, 0);
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollRow, 100 - 32);
    // Column 255 and row 10 are taken as the scroll origin here.
    editor.ScrollIntoView(255, 10, 250, std::string(250, 'x'), 1);
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollColumn, 255);
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollRow, 10);
    // Each scroll change is reported to the host.
    EXPECT_GT(host.Scrolls, 0);
}

TEST_F(EditorModel, DeleteAndBackspaceJoinTextLines) {
    Open(ChainsAndText(), 4);
    // Backspace at the start of a line joins it to the previous one; the chains below rise.
    editor.LineEditor().SetCaret(1);
    editor.BackspaceKey();
    editor.CommitEdit(false);
    EXPECT_EQ(Page(), (Lines{"V 4,0 Start", "F 4,1 ldi r16,1", "F 4,2 out PORTB,r16", "Y 1,6 notesline 2",
                             "V 4,11 Loop", "F 4,12 rjmp Loop"}));
    // Caret 6 is the join point, right after the 5 characters of "notes".
    EXPECT_EQ(editor.LineEditor().Caret(), 6);
    // Delete past the end of a line before another block deletes nothing.
    editor.LineEditor().SetCaret(20);
    const Bytes before = PageBytes();
    editor.DeleteKey();
    editor.CommitEdit(false);
    EXPECT_EQ(PageBytes(), before);
    // Delete at the end of a line pulls the next line up.
    Open({SampleObject('Y', 0, 0, "ab"), SampleObject('T', 0, 0, "cd"), SampleObject('V', 3, 3, "v")}, 0);
    // Caret 4 lies one blank past "ab", so the joined line keeps that blank: "ab cd". The vertex
    // below rises from row 3 to 2.
    editor.LineEditor().SetCaret(4);
    editor.DeleteKey();
    editor.CommitEdit(false);
    EXPECT_EQ(Page(), (Lines{"Y 1,0 ab cd", "V 3,2 v"}));
}

TEST_F(EditorModel, DeletingAVertexThatWouldMergeIntoATextBlockBeeps) {
    Open({SampleObject('Y', 0, 0, "text"), SampleObject('V', 3, 2, "v"), SampleObject('F', 0, 0, "x")}, 1);
    const Bytes before = PageBytes();
    // Deleting the vertex would put field x directly after the text block, so it is refused with a
    // beep.
    editor.DeleteSelected();
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(sink.Beeps, 1);
    MoveTo(2);
    // With field x deleted instead, the vertex stays and the page ends with it.
    editor.DeleteSelected();
    EXPECT_EQ(Page(), (Lines{"Y 1,0 text", "V 3,2 v"}));
}

TEST_F(EditorModel, MirrorAndLinkEditing) {
    Open({SampleObject('V', 4, 0, "v"), SampleObject('C', 0, 0, "a", 1, "L"), SampleObject('J', 0, 0, "", 1, "T", {3}),
          SampleObject('J', 0, 0, "", 1, "U", {0, 2})},
         0);
    editor.Mirror();
    editor.CommitEdit(false);
    // Mirroring a vertex writes side -1 into its record.
    EXPECT_EQ(Page()[0], "V 4,0 v s-1");
    MoveTo(1);
    editor.Mirror();  // text edited: switches to the link
    EXPECT_TRUE(editor.CursorObject().EditingLink);
    // A second Mirror on the condition, now editing its link and having no moves, sends the exit
    // to the other side and moves the line editor's column from 4 to 2.
    editor.Mirror();  // no moves: the exit goes to the other edge
    EXPECT_EQ(Page()[1], "C 4,1 a ->L [] s-1");
    EXPECT_EQ(editor.LineEditor().Column, 4 - 2);
    MoveTo(2);
    const Bytes before = PageBytes();
    // The jump's only move is horizontal, so mirroring changes no byte.
    editor.Mirror();  // last move horizontal: nothing
    EXPECT_EQ(PageBytes(), before);
    MoveTo(3);
    // A jump whose last move is vertical takes side -1 and keeps its moves.
    editor.Mirror();
    EXPECT_EQ(Page()[3], "J 4,3 ->U [0,2] s-1");
}

TEST_F(EditorModel, VectorKeysRefitAfterTypingPastingAndEnterText) {
    Open({SampleObject('V', 10, 0, "v"), SampleObject('C', 0, 0, "a", 1, "L", {3, 1, 2})}, 1);
    // Half-width 2: a first move of 3 leaves the box. Typing widens it to 3 cells.
    editor.LineEditor().SetCaret(2);
    Type("bcdefgh");
    editor.CommitEdit(false);
    // Eight characters widen the box, so the first move grows from 3 to 4 and the last shrinks
    // from 2 to 1; the end column stays 5 to the right.
    EXPECT_EQ(Page()[1], "C 10,1 abcdefgh ->L [4,1,1] s1");
    // A line paste widens the box by several cells at once.
    clipboard.Text = "0123456789";
    clipboard.Filled = true;
    editor.Paste();
    editor.CommitEdit(false);
    // A 10-character paste makes the text 18 long: moves 7 and -2, still summing to 5.
    EXPECT_EQ(Page()[1], "C 10,1 abcdefgh0123456789 ->L [7,1,-2] s1");
    clipboard.Filled = false;
    editor.EnterText(std::string(12, 'z'), true);
    editor.CommitEdit(false);
    // Twelve more characters make 30: moves 10 and -5, still summing to 5.
    EXPECT_EQ(Page()[1], "C 10,1 abcdefgh0123456789zzzzzzzzzzzz ->L [10,1,-5] s1 f20");
    // Alt+Right on a condition switches to its link and moves its end.
    editor.EditVector(1, 0);
    EXPECT_TRUE(editor.CursorObject().EditingLink);
    // The last move goes from -5 to -4, moving the end one column right.
    EXPECT_EQ(Page()[1], "C 10,1 abcdefgh0123456789zzzzzzzzzzzz ->L [10,1,-4] s1 f20");
}

TEST_F(EditorModel, LinePasteAndInsertTextKeepTheLimit) {
    Open({SampleObject('V', 10, 0, "v"), SampleObject('F', 0, 0, std::string(240, 'a'))}, 1);
    clipboard.Text = std::string(20, 'b');
    clipboard.Filled = true;
    const Bytes before = PageBytes();
    // 240 + 20 = 260 characters overflow the limit, so the paste and the EnterText are both
    // refused, with one beep each and no byte changed.
    editor.Paste();
    editor.EnterText(std::string(20, 'c'), false);
    editor.CommitEdit(false);
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(sink.Beeps, 2);
}

// An interrupt's name replaces the whole name of the vertex or label under the cursor,
// wherever the caret stands in it; it leaves a field alone.
TEST_F(EditorModel, EnterNameReplacesTheWholeNameOfATarget) {
    Open({SampleObject('V', 10, 0, "Side0"), SampleObject('F', 0, 0, "nop")}, 0);
    editor.LineEditor().SetCaret(3);
    // Caret 3 stands inside "Side0", yet the whole name is replaced.
    editor.EnterName("INT0");
    editor.CommitEdit(false);
    EXPECT_EQ(Page()[0], "V 10,0 INT0 f20");
    // Undo brings back the old name and drops the flag that came with the new one.
    editor.Undo();
    EXPECT_EQ(Page()[0], "V 10,0 Side0");

    Open({SampleObject('V', 10, 0, "v"), SampleObject('F', 0, 0, "nop")}, 1);
    const Bytes before = PageBytes();
    editor.EnterName("INT0");
    editor.CommitEdit(false);
    // On a field, EnterName leaves every byte as it was.
    EXPECT_EQ(PageBytes(), before);
}

TEST_F(EditorModel, FlagsAndStopPoints) {
    Open({SampleObject('V', 4, 0, "v"), SampleObject('F', 0, 0, "x"), SampleObject('V', 4, 3, "I:INT0"),
          SampleObject('Y', 0, 6, "t")},
         1);
    editor.AddDeleteStopPoint();
    // Toggling a stop point adds no undo step.
    EXPECT_EQ(Page()[1], "F 4,1 x f80");
    EXPECT_FALSE(editor.CanUndo());
    // Each flag command rewrites the flag part of the field's Describe line: 80, then B0, 80 and
    // C0.
    editor.ToggleLongBranch();
    EXPECT_EQ(Page()[1], "F 4,1 x fB0");
    editor.ToggleAsMacro();  // plain form drops the long branch too
    EXPECT_EQ(Page()[1], "F 4,1 x f80");
    editor.EnableDisable();
    EXPECT_EQ(Page()[1], "F 4,1 x fC0");
    // A plain vertex takes a stop point only as an interrupt entry; text lines never.
    MoveTo(0);
    EXPECT_FALSE(editor.CanToggleStopPoint());
    MoveTo(2);
    EXPECT_TRUE(editor.CanToggleStopPoint());
    MoveTo(3);
    editor.AddDeleteStopPoint();
    // The text head takes no flag; its line stays as loaded.
    EXPECT_EQ(Page()[3], "Y 1,6 t");
    // Stop points also while simulating, without an undo step.
    MoveTo(2);
    // Not editable and in host mode 1, the editor still toggles stop points, but pushes no undo
    // step.
    editor.SetEditable(false);
    host.SetMode(1);
    const int steps = db.CurrentPage()->Algorithm.Undo.Count();
    editor.AddDeleteStopPoint();
    EXPECT_EQ(Page()[2], "V 4,3 I:INT0 f80");
    EXPECT_EQ(db.CurrentPage()->Algorithm.Undo.Count(), steps);
    editor.DeleteAllStopPoints();
    // DeleteAllStopPoints clears stop points on every record: the field keeps f40 of its fC0, and
    // the vertex loses its flag entirely.
    EXPECT_EQ(Page()[1], "F 4,1 x f40");
    EXPECT_EQ(Page()[2], "V 4,3 I:INT0");
}

struct TUndoCase {
    const char* Name;
    std::function<void(TEditor&)> Commands;
    // The number of undo steps pushed, read from the page's undo ring after the commit.
    int Steps;         // undo steps pushed
    Lines AfterOne;    // the page after one Undo; empty: not looked at
};

TEST_F(EditorModel, UndoTable) {
    const auto type = [](TEditor& e, const std::string& text) {
        for (char c : text) e.KeyPress(c);
    };
    // The page each case opens, with the cursor on field x.
    const Lines start = {"V 4,0 v", "F 4,1 x", "C 4,2 a ->L [] s1", "Y 1,5 text"};
    const std::vector<TUndoCase> cases = {
        {"ten characters are one step", [&](TEditor& e) { type(e, "0123456789"); }, 1, start},
        {"typing runs across a cursor move are one step",
         [&](TEditor& e) {
             type(e, "ab");
             e.DownKey();
             type(e, "cd");
         },
         1, start},
        {"a Delete between runs makes three steps",
         [&](TEditor& e) {
             type(e, "ab");
             e.DeleteAt();
             type(e, "cd");
         },
         3, {}},
        {"vector keys are one step",
         [](TEditor& e) {
             e.DownKey();
             e.EditVector(1, 0);
             e.EditVector(0, 1);
             e.EditVector(1, 0);
         },
         1, start},
        {"a line paste is one step",
         [](TEditor& e) {
             e.ShiftRightKey();
             e.Copy();
             e.EndKey();
             e.Paste();
         },
         1, start},
        {"placing a vertex is a step of its own",
         [](TEditor& e) {
             e.InsertField();
             e.PlaceVertexAt(300, 300);
         },
         2, {"V 4,0 v", "F 4,1 x", "F 4,2 NOP", "C 4,3 a ->L [] s1", "Y 1,5 text"}},
        {"inserted objects are a step each",
         [](TEditor& e) {
             e.InsertField();
             e.InsertLabel();
             e.InsertCondition();
         },
         3, {"V 4,0 v", "F 4,1 x", "F 4,2 NOP", "L 4,3", "C 4,4 a ->L [] s1", "Y 1,5 text"}},
        {"moves are one step",
         [](TEditor& e) {
             e.NudgeRight();
             e.NudgeDown();
         },
         1, start},
        {"a line split and a join",
         [](TEditor& e) {
             e.PageEnd();
             e.LineEditor().SetCaret(3);
             e.EnterKey();
             e.BackspaceKey();
         },
         2, {"V 4,0 v", "F 4,1 x", "C 4,2 a ->L [] s1", "Y 1,6 te", "T 1,7 xt"}},
    };
    for (const TUndoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case reopens the same page, so undo counts start from zero.
        Open({SampleObject('V', 4, 0, "v"), SampleObject('F', 0, 0, "x"), SampleObject('C', 0, 0, "a", 1, "L"),
              SampleObject('Y', 0, 5, "text")},
             1);
        ASSERT_EQ(Page(), start);
        const Bytes before = PageBytes();
        c.Commands(editor);
        editor.CommitEdit(false);
        // Each case must change the page, otherwise the undo checks would prove nothing.
        EXPECT_NE(PageBytes(), before);
        EXPECT_EQ(db.CurrentPage()->Algorithm.Undo.Count(), c.Steps);
        editor.Undo();
        if (!c.AfterOne.empty()) {
            EXPECT_EQ(Page(), c.AfterOne);
        }
        // After the remaining undos the page is back to its bytes and no step is left.
        for (int i = 1; i < c.Steps; ++i) editor.Undo();
        EXPECT_EQ(PageBytes(), before);
        EXPECT_FALSE(editor.CanUndo());
    }
}

TEST_F(EditorModel, UndoingAStepRestoresTheCursorAndCaret) {
    Open(ChainsAndText(), 2);
    editor.LineEditor().SetCaret(3);
    editor.InsertField();
    // The undo step keeps the cursor record and the caret as they were before the insert.
    editor.Undo();
    EXPECT_EQ(CursorIndex(), 2);
    EXPECT_EQ(editor.LineEditor().Caret(), 3);
}

TEST_F(EditorModel, WebSizeChangesMoveTheCursorOffset) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "x"), SampleObject('F', 0, 0, "y")}, 2);
    const uint32_t at = editor.CursorObject().Offset;
    // Growing the record at offset 0 by 5 bytes shifts every later record, and the cursor's offset
    // follows by 5.
    editor.Web().RecordResized(0, 5);
    EXPECT_EQ(editor.CursorObject().Offset, at + 5);
    // A selection on the cursor's record, so the next resizes can show whether both offsets
    // follow.
    editor.Selector().AddRange(at + 5, at + 5);
    // The cursor's own record changing size moves neither.
    editor.Web().RecordResized(static_cast<int32_t>(at + 5), 3);
    EXPECT_EQ(editor.CursorObject().Offset, at + 5);
    EXPECT_EQ(editor.Selector().Ranges()[0].First, at + 5);
    // Shrinking the first record by 5 moves both the cursor and the selection back to their
    // original offsets.
    editor.Web().RecordResized(0, -5);
    EXPECT_EQ(editor.CursorObject().Offset, at);
    EXPECT_EQ(editor.Selector().Ranges()[0].First, at);
}

TEST_F(EditorModel, AnArrowFollowsItsTargetWhenRowsAreInserted) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('J', 0, 0, "", 1, "b", {0, 4}), SampleObject('V', 4, 5, "b"),
          SampleObject('F', 0, 0, "x")},
         2);
    // A row inserted below vertex b pushes b from row 5 to 6, and the jump's row move grows from 4
    // to 5 to keep ending on b.
    editor.InsertRowBelow();
    EXPECT_EQ(Page(), (Lines{"V 4,0 a", "J 4,1 ->b [0,5] s1", "V 4,6 b", "F 4,7 x"}));
    editor.Undo();
    EXPECT_EQ(Page(), (Lines{"V 4,0 a", "J 4,1 ->b [0,4] s1", "V 4,5 b", "F 4,6 x"}));
}

// Moving a selection drags the target vertex of its chain's arrow; with the cursor on that
// vertex, the next command must not write the vertex back where it stood.
TEST_F(EditorModel, AVertexDraggedUnderTheCursorStaysWhereTheWebPutIt) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "x"), SampleObject('F', 0, 0, "y"),
          SampleObject('C', 0, 0, "c", 1, "b", {3, 5, -3}), SampleObject('V', 4, 8, "b"), SampleObject('F', 0, 0, "z")},
         1);
    editor.ShiftDownKey();
    editor.ChainDown();
    ASSERT_EQ(CursorIndex(), 4);
    editor.MoveSelection(0, 1);
    // Row 9 is where the move put b: one row below its row 8.
    EXPECT_EQ(editor.CursorObject().Row, 9);
    editor.Cut();
    // The cut removes the two fields x and y, so b rises from the row 9 the move gave it to 7.
    EXPECT_EQ(Page(), (Lines{"V 4,1 a", "C 4,2 c ->b [3,5,-3] s1", "V 4,7 b", "F 4,8 z"}));
}

struct TMarksCase {
    const char* Name;
    int Previous, Execution;  // record indices, -1: none
    bool Error;
    bool Stop;                // on the cursor's record
    // The marks value CursorMarks() reports for the cursor's record.
    uint8_t CursorMarks;
    std::vector<std::string> Marks;  // brush colours of the execution marks drawn
};

TEST_F(EditorModel, MarksTable) {
    const std::vector<TMarksCase> cases = {
        {"execution point on the cursor", -1, 1, false, false, 12, {"FF0000"}},
        {"after an error", -1, 1, true, false, 28, {"0000FF"}},
        {"after an error on a stop point", -1, 1, true, true, 31, {"0000FF"}},
        {"stop point only", -1, -1, false, true, 3, {}},
        {"the previous execution point is not drawn", 1, 2, false, false, 4, {"FF0000"}},
        {"an error elsewhere", 1, 2, true, false, 20, {"0000FF"}},
    };
    for (const TMarksCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The Stop flag sets 0x80 in the field's flag byte.
        Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "x", 1, "", {}, c.Stop ? 0x80 : 0),
              SampleObject('F', 0, 0, "y")},
             1);
        // Clears execution state left by the previous case, since the editor outlives the cases.
        editor.EndExecutionDisplay();
        // The earlier point is shown first, so the second call replaces it and only the last one
        // is drawn.
        if (c.Previous >= 0) editor.ShowExecutionPoint(static_cast<int>(Offsets()[c.Previous]), c.Error);
        if (c.Execution >= 0) editor.ShowExecutionPoint(static_cast<int>(Offsets()[c.Execution]), c.Error);
        MoveTo(1);
        EXPECT_EQ(editor.CursorMarks(), c.CursorMarks);
        TRecordingCanvas canvas;
        editor.PaintOn(canvas);
        std::vector<std::string> marks;
        // Execution marks are taken from rect lines in the canvas log, whose last word is the
        // brush colour.
        for (const std::string& line : canvas.Log)
            if (line.starts_with("rect")) marks.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(marks, c.Marks);
        // The stop-point tick is found by its pen colour anywhere in the log.
        const bool tick = std::any_of(canvas.Log.begin(), canvas.Log.end(),
                                      [](const std::string& line) { return line.find("pen FF00FF") != std::string::npos; });
        EXPECT_EQ(tick, c.Stop);
    }
    editor.EndExecutionDisplay();
    // Ending the display clears the execution point to -1 and makes the editor editable again.
    EXPECT_EQ(editor.ExecutionPoint(), -1);
    EXPECT_TRUE(editor.Editable());
}

TEST_F(EditorModel, PaintingShowsTheUncommittedTextSelectionAndSelectedCharacters) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "abc"), SampleObject('F', 0, 0, "other")}, 1);
    editor.LineEditor().SetCaret(4);
    // Caret 4 is after "abc", so typing gives "abcde" in the line editor only; the record is
    // untouched until a commit.
    Type("de");
    // Selects the last typed character, "e", which is drawn again over a black brush.
    editor.ShiftLeftKey();
    // Selecting record 2 by itself, with First equal to Last.
    editor.Selector().AddRange(Offsets()[2], Offsets()[2]);
    TRecordingCanvas canvas;
    editor.PaintOn(canvas);
    const auto has = [&](const std::string& part) {
        return std::any_of(canvas.Log.begin(), canvas.Log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // The cursor's text as typed, in the edit colour; "e" again red on black.
    EXPECT_TRUE(has("\"abcde\" font 0000FF"));
    EXPECT_TRUE(has("\"e\" font 0000FF 12 plain brush 000000"));
    // The selected object in the selected colour; the record still holds the old text.
    EXPECT_TRUE(has("\"other\" font 0000FF"));
    EXPECT_EQ(Page()[1], "F 4,1 abc");
}

TEST_F(EditorModel, CaretRectangleFollowsTheCaret) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "abc")}, 1);
    editor.LineEditor().SetCaret(2);
    TRecordingCanvas canvas;
    // "abc" centred on x = 72 starts at 62; the caret stands after one character.
    EXPECT_EQ(editor.CaretRect(canvas), (TRect{69, 20, 71, 34}));
    editor.Blink();
    // After a blink the caret rectangle is empty.
    EXPECT_EQ(editor.CaretRect(canvas), TRect{});
}

TEST_F(EditorModel, MouseMoveDragOfThreeCells) {
    Open(ChainsAndText(), 0);
    // Ctrl+left on the field, then three cells to the right with the button held.
    editor.MouseDown(X(4), Y(1), TMouseButton::Left, TShift::Ctrl | TShift::Left);
    // Steps of 6 pixels from column 4 to column 7 move the whole chain by 3 columns, vertex
    // included.
    for (int x = X(4); x <= X(7); x += 6) editor.MouseMove(x, Y(1), TShift::Ctrl | TShift::Left);
    editor.MouseUp(X(7), Y(1), TMouseButton::Left, TShift::Ctrl);
    EXPECT_EQ(Page()[0], "V 7,0 Start");
    EXPECT_EQ(Page()[1], "F 7,1 ldi r16,1");
    // Moving with a plain click on a text arms the same drag.
    editor.MouseDown(X(7), Y(1), TMouseButton::Left, TShift::Left);
    // Dragging two rows down from a plain click moves the chain from row 0 to row 2.
    editor.MouseMove(X(7), Y(3), TShift::Left);
    editor.MouseUp(X(7), Y(3), TMouseButton::Left, TShift::None);
    EXPECT_EQ(Page()[0], "V 7,2 Start");
}

TEST_F(EditorModel, MouseBranchEndDragOntoAVertex) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('J', 0, 0, "", 1, "b", {0, 1}), SampleObject('V', 8, 5, "b")},
         0);
    // The jump's end lies at (4, 2); Alt+click there arms the drag.
    editor.MouseDown(4 * 18, Y(2), TMouseButton::Left, TShift::Alt | TShift::Left);
    EXPECT_EQ(CursorIndex(), 1);
    editor.MouseMove(4 * 18, Y(5), TShift::Alt | TShift::Left);
    editor.MouseMove(8 * 18, Y(5), TShift::Alt | TShift::Left);
    editor.MouseUp(8 * 18, Y(5), TMouseButton::Left, TShift::Alt);
    // The row move becomes 4, from row 1 to row 5, and a new column move of 4 reaches column 8.
    EXPECT_EQ(Page()[1], "J 4,1 ->b [0,4,4] s1");
    EXPECT_EQ(editor.CursorObject().EndColumn, 8);
    EXPECT_EQ(editor.CursorObject().ExtentRow, 5);
}

TEST_F(EditorModel, MouseExitSideFlipsInsideTheHexagon) {
    Open({SampleObject('V', 10, 0, "a"), SampleObject('C', 0, 0, "ab", 1, "L")}, 0);
    // The link name sits right of the box, at column 12: Alt+click there.
    editor.MouseDown(12 * 18, Y(1), TMouseButton::Left, TShift::Alt | TShift::Left);
    ASSERT_EQ(CursorIndex(), 1);
    EXPECT_TRUE(editor.CursorObject().EditingLink);
    // Just left of column 10's edge the exit flips to side -1; just right of it, it flips back to
    // 1.
    editor.MouseMove(10 * 18 - 5, Y(1), TShift::Alt | TShift::Left);
    EXPECT_EQ(Page()[1], "C 10,1 ab ->L [] s-1");
    editor.MouseMove(10 * 18 + 5, Y(1), TShift::Alt | TShift::Left);
    EXPECT_EQ(Page()[1], "C 10,1 ab ->L [] s1");
}

TEST_F(EditorModel, MouseShiftCtrlAltClickPlacesAVertex) {
    Open(ChainsAndText(), 1);
    db.CurrentPage()->Algorithm.ScrollColumn = 2;
    // x = 56 is screen column 3, plus scroll column 2 gives column 5; y = 377 is row 20.
    editor.MouseDown(3 * 18 + 2, 20 * 18 + 17, TMouseButton::Left,
                     TShift::Shift | TShift::Ctrl | TShift::Alt | TShift::Left);
    EXPECT_EQ(Page()[3], "V 5,20");
    // The new vertex is inserted as record 3, after the first chain, and the cursor moves onto it.
    EXPECT_EQ(CursorIndex(), 3);
}

TEST_F(EditorModel, MouseScrollDragAndSetterHint) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('S', 0, 0, "")}, 0);
    db.CurrentPage()->Algorithm.ScrollColumn = 10;
    // A click on an empty cell starts a scroll drag and sets the SizeAll cursor.
    editor.MouseDown(500, 500, TMouseButton::Left, TShift::Left);
    EXPECT_EQ(host.Shapes.back(), TCursorShape::SizeAll);
    editor.MouseMove(500 + 2 * 18, 500, TShift::Left);
    // Dragging 2 cells right lowers the scroll column by 2, from 10 to 8.
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollColumn, 8);
    editor.MouseUp(536, 500, TMouseButton::Left, TShift::None);
    EXPECT_EQ(host.Shapes.back(), TCursorShape::Default);
    // Dragging up stops at the farthest row.
    db.CurrentPage()->Algorithm.ScrollRow = kMaxScrollRow - 1;
    editor.MouseDown(500, 500, TMouseButton::Left, TShift::Left);
    editor.MouseMove(500, 500 - 5 * 18, TShift::Left);
    // Dragging up 5 rows from kMaxScrollRow - 1 stops at kMaxScrollRow.
    EXPECT_EQ(db.CurrentPage()->Algorithm.ScrollRow, kMaxScrollRow);
    editor.MouseUp(500, 410, TMouseButton::Left, TShift::None);
    host.Hint = "x";
    // After this move the host holds an empty hint.
    editor.MouseMove(X(-4), Y(1), TShift::None);
    EXPECT_EQ(host.Hint, "");
}

TEST_F(EditorModel, SetterCommandsAreRefusedWithoutTheDialog) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('S', 0, 0, "")}, 1);
    const Bytes before = PageBytes();
    editor.EditObject();
    EXPECT_EQ(PageBytes(), before);
    // With the null setter dialog, editing a setter beeps once and reports one error, leaving
    // every byte.
    EXPECT_EQ(sink.Beeps, 1);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_EQ(host.Errors[0], "This peripherial component does not exist in selected chip");
    editor.Find();
    // On a setter, Find leaves the cursor where it was.
    EXPECT_EQ(CursorIndex(), 1);
}

// Find and Search Again search the current page from the cursor and caret and go where the
// search found the text.
TEST_F(EditorModel, FindAndSearchAgainGoWhereTheObjectSearchFinds) {
    Open({SampleObject('V', 4, 0, "a"), SampleObject('F', 0, 0, "ldi"), SampleObject('F', 0, 0, "nop"),
          SampleObject('F', 0, 0, "x nop")},
         1);
    searchDialog.Choose = TSearchQuery{"NOP", SearchKind::All, false};
    // The query "NOP" finds the lower-case "nop" at record 2, caret 1.
    editor.Find();
    EXPECT_EQ(CursorIndex(), 2);
    EXPECT_EQ(editor.LineEditor().Caret(), 1);
    editor.SearchAgain();
    // Search Again continues after the last match and finds "nop" inside "x nop" at caret 3.
    EXPECT_EQ(CursorIndex(), 3);
    EXPECT_EQ(editor.LineEditor().Caret(), 3);
    EXPECT_EQ(searchDialog.Shown, 1) << "Search Again with a text asks nothing";
    editor.SearchAgain();
    // A search with no further match stays put and shows one information message through the
    // scripted UI.
    EXPECT_EQ(CursorIndex(), 3) << "nothing after the last";
    EXPECT_EQ(ui.Informations.size(), 1u);
}

TEST_F(EditorModel, PredicatesOfTheMenu) {
    Open(ChainsAndText(), 0);
    // On a vertex, no vertex may be inserted and Cut is refused, but a field may be added.
    EXPECT_FALSE(editor.CanInsert(IAlgorithmView::TInsert::Vertex));
    EXPECT_TRUE(editor.CanInsert(IAlgorithmView::TInsert::Field));
    EXPECT_FALSE(editor.CanCut());
    MoveTo(2);
    // Record 2 is the last field before the text head, where a text block may not go.
    EXPECT_FALSE(editor.CanInsert(IAlgorithmView::TInsert::Text)) << "a text head follows";
    MoveTo(3);
    EXPECT_TRUE(editor.CanInsert(IAlgorithmView::TInsert::Text)) << "a text line follows";
    MoveTo(4);
    // On a text line, fields are refused, while text, a vertex and Cut are allowed.
    EXPECT_FALSE(editor.CanInsert(IAlgorithmView::TInsert::Field));
    EXPECT_TRUE(editor.CanInsert(IAlgorithmView::TInsert::Text));
    EXPECT_TRUE(editor.CanInsert(IAlgorithmView::TInsert::Vertex));
    EXPECT_TRUE(editor.CanCut());
    EXPECT_EQ(editor.Column(), 0);
    // Read-only mode refuses insertion and paste.
    editor.SetReadOnly(true);
    EXPECT_FALSE(editor.CanInsert(IAlgorithmView::TInsert::Text));
    EXPECT_FALSE(editor.CanPaste());
}

TEST_F(EditorModel, ShiftArrowsExtendToWholeChainsThatArrowsMove) {
    Open(ChainsAndText(), 2);
    editor.ShiftDownKey();  // from the chain's last field over the text head: whole chains
    EXPECT_TRUE(editor.Selector().WholeChains());
    ASSERT_EQ(editor.Selector().Count(), 1);
    // The selection runs from the Start vertex at 0 through the text line at 4.
    EXPECT_EQ(IndexOf(editor.Selector().Ranges()[0].First), 0);
    EXPECT_EQ(IndexOf(editor.Selector().Ranges()[0].Last), 4);
    EXPECT_EQ(CursorIndex(), 4);
    editor.RightKey();
    editor.DownKey();
    // Right then Down moves the selected chains: Start from 4,0 to 5,1 and notes from row 6 to 7.
    EXPECT_EQ(Page()[0], "V 5,1 Start");
    EXPECT_EQ(Page()[3], "Y 1,7 notes");
    // Escape clears the selection.
    editor.EscapeKey();
    EXPECT_EQ(editor.Selector().Count(), 0);
}

TEST_F(EditorModel, CopyCutAndPasteThroughTheSelector) {
    Open(ChainsAndText(), 1);
    editor.Copy();
    EXPECT_FALSE(editor.Selector().BufferEmpty());
    // With no selection, Copy took the cursor's field; pasted at the end, it lands at 4,14.
    MoveTo(6);
    editor.Paste();
    editor.CommitEdit(false);
    EXPECT_EQ(Page().back(), "F 4,14 ldi r16,1");
    MoveTo(7);
    editor.Cut();
    // Cutting the pasted field leaves rjmp Loop as the last record.
    EXPECT_EQ(Page().back(), "F 4,13 rjmp Loop");
    editor.Undo();
    // One undo for the cut and one for the paste bring back the loaded page.
    editor.Undo();
    EXPECT_EQ(Page(), kChainsAndText);
}

TEST_F(EditorModel, PastingChainsPlacesThemWithTheMouse) {
    Open(ChainsAndText(), 5);
    // ShiftDown from the Loop vertex selects its chain whole.
    editor.ShiftDownKey();
    ASSERT_TRUE(editor.Selector().WholeChains());
    editor.Copy();
    editor.MouseMove(X(20), Y(3), TShift::None);
    editor.Paste();
    // A chain paste does not insert at once: it enters host mode 3 and the editor stops being
    // editable until the chains are placed.
    EXPECT_EQ(host.Mode(), 3);
    EXPECT_FALSE(editor.Editable());
    // The cell under the mouse, rounded: (22.5, 3.5) is cell (22, 4).
    editor.MouseMove(X(22), Y(3), TShift::None);
    editor.MouseDown(X(22), Y(3), TMouseButton::Left, TShift::Left);
    // The click places the chains, returns host mode to 0 and makes the editor editable again.
    EXPECT_EQ(host.Mode(), 0);
    EXPECT_TRUE(editor.Editable());
    const Lines placed = Page();
    EXPECT_NE(std::find(placed.begin(), placed.end(), "V 22,4 Loop"), placed.end()) << testing::PrintToString(placed);
    // A placement taken back leaves the page and the undo ring as before the paste.
    const Bytes before = PageBytes();
    const int steps = db.CurrentPage()->Algorithm.Undo.Count();
    // A second paste is cancelled: the page bytes and the undo count must match the state before
    // that paste.
    editor.Paste();
    editor.CancelPlacement();
    EXPECT_EQ(host.Mode(), 0);
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(db.CurrentPage()->Algorithm.Undo.Count(), steps);
}

TEST_F(EditorModel, TheControllerBindsTheEditor) {
    // The controller works through IAlgorithmView, so TEditor must derive from it.
    static_assert(std::is_base_of_v<IAlgorithmView, TEditor>);
    Open(ChainsAndText(), 1);
    IAlgorithmView& view = editor;
    // The key is typed at the caret as loaded, which stands before the text; DownKey commits it.
    view.KeyPress('!');
    view.DownKey();
    EXPECT_EQ(Page()[1], "F 4,1 !ldi r16,1");
    // Clicking the middle of the cell at column 4, row 2 moves the cursor to record 2.
    view.MouseDown(X(4), Y(2), TMouseButton::Left, TShift::Left);
    EXPECT_EQ(CursorIndex(), 2);
}

} // namespace
} // namespace zk::test
