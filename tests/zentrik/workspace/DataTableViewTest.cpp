#include "zentrik/workspace/DataTableView.h"

#include "DataTableFixture.h"
#include "RecordingCanvas.h"
#include "RecordingSink.h"
#include "ScriptedUi.h"
#include "common/IniFile.h"
#include "tests/support/TestFiles.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace zk {
namespace {

using test::FillBlock;
using test::SectionTexts;

// The paint box as the grid sees it: the cursor it was given and how often it was asked to paint.
class TGridHost final : public TNullEditorHost {
public:
    void Invalidate() override { ++Invalidations; }
    void SetCursorShape(TCursorShape shape) override { Shape = shape; }
    void InvalidateCaret() override { ++CaretInvalidations; }
    void Scrolled() override { ++Scrolls; }
    int Invalidations = 0, CaretInvalidations = 0, Scrolls = 0;
    TCursorShape Shape = TCursorShape::Default;
};

// Answers the search dialog from a script; nothing left means Cancel.
class TScriptedSearch final : public ITableSearchDialog {
public:
    bool Execute(std::string& text, bool& caseSensitive) override {
        ++Shown;
        Offered.push_back(text);
        if (Answers.empty()) return false;
        const auto answer = Answers.front();
        Answers.pop_front();
        if (answer.first.empty()) return false;
        text = answer.first;
        caseSensitive = answer.second;
        return true;
    }
    std::deque<std::pair<std::string, bool>> Answers;
    std::vector<std::string> Offered;
    int Shown = 0;
};

constexpr int kCell = 18;
constexpr int kViewWidth = 600;

class DataTableGrid : public testing::Test {
protected:
    DataTableGrid() : scanner(testing::TempDir()), expression(scanner), table(db, scanner, expression, clipboard) {
        context.Sink = &sink;
        db.NewPage(0);
        FillBlock(Block(), {
            {0, {"a", "$60", "Byte", "", "first"}},
            {0, {"b", "", "Word", "2", "", }, true},
            {0, {"c", "", "", "", "third"}},
            {1, {"Acc", "16", "Word", "acc"}},
            {5, {"K1", "1", "one"}},
            {5, {"K2", "K1+1", ""}},
        });
        table.BindField(1);
        page.SetSize(kViewWidth, 400, measure);
        view.BindSearchDialog(&search);
    }

    TPD& Block() { return db.CurrentPage()->DataTable; }
    std::vector<int> Cell() { return {Block().Section, Block().Line, Block().Column}; }
    void Go(int section, int line, int column, int caret = 1) {
        Block().LocateCell(section, line, column);
        table.BindField(caret);
    }
    TTableMetrics Metrics() const { return {page.CellWidth, page.CellHeight, page.XWidth, page.Width}; }
    // The log lines of a painting that contain Part.
    std::vector<std::string> Painted(const std::string& part, int topRow = 0) {
        test::TRecordingCanvas canvas({0, 0, kViewWidth, 400});
        table.Redraw(canvas, Metrics(), page.Colors, topRow, true);
        std::vector<std::string> found;
        for (const std::string& line : canvas.Log)
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }

