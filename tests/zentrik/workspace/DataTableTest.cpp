/*
 * TDataTable is the editing model over a page's data block: sections of lines, each line a row of
 * text cells. The tests use TTestTable's six sections, and the fixture fills three of them on a
 * fresh page. Go locates a cell in the block and then BindField attaches the line editor with a
 * caret. Caret 1 is before the first character and -1 is after the text. Keys, navigation,
 * selection, clipboard and undo all go through the table, which commits the bound cell's edit into
 * the block when the caret leaves it. Other tests cover column widths and their settings file,
 * search, the row layout with its click mapping, and the per-page cursor.
 */
#include "zentrik/workspace/DataTable.h"

#include "DataTableFixture.h"
#include "RecordingCanvas.h"
#include "common/IniFile.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zk {
namespace {

using test::FillBlock;
using test::SectionTexts;
using test::TTestTable;
using Lines = std::vector<std::vector<std::string>>;

// Counts beeps so tests can see a refused paste; status texts are ignored.
class BeepCounter : public IStatusSink {
public:
    void Beep() override { ++Beeps; }
    void ShowStatusMessage(const std::string&) override {}
    int Beeps = 0;
};

class DataTableModel : public testing::Test {
protected:
    // The members listed in the class are initialised in that order, so the table is built after
    // the db, scanner, evaluator and clipboard it takes.
    DataTableModel() : scanner(testing::TempDir()), expression(scanner), table(db, scanner, expression, clipboard) {
        // Beeps reach the counter through the context, which the scope member installs for the
        // test's lifetime.
        context.Sink = &sink;
        db.NewPage(0);
        // Section 0 gets three lines, section 1 one and section 5 two; sections 2 to 4 keep their
        // single empty line.
        FillBlock(Block(), {
            {0, {"a", "$60", "Byte", "", "first"}},
            {0, {"b", "", "Word", "2", ""}},
            {0, {"c", "", "", "", "third"}},
            {1, {"Acc", "16", "Word", "acc"}},
            {5, {"K1", "1", "one"}},
            {5, {"K2", "K1+1", ""}},
        });
        table.BindField(1);
    }

    TPD& Block() { return db.CurrentPage()->DataTable; }
    // The cursor as section, line, column, for comparison with expected triples.
    std::vector<int> Cell() { return {Block().Section, Block().Line, Block().Column}; }
    void Go(int section, int line, int column, int caret = 1) {
        Block().LocateCell(section, line, column);
        table.BindField(caret);
    }

    TMessageContext context;
    BeepCounter sink;
    TMessageScope scope{context};
    TDB db;
    TXStr scanner;
    TExpression expression;
    TLineClipboard clipboard;
    TTestTable table;
};

TEST_F(DataTableModel, SectionsAndColumns) {
    EXPECT_EQ(table.SectionCount(), 6);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(table.ColumnCount(s), AvrColumnCounts()[static_cast<size_t>(s)]);
    EXPECT_EQ(table.SectionTitle(3), "S3:");
    EXPECT_EQ(table.ColumnHead(2, 4), "C24");
    EXPECT_EQ(table.ColumnWidth(4, 1), 64);
}

struct MoveCase {
    const char* Name;
    std::vector<int> From;  // section, line, column
    void (TDataTable::*Move)();
    std::vector<int> To;
    int Caret;
};

TEST_F(DataTableModel, FieldAndLineNavigation) {
    // Tab and back-Tab run through the cells in order across lines and sections, and back-Tab
    // lands after the text (caret 6 after "third"). Up and Down keep the column but clamp it to
    // the target section's column count: column 5 becomes 3 in section 1. Left from caret 1 goes
    // to the previous cell's end ("b", caret 2).
    const MoveCase cases[] = {
        {"Tab to the next column", {0, 0, 1}, &TDataTable::NextField, {0, 0, 2}, 1},
        {"Tab at a line's end", {0, 0, 4}, &TDataTable::NextField, {0, 1, 0}, 1},
        {"Tab at a section's end", {0, 2, 4}, &TDataTable::NextField, {1, 0, 0}, 1},
        {"Tab in the very last cell stays", {5, 1, 2}, &TDataTable::NextField, {5, 1, 2}, 1},
        {"back-Tab into the previous section", {1, 0, 0}, &TDataTable::PrevField, {0, 2, 4}, 6},
        {"back-Tab to the previous line", {0, 1, 0}, &TDataTable::PrevField, {0, 0, 4}, 6},
        {"back-Tab in the first cell stays", {0, 0, 0}, &TDataTable::PrevField, {0, 0, 0}, 1},
        {"Up crosses into the previous section", {1, 0, 3}, &TDataTable::CursorUp, {0, 2, 3}, 1},
        {"Up keeps the column, clamped", {2, 0, 5}, &TDataTable::CursorUp, {1, 0, 3}, 1},
        {"Down crosses into the next section", {0, 2, 4}, &TDataTable::CursorDown, {1, 0, 3}, 1},
        {"Down on the last line stays", {5, 1, 1}, &TDataTable::CursorDown, {5, 1, 1}, 1},
        {"Up on the first line stays", {0, 0, 2}, &TDataTable::CursorUp, {0, 0, 2}, 1},
        {"Shift+Up on a section's first line does nothing", {1, 0, 0}, &TDataTable::SelectUp, {1, 0, 0}, 1},
        {"Left at a cell's start", {0, 1, 1}, &TDataTable::CursorLeft, {0, 1, 0}, 2},
        {"Right inside a cell", {0, 0, 0}, &TDataTable::CursorRight, {0, 0, 0}, 2},
    };
    for (const MoveCase& c : cases) {
        Go(c.From[0], c.From[1], c.From[2]);
        (table.*c.Move)();
        EXPECT_EQ(Cell(), c.To) << c.Name;
        EXPECT_EQ(table.Caret(), c.Caret) << c.Name;
        EXPECT_FALSE(table.Selector.HasSelection()) << c.Name;
    }
    // Caret -1 sits after "a", so Right moves to the next column's start.
    Go(0, 0, 0, -1);
    table.CursorRight();
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 1})) << "Right after the text";
    EXPECT_EQ(table.EditText(), "$60");
}

