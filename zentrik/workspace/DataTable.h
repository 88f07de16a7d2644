#pragma once
#include "Canvas.h"
#include "DB.h"
#include "EStr.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk {

class TExpression;
class TIniFile;
class TXStr;

// A selection of whole lines of one section and the line clipboard.
class TDataTableSelector {
public:
    static constexpr int32_t kBufferStep = 8192;

    TPCustom Buffer{kBufferStep};
    int32_t First = -1;        // byte offsets of the selected lines in the block, -1 when none
    int32_t Last = -1;
    int32_t AnchorLine = 0;
    int32_t CurrentLine = 0;
    bool Filled = false;
    int32_t LineCount = 0;     // lines in the buffer
    int32_t Section = 0;       // the section the buffer was taken from

    bool HasSelection() const { return First >= 0; }
    void Clear() { First = Last = -1; }
    bool Selected(int32_t lineStart) const { return HasSelection() && lineStart >= First && lineStart <= Last; }
};

// The sizes the table is laid out with on screen, in pixels.
struct TTableMetrics {
    int CellWidth = 18;
    int CellHeight = 18;
    int CharWidth = 11;     // the width of "X" in the table's font
    int ViewWidth = 0;      // the paint box's width
};

// What one screen row of the table shows: a section's title, its column heads, or one
// of its lines.
enum class TRowKind { None, Title, Heads, Line };

struct TTableRow {
    TRowKind Kind = TRowKind::None;
    int Section = -1;
    int Line = -1;
    bool operator==(const TTableRow&) const = default;
};

// The x range of a cell on screen: from its column's left edge to its right border.
struct TCellSpan {
    int Left = 0;
    int Right = 0;
};

struct TPageColors;

// What the mouse did over the grid: the cursor to show and whether the grid must be painted.
struct TGridMouse {
    bool Split = false;     // on a column border that can be dragged
    bool Repaint = false;
};

// The data table: named sections of lines with a fixed set of columns each, kept in the
// data-table block of every page (which also holds the cursor and the undo ring). The
// grid window paints it and hands it keys and clicks; the current cell is edited here
// through a boxed line editor whose clipboard is the one the algorithm editor uses.
// A family's subclass supplies the sections and declares the lines.
class TDataTable {
public:
    static constexpr int kDefaultWidth = 64;
    static constexpr int kMinWidth = 16;
    static constexpr int kMaxWidth = 256;
    static constexpr const char* kWidthsSection = "DataTableWidths";
    static constexpr uint32_t kLineDisabled = 1;

    TDataTable(TDB& db, TXStr& scanner, TExpression& expression, TLineClipboard& clipboard);
    virtual ~TDataTable() = default;
    TDataTable(const TDataTable&) = delete;
    TDataTable& operator=(const TDataTable&) = delete;

    // --- sections and columns ---------------------------------------------------------
    int SectionCount() const { return static_cast<int>(sections_.size()); }
    int ColumnCount(int section) const;
    const std::string& SectionTitle(int section) const;
    const std::string& ColumnHead(int section, int column) const;
    // The stored width (pixels at font size 9), clamped to 16..256 and stored back.
    int ColumnWidth(int section, int column);
    void SetColumnWidth(int section, int column, int width);
    // Column resizing adds the mouse travel; the clamp applies when the width is used.
    void ResizeColumn(int section, int column, int dx);
    // Width in pixels for a cell CellWidth pixels wide.
    int ScaledColumnWidth(int section, int column, int cellWidth);
    int ColumnLeft(int section, int column, int cellWidth);
    // The column whose right border lies within 3 pixels of X (never the last), -1 when none.
    int ColumnBorderAt(int section, int x, int cellWidth);
    void LoadWidths(const TIniFile& settings);
    void SaveWidths(TIniFile& settings);

    // --- the compiler's page list -----------------------------------------------------
    void ClearPages() { pages_.clear(); }
    // A page already listed is not listed twice.
    void AddCurrentPage();
    const std::vector<TPg*>& Pages() const { return pages_; }

