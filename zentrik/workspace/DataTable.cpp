/*
 * Edits and paints the current page's data table: a block of sections, each holding a count of
 * lines, each line a 32-bit line word followed by one string per column. Titles, heads and widths
 * of the columns live in this object, and widths are scaled to pixels from the cell width. The
 * cursor's cell is edited through a line editor bound to editText_, and WriteBack copies that text
 * into the block only while the page and cell it came from still hold the text it was loaded from.
 * Most commands first push an undo step, which commits the pending edit, then move with Locate,
 * which rebinds the editor. The declaration methods at the end walk one section line by line for
 * an evaluator that repeats sweeps while any field stays unresolved.
 */
#include "DataTable.h"

#include "DataLine.h"
#include "Expression.h"
#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "WPage.h"
#include "XStr.h"
#include "common/Arithmetic.h"
#include "common/IniFile.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zk {

namespace {

// Pixels on either side of a column border within which a press on the heads row grabs that
// border.
constexpr int kBorderSlack = 3;

// One cell as ForEachCell meets it: its place, its byte offset in the block (matched against
// CellOffset) and its text.
struct TCell {
    int Section, Line, Column;
    int32_t Offset;
    std::string Text;
};

// Visits every cell of the block in order; the read position is left as it was.
template <class Visit>
void ForEachCell(TPD& block, Visit visit) {
    const int32_t keep = block.ReadPos;
    block.Rewind();
    for (int s = 0; s < block.SectionCount(); ++s) {
        const uint32_t lines = block.ReadCount();
        // A block that ends before its counts say stops the walk instead of reading past Size.
        for (uint32_t l = 0; l < lines && block.ReadPos < block.Size(); ++l) {
            block.ReadLineWord();
            // Each line is its line word followed by one string per column of its own section.
            for (int c = 0; c < block.Columns()[static_cast<size_t>(s)]; ++c) {
                const int32_t offset = block.ReadPos;
                visit(TCell{s, static_cast<int>(l), c, offset, block.ReadString()});
            }
        }
    }
    block.ReadPos = keep;
}

std::vector<TCell> AllCells(TPD& block) {
    std::vector<TCell> cells;
    ForEachCell(block, [&](TCell cell) { cells.push_back(std::move(cell)); });
    return cells;
}

std::vector<int> LineCounts(TPD& block) {
    std::vector<int> counts(static_cast<size_t>(block.SectionCount()), 0);
    ForEachCell(block, [&](const TCell& cell) {
        // Lines are counted by their first cells, so a section with no columns counts no lines.
        if (cell.Column == 0) ++counts[static_cast<size_t>(cell.Section)];
    });
    return counts;
}

bool SameChar(char a, char b, bool caseSensitive) {
    return caseSensitive ? a == b : UpCaseChar(a) == UpCaseChar(b);
}

// Writes Text from X on, showing only the characters that lie wholly between Left and
// Right: the font is fixed-pitch, and no clipped ink reaches a print or a metafile.
void ClippedText(ICanvas& canvas, TPoint at, const std::string& text, int left, int right) {
    const int width = canvas.TextWidth(text);
    if (at.X >= left && at.X + width <= right) {
        canvas.TextOut(at, text);
        return;
    }
    size_t first = 0;
    // Characters that start left of Left are dropped whole, and At moves past them; the rest are
    // taken while their right edge stays within Right. With Left 10, At.X 4 and characters 8 wide,
    // the first character is dropped and output starts at x 12.
    for (; first < text.size() && at.X < left; ++first) at.X += canvas.TextWidth(text.substr(first, 1));
    size_t end = first;
    for (int x = at.X; end < text.size(); ++end) {
        x += canvas.TextWidth(text.substr(end, 1));
        if (x > right) break;
    }
    if (end > first) canvas.TextOut(at, text.substr(first, end - first));
}

// Settings key of one column's width, for example Column_1_2 for section 1, column 2.
std::string WidthKey(int section, int column) {
    return "Column_" + std::to_string(section) + "_" + std::to_string(column);
}

} // namespace

TDataTable::TDataTable(TDB& db, TXStr& scanner, TExpression& expression, TLineClipboard& clipboard)
    : db_(db), scanner_(scanner), expression_(expression), lineEditor_(clipboard) {
    // The line editor works on editText_ directly; BindField fills it and WriteBack copies it into
    // the block.
    lineEditor_.Bind(editText_);
}

// ---------------------------------------------------------------- sections and columns

void TDataTable::AddSection(const std::string& title, const std::vector<std::string>& heads) {
    // Every column starts at kDefaultWidth until LoadWidths or a resize changes it.
    sections_.push_back({title, heads, std::vector<int>(heads.size(), kDefaultWidth)});
}

int TDataTable::ColumnCount(int section) const {
    return static_cast<int>(sections_.at(static_cast<size_t>(section)).Heads.size());
}

const std::string& TDataTable::SectionTitle(int section) const {
    return sections_.at(static_cast<size_t>(section)).Title;
}

const std::string& TDataTable::ColumnHead(int section, int column) const {
    return sections_.at(static_cast<size_t>(section)).Heads.at(static_cast<size_t>(column));
}