TEST_F(DataTableModel, WidthsAreClampedAndScaled) {
    const struct {
        int Stored, Used;
    } clamps[] = {{5, 16}, {16, 16}, {64, 64}, {256, 256}, {300, 256}, {-3, 16}};
    for (const auto& c : clamps) {
        table.SetColumnWidth(0, 1, c.Stored);
        EXPECT_EQ(table.ColumnWidth(0, 1), c.Used) << c.Stored;
    }
    // round(width x cell / 18), a half to the even neighbour.
    const struct {
        int Width, Cell, Scaled;
    } scaled[] = {{64, 9, 32}, {63, 9, 32}, {65, 9, 32}, {67, 9, 34}, {64, 18, 64}, {300, 18, 256}, {20, 7, 8}};
    for (const auto& c : scaled) {
        table.SetColumnWidth(0, 0, c.Width);
        EXPECT_EQ(table.ScaledColumnWidth(0, 0, c.Cell), c.Scaled) << c.Width << " at " << c.Cell;
    }
    table.SetColumnWidth(0, 0, 36);  // 18 px at cell 9
    table.SetColumnWidth(0, 1, 64);  // 32 px
    // Column 2 starts after 18 + 32 = 50 px.
    EXPECT_EQ(table.ColumnLeft(0, 2, 9), 50);
    // Border 0 lies at x 18 and is found from 15 to 20, not at 14; 52 finds border 1 at 50.
    EXPECT_EQ(table.ColumnBorderAt(0, 20, 9), 0);
    EXPECT_EQ(table.ColumnBorderAt(0, 15, 9), 0);
    EXPECT_EQ(table.ColumnBorderAt(0, 14, 9), -1);
    EXPECT_EQ(table.ColumnBorderAt(0, 52, 9), 1);
    EXPECT_EQ(table.ColumnBorderAt(3, 3 * 32, 9), -1) << "the last column has no border to drag";
    // Resizing clamps just as setting does.
    table.ResizeColumn(0, 1, 500);
    EXPECT_EQ(table.ColumnWidth(0, 1), 256);
}