    // --- the current cell -------------------------------------------------------------
    // The edited text of the current cell and the caret (1 = before the first character).
    const std::string& EditText() const { return editText_; }
    int Caret() const { return lineEditor_.Caret(); }
    // The cell's line editor, for drawing the cell, its caret and its character selection.
    const TEStr& LineEditor() const { return lineEditor_; }
    // Before the cell is drawn: its edit box is the column's x range less a quarter cell
    // (the last column reaching the view's right edge), scrolled to show the caret.
    void FitEditBox(ICanvas& canvas, int cellWidth, int viewWidth);
    // Binds the current cell of the page's block; a negative caret means after the text.
    // The edit belongs to that page and cell: when either changes without a commit, the
    // edit goes back to its own cell before the table acts on the current one.
    void BindField(int caret);
    // Writes the edited cell back; true when a block changed.
    bool CommitEdit();
    void StorePageCursor();
    void RestorePageCursor();

    // --- keys -------------------------------------------------------------------------
    // Typing keeps the line editor's rules: no control characters, at most 250 characters.
    void KeyPress(char c);
    void DeleteBefore();
    void DeleteAt();
    void EnterKey();
    void InsertKey();
    void EscapeKey();
    void CursorLeft();
    void CursorRight();
    void CursorHome();
    void CursorEnd();
    // Character selection in the cell.
    void SelectLeft();
    void SelectRight();
    void SelectHome();
    void SelectEnd();
    void NextField();
    void PrevField();
    void CursorUp();
    void CursorDown();
    void SelectUp();
    void SelectDown();

    // --- lines ------------------------------------------------------------------------
    // The clipboard commands act on the cell's characters while some are selected, and
    // PasteLines pastes characters while the line clipboard holds any.
    TDataTableSelector Selector;
    void CopyLines();
    void CutLines();
    // Beeps and changes nothing when the lines came from another section.
    void PasteLines();
    void DeleteLines();
    void ToggleLineEnabled();
    uint32_t CurrentLineWord();

    void Undo();
    bool CanUndo() const;

    // --- search -----------------------------------------------------------------------
    // The search dialog's text and "CaseSencetive" box.
    std::string SearchText;
    bool CaseSensitive = false;
    // Searches from just after the caret; true when found (the cursor is then there).
    bool Find(const std::string& text, bool caseSensitive);
    // False without searching when there is no search text (the window then asks).
    bool SearchAgain();
    // The information text shown when nothing matched.
    std::string NotFoundText() const;

    // --- screen rows ------------------------------------------------------------------
    // Each section takes two rows (title and column heads) and one row per line. The
    // window paints and hit-tests with the same layout below.
    int CursorRow();
    // Every row of the table: the scroll bar's range.
    int RowCount();
    // The row Row rows below the table's top; Kind None beyond the last.
    TTableRow RowAt(int row);
    // Where a cell lies: its column's scaled width, the last column reaching the view's
    // right edge.
    TCellSpan CellSpan(int section, int column, const TTableMetrics& metrics);
    // A left click at X, Y of the paint box (the page's top row at its top): commits,
    // clears the selections and, on a cell, moves there with the caret before the
    // character under the click. False when no cell was hit.
    bool ClickCell(int x, int y, const TTableMetrics& metrics);
    // Makes the current line visible among VisibleRows rows; true when the top row moved.
    bool ScrollToCursor(int visibleRows);