    TMessageContext context;
    test::TRecordingSink sink;
    TMessageScope scope{context};
    TDB db;
    TXStr scanner;
    TExpression expression;
    TLineClipboard clipboard;
    test::TTestTable table;
    TDefaultColors colorSettings;
    TWPage page{colorSettings};
    test::TRecordingCanvas measure;
    TGridHost host;
    test::TScriptedUi ui;
    TScriptedSearch search;
    TDataTableView view{table, page, host, ui};
};

TEST_F(DataTableGrid, SectionsPaintTitleBandHeadsAndLinesInTheirColours) {
    Go(5, 0, 0);
    // Section 0: the silver band and its bold title a cell in, the heads a quarter cell into
    // their columns (the recording canvas's characters are 7 pixels wide).
    EXPECT_EQ(Painted("rect 0,0 600,18").at(0), "rect 0,0 600,18 pen C0C0C0 1 solid brush C0C0C0");
    EXPECT_EQ(Painted("\"S0:\"").at(0), "text 18,0 \"S0:\" font 000080 12 bold brush none");
    EXPECT_EQ(Painted("\"C00\"").at(0), "text 4,18 \"C00\" font 008000 12 plain brush none");
    EXPECT_EQ(Painted("\"C01\"").at(0), "text 68,18 \"C01\" font 008000 12 plain brush none");
    // Lines: black, the disabled one silver; each row closed by a dotted silver line.
    EXPECT_EQ(Painted("\"$60\"").at(0), "text 68,36 \"$60\" font 000000 12 plain brush none");
    EXPECT_EQ(Painted("\"Word\"").at(0), "text 132,54 \"Word\" font C0C0C0 12 plain brush none");
    EXPECT_EQ(Painted("line 0,53 600,53").at(0), "line 0,53 600,53 pen C0C0C0 1 dot");
    // A line in the line selection is red.
    Go(0, 0, 0);
    table.SelectDown();
    EXPECT_EQ(Painted("\"first\"").at(0), "text 260,36 \"first\" font 0000FF 12 plain brush none");
    // The current cell is the line editor's: red on white, once.
    Go(0, 2, 4);
    EXPECT_EQ(Painted("\"third\""), std::vector<std::string>{"text 260,72 \"third\" font 0000FF 12 plain brush FFFFFF"});
    // Scrolled: every row moves up; rows above the view are not drawn.
    EXPECT_EQ(Painted("\"third\"", 2).at(0), "text 260,36 \"third\" font 0000FF 12 plain brush FFFFFF");
    EXPECT_TRUE(Painted("\"S0:\"", 2).empty());
}

// Rows far above the view lie beyond an int in pixels: nothing of them is drawn (the
// current cell's edit neither), and the caret of a line there stays off the canvas.
TEST_F(DataTableGrid, TheFarthestOriginsPaintNothingAndKeepTheCaretOff) {
    Go(0, 2, 4);
    for (const int topRow : {kMaxScrollRow, INT32_MAX}) {
        SCOPED_TRACE(topRow);
        EXPECT_EQ(Painted("", topRow), std::vector<std::string>{});
        EXPECT_LT(table.CaretRect(measure, Metrics(), topRow).Bottom, 0);
    }
}

TEST_F(DataTableGrid, TheCaretBlinksInModeZeroAndTheGridScrollsOnlyDown) {
    Go(0, 0, 1, 2);  // "$60", the caret before "6"
    test::TRecordingCanvas canvas({0, 0, kViewWidth, 400});
    view.PaintOn(canvas);
    // Column 1 starts at 64, its text a quarter cell in, one 7-pixel character before the caret.
    const TRect caret{64 + 4 + 7, 2 * kCell + 2, 64 + 4 + 7 + kCell / 8, 3 * kCell - 2};
    EXPECT_EQ(view.CaretRect(measure), caret);
    view.BlinkCaret();
    EXPECT_EQ(host.CaretInvalidations, 1);
    EXPECT_EQ(view.CaretRect(measure), TRect{});
    view.BlinkCaret();
    EXPECT_EQ(view.CaretRect(measure), caret);
    host.SetMode(1);
    EXPECT_EQ(view.CaretRect(measure), TRect{}) << "no caret while simulating";
    host.SetMode(0);

    page.VisibleRows = 5;
    Block().ScrollRow = 3;
    EXPECT_EQ(view.ScrollBars(), (TScrollBars{0, 0, table.RowCount() - 5, 3}));
}

TEST_F(DataTableGrid, TextsStayInsideTheirColumns) {
    Go(5, 0, 0);
    table.SetColumnWidth(0, 0, 30);  // from 4, three 7-pixel characters fit before 30
    Go(0, 0, 0);
    table.KeyPress('x');
    table.KeyPress('y');
    table.KeyPress('z');
    table.KeyPress('w');
    Go(5, 0, 0);
    EXPECT_EQ(Painted("\"xyz").at(0), "text 4,36 \"xyz\" font 000000 12 plain brush none");
    // The last column runs to the view's edge; a long cell there is cut at the edge.
    Go(0, 1, 4);
    table.KeyPress('q');
    for (int i = 0; i < 60; ++i) table.KeyPress('m');
    Go(5, 0, 0);
    const std::string cut = Painted("\"qm").at(0);
    const size_t open = cut.find('"'), close = cut.rfind('"');
    const int shown = static_cast<int>(close - open - 1);
    const int left = table.CellSpan(0, 4, Metrics()).Left + kCell / 4;
    EXPECT_LE(left + 7 * shown, kViewWidth);
    EXPECT_GT(left + 7 * (shown + 1), kViewWidth);
}

TEST_F(DataTableGrid, AClickHitsTheCellThatIsPaintedThere) {
    Go(5, 0, 0);
    // Where "$60" is painted, a click lands in its cell; a first-half click puts the caret at 1.
    const std::string line = Painted("\"$60\"").at(0);
    const int x = std::stoi(line.substr(5)), y = std::stoi(line.substr(line.find(',') + 1));
    const int xWidth = page.XWidth;
    struct Case {
        int X;
        int Caret;
    } cases[] = {{x - kCell / 4, 1}, {x + 1, 1}, {x + xWidth + xWidth / 2 + 1, 3}, {x + 50, 4}};
    for (const Case& c : cases) {
        Go(5, 0, 0);
        view.MouseDown(c.X, y + 5, TMouseButton::Left, TShift::Left);
        EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 1})) << c.X;
        EXPECT_EQ(table.Caret(), c.Caret) << c.X;
    }
    EXPECT_GT(host.Invalidations, 0);
    // The right button does nothing here.
    Go(5, 0, 0);
    view.MouseDown(x, y, TMouseButton::Right, TShift::Right);
    EXPECT_EQ(Cell(), (std::vector<int>{5, 0, 0}));
}