TEST_F(DataTableModel, WidthsRoundTripThroughTheSettingsFile) {
    const auto file = std::filesystem::path(testing::TempDir()) / "zk_widths.ini";
    std::filesystem::remove(file);
    {
        TIniFile settings(file);
        // An unrelated section in the same file, checked later to survive a save.
        settings.WriteString("MainWindow", "Left", "10");
        // Out-of-range stored widths are clamped on load: 5 to 16 and 300 to 256.
        settings.WriteInteger("DataTableWidths", "Column_0_1", 5);
        settings.WriteInteger("DataTableWidths", "Column_5_2", 300);
        settings.WriteInteger("DataTableWidths", "Column_2_4", 100);
        settings.UpdateFile();
    }
    TIniFile settings(file);
    table.LoadWidths(settings);
    EXPECT_EQ(table.ColumnWidth(0, 1), 16);
    EXPECT_EQ(table.ColumnWidth(5, 2), 256);
    EXPECT_EQ(table.ColumnWidth(2, 4), 100);
    EXPECT_EQ(table.ColumnWidth(3, 0), 64) << "missing keys give 64";
    table.SetColumnWidth(1, 3, 77);
    table.SaveWidths(settings);
    settings.UpdateFile();

    TIniFile reread(file);
    // Saving writes a key for every column of every section, not just the changed ones.
    EXPECT_EQ(reread.ReadSection("DataTableWidths").size(), 24u);
    EXPECT_EQ(reread.ReadInteger("DataTableWidths", "Column_0_1", 0), 16);
    EXPECT_EQ(reread.ReadInteger("DataTableWidths", "Column_5_2", 0), 256);
    EXPECT_EQ(reread.ReadInteger("DataTableWidths", "Column_1_3", 0), 77);
    EXPECT_EQ(reread.ReadInteger("DataTableWidths", "Column_4_0", 0), 64);
    EXPECT_EQ(reread.ReadString("MainWindow", "Left", ""), "10") << "other sections stay";
    // A second table loading the saved file ends up with the same widths everywhere.
    TTestTable other(db, scanner, expression, clipboard);
    other.LoadWidths(reread);
    for (int s = 0; s < 6; ++s)
        for (int c = 0; c < other.ColumnCount(s); ++c) EXPECT_EQ(other.ColumnWidth(s, c), table.ColumnWidth(s, c));
}

