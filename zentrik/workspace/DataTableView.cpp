/*
 * Forwards the host's keys, clipboard commands, searches and mouse events to TDataTable, then
 * brings the cursor's line into view and invalidates the host so the grid is painted again. Each
 * call builds fresh metrics from the page view's cell sizes and width. Painting and the caret
 * rectangle both take the block's ScrollRow as the top row, so the caret lands where the last
 * paint put the cell. Printing goes through TDataTablePrint, which measures its own metrics on the
 * print canvas and draws without the edit box.
 */
#include "DataTableView.h"

#include "DB.h"
#include "Ui.h"
#include "WPage.h"

namespace zk {

TDataTableView::TDataTableView(TDataTable& table, TWPage& page, IEditorHost& host, IUi& ui)
    : table_(table), page_(page), host_(host), ui_(ui), print_(table, page.Colors) {}

TTableMetrics TDataTableView::Metrics() const {
    // Aggregate order is CellWidth, CellHeight, CharWidth, ViewWidth, so the page's XWidth fills
    // CharWidth.
    return {page_.CellWidth, page_.CellHeight, page_.XWidth, page_.Width};
}

// A view not laid out yet shows no rows: scrolling for it would hide the top of the table.
void TDataTableView::CursorInView() {
    // Forcing the caret on keeps it from being hidden by a blink phase right after a key.
    caretShown_ = true;
    // Scrolled is only reported when the top row moved; the invalidate follows anyway, since a
    // command may change cells without scrolling.
    if (page_.VisibleRows > 0 && table_.ScrollToCursor(page_.VisibleRows)) host_.Scrolled();
    host_.Invalidate();
}

// Most key and clipboard handlers below go through this pointer-to-member call, so each gets the
// same scroll and repaint.
void TDataTableView::Command(void (TDataTable::*command)()) {
    (table_.*command)();
    CursorInView();
}

void TDataTableView::ClearTextSelection() {
    table_.ClearTextSelection();
    host_.Invalidate();
}

void TDataTableView::Undo() { Command(&TDataTable::Undo); }
void TDataTableView::DeleteSelected() { Command(&TDataTable::DeleteLines); }
void TDataTableView::Copy() { Command(&TDataTable::CopyLines); }
void TDataTableView::Cut() { Command(&TDataTable::CutLines); }
void TDataTableView::Paste() { Command(&TDataTable::PasteLines); }
void TDataTableView::EnableDisable() { Command(&TDataTable::ToggleLineEnabled); }
void TDataTableView::BackspaceKey() { Command(&TDataTable::DeleteBefore); }
void TDataTableView::DeleteKey() { Command(&TDataTable::DeleteAt); }
void TDataTableView::EnterKey() { Command(&TDataTable::EnterKey); }
void TDataTableView::TabKey() { Command(&TDataTable::NextField); }
void TDataTableView::ShiftTabKey() { Command(&TDataTable::PrevField); }
void TDataTableView::InsertKey() { Command(&TDataTable::InsertKey); }
void TDataTableView::HomeKey() { Command(&TDataTable::CursorHome); }
void TDataTableView::EndKey() { Command(&TDataTable::CursorEnd); }
void TDataTableView::EscapeKey() { Command(&TDataTable::EscapeKey); }
void TDataTableView::LeftKey() { Command(&TDataTable::CursorLeft); }
void TDataTableView::RightKey() { Command(&TDataTable::CursorRight); }
void TDataTableView::UpKey() { Command(&TDataTable::CursorUp); }
void TDataTableView::DownKey() { Command(&TDataTable::CursorDown); }
void TDataTableView::ShiftLeftKey() { Command(&TDataTable::SelectLeft); }
void TDataTableView::ShiftRightKey() { Command(&TDataTable::SelectRight); }
void TDataTableView::ShiftUpKey() { Command(&TDataTable::SelectUp); }
void TDataTableView::ShiftDownKey() { Command(&TDataTable::SelectDown); }
void TDataTableView::ShiftHomeKey() { Command(&TDataTable::SelectHome); }
void TDataTableView::ShiftEndKey() { Command(&TDataTable::SelectEnd); }

void TDataTableView::KeyPress(char c) {
    table_.KeyPress(c);
    CursorInView();
}

// The current line can always be cut; pasting needs characters or lines to paste.
bool TDataTableView::CanCut() const { return table_.Block() != nullptr; }
bool TDataTableView::CanPaste() const { return table_.Block() && (table_.Selector.Filled || table_.ClipboardFilled()); }

void TDataTableView::Find() {
    // The pending cell edit is written back before the dialog opens, so the search runs over the
    // block with it.
    table_.CommitEdit();
    std::string text = table_.SearchText;
    bool caseSensitive = table_.CaseSensitive;
    // No bound dialog, a cancel or an empty text each return without searching; the dialog edits
    // local copies.
    if (!dialog_ || !dialog_->Execute(text, caseSensitive) || text.empty()) return;
    Search(text, caseSensitive);
}

void TDataTableView::SearchAgain() {
    // Without a stored text there is nothing to repeat, so the dialog asks for one.
    if (table_.SearchText.empty()) {
        Find();
        return;
    }
    Search(table_.SearchText, table_.CaseSensitive);
}

void TDataTableView::Search(const std::string& text, bool caseSensitive) {
    // On a miss the cursor stays put and only the information text is shown.
    if (table_.Find(text, caseSensitive))
        CursorInView();
    else
        ui_.ShowInformation(table_.NotFoundText());
}

void TDataTableView::MouseDown(int x, int y, TMouseButton button, TShift /*shift*/) {
    // Only the left button acts; other buttons are ignored.
    if (button != TMouseButton::Left) return;
    const TGridMouse mouse = table_.MouseDown(x, y, Metrics());
    host_.SetCursorShape(mouse.Split ? TCursorShape::SplitH : TCursorShape::Default);
    caretShown_ = true;
    if (mouse.Repaint) host_.Invalidate();
}

void TDataTableView::MouseMove(int x, int y, TShift shift) {
    // The held left button is read from the shift state; while it is held during a resize the
    // table widens the column.
    const TGridMouse mouse = table_.MouseMove(x, y, Has(shift, TShift::Left), Metrics());
    host_.SetCursorShape(mouse.Split ? TCursorShape::SplitH : TCursorShape::Default);
    if (mouse.Repaint) host_.Invalidate();
}

void TDataTableView::MouseUp(int /*x*/, int /*y*/, TMouseButton button, TShift /*shift*/) {
    // The table's MouseUp is not called for other buttons, so they never end a resize.
    if (button == TMouseButton::Left && table_.MouseUp().Repaint) host_.Invalidate();
}

void TDataTableView::PaintOn(ICanvas& canvas) {
    const TPD* block = table_.Block();
    // Without a page the table is painted from row 0; the row count is kept as the page's
    // HighestRow.
    page_.HighestRow = table_.Redraw(canvas, Metrics(), page_.Colors, block ? block->ScrollRow : 0, true);
}

int TDataTablePrint::PaintPage(ICanvas& canvas, const TCellGeometry& cells) {
    canvas.SetFont(FontPixelSize(cells.CellHeight), false);
    // The font is set first because the character width is measured as the width of "X" in it; the
    // view width is the clip rectangle's right edge.
    const TTableMetrics metrics{cells.CellWidth, cells.CellHeight, canvas.TextWidth("X"), canvas.ClipRect().Right};
    // Redraw returns a row count, so 12 rows give a last row of 11.
    return table_.Redraw(canvas, metrics, colors_, cells.TopRow, false) - 1;
}

TRect TDataTableView::CaretRect(ICanvas& measure) const {
    const TPD* block = table_.Block();
    // The caret is empty while it blinks off, outside host mode 0 or without a page.
    if (!block || !caretShown_ || host_.Mode() != 0) return {};
    return table_.CaretRect(measure, Metrics(), block->ScrollRow);
}

TScrollBars TDataTableView::ScrollBars() const {
    const TPD* block = table_.Block();
    if (!block) return {};
    // Horizontal range and position stay zero.
    return {0, 0, page_.ScrollRowMax(), block->ScrollRow};
}

void TDataTableView::BlinkCaret() {
    // Only the caret's area is invalidated, not the whole grid.
    caretShown_ = !caretShown_;
    host_.InvalidateCaret();
}

void TDataTableView::TakePage() {
    // Brings back the cursor LeavePage stored for this page.
    table_.RestorePageCursor();
    CursorInView();
}

void TDataTableView::SetCaret(int caret) {
    table_.GotoSection(caret);
    CursorInView();
}

} // namespace zk