int TDataTable::ColumnWidth(int section, int column) {
    int& width = sections_.at(static_cast<size_t>(section)).Widths.at(static_cast<size_t>(column));
    // Reading a width also corrects the stored value into kMinWidth to kMaxWidth. A width put out
    // of range by SetColumnWidth, ResizeColumn or the settings is fixed on its next use, which is
    // why this method is not const.
    width = std::clamp(width, kMinWidth, kMaxWidth);
    return width;
}

void TDataTable::SetColumnWidth(int section, int column, int width) {
    sections_.at(static_cast<size_t>(section)).Widths.at(static_cast<size_t>(column)) = width;
}

void TDataTable::ResizeColumn(int section, int column, int dx) {
    SetColumnWidth(section, column, ColumnWidth(section, column) + dx);
}

int TDataTable::ScaledColumnWidth(int section, int column, int cellWidth) {
    // Widths are kept in eighteenths of a cell width: width 36 with cell width 10 gives 360 / 18 =
    // 20 pixels. A negative cell width counts as 0.
    return static_cast<int>(Arithmetic::RoundHalfEven(int64_t{ColumnWidth(section, column)} * std::max(cellWidth, 0), 18));
}

int TDataTable::ColumnLeft(int section, int column, int cellWidth) {
    int left = 0;
    for (int c = 0; c < column; ++c) left += ScaledColumnWidth(section, c, cellWidth);
    return left;
}

int TDataTable::ColumnBorderAt(int section, int x, int cellWidth) {
    int border = 0;
    // The last column has no border of its own, so only the borders after columns 0 to Count-2 are
    // tested. With scaled widths 20 and 30, the borders lie at 20 and 50, and x 52 returns column
    // 1.
    for (int c = 0; c + 1 < ColumnCount(section); ++c) {
        border += ScaledColumnWidth(section, c, cellWidth);
        if (std::abs(x - border) <= kBorderSlack) return c;
    }
    return -1;
}

void TDataTable::LoadWidths(const TIniFile& settings) {
    // Missing keys give kDefaultWidth; values out of range are clamped on the next ColumnWidth
    // call.
    for (int s = 0; s < SectionCount(); ++s)
        for (int c = 0; c < ColumnCount(s); ++c)
            SetColumnWidth(s, c, settings.ReadInteger(kWidthsSection, WidthKey(s, c), kDefaultWidth));
}

void TDataTable::SaveWidths(TIniFile& settings) {
    // ColumnWidth clamps first, so the settings only ever receive widths within range.
    for (int s = 0; s < SectionCount(); ++s)
        for (int c = 0; c < ColumnCount(s); ++c) settings.WriteInteger(kWidthsSection, WidthKey(s, c), ColumnWidth(s, c));
}

// ---------------------------------------------------------------- pages

void TDataTable::AddCurrentPage() {
    TPg* page = db_.CurrentPage();
    // Each page is listed once, however often it becomes current; with no current page nothing is
    // added.
    if (page && std::find(pages_.begin(), pages_.end(), page) == pages_.end()) pages_.push_back(page);
}

TPD* TDataTable::Block() const {
    TPg* page = db_.CurrentPage();
    return page ? &page->DataTable : nullptr;
}

void TDataTable::Changed() { db_.SetChanged(true); }

// ---------------------------------------------------------------- the current cell

void TDataTable::BindField(int caret) {
    TPD* block = Block();
    if (!block) return;
    // A pending edit of the previous cell is written first, since editText_ is about to be
    // overwritten.
    WriteBack();
    editText_ = block->CellText;
    lineEditor_.Setup(false, 0, true);
    // Carets count from 1; a negative caret goes after the last character, so a 4-character text
    // gives caret 5.
    lineEditor_.SetCaret(caret < 0 ? static_cast<int>(editText_.size()) + 1 : caret);
    editChanged_ = false;
    // Page, cell offset and original text are kept so that WriteBack can tell whether the cell
    // still holds what was loaded.
    editPage_ = db_.CurrentPage();
    editCell_ = block->CellOffset;
    editOriginal_ = block->CellText;
}

bool TDataTable::WriteBack() {
    if (!editChanged_) return false;
    // The flag is cleared before any test, so an edit that cannot be written is dropped rather
    // than tried again.
    editChanged_ = false;
    auto indexOf = [this](const TPg* page) {
        for (int i = 0; i < db_.PageCount(); ++i)
            if (db_.Page(i) == page) return i;
        return -1;
    };
    const int index = indexOf(editPage_);
    // The edited page may have been closed since it was bound; the edit is then discarded.
    if (index < 0) return false;
    TPD& block = editPage_->DataTable;
    // Nothing is written when the block's cursor has left the cell, when the cell's text no longer
    // matches the loaded text, or when the edit equals the cell.
    if (block.CellOffset != editCell_ || block.CellText != editOriginal_ || editText_ == block.CellText) return false;
    block.WriteCell(editText_);
    editOriginal_ = block.CellText;
    TPg* current = db_.CurrentPage();
    // The edited page is made current for Changed, then the former current page is selected again,
    // since the edit may belong to a page not shown.
    db_.SelectPage(index);
    Changed();
    db_.SelectPage(indexOf(current));
    return true;
}