TEST_F(DataTableModel, TypingIsOneUndoStepUntilTheCaretMoves) {
    Go(0, 2, 4, -1);  // "third"
    // Ten keys with no caret move in between form one undo step.
    for (char c : std::string("1234567890")) table.KeyPress(c);
    EXPECT_EQ(table.EditText(), "third1234567890");
    table.NextField();
    EXPECT_EQ(SectionTexts(Block(), 0)[2][4], "third1234567890") << "committed";
    EXPECT_TRUE(db.CurrentPage()->Changed);
    // One undo removes all ten characters and puts the cursor back after "third" (caret 6).
    table.Undo();
    EXPECT_EQ(SectionTexts(Block(), 0)[2][4], "third");
    EXPECT_EQ(Cell(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(table.Caret(), 6);

    // Typing, a caret move, typing: two steps; Delete between runs makes its own.
    Go(5, 0, 0, -1);  // "K1"
    // The steps are: 'a' typed; a caret move; 'b' typed as a new step; DeleteAt removing the 'a'
    // after the caret as its own step; 'c' typed as a new step. Each undo peels one step in
    // reverse.
    table.KeyPress('a');
    table.CursorLeft();
    table.KeyPress('b');
    table.DeleteAt();
    table.KeyPress('c');
    EXPECT_EQ(table.EditText(), "K1bc");
    table.Undo();
    EXPECT_EQ(table.EditText(), "K1b");
    table.Undo();
    EXPECT_EQ(table.EditText(), "K1ba");
    table.Undo();
    EXPECT_EQ(table.EditText(), "K1a");
    table.Undo();
    EXPECT_EQ(table.EditText(), "K1");
    // Backspacing past the text start changes nothing more, and the run of deletes undoes as one
    // step.
    table.DeleteBefore();
    table.DeleteBefore();
    table.DeleteBefore();
    EXPECT_EQ(table.EditText(), "");
    table.Undo();
    EXPECT_EQ(table.EditText(), "K1");
}

// A cell takes no control character: a 0 byte would split it and shift every later cell.
TEST_F(DataTableModel, ControlCharactersStayOutOfCells) {
    Go(0, 0, 4, -1);  // "first"
    const std::vector<uint8_t> before(Block().Used().begin(), Block().Used().end());
    // NUL, tab, CR and 0x1F are all dropped, so the edit stays unchanged.
    for (char c : {'\0', '\t', '\r', '\x1F'}) table.KeyPress(c);
    EXPECT_EQ(table.EditText(), "first");
    // CommitEdit reports false when the text is unchanged.
    EXPECT_FALSE(table.CommitEdit());
    table.KeyPress('!');
    EXPECT_TRUE(table.CommitEdit());
    EXPECT_EQ(SectionTexts(Block(), 0)[0][4], "first!");

    const std::vector<uint8_t> typed(Block().Used().begin(), Block().Used().end());
    // WriteCell rejects an embedded zero outright and leaves the block bytes as they were.
    EXPECT_THROW(Block().WriteCell(std::string("fi\0rst", 6)), std::invalid_argument);
    EXPECT_EQ(std::vector<uint8_t>(Block().Used().begin(), Block().Used().end()), typed);
    EXPECT_NE(typed, before);
}

// An edit belongs to the page and cell it was bound to, whatever became current since.
TEST_F(DataTableModel, PendingEditStaysWithItsPage) {
    TPD& first = Block();
    Go(0, 0, 0, -1);  // "a"
    table.KeyPress('x');
    // Cleared so the later commit is seen to set Changed again.
    db.CurrentPage()->Changed = false;
    TPg& second = db.NewPage(1);
    // The new key first commits the pending 'x' into page 0's cell, then starts an edit in the new
    // current page's first cell.
    table.KeyPress('y');
    EXPECT_EQ(SectionTexts(first, 0)[0][0], "ax") << "the edit went back to its own cell";
    EXPECT_TRUE(db.Page(0)->Changed);
    EXPECT_EQ(db.CurrentPage(), &second);
    EXPECT_TRUE(table.CommitEdit());
    EXPECT_EQ(SectionTexts(second.DataTable, 0)[0][0], "y") << "the key went to the current cell";
    EXPECT_EQ(SectionTexts(first, 0)[0][0], "ax");

    // An edit whose page has closed is dropped; the current cell is not touched by it.
    table.KeyPress('z');
    db.ClosePageAt(1);
    db.SelectPage(0);
    EXPECT_FALSE(table.CommitEdit());
    EXPECT_EQ(SectionTexts(first, 0)[0][0], "ax");
    EXPECT_EQ(table.EditText(), "ax");
}

// The cell is typed by the line editor: its shortcuts and its limit.
TEST_F(DataTableModel, CellTypingKeepsTheLineEditorsRules) {
    struct {
        const char* Name;
        std::string Start;
        std::string Keys;
        std::string Cell;
    } const cases[] = {
        {"plus-minus", "third", "+-", "third\xB1"},
        {"arrow", "third", "`", "third->"},
        {"control characters", "third", std::string("\0\t\x1F", 3), "third"},
        {"full cell", std::string(250, 'x'), "y", std::string(250, 'x')},
        {"trailing blanks give way", std::string(248, 'x') + "  ", "y", std::string(248, 'x') + "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block().LocateCell(0, 2, 4);
        // Each case rewrites the cell directly and binds with the caret after the text.
        Block().WriteCell(c.Start);
        table.BindField(-1);
        for (char key : c.Keys) table.KeyPress(key);
        table.NextField();
        EXPECT_EQ(SectionTexts(Block(), 0)[2][4], c.Cell);
        EXPECT_EQ(SectionTexts(Block(), 0)[2][0], "c") << "the line keeps its other cells";
    }
}

TEST_F(DataTableModel, CharacterSelectionAndTheSharedLineClipboard) {
    Go(0, 2, 4);  // "third"
    // From caret 1, two SelectRight calls select characters 1 and 2, "th".
    table.SelectRight();
    table.SelectRight();
    EXPECT_EQ(table.LineEditor().SelectionFirst(), 1);
    EXPECT_EQ(table.LineEditor().SelectionLast(), 2);
    // A character selection copies text into the shared clipboard rather than lines.
    table.CopyLines();
    EXPECT_EQ(clipboard.Text, "th");
    EXPECT_FALSE(table.Selector.Filled) << "characters, not lines";

    // The algorithm editor's line editor shares the clipboard.
    std::string objectText = "ldi r16,";
    // A TEStr built on the same clipboard object pastes the copied characters into its own bound
    // string.
    TEStr editor{clipboard};
    editor.Bind(objectText);
    editor.Setup(false, 'F', false);
    editor.End();
    EXPECT_TRUE(editor.Paste());
    EXPECT_EQ(objectText, "ldi r16,th");

    Go(5, 0, 2);  // "one"
    table.CursorEnd();
    table.PasteLines();
    EXPECT_EQ(table.EditText(), "oneth");
    table.SelectHome();
    table.SelectRight();  // "neth" stays selected
    // The cut takes the selected characters only; the line count of section 5 stays at two.
    table.CutLines();
    EXPECT_EQ(table.EditText(), "o");
    EXPECT_EQ(clipboard.Text, "neth");
    table.NextField();
    EXPECT_EQ(SectionTexts(Block(), 5)[0][2], "o");
    EXPECT_EQ(SectionTexts(Block(), 5).size(), 2u) << "no line was cut";
    // The cut and the paste undo as separate steps.
    table.Undo();
    EXPECT_EQ(SectionTexts(Block(), 5)[0][2], "oneth") << "the cut is one step";
    table.Undo();
    EXPECT_EQ(SectionTexts(Block(), 5)[0][2], "one") << "so is the paste";

    // DeleteLines and Escape act on the characters too.
    Go(5, 1, 0);  // "K2"
    table.SelectRight();
    // DeleteLines with a character selection removes just the "K".
    table.DeleteLines();
    EXPECT_EQ(table.EditText(), "2");
    table.SelectRight();
    // Escape clears the character selection without removing any line.
    table.EscapeKey();
    EXPECT_FALSE(table.LineEditor().HasSelection());
    EXPECT_EQ(SectionTexts(Block(), 5).size(), 2u);

    // Copying lines empties the line clipboard: the next paste pastes lines.
    table.CopyLines();
    EXPECT_FALSE(clipboard.Filled);
    table.PasteLines();
    EXPECT_EQ(SectionTexts(Block(), 5).size(), 3u);
}

TEST_F(DataTableModel, PastingPastTheLimitBeepsAndKeepsTheCell) {
    Block().LocateCell(0, 2, 4);
    Block().WriteCell(std::string(249, 'x'));
    table.BindField(-1);
    // 249 + 2 exceeds the 250-character cell limit, so the paste beeps and changes nothing: no
    // text, no undo step, no lines.
    clipboard = {"yz", true};
    const int undo = Block().Undo.Count();
    table.PasteLines();
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_EQ(table.EditText(), std::string(249, 'x'));
    EXPECT_EQ(Block().Undo.Count(), undo) << "nothing to undo";
    EXPECT_EQ(SectionTexts(Block(), 0).size(), 3u) << "no lines pasted either";

    // With the last x selected, the paste replaces it: 248 + 2 = 250 fits.
    table.SelectLeft();
    table.PasteLines();
    EXPECT_EQ(table.EditText(), std::string(248, 'x') + "yz") << "over a selection it fits";
}

TEST_F(DataTableModel, TheEditBoxFollowsItsColumnAndScrollsToTheCaret) {
    test::TRecordingCanvas canvas;  // 7 pixels a character
    Block().LocateCell(0, 2, 3);
    Block().WriteCell(std::string(20, 'x'));
    table.BindField(-1);
    // Column 3 starts at 3 x 64, and the box is the column less 4 px. The caret after 20
    // characters sits at 4 + 140 px, so the text scrolls by 84 to show it at the box's 60 px edge.
    table.FitEditBox(canvas, 18, 400);
    EXPECT_EQ(table.LineEditor().BoxLeft, 3 * 64);
    EXPECT_EQ(table.LineEditor().BoxWidth, 64 - 4);
    // The caret after 20 characters: a quarter cell in, 140 pixels on.
    EXPECT_EQ(table.LineEditor().Scroll(), 4 + 140 - 60);
    table.CursorHome();
    table.FitEditBox(canvas, 18, 400);
    EXPECT_EQ(table.LineEditor().Scroll(), 0);

    // Column 4 is the last, so the box stretches to the 400 px view edge.
    table.NextField();  // the last column reaches the view's edge
    table.FitEditBox(canvas, 18, 400);
    EXPECT_EQ(table.LineEditor().BoxLeft, 4 * 64);
    EXPECT_EQ(table.LineEditor().BoxWidth, 400 - 4 * 64);
    EXPECT_EQ(table.LineEditor().Scroll(), 0);
}

TEST_F(DataTableModel, EnterAndInsertAddEmptyLines) {
    Go(0, 0, 2);
    // Caret 1 is before "Byte", so the cell becomes "xByte"; Enter commits it and adds an empty
    // line after, moving to that line's first cell.
    table.KeyPress('x');
    table.EnterKey();
    EXPECT_EQ(Cell(), (std::vector<int>{0, 1, 0}));
    Lines lines = SectionTexts(Block(), 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0][2], "xByte") << "the cell was committed first";
    EXPECT_EQ(lines[1], (std::vector<std::string>(5)));
    table.InsertKey();
    EXPECT_EQ(Cell(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(SectionTexts(Block(), 0).size(), 5u);
    // Two undos remove both new lines; the committed typing is a separate, earlier step.
    table.Undo();
    table.Undo();
    lines = SectionTexts(Block(), 0);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][2], "xByte") << "undoing the new line keeps the typing";
}

TEST_F(DataTableModel, LineSelectionGrowsAndShrinksFromItsAnchor) {
    Go(0, 0, 1);
    table.SelectDown();
    EXPECT_TRUE(table.Selector.HasSelection());
    table.SelectDown();
    EXPECT_EQ(table.Selector.AnchorLine, 0);
    EXPECT_EQ(table.Selector.CurrentLine, 2);
    table.SelectDown();  // stays inside the section
    EXPECT_EQ(Cell(), (std::vector<int>{0, 2, 1}));
    Block().LocateCell(0, 0, 0);
    const int32_t first = Block().LineStart;
    Block().LocateCell(0, 2, 0);
    EXPECT_EQ(table.Selector.First, first);
    EXPECT_EQ(table.Selector.Last, Block().LineEnd() - 1);
    Go(0, 2, 1);
    table.SelectUp();
    // Shrinking back onto the anchor line leaves no selection.
    table.SelectUp();
    EXPECT_FALSE(table.Selector.HasSelection()) << "back on the anchor line";
    table.SelectDown();
    table.EscapeKey();
    EXPECT_FALSE(table.Selector.HasSelection());
}

TEST_F(DataTableModel, CopyAndPasteLinesWithinTheirSection) {
    Go(0, 0, 0);
    table.SelectDown();
    table.CopyLines();
    // Copying ends the selection but keeps its line count for pasting.
    EXPECT_FALSE(table.Selector.HasSelection());
    EXPECT_EQ(table.Selector.LineCount, 2);
    const std::vector<uint8_t> before(Block().Used().begin(), Block().Used().end());

    Go(5, 0, 0);
    const int undo = Block().Undo.Count();
    // Section 5 has a different column layout, so the paste beeps and leaves the block and undo
    // list unchanged.
    table.PasteLines();
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_EQ(std::vector<uint8_t>(Block().Used().begin(), Block().Used().end()), before);
    EXPECT_EQ(Block().Undo.Count(), undo) << "nothing to undo";

    Go(0, 2, 0);
    table.PasteLines();
    const Lines lines = SectionTexts(Block(), 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3][0], "a");
    EXPECT_EQ(lines[4][0], "b");
    EXPECT_EQ(lines[4][3], "2");
    EXPECT_EQ(SectionTexts(Block(), 1)[0][0], "Acc") << "the next section is intact";
    table.Undo();
    EXPECT_EQ(SectionTexts(Block(), 0).size(), 3u);
}

TEST_F(DataTableModel, CutAndDeleteLines) {
    Go(0, 1, 2);
    table.SelectDown();
    table.CutLines();
    Lines lines = SectionTexts(Block(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0], "a");
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 2})) << "one line up: the deleted ones were the last";
    table.PasteLines();
    lines = SectionTexts(Block(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1][0], "b");
    EXPECT_EQ(lines[2][0], "c");

    // Deleting every line leaves one empty line.
    Go(5, 0, 0);
    table.SelectDown();
    // A section can't become empty: deleting all of its lines leaves one empty line with three
    // cells.
    table.DeleteLines();
    EXPECT_EQ(SectionTexts(Block(), 5), (Lines{{"", "", ""}}));
    EXPECT_EQ(Cell(), (std::vector<int>{5, 0, 0}));
    table.Undo();
    EXPECT_EQ(SectionTexts(Block(), 5).size(), 2u);

    Go(0, 0, 0);
    // With no selection, DeleteLines removes the current line only.
    table.DeleteLines();
    EXPECT_EQ(SectionTexts(Block(), 0)[0][0], "b");
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 0}));
}