    // --- painting and the mouse -------------------------------------------------------
    // Paints the table from TopRow on, laid out as RowAt and CellSpan say, so that what a
    // click hits is what it shows. With EditCell the line editor's box shows the current
    // cell in the edit colour (the screen); else it is written as the others (print).
    // Returns the number of rows.
    int Redraw(ICanvas& canvas, const TTableMetrics& metrics, const TPageColors& colors, int topRow, bool editCell);
    // The caret of the current cell as the last Redraw placed its box; empty without a page.
    TRect CaretRect(ICanvas& measure, const TTableMetrics& metrics, int topRow);
    // The column border at X, Y (the page's top row at the top): on a heads row, within 3
    // pixels of any border but the last. The column left of it, -1 when none.
    int BorderAt(int x, int y, const TTableMetrics& metrics, int& section);
    // A left press: commits and clears the selections, then on a border starts resizing the
    // column left of it, else moves to the cell under the click.
    TGridMouse MouseDown(int x, int y, const TTableMetrics& metrics);
    // While resizing, a move with the left button held widens the column by the travel;
    // any other move ends the resize. Otherwise tells whether a border is under the mouse.
    TGridMouse MouseMove(int x, int y, bool leftDown, const TTableMetrics& metrics);
    // Releasing the button ends a resize at once.
    TGridMouse MouseUp();
    bool Resizing() const { return resizing_; }
    // Clears the character selection of the cell.
    void ClearTextSelection() { lineEditor_.ClearSelection(); }
    // The line clipboard holds characters (pasted in place of lines).
    bool ClipboardFilled() const { return lineEditor_.Clipboard().Filled; }

    // --- declarations -----------------------------------------------------------------
    // The cursor to the cell where a declaration failed; Caret as for BindField.
    void GotoSection(int caret);

    // The current page's block, null without a page.
    TPD* Block() const;

protected:
    void AddSection(const std::string& title, const std::vector<std::string>& heads);

    TDB& Db() { return db_; }
    TXStr& Scanner() { return scanner_; }
    TExpression& Expression() { return expression_; }

    // The declaration state.
    int DeclSection = 0;
    bool FieldUnresolved = false;
    bool SweepNeeded = false;
    uint32_t LineWord = 0;

    // A line of the section is about to be declared: its field counter starts again.
    void StartLine();
    // The next field of the line being declared; counts it in the section's field counter.
    std::string ReadField();
    // False for an empty field; otherwise evaluates it and notes whether it resolved.
    bool EvaluateField(const std::string& field);
    // The same for a value list written into Destination, Size bytes a value.
    bool EvaluateDataField(const std::string& field, std::span<uint8_t> destination, int size);
    // After an evaluated field: true when the section stops here for this sweep. A line
    // that stops again in the next sweep at the same field (or an earlier one) raises
    // "Can not define constant".
    bool CheckUnresolved();
    int64_t FieldValue() const;
    // The line is declared: the next one starts after it.
    void FinishLine();
    int ByteCount() const { return byteCount_; }
    TSectionEntry& DeclEntry();

private:
    struct TSection {
        std::string Title;
        std::vector<std::string> Heads;
        std::vector<int> Widths;
    };
    struct TLineSpan {
        int32_t First;      // first byte of the first line
        int32_t Last;       // last byte of the last line
        int FirstLine = 0;
        int Count = 1;
    };

    void PushStep(const std::string& name);
    void CopyToBuffer();
    void Locate(int section, int line, int column, int caret);
    void MoveLine(int delta, bool withinSection);
    // Sets the selection's bytes from its anchor and current line in the current section.
    TLineSpan MeasureSelection();
    // The selected lines, or the current line alone; measured afresh, since an edited
    // cell may have moved their bytes.
    TLineSpan SelectedLines();
    void SelectLines(int delta);
    // The current page's block, with a stale edit written back and the current cell bound.
    TPD* EditBlock();
    // Writes a changed edit into the cell it was bound to, when that page is still open
    // and the cell still where and what it was; true when written. The edit is done then.
    bool WriteBack();
    void MoveInCell(void (TEStr::*move)());
    void Changed();

    TDB& db_;
    TXStr& scanner_;
    TExpression& expression_;
    std::vector<TSection> sections_;
    std::vector<TPg*> pages_;
    std::string editText_;
    TEStr lineEditor_;
    bool editChanged_ = false;
    // The cell the edit belongs to: its page, offset and text when bound.
    TPg* editPage_ = nullptr;
    int32_t editCell_ = -1;
    std::string editOriginal_;
    int byteCount_ = 0;
    int waitingField_ = 0;  // where the line being declared stopped in the last sweep
    // The border being dragged: its section, the column left of it, the last mouse x.
    bool resizing_ = false;
    int resizeSection_ = 0;
    int resizeColumn_ = 0;
    int lastX_ = 0;
};

} // namespace zk