TPD* TDataTable::EditBlock() {
    TPD* block = Block();
    // A rebind happens when the bound edit belongs to another page or another cell; the caret
    // position carries over to the new cell.
    if (block && (editPage_ != db_.CurrentPage() || editCell_ != block->CellOffset)) BindField(lineEditor_.Caret());
    return block;
}

bool TDataTable::CommitEdit() {
    const bool written = WriteBack();
    // After a write, the bound edit may still point at another page; EditBlock binds the current
    // cell again.
    EditBlock();
    return written;
}

void TDataTable::FitEditBox(ICanvas& canvas, int cellWidth, int viewWidth) {
    TPD* block = Block();
    if (!block) return;
    const int section = block->Section, column = block->Column;
    lineEditor_.BoxLeft = ColumnLeft(section, column, cellWidth);
    // The last column's box runs to the view's right edge. Other columns stop a quarter cell
    // short, matching the quarter-cell text indent used when painting.
    lineEditor_.BoxWidth = column + 1 >= ColumnCount(section)
                               ? std::max(viewWidth - lineEditor_.BoxLeft, 0)
                               : ScaledColumnWidth(section, column, cellWidth) - cellWidth / 4;
    lineEditor_.KeepCaretInBox(canvas, cellWidth);
}

// The caret is kept in the block's cursor word, which the data table does not use otherwise.
// A line selection belongs to its page: switching pages drops it.
void TDataTable::StorePageCursor() {
    TPD* block = Block();
    if (!block) return;
    CommitEdit();
    Selector.Clear();
    block->CursorOffset = lineEditor_.Caret();
}

void TDataTable::RestorePageCursor() {
    TPD* block = Block();
    if (!block) return;
    WriteBack();
    Selector.Clear();
    // LocateOffset works out section, line and column from the CellOffset stored in the block; the
    // caret saved by StorePageCursor is then restored.
    block->LocateOffset();
    BindField(block->CursorOffset);
}

void TDataTable::PushStep(const std::string& name) {
    TPD* block = Block();
    if (!block) return;
    CommitEdit();
    // The undo entry holds the cell offset and the caret, which Undo puts back.
    block->PushUndo(name, block->CellOffset, lineEditor_.Caret());
}

void TDataTable::Locate(int section, int line, int column, int caret) {
    WriteBack();
    // Needs a current page: Block is not checked here, so callers test it first.
    Block()->LocateCell(section, line, column);
    BindField(caret);
}

// ---------------------------------------------------------------- keys

// A refused key may still have taken trailing blanks, so every key counts as an edit; the
// commit writes only a text that differs.
void TDataTable::KeyPress(char c) {
    // Characters below a blank are not typed, and no step is pushed for them.
    if (static_cast<unsigned char>(c) < ' ' || !EditBlock()) return;
    PushStep("Key");
    Selector.Clear();
    lineEditor_.KeyPress(c);
    editChanged_ = true;
}

void TDataTable::DeleteBefore() {
    if (!EditBlock()) return;
    PushStep("DeleteBefore");
    // Only a deletion that changed the text marks the edit.
    if (lineEditor_.DeleteBefore()) editChanged_ = true;
}

void TDataTable::DeleteAt() {
    if (!EditBlock()) return;
    PushStep("DeleteAt");
    if (lineEditor_.DeleteAt()) editChanged_ = true;
}

void TDataTable::EnterKey() {
    TPD* block = Block();
    if (!block) return;
    PushStep("Enter");
    Selector.Clear();
    block->InsertLineAfter();
    // BindField rereads the cell the block now points at, with the caret before its first
    // character.
    BindField(1);
    Changed();
}

// The cell is committed before the step is taken, so undoing the new line keeps it.
void TDataTable::InsertKey() {
    TPD* block = Block();
    if (!block) return;
    PushStep("Insert");
    Selector.Clear();
    block->InsertLineBefore();
    BindField(1);
    Changed();
}

void TDataTable::EscapeKey() {
    Selector.Clear();
    lineEditor_.ClearSelection();
}

void TDataTable::CursorLeft() {
    if (!EditBlock()) return;
    PushStep(TUndo::kEndStep);
    // At the left edge of the cell the caret moves on to the previous field, where it lands after
    // the text.
    if (!lineEditor_.Left()) PrevField();
}

void TDataTable::CursorRight() {
    if (!EditBlock()) return;
    PushStep(TUndo::kEndStep);
    // At the right edge of the cell the caret moves on to the next field, where it lands before
    // the text.
    if (!lineEditor_.Right()) NextField();
}

// Moving inside the cell ends the typing step.
void TDataTable::MoveInCell(void (TEStr::*move)()) {
    if (!EditBlock()) return;
    PushStep(TUndo::kEndStep);
    (lineEditor_.*move)();
}

void TDataTable::CursorHome() { MoveInCell(&TEStr::Home); }
void TDataTable::CursorEnd() { MoveInCell(&TEStr::End); }
void TDataTable::SelectLeft() { MoveInCell(&TEStr::SelectLeft); }
void TDataTable::SelectRight() { MoveInCell(&TEStr::SelectRight); }
void TDataTable::SelectHome() { MoveInCell(&TEStr::SelectHome); }
void TDataTable::SelectEnd() { MoveInCell(&TEStr::SelectEnd); }