// A cell edited while lines are selected changes the selection's bytes; moving to another
// section or page leaves the selection behind. Neither may cut lines apart.
TEST_F(DataTableModel, LineSelectionStaysWholeLinesOfTheCurrentSection) {
    // Whole lines in every section, as the block would be written (its length word is set then).
    auto sound = [&] {
        std::vector<uint8_t> bytes(Block().Used().begin(), Block().Used().end());
        // The first four bytes get the total length, least significant first, before CheckBlock
        // validates the whole layout.
        for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
        return TPD::CheckBlock(bytes, Block().Columns()).has_value();
    };
    Go(0, 0, 0, -1);
    table.SelectDown();  // on "b"
    table.DeleteBefore();
    table.CopyLines();
    Go(0, 2, 0);
    table.PasteLines();
    ASSERT_TRUE(sound());
    Lines lines = SectionTexts(Block(), 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1][0], "");
    EXPECT_EQ(lines[3], (std::vector<std::string>{"a", "$60", "Byte", "", "first"}));
    EXPECT_EQ(lines[4], (std::vector<std::string>{"", "", "Word", "2", ""}));
    table.Undo();
    table.Undo();

    Go(0, 1, 4);
    table.SelectDown();
    // Leaving the section drops the selection, so DeleteLines removes only section 1's line and
    // leaves one empty line there.
    table.NextField();  // into the next section
    EXPECT_FALSE(table.Selector.HasSelection());
    table.DeleteLines();
    ASSERT_TRUE(sound());
    EXPECT_EQ(SectionTexts(Block(), 0).size(), 3u);
    EXPECT_EQ(SectionTexts(Block(), 1), (Lines{{"", "", "", ""}}));

    Go(0, 1, 0);
    table.SelectUp();
    // The paste inserts lines ahead of the selection, and the selection is dropped.
    table.PasteLines();
    EXPECT_FALSE(table.Selector.HasSelection()) << "pasted lines move the selected ones";
    table.Undo();

    Go(0, 0, 0);
    table.SelectDown();
    table.StorePageCursor();
    db.NewPage(1);
    // The restored cursor on page 1 carries no selection from page 0, so DeleteLines acts on page
    // 1 alone, and both blocks stay sound.
    table.RestorePageCursor();
    EXPECT_FALSE(table.Selector.HasSelection()) << "a selection belongs to its page";
    table.DeleteLines();
    ASSERT_TRUE(sound());
    db.SelectPage(0);
    ASSERT_TRUE(sound());
    EXPECT_EQ(SectionTexts(Block(), 0).size(), 3u);
}