TEST_F(DataTableGrid, ColumnBordersSplitAndDragOnHeadsRowsOnly) {
    const int border = table.CellSpan(0, 0, Metrics()).Right;  // 64
    const int last = table.CellSpan(0, 3, Metrics()).Right;   // the border before the last column
    struct Case {
        const char* What;
        int X, Y;
        bool Split;
    } cases[] = {
        {"on the border", border, kCell + 5, true},
        {"3 pixels left", border - 3, kCell + 5, true},
        {"3 pixels right", border + 3, kCell + 5, true},
        {"4 pixels off", border + 4, kCell + 5, false},
        {"the last column's left border", last, kCell + 5, true},
        {"past the last column", page.Width - 1, kCell + 5, false},
        {"on a line row", border, 2 * kCell + 5, false},
        {"on a title row", border, 5, false},
    };
    for (const Case& c : cases) {
        view.MouseMove(c.X, c.Y, TShift::None);
        EXPECT_EQ(host.Shape, c.Split ? TCursorShape::SplitH : TCursorShape::Default) << c.What;
    }

    // A drag of 30 pixels widens the column left of the border by 30; the cell stays.
    Go(5, 0, 0);
    view.MouseDown(border + 1, kCell + 5, TMouseButton::Left, TShift::Left);
    EXPECT_TRUE(table.Resizing());
    EXPECT_EQ(Cell(), (std::vector<int>{5, 0, 0}));
    view.MouseMove(border + 11, kCell + 9, TShift::Left);
    view.MouseMove(border + 31, kCell + 9, TShift::Left);
    EXPECT_EQ(table.ColumnWidth(0, 0), 64 + 30);
    EXPECT_EQ(table.CellSpan(0, 1, Metrics()).Left, 94);
    view.MouseMove(border + 40, kCell + 9, TShift::None);
    EXPECT_FALSE(table.Resizing());
    EXPECT_EQ(table.ColumnWidth(0, 0), 94) << "a move without the button only ends the drag";
    // Releasing the button ends the drag too: a later drag over the cells resizes nothing.
    view.MouseDown(table.CellSpan(0, 1, Metrics()).Right, kCell + 5, TMouseButton::Left, TShift::Left);
    view.MouseUp(table.CellSpan(0, 1, Metrics()).Right, kCell + 5, TMouseButton::Left, TShift::None);
    EXPECT_FALSE(table.Resizing());
    view.MouseDown(300, 2 * kCell + 5, TMouseButton::Left, TShift::Left);
    view.MouseMove(340, 2 * kCell + 5, TShift::Left);
    EXPECT_EQ(table.ColumnWidth(0, 1), 64);

    const auto file = test::FreshTestFolder() / "project.ini";
    {
        TIniFile settings(file.string());
        view.SaveWidths(settings);
        settings.UpdateFile();
    }
    TIniFile settings(file.string());
    EXPECT_EQ(settings.ReadInteger("DataTableWidths", "Column_0_0", 0), 94);
    EXPECT_EQ(settings.ReadInteger("DataTableWidths", "Column_5_2", 0), 64);
}

TEST_F(DataTableGrid, TypingPastingAndKeysGoThroughTheLineEditor) {
    Go(5, 1, 2);
    view.KeyPress('+');
    view.KeyPress('-');
    view.KeyPress('`');
    view.CommitEdit();
    EXPECT_EQ(SectionTexts(Block(), 5)[1][2], "\xB1->");

    // 300 characters do not fit a cell: the paste beeps and the cell keeps its text.
    clipboard.Text = std::string(300, 'p');
    clipboard.Filled = true;
    Go(5, 1, 1, -1);
    view.Paste();
    view.CommitEdit();
    EXPECT_EQ(sink.Beeps, 1);
    EXPECT_EQ(SectionTexts(Block(), 5)[1][1], "K1+1");

    // Tab and Shift+Tab walk the fields; Enter opens a line; the menu may cut and paste.
    Go(5, 1, 2);
    view.TabKey();
    EXPECT_EQ(Cell(), (std::vector<int>{5, 1, 2})) << "the last cell stays";
    view.ShiftTabKey();
    EXPECT_EQ(Cell(), (std::vector<int>{5, 1, 1}));
    view.EnterKey();
    EXPECT_EQ(Cell(), (std::vector<int>{5, 2, 0}));
    EXPECT_TRUE(view.CanCut());
    EXPECT_TRUE(view.CanPaste());
}