// Field movement leaves a line selection behind, as Up and Down do.
void TDataTable::NextField() {
    TPD* block = Block();
    if (!block) return;
    PushStep(TUndo::kEndStep);
    Selector.Clear();
    int section = block->Section, line = block->Line, column = block->Column + 1;
    if (column >= block->Columns()[static_cast<size_t>(section)]) {
        column = 0;
        if (++line >= block->LineCount) {
            line = 0;
            if (++section >= block->SectionCount()) return;  // the last cell stays
        }
    }
    Locate(section, line, column, 1);
}

void TDataTable::PrevField() {
    TPD* block = Block();
    if (!block) return;
    PushStep(TUndo::kEndStep);
    Selector.Clear();
    int section = block->Section, line = block->Line, column = block->Column - 1;
    if (column < 0) {
        if (--line < 0) {
            if (--section < 0) return;
            line = -1;  // the previous section's last line
        }
        column = block->Columns()[static_cast<size_t>(section)] - 1;
    }
    // Caret -1 makes BindField put the caret after the cell's text.
    Locate(section, line, column, -1);
}

void TDataTable::MoveLine(int delta, bool withinSection) {
    TPD* block = Block();
    // Callers have checked that a page is current. Column and caret are kept. Leaving a section's
    // top goes to the previous section's last line (line -1), and leaving its bottom goes to the
    // next section's first line, unless WithinSection holds.
    int section = block->Section, line = block->Line + delta;
    if (line < 0) {
        if (withinSection || section == 0) return;
        --section;
        line = -1;
    } else if (line >= block->LineCount) {
        if (withinSection || section + 1 >= block->SectionCount()) return;
        ++section;
        line = 0;
    }
    Locate(section, line, block->Column, lineEditor_.Caret());
}

void TDataTable::CursorUp() {
    if (!Block()) return;
    PushStep(TUndo::kEndStep);
    Selector.Clear();
    MoveLine(-1, false);
}

void TDataTable::CursorDown() {
    if (!Block()) return;
    PushStep(TUndo::kEndStep);
    Selector.Clear();
    MoveLine(1, false);
}

TDataTable::TLineSpan TDataTable::MeasureSelection() {
    TPD* block = Block();
    const int from = std::min(Selector.AnchorLine, Selector.CurrentLine);
    const int to = std::max(Selector.AnchorLine, Selector.CurrentLine);
    const int32_t cell = block->CellOffset;
    // The cursor is moved here only to measure the lines; it is put back on its own cell through
    // CellOffset and LocateOffset.
    block->LocateCell(block->Section, from, 0);
    Selector.First = block->LineStart;
    block->LocateCell(block->Section, to, 0);
    Selector.Last = block->LineEnd() - 1;
    block->CellOffset = cell;
    block->LocateOffset();
    return {Selector.First, Selector.Last, from, to - from + 1};
}

TDataTable::TLineSpan TDataTable::SelectedLines() {
    TPD* block = Block();
    // Without a selection, the span is the current line alone.
    if (!Selector.HasSelection()) return {block->LineStart, block->LineEnd() - 1, block->Line, 1};
    return MeasureSelection();
}

void TDataTable::SelectLines(int delta) {
    TPD* block = Block();
    if (!block) return;
    CommitEdit();
    const int target = block->Line + delta;
    // A selection never runs past the section's first or last line.
    if (target < 0 || target >= block->LineCount) return;
    // Only the first extension fixes the anchor.
    if (!Selector.HasSelection()) Selector.AnchorLine = block->Line;
    MoveLine(delta, true);
    Selector.CurrentLine = block->Line;
    // Coming back to the anchor line leaves a single line, which counts as no selection.
    if (Selector.CurrentLine == Selector.AnchorLine) {
        Selector.Clear();
        return;
    }
    // Refreshes First and Last, which Redraw uses to colour the selected lines.
    MeasureSelection();
}

void TDataTable::SelectUp() { SelectLines(-1); }
void TDataTable::SelectDown() { SelectLines(1); }

// ---------------------------------------------------------------- lines

uint32_t TDataTable::CurrentLineWord() {
    TPD* block = Block();
    if (!block) return 0;
    const int32_t keep = block->ReadPos;
    block->ReadPos = block->LineStart;
    const uint32_t word = block->ReadLineWord();
    block->ReadPos = keep;
    return word;
}

// Copying lines empties the line clipboard, so the next paste pastes the lines.
void TDataTable::CopyToBuffer() {
    TPD* block = Block();
    lineEditor_.Clipboard().Filled = false;
    const TLineSpan span = SelectedLines();
    // The raw bytes are copied, line words included, together with their line count and their
    // section.
    Selector.Buffer.Assign(block->Data() + span.First, span.Last - span.First + 1);
    Selector.LineCount = span.Count;
    Selector.Section = block->Section;
    Selector.Filled = true;
}

void TDataTable::CopyLines() {
    if (!EditBlock()) return;
    // A text selection in the cell is copied as text instead, and the lines are left alone.
    if (lineEditor_.Copy()) return;
    CommitEdit();
    CopyToBuffer();
    Selector.Clear();
}