TEST_F(DataTableModel, ToggleLineEnabledFlipsBitZero) {
    Go(1, 0, 2);
    EXPECT_EQ(table.CurrentLineWord(), 0u);
    // Bit 0 of the line's flag word toggles, and each toggle is an undo step.
    table.ToggleLineEnabled();
    EXPECT_EQ(table.CurrentLineWord(), 1u);
    table.ToggleLineEnabled();
    EXPECT_EQ(table.CurrentLineWord(), 0u);
    table.Undo();
    EXPECT_EQ(table.CurrentLineWord(), 1u);
}

TEST_F(DataTableModel, SearchRunsForwardThroughCells) {
    Go(0, 0, 0);
    // The search is case-insensitive here and finds "Word" with the caret before its match.
    EXPECT_TRUE(table.Find("word", false));
    EXPECT_EQ(Cell(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(table.Caret(), 1);
    // A failed search leaves the cursor where it was.
    EXPECT_FALSE(table.Find("word", true)) << "case-sensitive";
    EXPECT_EQ(Cell(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(table.NotFoundText(), "Text: \" word \" not Found");

    // From the caret on; a match only before the caret is not found in that cell.
    Go(5, 1, 1, 3);  // "K1+1", caret after "K1"
    // The search starts after the caret character, so the "K1" at the start of "K1+1" is never
    // found from within that cell, whether at caret 3 or caret 1.
    EXPECT_FALSE(table.Find("K1", true));
    Go(5, 1, 1, 1);
    EXPECT_FALSE(table.Find("K1", true)) << "the character at the caret is passed over";
    // From "one" the search moves on through "K2" to "K1+1".
    Go(5, 0, 2, 1);
    EXPECT_TRUE(table.Find("K1", true));
    EXPECT_EQ(Cell(), (std::vector<int>{5, 1, 1}));
    // Again: the next occurrence after the one found.
    Go(0, 0, 0);
    EXPECT_TRUE(table.Find("i", false));
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 4}));  // "first"
    // Caret 2 is before the "i" of "first"; SearchAgain starts past it and finds the one in
    // "third".
    EXPECT_EQ(table.Caret(), 2);
    EXPECT_TRUE(table.SearchAgain());
    EXPECT_EQ(Cell(), (std::vector<int>{0, 2, 4}));  // "third"
    EXPECT_EQ(table.Caret(), 3);
    table.SearchText.clear();
    // With no search text, SearchAgain finds nothing.
    EXPECT_FALSE(table.SearchAgain());
}

TEST_F(DataTableModel, CursorRowsAndScrolling) {
    Go(0, 0, 0);
    // Rows 0 and 1 are section 0's title and heads, so its first line is row 2.
    EXPECT_EQ(table.CursorRow(), 2);
    Go(1, 0, 0);
    EXPECT_EQ(table.CursorRow(), 7);  // 2 + 3 lines, then the next heads
    Go(5, 1, 0);
    EXPECT_EQ(table.CursorRow(), 2 + 3 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 1);
    // Scrolls so the cursor row is the last of 5 visible rows; it returns true only when the
    // scroll changed.
    EXPECT_TRUE(table.ScrollToCursor(5));
    EXPECT_EQ(Block().ScrollRow, table.CursorRow() - 4);
    EXPECT_FALSE(table.ScrollToCursor(5));
    Go(0, 0, 0);
    // Moving back above the view scrolls so that row 2 is the top row.
    EXPECT_TRUE(table.ScrollToCursor(5));
    EXPECT_EQ(Block().ScrollRow, 2);
}

TEST_F(DataTableModel, RowsLayTheSectionsOut) {
    // Six titles and heads rows, then 3 + 1 + 1 + 1 + 1 + 2 lines.
    EXPECT_EQ(table.RowCount(), 21);
    const struct {
        int Row;
        TTableRow Expected;
    } rows[] = {
        {0, {TRowKind::Title, 0, -1}}, {1, {TRowKind::Heads, 0, -1}}, {2, {TRowKind::Line, 0, 0}},
        {4, {TRowKind::Line, 0, 2}},   {5, {TRowKind::Title, 1, -1}}, {7, {TRowKind::Line, 1, 0}},
        {20, {TRowKind::Line, 5, 1}},  {21, {}},                       {-1, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(table.RowAt(r.Row), r.Expected) << r.Row;
    Go(5, 1, 0);
    EXPECT_EQ(table.RowAt(table.CursorRow()), (TTableRow{TRowKind::Line, 5, 1}));

    const TTableMetrics metrics{18, 18, 10, 600};
    table.SetColumnWidth(0, 1, 36);
    EXPECT_EQ(table.CellSpan(0, 0, metrics).Right, 64);
    EXPECT_EQ(table.CellSpan(0, 1, metrics).Left, 64);
    EXPECT_EQ(table.CellSpan(0, 1, metrics).Right, 100);
    // Column 4 starts at 64 + 36 + 64 + 64 = 228.
    EXPECT_EQ(table.CellSpan(0, 4, metrics).Left, 228);
    EXPECT_EQ(table.CellSpan(0, 4, metrics).Right, 600) << "the last column reaches the view's edge";
}

TEST_F(DataTableModel, AClickMovesToTheCellUnderIt) {
    const TTableMetrics metrics{18, 18, 10, 600};
    struct Case {
        const char* What;
        int ScrollRow, X, Y;
        bool Hit;
        std::vector<int> Cell;
        int Caret;
    } cases[] = {
        {"before the text", 0, 64, 2 * 18, true, {0, 0, 1}, 1},
        {"on the second character", 0, 64 + 18, 2 * 18 + 17, true, {0, 0, 1}, 2},
        {"past the text", 0, 64 + 60, 3 * 18, true, {0, 1, 1}, 1},
        {"in the last column", 0, 590, 4 * 18, true, {0, 2, 4}, 6},
        {"in a scrolled table", 5, 4, 2 * 18, true, {1, 0, 0}, 1},
        {"on a section title", 0, 10, 5 * 18, false, {5, 0, 0}, 1},
        {"on column heads", 0, 10, 18, false, {5, 0, 0}, 1},
        {"beyond the view", 0, 600, 2 * 18, false, {5, 0, 0}, 1},
        {"below the last row", 0, 10, 21 * 18, false, {5, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        Go(5, 0, 0);
        Block().ScrollRow = c.ScrollRow;
        EXPECT_EQ(table.ClickCell(c.X, c.Y, metrics), c.Hit) << c.What;
        EXPECT_EQ(Cell(), c.Cell) << c.What;
        EXPECT_EQ(table.Caret(), c.Caret) << c.What;
    }

    // The click commits the edit and drops the line selection.
    Block().ScrollRow = 0;
    Go(5, 0, 0, -1);
    table.KeyPress('9');
    table.SelectDown();
    // The click commits the pending '9' ("K19") and ends the line selection.
    EXPECT_TRUE(table.ClickCell(5, 2 * 18, metrics));
    EXPECT_EQ(SectionTexts(Block(), 5)[0][0], "K19");
    EXPECT_FALSE(table.Selector.HasSelection());
}

TEST_F(DataTableModel, PageCursorAndPageList) {
    Go(5, 1, 1, 3);
    table.StorePageCursor();
    TPg& second = db.NewPage(1);
    EXPECT_EQ(db.CurrentPage(), &second);
    // A page with no stored cursor starts at its first cell.
    table.RestorePageCursor();
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 0}));
    db.SelectPage(0);
    // Page 0 gets back its stored cell and caret.
    table.RestorePageCursor();
    EXPECT_EQ(Cell(), (std::vector<int>{5, 1, 1}));
    EXPECT_EQ(table.Caret(), 3);

    table.ClearPages();
    table.AddCurrentPage();
    db.SelectPage(1);
    table.AddCurrentPage();
    // Adding a page already in the list does nothing.
    table.AddCurrentPage();
    EXPECT_EQ(table.Pages(), (std::vector<TPg*>{db.Page(0), db.Page(1)}));
}

TEST(DataTableWithoutPage, OperationsDoNothing) {
    TDB db;
    TXStr scanner(testing::TempDir());
    TExpression expression(scanner);
    TLineClipboard clipboard{"x", true};
    TTestTable table(db, scanner, expression, clipboard);
    // With no page at all, every operation is a no-op; undo, find and commit report false.
    table.KeyPress('a');
    table.SelectRight();
    table.NextField();
    table.CursorUp();
    table.PasteLines();
    table.Undo();
    EXPECT_FALSE(table.CanUndo());
    EXPECT_FALSE(table.Find("a", false));
    EXPECT_FALSE(table.CommitEdit());
}

} // namespace
} // namespace zk