TEST_F(DataTableGrid, CommandsBringTheCursorLineIntoView) {
    page.VisibleRows = 4;
    Go(0, 0, 0);
    Block().ScrollRow = 0;
    for (int i = 0; i < 6; ++i) view.DownKey();
    EXPECT_EQ(Cell(), (std::vector<int>{4, 0, 0}));
    EXPECT_EQ(Block().ScrollRow, table.CursorRow() - 3);
    EXPECT_GT(host.Scrolls, 0);

    // A view not laid out yet keeps the top of the table in view.
    page.VisibleRows = 0;
    Block().ScrollRow = 0;
    view.DownKey();
    view.ShowCursorObject();
    EXPECT_EQ(Block().ScrollRow, 0);

    // A failed declaration's cell (the section's line and its last field read) comes into view
    // with its caret.
    Go(0, 0, 0);
    page.VisibleRows = 1;
    Block().IndexSections();
    Block().Sections.at(0).LineIndex = 2;
    Block().Sections.at(0).Fields = 5;
    view.SetCaret(2);
    EXPECT_EQ(Cell(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(table.Caret(), 2);
    EXPECT_EQ(Block().ScrollRow, 4);
}

TEST_F(DataTableGrid, SearchThroughTheDialog) {
    struct Case {
        const char* What;
        std::vector<int> From;
        int Caret;
        std::string Text;
        bool CaseSensitive;
        std::optional<std::vector<int>> Found;
        int FoundCaret;
    } cases[] = {
        {"in a later section", {0, 0, 0}, 1, "acc", true, std::vector<int>{1, 0, 3}, 1},
        {"case ignored", {0, 0, 0}, 1, "ACC", false, std::vector<int>{1, 0, 0}, 1},
        {"case kept", {0, 0, 0}, 1, "ACC", true, std::nullopt, 0},
        {"only before the caret", {5, 1, 1}, 3, "K1", true, std::nullopt, 0},
        {"past the caret's character", {5, 1, 1}, 1, "1", true, std::vector<int>{5, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        ui.Informations.clear();
        Go(c.From[0], c.From[1], c.From[2], c.Caret);
        search.Answers.push_back({c.Text, c.CaseSensitive});
        view.Find();
        if (c.Found) {
            EXPECT_TRUE(ui.Informations.empty()) << c.What;
            EXPECT_EQ(Cell(), *c.Found) << c.What;
            EXPECT_EQ(table.Caret(), c.FoundCaret) << c.What;
        } else {
            EXPECT_EQ(ui.Informations, std::vector<std::string>{"Text: \" " + c.Text + " \" not Found"}) << c.What;
            EXPECT_EQ(Cell(), c.From) << c.What;
        }
    }

    // An empty text is a cancel: no search, no box; the last text stays for Search Again.
    Go(0, 0, 0);
    ui.Informations.clear();
    search.Answers.push_back({"", false});
    view.Find();
    EXPECT_TRUE(ui.Informations.empty());
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 0}));
    const int shown = search.Shown;
    view.SearchAgain();
    EXPECT_EQ(search.Shown, shown) << "a text is there: no dialog";
    EXPECT_EQ(Cell(), (std::vector<int>{1, 0, 1})) << "\"1\" of \"16\"";

    // Without a text Search Again opens the dialog.
    table.SearchText.clear();
    search.Answers.push_back({"third", false});
    Go(0, 0, 0);
    view.SearchAgain();
    EXPECT_EQ(search.Shown, shown + 1);
    EXPECT_EQ(Cell(), (std::vector<int>{0, 2, 4}));
}

TEST_F(DataTableGrid, PrintedPageHoldsEveryRowFromTheTop) {
    Go(0, 2, 4);
    Block().ScrollRow = 5;
    table.KeyPress('!');
    test::TRecordingCanvas canvas({0, 0, 1000, 10 * 36});
    EXPECT_EQ(view.Printable()->PaintPage(canvas, {36, 36, 0, 0}), table.RowCount() - 1);
    const auto has = [&](const std::string& part) {
        return std::any_of(canvas.Log.begin(), canvas.Log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("text 36,0 \"S0:\" font 000080 24 bold"));
    // The pending edit is printed as the others, not in the edit colour.
    EXPECT_TRUE(has("\"!third\" font 000000 24 plain brush none"));
    // Ten rows fit: section 2's title is row 8, section 3's row 11.
    EXPECT_TRUE(has("\"S2:\""));
    EXPECT_FALSE(has("\"S3:\""));
}

} // namespace
} // namespace zk