void TDataTable::DeleteLines() {
    TPD* block = EditBlock();
    if (!block) return;
    PushStep({});
    // A text selection in the cell is deleted instead of the lines.
    if (lineEditor_.DeleteSelection()) {
        editChanged_ = true;
        return;
    }
    const TLineSpan span = SelectedLines();
    const int section = block->Section, column = block->Column;
    block->DeleteRange(span.First, span.Last);
    // The cursor moves to the section's first cell before the section's line count is lowered,
    // since its old offset may lie in the deleted range.
    block->LocateCell(section, 0, 0);
    block->AddLines(-span.Count);
    Selector.Clear();
    Locate(section, std::min(span.FirstLine, block->LineCount - 1), column, 1);
    Changed();
}

void TDataTable::CutLines() {
    if (!EditBlock()) return;
    if (lineEditor_.HasSelection()) {
        PushStep({});
        // Cutting a text selection stays inside the cell and never touches the lines.
        if (lineEditor_.Cut()) editChanged_ = true;
        return;
    }
    CommitEdit();
    CopyToBuffer();
    // DeleteLines pushes its own undo step after the copy.
    DeleteLines();
}

void TDataTable::PasteLines() {
    TPD* block = EditBlock();
    if (!block) return;
    // Text in the line editor's clipboard is pasted into the cell before copied lines are
    // considered.
    if (lineEditor_.Clipboard().Filled) {
        // A paste that does not fit only beeps, without an undo step.
        if (lineEditor_.CanPaste()) PushStep({});
        if (lineEditor_.Paste()) editChanged_ = true;
        return;
    }
    if (!Selector.Filled) return;
    CommitEdit();
    // Lines go only into the section they were copied from, since each section has its own column
    // count.
    if (Selector.Section != block->Section) {
        Beep();
        return;
    }
    PushStep({});
    Selector.Clear();  // the new lines would move the selected ones
    const int section = block->Section, line = block->Line, column = block->Column;
    // The copied lines go after the current line, and the cursor stays where it was.
    block->InsertBytes(block->LineEnd(), Selector.Buffer.Data(), Selector.Buffer.Size());
    block->AddLines(Selector.LineCount);
    Locate(section, line, column, lineEditor_.Caret());
    Changed();
}

void TDataTable::ToggleLineEnabled() {
    TPD* block = Block();
    if (!block) return;
    PushStep({});
    const uint32_t word = CurrentLineWord() ^ kLineDisabled;
    // The flipped word is written back little-endian over the line's first four bytes.
    for (int i = 0; i < 4; ++i) block->Data()[block->LineStart + i] = static_cast<uint8_t>(word >> (8 * i));
    Changed();
}

void TDataTable::Undo() {
    TPD* block = Block();
    if (!block) return;
    CommitEdit();
    Selector.Clear();
    int32_t offset = 0, caret = 1;
    // An empty undo list changes nothing, not even the changed mark.
    if (!block->PopUndo(offset, caret)) return;
    block->CellOffset = offset;
    block->LocateOffset();
    BindField(caret);
    Changed();
}

bool TDataTable::CanUndo() const {
    const TPD* block = Block();
    return block && !block->Undo.IsEmpty();
}

// ---------------------------------------------------------------- search

bool TDataTable::Find(const std::string& text, bool caseSensitive) {
    // Text and case are kept even when nothing is searched, so SearchAgain can reuse them.
    SearchText = text;
    CaseSensitive = caseSensitive;
    TPD* block = Block();
    if (!block || text.empty()) return false;
    CommitEdit();
    const std::vector<TCell> cells = AllCells(*block);
    auto current = std::find_if(cells.begin(), cells.end(), [&](const TCell& c) { return c.Offset == block->CellOffset; });
    // When the cursor's offset is not the start of any cell, the search begins at the first cell.
    if (current == cells.end()) current = cells.begin();
    // In the current cell from just after the caret, then every following cell from its start.
    size_t from = static_cast<size_t>(std::max(lineEditor_.Caret(), 0));
    // The search ends at the last cell and does not wrap to the first.
    for (auto cell = current; cell != cells.end(); ++cell, from = 0) {
        const std::string& s = cell->Text;
        for (size_t at = from; at + text.size() <= s.size(); ++at) {
            if (std::equal(text.begin(), text.end(), s.begin() + static_cast<std::ptrdiff_t>(at),
                           [&](char a, char b) { return SameChar(a, b, caseSensitive); })) {
                Selector.Clear();
                Locate(cell->Section, cell->Line, cell->Column, static_cast<int>(at) + 1);
                return true;
            }
        }
    }
    return false;
}

bool TDataTable::SearchAgain() { return !SearchText.empty() && Find(SearchText, CaseSensitive); }

std::string TDataTable::NotFoundText() const {
    return AlgorithmText(AlgMsg::kText) + SearchText + AlgorithmText(AlgMsg::kNotFound);
}

// ---------------------------------------------------------------- screen rows

int TDataTable::CursorRow() {
    TPD* block = Block();
    if (!block) return 0;
    const std::vector<int> counts = LineCounts(*block);
    int row = 0;
    for (int s = 0; s < block->Section && s < static_cast<int>(counts.size()); ++s) row += 2 + counts[static_cast<size_t>(s)];
    return row + 2 + block->Line;
}

int TDataTable::RowCount() {
    TPD* block = Block();
    if (!block) return 0;
    int rows = 0;
    for (int lines : LineCounts(*block)) rows += 2 + lines;
    return rows;
}

TTableRow TDataTable::RowAt(int row) {
    TPD* block = Block();
    if (!block || row < 0) return {};
    const std::vector<int> counts = LineCounts(*block);
    for (int s = 0; s < static_cast<int>(counts.size()); ++s) {
        if (row == 0) return {TRowKind::Title, s, -1};
        if (row == 1) return {TRowKind::Heads, s, -1};
        if (row < 2 + counts[static_cast<size_t>(s)]) return {TRowKind::Line, s, row - 2};
        row -= 2 + counts[static_cast<size_t>(s)];
    }
    // A row past the last section gives an empty row.
    return {};
}

TCellSpan TDataTable::CellSpan(int section, int column, const TTableMetrics& metrics) {
    const int left = ColumnLeft(section, column, metrics.CellWidth);
    // The last column stretches to the view's right edge, but never ends left of its own start.
    if (column + 1 >= ColumnCount(section)) return {left, std::max(left, metrics.ViewWidth)};
    return {left, left + ScaledColumnWidth(section, column, metrics.CellWidth)};
}

bool TDataTable::ClickCell(int x, int y, const TTableMetrics& metrics) {
    TPD* block = Block();
    if (!block || x < 0 || y < 0 || metrics.CellHeight <= 0 || metrics.CharWidth <= 0) return false;
    PushStep(TUndo::kEndStep);
    Selector.Clear();
    // Y counts from the top of the view; ScrollRow adds the rows scrolled away.
    const TTableRow row = RowAt(block->ScrollRow + y / metrics.CellHeight);
    if (row.Kind != TRowKind::Line) return false;
    for (int column = 0; column < ColumnCount(row.Section); ++column) {
        const TCellSpan span = CellSpan(row.Section, column, metrics);
        if (x < span.Left || x >= span.Right) continue;
        Locate(row.Section, row.Line, column,
               static_cast<int>(Arithmetic::RoundHalfEven(int64_t{x} - span.Left + metrics.CharWidth / 2, metrics.CharWidth)));
        return true;
    }
    return false;
}

bool TDataTable::ScrollToCursor(int visibleRows) {
    TPD* block = Block();
    if (!block) return false;
    const int row = CursorRow(), top = block->ScrollRow;
    // With the top row at 10 and 5 visible rows, a cursor on row 16 moves the top to 12, and a
    // cursor on row 8 moves it to 8. Fewer than one visible row counts as one.
    if (row < top)
        block->ScrollRow = row;
    else if (row >= top + std::max(visibleRows, 1))
        block->ScrollRow = row - std::max(visibleRows, 1) + 1;
    return block->ScrollRow != top;
}

// ---------------------------------------------------------------- painting and the mouse

namespace {
// Text colours of section titles and of column heads.
constexpr TColor kTitleColor = 0x000080;
constexpr TColor kHeadColor = 0x008000;
} // namespace

int TDataTable::Redraw(ICanvas& canvas, const TTableMetrics& metrics, const TPageColors& colors, int topRow,
                       bool editCell) {
    TPD* block = Block();
    if (!block || metrics.CellHeight <= 0) return 0;
    const int cw = metrics.CellWidth, ch = metrics.CellHeight, right = metrics.ViewWidth;
    const int font = FontPixelSize(ch);
    const TRect clip = canvas.ClipRect();
    // A row shows when it overlaps the canvas clip vertically; other rows are walked but not
    // painted.
    const auto shown = [&](int64_t top) { return top + ch > clip.Top && top < clip.Bottom; };
    // The edit shows the current cell only while it belongs to it.
    const bool ownEdit = editPage_ == db_.CurrentPage() && editCell_ == block->CellOffset;
    // Only sections that both the block and this table's titles describe are painted.
    const int sections = std::min(block->SectionCount(), SectionCount());
    // Dotted line under a data row and at each inner column border.
    const auto separators = [&](int section, int top) {
        canvas.SetPen(Colors::Silver, std::max(ch / 16, 1), TPenStyle::Dot);
        canvas.Line({0, top + ch - 1}, {right, top + ch - 1});
        for (int c = 0; c + 1 < ColumnCount(section); ++c) {
            const int border = CellSpan(section, c, metrics).Right;
            canvas.Line({border, top}, {border, top + ch - 1});
        }
    };
    int rows = 0;
    // Rows far below the origin lie beyond an int; a row that shows lies within one.
    int64_t y = -int64_t{topRow} * ch;
    std::optional<int> cellY;  // of the current cell, when it shows
    // The read position walks the cells while painting and is put back after the loop.
    const int32_t keep = block->ReadPos;
    block->Rewind();
    for (int s = 0; s < sections; ++s) {
        if (shown(y)) {
            const int top = static_cast<int>(y);
            canvas.SetPen(Colors::Silver, 1, TPenStyle::Solid);
            canvas.SetBrush(Colors::Silver);
            canvas.Rectangle({0, top, right, top + ch});
            canvas.ClearBrush();
            canvas.SetFont(font, true);
            canvas.SetFontColor(kTitleColor);
            canvas.TextOut({cw, top}, SectionTitle(s));
            canvas.SetPen(Colors::White, 1, TPenStyle::Solid);
            canvas.Line({0, top + ch - 1}, {right, top + ch - 1});
        }
        y += ch;
        if (shown(y)) {
            const int top = static_cast<int>(y);
            canvas.SetFont(font, false);
            canvas.SetFontColor(kHeadColor);
            for (int c = 0; c < ColumnCount(s); ++c) {
                const TCellSpan span = CellSpan(s, c, metrics);
                const bool last = c + 1 == ColumnCount(s);
                // The last head is clipped only on the left, so it may run past the view.
                ClippedText(canvas, {span.Left + cw / 4, top}, ColumnHead(s, c), span.Left, last ? INT32_MAX : span.Right);
                canvas.SetPen(Colors::White, 1, TPenStyle::Solid);
                canvas.Line({span.Left, top}, {span.Left, top + ch - 1});
                canvas.SetPen(Colors::Black, 1, TPenStyle::Solid);
                canvas.Line({span.Right - 1, top}, {span.Right - 1, top + ch - 1});
            }
            canvas.SetPen(Colors::Gray, 1, TPenStyle::Solid);
            canvas.Line({0, top}, {right, top});
            canvas.Line({0, top + ch - 1}, {right, top + ch - 1});
        }
        y += ch;
        rows += 2;
        const uint32_t lines = block->ReadCount();
        for (uint32_t l = 0; l < lines && block->ReadPos < block->Size(); ++l, y += ch, ++rows) {
            const int32_t lineStart = block->ReadPos;
            const uint32_t word = block->ReadLineWord();
            // The selection colour wins over the disabled colour, which wins over black.
            const TColor color = Selector.Selected(lineStart) ? colors.Selected
                                 : (word & kLineDisabled)     ? colors.Disabled
                                                              : Colors::Black;
            canvas.SetFont(font, false);
            canvas.SetFontColor(color);
            for (int c = 0; c < block->Columns()[static_cast<size_t>(s)]; ++c) {
                // Tested before ReadString moves past the cell, since CellOffset marks a cell's
                // start.
                const bool current = block->ReadPos == block->CellOffset;
                std::string text = block->ReadString();
                // Each string is read even when it is not painted, so the read position stays on
                // the next cell.
                if (!shown(y) || c >= ColumnCount(s)) continue;
                // The current cell is left for the edit box, which is painted after the loop at
                // the row remembered here.
                if (current && editCell) {
                    cellY = static_cast<int>(y);
                    continue;
                }
                // An edit of this cell that has not been written back yet is shown instead of the
                // stored text.
                if (current && ownEdit) text = editText_;
                const TCellSpan span = CellSpan(s, c, metrics);
                ClippedText(canvas, {span.Left + cw / 4, static_cast<int>(y)}, text, span.Left, span.Right);
            }
            if (shown(y)) separators(s, static_cast<int>(y));
        }
    }
    block->ReadPos = keep;
    // The edit box is painted only when the current cell's row showed.
    if (editCell && cellY && block->Section < sections) {
        const std::string& text = ownEdit ? editText_ : block->CellText;
        FitEditBox(canvas, cw, right);
        const int left = lineEditor_.BoxLeft, boxRight = left + lineEditor_.BoxWidth;
        const int x = lineEditor_.TextX(canvas, cw, 0);
        canvas.SetFont(font, false);
        // The white brush makes the text opaque, hiding what the loop painted in the box.
        canvas.SetBrush(Colors::White);
        canvas.SetFontColor(colors.Edit);
        ClippedText(canvas, {x, *cellY}, text, left, boxRight);
        if (ownEdit && lineEditor_.HasSelection()) {
            // Selection bounds count from 1 and are inclusive. With text ABCDE and a selection
            // from 2 to 4, before is A, and BCD is painted again in the selection colours.
            const int first = std::clamp(lineEditor_.SelectionFirst(), 1, static_cast<int>(text.size()) + 1);
            const int last = std::min(lineEditor_.SelectionLast(), static_cast<int>(text.size()));
            if (last >= first) {
                const std::string before = text.substr(0, static_cast<size_t>(first - 1));
                canvas.SetBrush(colors.SelectedTextBackground);
                canvas.SetFontColor(colors.Selected);
                ClippedText(canvas, {x + canvas.TextWidth(before), *cellY},
                            text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)), left,
                            boxRight);
            }
        }
        canvas.ClearBrush();
        // The opaque text covered the separator above the line.
        if (block->Line > 0) {
            canvas.SetPen(Colors::Silver, std::max(ch / 16, 1), TPenStyle::Dot);
            canvas.Line({0, *cellY - 1}, {right, *cellY - 1});
        }
    }
    // Every row walked is counted, painted or not.
    return rows;
}

TRect TDataTable::CaretRect(ICanvas& measure, const TTableMetrics& metrics, int topRow) {
    if (!Block()) return {};
    const int ch = metrics.CellHeight;
    measure.SetFont(FontPixelSize(ch), false);
    const int x = lineEditor_.CaretX(measure, metrics.CellWidth, 0);
    // The row's distance from the top row is computed in 64 bits before CanvasCoordinate turns it
    // into a canvas int.
    const int y = CanvasCoordinate((int64_t{CursorRow()} - topRow) * ch);
    // The caret bar is an eighth of a cell height wide, at least 1 pixel, and stops 2 pixels short
    // of each row edge.
    return {x, y + 2, x + std::max(ch / 8, 1), y + ch - 2};
}

int TDataTable::BorderAt(int x, int y, const TTableMetrics& metrics, int& section) {
    TPD* block = Block();
    if (!block || y < 0 || metrics.CellHeight <= 0) return -1;
    const TTableRow row = RowAt(block->ScrollRow + y / metrics.CellHeight);
    // Only the heads row has borders that can be dragged.
    if (row.Kind != TRowKind::Heads) return -1;
    section = row.Section;
    return ColumnBorderAt(row.Section, x, metrics.CellWidth);
}

TGridMouse TDataTable::MouseDown(int x, int y, const TTableMetrics& metrics) {
    if (!Block()) return {};
    // resizing_ is reset on every press before the hit test decides again.
    resizing_ = false;
    CommitEdit();
    Selector.Clear();
    lineEditor_.ClearSelection();
    int section = 0;
    const int column = BorderAt(x, y, metrics, section);
    // A press on a border starts a resize; later moves widen the column by the x distance since
    // the last event.
    if (column >= 0) {
        resizing_ = true;
        resizeSection_ = section;
        resizeColumn_ = column;
        lastX_ = x;
        return {true, false};
    }
    ClickCell(x, y, metrics);
    return {false, true};
}

TGridMouse TDataTable::MouseMove(int x, int y, bool leftDown, const TTableMetrics& metrics) {
    if (resizing_) {
        // A move without the button ends the resize, as MouseUp does.
        if (!leftDown) {
            resizing_ = false;
            return {false, true};
        }
        ResizeColumn(resizeSection_, resizeColumn_, x - lastX_);
        lastX_ = x;
        return {true, true};
    }
    int section = 0;
    // Without a resize, the first flag reports the pointer over a border with the button up.
    return {!leftDown && BorderAt(x, y, metrics, section) >= 0, false};
}

TGridMouse TDataTable::MouseUp() {
    if (!resizing_) return {};
    resizing_ = false;
    return {false, true};
}

// ---------------------------------------------------------------- declarations

void TDataTable::GotoSection(int caret) {
    TPD* block = Block();
    if (!block || block->Sections.empty()) return;
    // DeclSection must index an entry of the block's Sections; at() throws std::out_of_range
    // otherwise.
    const TSectionEntry& entry = block->Sections.at(static_cast<size_t>(DeclSection));
    Selector.Clear();
    // The cursor goes to the entry's line and to the last field read there, or to column 0 when
    // none was read.
    Locate(DeclSection, entry.LineIndex, std::max(entry.Fields - 1, 0), caret);
}

TSectionEntry& TDataTable::DeclEntry() { return Block()->Sections.at(static_cast<size_t>(DeclSection)); }

void TDataTable::StartLine() {
    TSectionEntry& entry = DeclEntry();
    // waitingField_ keeps the field at which this line waited in the previous sweep, or 0 when it
    // did not wait; Fields counts again from 0 for this sweep.
    waitingField_ = entry.Unresolved ? entry.Fields : 0;
    entry.Fields = 0;
}

std::string TDataTable::ReadField() {
    // Each field read raises the count that CheckUnresolved and GotoSection rely on.
    ++DeclEntry().Fields;
    return Block()->ReadString();
}

bool TDataTable::EvaluateField(const std::string& field) {
    if (!scanner_.SetLine(field)) return false;
    // A field is unresolved when its expression fails or when text is left after it.
    FieldUnresolved = !expression_.Evaluate() || scanner_.SkipBlanks();
    return true;
}

bool TDataTable::EvaluateDataField(const std::string& field, std::span<uint8_t> destination, int size) {
    byteCount_ = 0;
    if (!scanner_.SetLine(field)) return false;
    TDataLine line(scanner_, expression_);
    // Data fields are never padded; the bytes produced stay in byteCount_.
    FieldUnresolved = !line.ValuesToBytes(destination, size, false);
    byteCount_ = line.ByteCount();
    return true;
}

int64_t TDataTable::FieldValue() const { return expression_.Value(); }

void TDataTable::FinishLine() {
    Block()->NextLineStart(DeclSection);
    // Finishing a line clears the waiting mark that the line may have set.
    DeclEntry().Unresolved = false;
}

// The section's flag is cleared when a line is finished, not by each resolved field, and a
// line may wait again only at a later field: each sweep then brings every waiting line
// further or raises, so the sweeps end.
bool TDataTable::CheckUnresolved() {
    TSectionEntry& entry = DeclEntry();
    if (!FieldUnresolved) return false;
    // A line that waited at field 2 in the last sweep raises when it fails at field 2 again, but
    // is marked waiting once more when it fails at field 3.
    if (entry.Unresolved && entry.Fields <= waitingField_) scanner_.RaiseLineMessage(AlgMsg::kCanNotDefineConstant);
    entry.Unresolved = true;
    SweepNeeded = true;
    return true;
}

} // namespace zk
