#include "Editor.h"

#include "DB.h"
#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "WPage.h"
#include "common/Arithmetic.h"

#include <algorithm>
#include <stdexcept>

namespace zk {

namespace {

constexpr int kMaxRow = 65535;
constexpr int kMaxColumn = 255;
constexpr uint32_t kFlagsAt = 3;
constexpr int kSetterHalfCells = 3;

bool IsTextKind(char kind) { return kind == ObjKind::Text || kind == ObjKind::TextHead; }

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string RightTrimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// The edited text as its record keeps it. A text left as loaded (a text line with only its
// padding added) stays byte for byte, so walking a page writes nothing.
std::string Stored(const std::string& edited, const std::string& loaded, std::string (*trim)(const std::string&)) {
    const bool untouched = edited.starts_with(loaded) &&
                           edited.find_first_not_of(' ', loaded.size()) == std::string::npos;
    return untouched ? loaded : trim(edited);
}

int Floor(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

} // namespace

TEditor::TEditor(TDB& db, TWPage& view, IEditorHost& host, TLineClipboard& clipboard, TEditorServices services)
    : db_(db), view_(view), host_(host), services_(services), estr_(clipboard), web_(db.CurrentPageVar()),
      selector_(db.CurrentPageVar(), view), edit_(db.CurrentPageVar()), paintView_(db, view), printView_(db, view) {
    web_.RecordResized = [this](int32_t at, int32_t difference) { FollowResize(at, difference); };
    const auto caption = [this](uint16_t page) { return services_.Setter.Caption(page); };
    paintView_.SetterCaption = caption;
    printView_.SetterCaption = caption;
}

// ---------------------------------------------------------------- state

TP0& TEditor::Buffer() const { return db_.CurrentPage()->Algorithm; }

bool TEditor::HasPage() const { return db_.CurrentPage() && db_.CurrentPage()->Algorithm.Size() > 0; }

bool TEditor::Ready() const { return HasPage() && host_.AlgorithmViewShown(); }

bool TEditor::CanEdit() const { return Ready() && editable_ && Mode() == 0; }

void TEditor::MarkChanged() {
    db_.SetChanged(true);
    host_.Changed();
}

void TEditor::PushUndo(const std::string& name) {
    Buffer().PushUndo(name, static_cast<int32_t>(edit_.Offset), estr_.Caret());
}

void TEditor::ClearSelections() {
    estr_.ClearSelection();
    selector_.ClearRanges();
}

bool TEditor::IsTextLine() const { return IsTextKind(edit_.Kind); }

char TEditor::CursorKind() const { return HasPage() ? edit_.Kind : 0; }

int TEditor::Column() const { return Ready() && estr_.IsBound() ? estr_.Column : -1; }

void TEditor::FollowResize(int32_t recordOffset, int32_t difference) {
    const auto at = static_cast<uint32_t>(recordOffset);
    if (edit_.Offset > at) edit_.Offset += static_cast<uint32_t>(difference);
    if (execPoint_ > recordOffset) execPoint_ += difference;
    if (prevExecPoint_ > recordOffset) prevExecPoint_ += difference;
    selector_.AdjustOffsets(at, difference);
}

void TEditor::LoadCursor(uint32_t offset) {
    const auto used = static_cast<uint32_t>(Buffer().Size());
    if (offset >= used) offset = edit_.Cursor.OffsetBefore(used);
    edit_.Offset = offset;
    edit_.Resync();
    edit_.EditingLink = false;
    loadedText_ = edit_.Text;
    loadedLink_ = edit_.Link;
}

void TEditor::ReloadCursor() {
    const int caret = estr_.Caret();
    LoadCursor(edit_.Offset);
    LoadEdit(false);
    estr_.SetCaret(caret);
}

void TEditor::BuildMarks() {
    cursorMarks_ = baseMarks_;
    if (edit_.Flags & ObjFlag::StopPoint) cursorMarks_ |= MarkBit::StopPoint | MarkBit::StopColor;
    if (static_cast<int32_t>(edit_.Offset) == execPoint_) cursorMarks_ |= MarkBit::ExePoint | MarkBit::ExeColor;
    if (static_cast<int32_t>(edit_.Offset) == prevExecPoint_) cursorMarks_ |= MarkBit::ExePoint;
}

uint8_t TEditor::MarksAt(uint32_t offset) const {
    if (static_cast<int32_t>(offset) == execPoint_) return baseMarks_ | MarkBit::ExePoint | MarkBit::ExeColor;
    if (static_cast<int32_t>(offset) == prevExecPoint_) return baseMarks_ | MarkBit::ExePoint;
    return 0;
}

void TEditor::LoadEdit(bool replaceFirst) {
    if (!HasPage()) return;
    BuildMarks();
    estr_.SetEnabled(editable_);
    estr_.Column = edit_.Column;
    estr_.Row = edit_.Row;
    estr_.Side = 0;
    switch (edit_.Kind) {
    case ObjKind::Condition:
        if (replaceFirst || !edit_.EditingLink) {
            edit_.EditingLink = false;
            estr_.Bind(edit_.Text);
            break;
        }
        [[fallthrough]];
    case ObjKind::Jump:
        estr_.Bind(edit_.Link);
        estr_.Column = edit_.EndColumn;
        estr_.Row = edit_.ExtentRow;
        estr_.Side = edit_.Side;
        break;
    case ObjKind::Label:
    case ObjKind::Vertex:
        estr_.Bind(edit_.Text);
        estr_.Side = edit_.Side;
        break;
    case ObjKind::Setter:
        estr_.Unbind();
        estr_.SetEnabled(false);
        break;
    case ObjKind::Text:
    case ObjKind::TextHead:
        // Padded only while edited, so the caret can stand anywhere on the line.
        if (edit_.Text.size() < static_cast<size_t>(TEStr::kMaxLength)) edit_.Text.resize(TEStr::kMaxLength, ' ');
        estr_.Bind(edit_.Text);
        estr_.Column = 0;
        estr_.Side = 1;
        break;
    default:
        estr_.Bind(edit_.Text);
        break;
    }
    estr_.Setup(replaceFirst, edit_.Kind, false);
}

TEObj TEditor::StoredObject() const {
    TEObj o = edit_;
    switch (o.Kind) {
    case ObjKind::Field: o.Text = Stored(edit_.Text, loadedText_, Trimmed); break;
    case ObjKind::Condition:
        o.Text = Stored(edit_.Text, loadedText_, Trimmed);
        o.Link = Stored(edit_.Link, loadedLink_, Trimmed);
        break;
    case ObjKind::Jump: o.Link = Stored(edit_.Link, loadedLink_, Trimmed); break;
    case ObjKind::Label:
    case ObjKind::Vertex:
        o.Text = Stored(edit_.Text, loadedText_, Trimmed);
        if (o.Text.empty() && !loadedText_.empty()) o.Flags &= static_cast<uint16_t>(~ObjFlag::Macro);
        break;
    case ObjKind::Text:
    case ObjKind::TextHead: o.Text = Stored(edit_.Text, loadedText_, RightTrimmed); break;
    }
    return o;
}

bool TEditor::WriteCursor() {
    const TEObj stored = StoredObject();
    int size = 0;
    if (!stored.CheckSize(size)) return false;
    std::vector<uint8_t> bytes;
    try {
        bytes = stored.Encode();
    } catch (const std::exception&) {
        Beep();
        return false;
    }
    const auto used = Buffer().Used();
    const uint32_t end = edit_.Cursor.OffsetAfter(edit_.Offset);
    if (std::equal(bytes.begin(), bytes.end(), used.begin() + edit_.Offset, used.begin() + end)) return true;
    TEObj writer = stored;
    const int difference = writer.Update();
    if (difference != 0) selector_.AdjustOffsets(edit_.Offset, difference);
    edit_.Flags = stored.Flags;
    loadedText_ = stored.Text;
    loadedLink_ = stored.Link;
    MarkChanged();
    return true;
}

void TEditor::CommitEdit(bool redraw) {
    if (!Ready() || !editable_) return;
    SavePagePosition();
    WriteCursor();
    if (redraw) host_.Invalidate();
}

void TEditor::SavePagePosition() {
    if (!HasPage()) return;
    Buffer().CursorOffset = static_cast<int32_t>(edit_.Offset);
    Buffer().Caret = estr_.Caret();
}

void TEditor::RestorePagePosition() {
    LoadCursor(static_cast<uint32_t>(std::max(Buffer().CursorOffset, 0)));
    LoadEdit(false);
    estr_.SetCaret(Buffer().Caret);
}

void TEditor::TakePage() {
    if (!db_.CurrentPage()) return;
    selector_.ClearRanges();
    if (Buffer().Size() == 0)
        InitPage();
    else
        RestorePagePosition();
    host_.Scrolled();
    host_.Invalidate();
}

void TEditor::SetEditable(bool editable) {
    editable_ = editable;
    estr_.SetEnabled(editable && edit_.Kind != ObjKind::Setter);
}

void TEditor::InitPage() {
    if (!db_.CurrentPage()) return;
    TP0& buffer = Buffer();
    buffer.Assign(nullptr, 0);
    TEObj head(db_.CurrentPageVar());
    head.Kind = ObjKind::TextHead;
    head.Insert();
    TEObj vertex(db_.CurrentPageVar());
    vertex.Kind = ObjKind::Vertex;
    vertex.Offset = static_cast<uint32_t>(buffer.Size());
    vertex.Row = 2;
    vertex.Column = 5;
    vertex.Insert();
    TEObj field(db_.CurrentPageVar());
    field.Kind = ObjKind::Field;
    field.Offset = static_cast<uint32_t>(buffer.Size());
    field.Text = "NOP";
    field.Insert();
    // The empty page before it is no state to return to.
    buffer.Undo.Clear();
    Refresh();
}

void TEditor::Refresh() {
    if (!HasPage()) return;
    LoadCursor(0);
    LoadEdit(true);
    db_.CurrentPage()->Changed = false;
    Buffer().ScrollColumn = 0;
    Buffer().ScrollRow = 0;
    caretShown_ = true;
    host_.Scrolled();
    host_.Invalidate();
}

// ---------------------------------------------------------------- cursor motion

bool TEditor::Step(bool forward) {
    if (!HasPage()) return false;
    CommitEdit(false);
    estr_.ClearSelection();
    const char old = edit_.Kind;
    if (!(forward ? edit_.Next() : edit_.Prev())) return false;
    edit_.EditingLink = false;
    loadedText_ = edit_.Text;
    loadedLink_ = edit_.Link;
    const bool replaceFirst = forward ? !IsTextKind(old) && edit_.Kind == ObjKind::Text
                                      : old == ObjKind::Text && !IsTextLine();
    LoadEdit(replaceFirst);
    ScrollToCaret();
    host_.Invalidate();
    return true;
}

bool TEditor::PrevObject() { return Step(false); }
bool TEditor::NextObject() { return Step(true); }

bool TEditor::MoveFragment(int dx, int dy) {
    if (!selector_.Placing()) return false;
    selector_.MoveFragment(dx, dy);
    host_.Invalidate();
    return true;
}

bool TEditor::MovesChains(int dx, int dy) {
    if (!selector_.WholeChains() || selector_.Count() == 0) return false;
    MoveSelection(dx, dy);
    return true;
}

void TEditor::UpKey() {
    if (MoveFragment(0, -1) || MovesChains(0, -1)) return;
    PrevObject();
}

void TEditor::DownKey() {
    if (MoveFragment(0, 1) || MovesChains(0, 1)) return;
    NextObject();
}

void TEditor::LeftKey() {
    if (!Ready() || MoveFragment(-1, 0) || MovesChains(-1, 0)) return;
    estr_.Left();
    ScrollToCaret();
    host_.Invalidate();
}

void TEditor::RightKey() {
    if (!Ready() || MoveFragment(1, 0) || MovesChains(1, 0)) return;
    if (editable_) estr_.Right();
    ScrollToCaret();
    host_.Invalidate();
}

void TEditor::CaretCommand(void (TEStr::*command)()) {
    if (!Ready()) return;
    (estr_.*command)();
    ScrollToCaret();
    host_.Invalidate();
}

void TEditor::HomeKey() { CaretCommand(&TEStr::Home); }
void TEditor::EndKey() { CaretCommand(&TEStr::End); }
void TEditor::ShiftLeftKey() { CaretCommand(&TEStr::SelectLeft); }
void TEditor::ShiftRightKey() { CaretCommand(&TEStr::SelectRight); }
void TEditor::ShiftHomeKey() { CaretCommand(&TEStr::SelectHome); }
void TEditor::ShiftEndKey() { CaretCommand(&TEStr::SelectEnd); }

void TEditor::SelectStep(bool forward) {
    if (!CanEdit()) return;
    const uint32_t old = edit_.Offset;
    if (!Step(forward)) return;
    uint32_t reached = edit_.Offset;
    if (selector_.ExtendTo(reached, old)) {
        caretShown_ = false;
        LoadCursor(reached);
        LoadEdit(true);
        ScrollToCaret();
    }
    host_.Invalidate();
}

// The commit may resize the cursor's record: where to go is found after it.
void TEditor::GoTo(uint32_t (TEditor::*where)() const) {
    if (!HasPage()) return;
    CommitEdit(false);
    estr_.ClearSelection();
    LoadCursor((this->*where)());
    LoadEdit(true);
    ScrollToCaret();
    host_.Invalidate();
}

uint32_t TEditor::PreviousChainHead() const {
    return edit_.Cursor.ChainStart(edit_.Cursor.OffsetBefore(edit_.Offset));
}

uint32_t TEditor::NextChainHead() const { return edit_.Cursor.NextVertexAfter(edit_.Offset); }

uint32_t TEditor::FirstRecord() const { return 0; }

uint32_t TEditor::LastRecord() const { return edit_.Cursor.OffsetBefore(static_cast<uint32_t>(Buffer().Size())); }

void TEditor::ChainUp() {
    if (HasPage() && edit_.Offset != 0) GoTo(&TEditor::PreviousChainHead);
}

void TEditor::ChainDown() { GoTo(&TEditor::NextChainHead); }
void TEditor::PageStart() { GoTo(&TEditor::FirstRecord); }
void TEditor::PageEnd() { GoTo(&TEditor::LastRecord); }

void TEditor::Nudge(int dx, int dy) {
    if (MoveFragment(dx, dy)) return;
    MoveSelection(dx, dy);
}

bool TEditor::ShiftRows(uint32_t offset, int rows) {
    if (!HasPage() || offset >= static_cast<uint32_t>(Buffer().Size())) return false;
    web_.Build();
    TPObj walk(db_.CurrentPageVar());
    const uint32_t head = walk.ChainStart(offset);
    walk.SetPosition(head, 0, 0);
    walk.LoadHeader();
    const int headRow = walk.IsVertexAt(head) ? walk.Row() : 0;
    walk.SetPosition(0, 0, 0);
    walk.LoadHeader();
    do {
        const int row = walk.Row() + rows;
        // A head that would leave the grid stays.
        if (walk.IsVertexAt(walk.Offset()) && walk.Row() >= headRow && row >= 0 && row <= kMaxRow)
            walk.MoveVertex(0, rows);
    } while (walk.Next());
    web_.Update();
    LoadCursor(edit_.Offset);
    LoadEdit(false);
    MarkChanged();
    ScrollToCaret();
    host_.Invalidate();
    return true;
}

void TEditor::InsertRows(int rows) {
    if (!CanEdit()) return;
    CommitEdit(false);
    ClearSelections();
    PushUndo(UndoStep::Unnamed);
    const int caret = estr_.Caret();
    ShiftRows(edit_.Offset, rows);
    estr_.SetCaret(caret);
}

void TEditor::InsertRowAbove() { InsertRows(-1); }
void TEditor::InsertRowBelow() { InsertRows(1); }

void TEditor::ScrollIntoView(int column, int row, int caret, const std::string& text, int side) {
    if (!HasPage()) return;
    TP0& buffer = Buffer();
    const int cw = std::max(view_.CellWidth, 1), x = view_.XWidth;
    const int width = x * static_cast<int>(text.size());
    const int caretColumn = column + ((side - 1) * width / 2 + side * view_.HalfXWidth + (caret - 1) * x) / cw;
    int top = buffer.ScrollRow, left = buffer.ScrollColumn;
    if (row < top)
        top = row;
    else if (row > top + view_.VisibleRows)
        top = row - view_.VisibleRows;
    if (caretColumn < left + 5)
        left = caretColumn - 5;
    else if (caretColumn > left + view_.VisibleColumns - 5)
        left = caretColumn - view_.VisibleColumns + 5;
    left = std::clamp(left, 0, kMaxColumn);
    top = std::max(top, 0);
    if (top == buffer.ScrollRow && left == buffer.ScrollColumn) return;
    buffer.ScrollRow = top;
    buffer.ScrollColumn = left;
    host_.Scrolled();
    host_.Invalidate();
}

void TEditor::ScrollToCaret() {
    if (!estr_.IsBound()) {
        ScrollIntoView(edit_.Column, edit_.Row, 1, {}, 0);
        return;
    }
    ScrollIntoView(estr_.Column, estr_.Row, estr_.Caret(), estr_.Text(), estr_.Side);
}

// ---------------------------------------------------------------- insertion

bool TEditor::CanInsert(TInsert kind) const {
    if (!Ready() || !editable_) return false;
    const char after = edit_.Cursor.KindAfter(edit_.Offset);
    switch (kind) {
    case TInsert::Text: return after == 0 || after == ObjKind::Vertex || after == ObjKind::Text;
    case TInsert::Vertex:
        return !IsTarget() && !(IsTextLine() && after == ObjKind::Text);
    case TInsert::Label: return edit_.Kind != ObjKind::Vertex && !IsTextLine();
    case TInsert::Field:
    case TInsert::Condition:
    case TInsert::JmpVector:
    case TInsert::Setter: return !IsTextLine();
    }
    return false;
}

void TEditor::Insert(TInsert kind) {
    switch (kind) {
    case TInsert::Text: InsertTextObject(); break;
    case TInsert::Vertex: InsertVertex(); break;
    case TInsert::Field: InsertField(); break;
    case TInsert::Label: InsertLabel(); break;
    case TInsert::Condition: InsertCondition(); break;
    case TInsert::JmpVector: InsertJmpVector(); break;
    case TInsert::Setter: InsertSetter(); break;
    }
}

TEObj TEditor::NewObject(char kind) const {
    TEObj o(db_.CurrentPageVar());
    o.Kind = kind;
    o.Column = edit_.Column;
    o.Row = edit_.Row + 1;
    o.Side = 1;
    return o;
}

bool TEditor::InsertAt(TEObj object, uint32_t offset) {
    object.Offset = offset;
    try {
        if (!object.Insert()) return false;
    } catch (const std::out_of_range&) {
        Beep();
        return false;
    }
    LoadCursor(offset);
    return true;
}

bool TEditor::InsertAfterCursor(TEObj object) { return InsertAt(std::move(object), edit_.Cursor.OffsetAfter(edit_.Offset)); }

void TEditor::BeginInsert(bool redraw) {
    CommitEdit(redraw);
    ClearSelections();
    PushUndo(UndoStep::Unnamed);
}

void TEditor::FinishStructuralChange(bool replaceFirst) {
    LoadCursor(edit_.Offset);
    LoadEdit(replaceFirst);
    ScrollToCaret();
    MarkChanged();
    host_.Invalidate();
}

void TEditor::InsertObject(TInsert kind, TEObj object) {
    if (!CanEdit() || !CanInsert(kind)) return;
    if (object.Row > kMaxRow) {
        Beep();
        return;
    }
    BeginInsert(kind == TInsert::Setter);
    web_.Build();
    if (InsertAfterCursor(std::move(object))) web_.Update();
    FinishStructuralChange(true);
}

void TEditor::InsertField() {
    TEObj o = NewObject(ObjKind::Field);
    o.Text = "NOP";
    InsertObject(TInsert::Field, std::move(o));
}

void TEditor::InsertLabel() { InsertObject(TInsert::Label, NewObject(ObjKind::Label)); }

void TEditor::InsertCondition() {
    TEObj o = NewObject(ObjKind::Condition);
    o.Text = "-=";
    InsertObject(TInsert::Condition, std::move(o));
}

void TEditor::InsertJmpVector() { InsertObject(TInsert::JmpVector, NewObject(ObjKind::Jump)); }

void TEditor::InsertVertex() {
    // A new chain two rows below the cursor; what followed the cursor follows the vertex.
    TEObj o = NewObject(ObjKind::Vertex);
    o.Row = edit_.Row + 2;
    InsertObject(TInsert::Vertex, std::move(o));
}

void TEditor::InsertSetter() {
    if (!CanEdit() || !CanInsert(TInsert::Setter) || !services_.Chip.CheckChipDefined()) return;
    TEObj o = NewObject(ObjKind::Setter);
    // The dialog starts from the cursor object's page and data: a copy of a setter nearby.
    o.SetterPage = edit_.SetterPage;
    o.SetterData = edit_.SetterData;
    if (!services_.Setter.NewSetter(o.SetterPage, o.SetterData)) return;
    InsertObject(TInsert::Setter, std::move(o));
}

void TEditor::InsertTextObject() {
    if (CanInsert(TInsert::Text)) AddText();
}

void TEditor::AddText() {
    if (!CanEdit()) return;
    if (!IsTextLine() && edit_.Row + 2 > kMaxRow) {
        Beep();
        return;
    }
    BeginInsert(true);
    int caret = estr_.Caret();
    if (IsTextLine()) {
        // Splits the line at the caret, keeping the indentation on the new line.
        std::string& line = edit_.Text;
        const int first = estr_.FirstNonBlank(), last = estr_.LastNonBlank();
        std::string next;
        if (first > last) {
            line.clear();
            caret = 1;
        } else if (first > caret) {
            next = line;
            line.clear();
        } else {
            next = std::string(static_cast<size_t>(first - 1), ' ') +
                   line.substr(static_cast<size_t>(caret - 1), static_cast<size_t>(std::max(last - caret + 1, 0)));
            line.erase(static_cast<size_t>(caret - 1));
            caret = first;
        }
        if (!WriteCursor()) return;
        TEObj o = NewObject(ObjKind::Text);
        o.Text = RightTrimmed(next);
        if (!InsertAfterCursor(std::move(o))) return;
    } else {
        TEObj o = NewObject(ObjKind::TextHead);
        o.Row = edit_.Row + 2;
        if (!InsertAfterCursor(std::move(o))) return;
    }
    // Every chain from the next head down makes room for the new line.
    ShiftRows(edit_.Cursor.NextVertexFrom(edit_.Offset), 1);
    estr_.SetCaret(caret);
}

void TEditor::InsertNextLine() {
    // Enter goes on splitting the last line of a block that another block follows.
    if (IsTextLine())
        AddText();
    else
        InsertField();
}

void TEditor::PlaceVertexAt(int x, int y) {
    if (!CanEdit()) return;
    const int row = Floor(Buffer().ScrollRow * view_.CellHeight + y, view_.CellHeight);
    const int column = Floor(Buffer().ScrollColumn * view_.CellWidth + x, view_.CellWidth);
    if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) {
        Beep();
        return;
    }
    BeginInsert(false);
    TEObj o = NewObject(ObjKind::Vertex);
    o.Row = row;
    o.Column = column;
    InsertAt(std::move(o), edit_.Cursor.OffsetAfter(edit_.Cursor.ChainEnd(edit_.Offset)));
    FinishStructuralChange(true);
}

// ---------------------------------------------------------------- typing and deleting

bool TEditor::EditingConditionText() const { return edit_.Kind == ObjKind::Condition && !edit_.EditingLink; }

TBranchVector TEditor::BranchVector() const {
    TBranchVector v;
    v.Moves = edit_.Vector;
    v.Side = edit_.Side;
    v.HalfWidth = TextCells(static_cast<int>(edit_.Text.size()));
    v.Column = edit_.Column;
    v.Row = edit_.Row;
    return v;
}

void TEditor::TakeBranchVector(const TBranchVector& v) {
    edit_.Vector = v.Moves;
    edit_.Side = static_cast<int8_t>(v.Side);
    edit_.CalcExtents();
}

void TEditor::Refit() {
    if (!EditingConditionText()) return;
    TBranchVector v = BranchVector();
    RefitCondition(v);
    TakeBranchVector(v);
}

bool TEditor::CanType() const { return CanEdit() && estr_.IsBound() && estr_.Enabled(); }

void TEditor::LineEdited(bool changed) {
    if (changed) {
        Refit();
        MarkChanged();
    }
    ScrollToCaret();
    host_.Invalidate();
}

void TEditor::KeyPress(char c) {
    if (!CanType()) return;
    // A typed character never replaces selected text.
    ClearSelections();
    PushUndo(UndoStep::Key);
    LineEdited(estr_.KeyPress(c));
}

void TEditor::DeleteKey() {
    if (selector_.Count() > 0)
        DeleteSelected();
    else
        DeleteAt();
}

void TEditor::DeleteAt() {
    if (!CanType()) return;
    PushUndo(UndoStep::DeleteAt);
    if (!IsTextLine() || (edit_.Kind == ObjKind::Text && estr_.HasSelection())) {
        LineEdited(estr_.DeleteAt());
        return;
    }
    ClearSelections();
    if (estr_.Caret() <= estr_.LastNonBlank()) {
        LineEdited(estr_.DeleteAt());
        return;
    }
    if (edit_.Cursor.KindAfter(edit_.Offset) == ObjKind::Text) JoinWithNext();
}

// The rows below a joined line move up; the line's own block stays where it is.
void TEditor::CloseRowBelow() {
    uint32_t head = edit_.Offset;
    if (edit_.Cursor.FindVertexForward(head))
        ShiftRows(head, -1);
    else
        FinishStructuralChange(false);
}

void TEditor::JoinWithNext() {
    const uint32_t next = edit_.Cursor.OffsetAfter(edit_.Offset);
    TPObj record(db_.CurrentPageVar());
    record.SetPosition(next, 0, 0);
    record.Decode();
    const int caret = estr_.Caret();
    const std::string joined = edit_.Text.substr(0, static_cast<size_t>(caret - 1)) + record.Text();
    if (RightTrimmed(joined).size() > static_cast<size_t>(TEStr::kMaxLength)) {
        Beep();
        return;
    }
    record.DeleteRecord(next);
    edit_.Text = joined;
    WriteCursor();
    CloseRowBelow();
    estr_.SetCaret(caret);
}

void TEditor::DeleteBefore() {
    if (!CanType()) return;
    PushUndo(UndoStep::DeleteBefore);
    if (edit_.Kind == ObjKind::Text && estr_.Caret() == 1 && !estr_.HasSelection()) {
        JoinWithPrevious();
        return;
    }
    LineEdited(estr_.DeleteBefore());
}

void TEditor::JoinWithPrevious() {
    ClearSelections();
    const std::string current = RightTrimmed(edit_.Text);
    const uint32_t line = edit_.Offset;
    const uint32_t previous = edit_.Cursor.OffsetBefore(line);
    TPObj record(db_.CurrentPageVar());
    record.SetPosition(previous, 0, 0);
    record.Decode();
    const std::string before = RightTrimmed(record.Text());
    if (before.size() + current.size() > static_cast<size_t>(TEStr::kMaxLength)) {
        Beep();
        return;
    }
    record.DeleteRecord(line);
    LoadCursor(previous);
    edit_.Text = before + current;
    WriteCursor();
    CloseRowBelow();
    estr_.SetCaret(static_cast<int>(before.size()) + 1);
}

void TEditor::EnterText(const std::string& text, bool macro) {
    if (!CanType()) return;
    CommitEdit(true);
    PushUndo(UndoStep::Unnamed);
    const uint16_t flags = edit_.Flags;
    if (macro)
        edit_.Flags |= ObjFlag::Macro;
    else
        edit_.Flags &= static_cast<uint16_t>(~ObjFlag::Macro);
    if (!estr_.InsertText(text)) {
        edit_.Flags = flags;
        return;
    }
    WriteFlags();
    BuildMarks();
    LineEdited(true);
}

// The name replaces the target's whole name, also where the caret stands inside it: a name
// spliced into another one is no interrupt's name.
void TEditor::EnterName(const std::string& name) {
    if (!CanType() || !IsTarget()) return;
    estr_.Setup(true, edit_.Kind, false);
    EnterText(name, true);
}

// What Mirror does to the cursor object: a condition's text first hands over to its link;
// a vector whose last move is horizontal has no side to change.
TEditor::TMirror TEditor::MirrorAction() const {
    if (!CanEdit()) return TMirror::None;
    const bool even = edit_.Vector.size() % 2 == 0;
    switch (edit_.Kind) {
    case ObjKind::Label:
    case ObjKind::Vertex: return TMirror::Flip;
    case ObjKind::Jump: return even ? TMirror::Flip : TMirror::None;
    case ObjKind::Condition:
        if (!edit_.EditingLink) return TMirror::LinkEdit;
        return edit_.Vector.empty() || even ? TMirror::Flip : TMirror::None;
    default: return TMirror::None;
    }
}

void TEditor::Mirror() {
    const TMirror action = MirrorAction();
    if (action == TMirror::None) return;
    ClearSelections();
    if (action == TMirror::LinkEdit) {
        BeginLinkEdit();
        host_.Invalidate();
        return;
    }
    PushUndo(UndoStep::Mirror);
    // A condition without moves takes its exit to the other edge of the box.
    edit_.Side = static_cast<int8_t>(-edit_.Side);
    edit_.CalcExtents();
    WriteCursor();
    if (edit_.Kind == ObjKind::Condition || edit_.Kind == ObjKind::Jump) {
        estr_.Column = edit_.EndColumn;
        estr_.Row = edit_.ExtentRow;
    }
    estr_.Side = edit_.Side;
    host_.Invalidate();
}

void TEditor::BeginLinkEdit() {
    if (edit_.Kind != ObjKind::Condition) return;
    edit_.EditingLink = true;
    LoadEdit(false);
    estr_.Setup(true, edit_.Kind, false);
}

void TEditor::EditVector(int dx, int dy) {
    if (!CanEdit() || (dx == 0 && dy == 0)) return;
    if (edit_.Kind != ObjKind::Condition && edit_.Kind != ObjKind::Jump) return;
    PushUndo(UndoStep::EditVector);
    ClearSelections();
    TBranchVector v = BranchVector();
    if (edit_.Kind == ObjKind::Condition) {
        if (!edit_.EditingLink) BeginLinkEdit();
        EditConditionVector(v, dx, dy);
    } else {
        EditJmpVector(v, dx, dy);
    }
    TakeBranchVector(v);
    WriteCursor();
    estr_.Column = edit_.EndColumn;
    estr_.Row = edit_.ExtentRow;
    estr_.Side = edit_.Side;
    ScrollToCaret();
    host_.Invalidate();
}

// ---------------------------------------------------------------- selection and fragments

// Nothing on the page shows the cursor object selected: taken for one command when nothing
// is selected, it is let go after it, and no later key acts on it unseen.
void TEditor::OnSelectionOrCursor(const std::function<void()>& command) {
    const bool alone = selector_.Count() == 0;
    selector_.SelectCursorIfEmpty(edit_.Offset);
    command();
    if (alone) selector_.ClearRanges();
}

bool TEditor::AllowsDeletion() {
    selector_.SelectCursorIfEmpty(edit_.Offset);
    if (selector_.CanDelete(edit_.Offset)) return true;
    Beep();
    selector_.ClearRanges();
    host_.Invalidate();
    return false;
}

void TEditor::DeleteRanges(bool copy) {
    PushUndo(UndoStep::Unnamed);
    const bool whole = selector_.WholeChains();
    if (!whole) web_.Build();
    uint32_t cursor = edit_.Offset;
    if (copy ? selector_.CopyAndDelete(cursor) : selector_.Delete(cursor)) {
        edit_.Offset = cursor;
        if (!whole) web_.Update();
        MarkChanged();
    }
    if (copy) estr_.Clipboard().Filled = false;
    ClearSelections();
    FinishStructuralChange(true);
}

bool TEditor::EditsLineSelection(bool (TEStr::*command)()) {
    if (!estr_.HasSelection()) return false;
    if (!CanType()) return true;
    PushUndo(UndoStep::Unnamed);
    LineEdited((estr_.*command)());
    return true;
}

void TEditor::DeleteSelected() {
    if (!CanEdit() || EditsLineSelection(&TEStr::DeleteSelection)) return;
    CommitEdit(true);
    if (AllowsDeletion()) DeleteRanges(false);
}

void TEditor::Copy() {
    if (!Ready()) return;
    if (estr_.HasSelection()) {
        estr_.Copy();
        return;
    }
    CommitEdit(false);
    selector_.SelectCursorIfEmpty(edit_.Offset);
    selector_.Copy();
    estr_.Clipboard().Filled = false;
    ClearSelections();
    host_.Invalidate();
}

void TEditor::Cut() {
    if (!CanEdit() || EditsLineSelection(&TEStr::Cut)) return;
    CommitEdit(false);
    if (AllowsDeletion()) DeleteRanges(true);
}

void TEditor::Paste() {
    if (!CanEdit()) return;
    if (estr_.Clipboard().Filled) {
        if (!CanType()) return;
        PushUndo(UndoStep::Unnamed);
        LineEdited(estr_.Paste());
        return;
    }
    if (selector_.Placing() || selector_.BufferEmpty()) return;
    const bool chains = selector_.FragmentIsChains();
    if (!chains && !selector_.CanPaste(edit_.Kind)) {
        Beep();
        return;
    }
    PushUndo(UndoStep::Unnamed);
    ClearSelections();
    CommitEdit(false);
    uint32_t head = edit_.Offset;
    if (selector_.NeedsRows() && edit_.Cursor.FindVertexForward(head)) ShiftRows(head, selector_.FragmentHeight());
    if (!chains) web_.Build();
    const TPasteResult result = selector_.Paste(edit_.Offset);
    if (result == TPasteResult::Placing) {
        host_.SetMode(3);
        SetEditable(false);
        host_.Invalidate();
        return;
    }
    if (result == TPasteResult::Inserted) {
        if (!chains) web_.Update();
        MarkChanged();
    }
    FinishStructuralChange(false);
}

void TEditor::EndPlacement(bool cancelled) {
    // A placement taken back leaves the page as the paste's step holds it: that step goes too.
    if (cancelled) Buffer().Undo.Pop();
    SetEditable(true);
    host_.SetMode(0);
    LoadCursor(edit_.Offset);
    LoadEdit(true);
    host_.Invalidate();
}

void TEditor::CancelSelection() {
    if (!HasPage()) return;
    if (selector_.Cancel())
        EndPlacement(true);
    else
        host_.Invalidate();
}

void TEditor::CancelPlacement() {
    if (HasPage() && selector_.CancelPlacement()) EndPlacement(true);
}

void TEditor::LeavePage() {
    CancelPlacement();
    SavePagePosition();
}

void TEditor::MoveSelection(int dx, int dy) {
    if (!CanEdit() || (dx == 0 && dy == 0)) return;
    CommitEdit(true);
    TCellDelta moved;
    OnSelectionOrCursor([&] {
        // The step first: building the web numbers the records.
        PushUndo(UndoStep::Move);
        const bool whole = selector_.WholeChains();
        if (!whole) web_.Build();
        moved = selector_.Move(dx, dy);
        if (!whole) web_.Update();
    });
    if (moved.Columns != 0 || moved.Rows != 0) MarkChanged();
    // Outside the selection too: the web may have dragged the cursor's vertex or re-routed
    // its arrow, and a stale cursor object would write the old record back.
    ReloadCursor();
    host_.Invalidate();
}

bool TEditor::CanCut() const {
    if (!Ready() || edit_.Offset == 0 || edit_.Cursor.KindAfter(edit_.Offset) == 0) return false;
    const char after = edit_.Cursor.KindAfter(edit_.Offset);
    return !(edit_.Kind == ObjKind::Vertex && IsTextKind(edit_.Cursor.KindBefore(edit_.Offset)) &&
             after != ObjKind::Vertex && !IsTextKind(after));
}

bool TEditor::CanPaste() const {
    return Ready() && editable_ && (estr_.CanPaste() || selector_.CanPaste(edit_.Kind));
}

// ---------------------------------------------------------------- flags

void TEditor::WriteFlags() {
    uint8_t* record = Buffer().Data() + edit_.Offset;
    record[kFlagsAt] = static_cast<uint8_t>(edit_.Flags);
    record[kFlagsAt + 1] = static_cast<uint8_t>(edit_.Flags >> 8);
}

bool TEditor::CanToggleStopPoint() const {
    if (!Ready() || IsTextLine()) return false;
    if (IsTarget() && !(edit_.Flags & ObjFlag::Macro)) return edit_.Text.starts_with("I:");
    return true;
}

void TEditor::AddDeleteStopPoint() {
    if ((Mode() != 0 && Mode() != 1) || !CanToggleStopPoint()) return;
    CommitEdit(false);
    // No undo step: stop points are no part of the program's text.
    edit_.Flags ^= ObjFlag::StopPoint;
    WriteFlags();
    BuildMarks();
    MarkChanged();
    host_.Invalidate();
}

void TEditor::DeleteAllStopPoints() {
    if (!Ready() || (Mode() != 0 && Mode() != 1)) return;
    CommitEdit(false);
    uint8_t* bytes = Buffer().Data();
    uint32_t at = 0;
    do bytes[at + kFlagsAt] &= static_cast<uint8_t>(~ObjFlag::StopPoint);
    while (edit_.Cursor.NextOffset(at));
    edit_.Flags &= static_cast<uint16_t>(~ObjFlag::StopPoint);
    BuildMarks();
    MarkChanged();
    host_.Invalidate();
}

void TEditor::EnableDisable() {
    if (!CanEdit()) return;
    CommitEdit(false);
    PushUndo(UndoStep::Unnamed);
    OnSelectionOrCursor([this] { selector_.EnableDisable(edit_.Offset); });
    ReloadCursor();
    MarkChanged();
    host_.Invalidate();
}

void TEditor::ToggleFlag(uint16_t flag) {
    if (!CanEdit()) return;
    CommitEdit(false);
    PushUndo(UndoStep::Unnamed);
    edit_.Flags ^= flag;
    // A long branch is a macro form; plain form has no long branch.
    if (flag == ObjFlag::Macro && !(edit_.Flags & ObjFlag::Macro))
        edit_.Flags &= static_cast<uint16_t>(~ObjFlag::LongBranch);
    if (flag == ObjFlag::LongBranch && (edit_.Flags & ObjFlag::LongBranch)) edit_.Flags |= ObjFlag::Macro;
    WriteFlags();
    BuildMarks();
    MarkChanged();
    host_.Invalidate();
}

// ---------------------------------------------------------------- setters, search, undo

void TEditor::EditObject() {
    if (!CanEdit() || edit_.Kind != ObjKind::Setter) return;
    if (!services_.Setter.IsPageAvailable(edit_.SetterPage)) {
        Beep();
        host_.ShowError(AlgorithmText(AlgMsg::kComponentAbsent));
        return;
    }
    CommitEdit(false);
    uint16_t page = edit_.SetterPage;
    std::vector<uint8_t> data = edit_.SetterData;
    if (!services_.Setter.EditSetter(page, data)) return;
    PushUndo(UndoStep::Unnamed);
    web_.Build();
    edit_.SetterPage = page;
    edit_.SetterData = std::move(data);
    if (WriteCursor()) web_.Update();
    FinishStructuralChange(true);
}

void TEditor::Search(bool again) {
    if (!CanEdit()) return;
    CommitEdit(true);
    ClearSelections();
    const std::span<const uint8_t> records = db_.CurrentPage()->Algorithm.Used();
    const TSearchPlace start{static_cast<int32_t>(edit_.Offset), estr_.Caret(), edit_.EditingLink};
    const std::optional<TSearchPlace> place =
        again ? services_.Search.SearchAgain(records, start) : services_.Search.Find(records, start);
    if (place) ShowPlace(place->Offset, place->Caret, place->Link);
}

void TEditor::Find() { Search(false); }
void TEditor::SearchAgain() { Search(true); }

void TEditor::ShowPlace(int32_t offset, int caret, bool link) {
    LoadCursor(static_cast<uint32_t>(std::max(offset, 0)));
    edit_.EditingLink = link && edit_.Kind == ObjKind::Condition;
    LoadEdit(false);
    estr_.SetCaret(caret);
    ScrollToCaret();
    host_.Invalidate();
}

void TEditor::ShowError(int objectOffset, int caret, bool linkError) {
    if (HasPage()) ShowPlace(objectOffset, caret, linkError);
}

void TEditor::Undo() {
    if (!CanEdit()) return;
    CommitEdit(true);
    ClearSelections();
    int32_t offset = 0, caret = 1;
    if (!Buffer().PopUndo(offset, caret)) return;
    LoadCursor(static_cast<uint32_t>(std::max(offset, 0)));
    LoadEdit(false);
    estr_.SetCaret(caret);
    host_.Scrolled();
    MarkChanged();
    host_.Invalidate();
}

bool TEditor::CanUndo() const { return HasPage() && !Buffer().Undo.IsEmpty(); }

// ---------------------------------------------------------------- execution point

void TEditor::ShowExecutionPoint(int offset, bool error) {
    if (!Ready()) return;
    // Marks combine by bits: a sum would carry into the next mark's bits.
    baseMarks_ = error ? MarkBit::ErrorColor : 0;
    prevExecPoint_ = execPoint_;
    execPoint_ = offset;
    if (offset < 0) {
        LoadEdit(false);
        host_.Invalidate();
        return;
    }
    LoadCursor(static_cast<uint32_t>(offset));
    LoadEdit(true);
    ScrollIntoView(edit_.Column, edit_.Row, 1, edit_.Text, edit_.Side);
    host_.Invalidate();
}

void TEditor::EndExecutionDisplay() {
    execPoint_ = prevExecPoint_ = -1;
    baseMarks_ = 0;
    SetEditable(true);
    if (HasPage()) LoadEdit(false);
    host_.Invalidate();
}

// ---------------------------------------------------------------- mouse

namespace {

// Where a text of Length characters starts when placed by Side at a point.
int TextLeft(int pointX, int side, int length, int xWidth, int cellWidth) {
    return pointX + (side - 1) * (xWidth * length) / 2 + (cellWidth / 4) * side;
}

} // namespace

TEditor::TTextHit TEditor::TextHitAt(const TPObj& r, int x, int y) const {
    const int cw = view_.CellWidth, ch = view_.CellHeight, xw = view_.XWidth, half = view_.HalfXWidth;
    const int left = Buffer().ScrollColumn, top = Buffer().ScrollRow;
    const auto box = [&](int column, int row, int side, const std::string& text, int from) -> std::optional<int> {
        const int py = (row - top) * ch;
        const int x0 = TextLeft((column - left) * cw, side, static_cast<int>(text.size()), xw, cw);
        const int end = x0 + xw * static_cast<int>(text.size()) + half;
        if (y < py || y > py + ch || x > end || x < (from == INT32_MIN ? x0 - half : from)) return std::nullopt;
        return x0;
    };
    TTextHit hit;
    switch (r.Kind()) {
    case ObjKind::Condition:
        hit.X0 = box(r.Column(), r.Row(), 0, r.Text(), INT32_MIN);
        if (!hit.X0) {
            hit.X0 = box(r.EndColumn(), r.ExtentRow(), r.Side(), r.Link(), INT32_MIN);
            hit.Link = hit.X0.has_value();
        }
        break;
    case ObjKind::Field: hit.X0 = box(r.Column(), r.Row(), 0, r.Text(), INT32_MIN); break;
    case ObjKind::Jump:
        hit.X0 = box(r.EndColumn(), r.ExtentRow(), r.Side(), r.Link(), INT32_MIN);
        hit.Link = true;
        break;
    case ObjKind::Label:
    case ObjKind::Vertex: hit.X0 = box(r.Column(), r.Row(), r.Side(), r.Text(), INT32_MIN); break;
    case ObjKind::Setter: {
        const int px = (r.Column() - left) * cw, py = (r.Row() - top) * ch;
        if (x >= px - kSetterHalfCells * cw && x <= px + kSetterHalfCells * cw && y >= py && y <= py + ch)
            hit.X0 = px;
        break;
    }
    case ObjKind::Text:
    case ObjKind::TextHead:
        // From the view's left edge, so a click left of an indented line still finds it.
        hit.X0 = box(0, r.Row(), 1, r.Text(), 0);
        break;
    }
    return hit;
}

bool TEditor::HitTestText(int x, int y, TShift shift) {
    if (!Ready() || (selector_.WholeChains() && selector_.Count() > 0) || shift != TShift::Left) return false;
    CommitEdit(false);
    estr_.ClearSelection();
    TPObj r(db_.CurrentPageVar());
    r.Decode();
    do {
        const TTextHit hit = TextHitAt(r, x, y);
        if (!hit.X0) continue;
        LoadCursor(r.Offset());
        edit_.EditingLink = hit.Link && edit_.Kind == ObjKind::Condition;
        LoadEdit(false);
        if (view_.XWidth > 0) estr_.SetCaret(static_cast<int>(Arithmetic::RoundHalfEven(x - *hit.X0, view_.XWidth)) + 1);
        ScrollToCaret();
        host_.Invalidate();
        return true;
    } while (r.NextObject());
    host_.Invalidate();
    return false;
}

int32_t TEditor::HitTestBranch(int x, int y) {
    if (!Ready()) return -1;
    const int cw = view_.CellWidth, ch = view_.CellHeight;
    const int left = Buffer().ScrollColumn, top = Buffer().ScrollRow;
    TPObj r(db_.CurrentPageVar());
    r.Decode();
    do {
        if (r.Kind() != ObjKind::Condition && r.Kind() != ObjKind::Jump) continue;
        const int ex = (r.EndColumn() - left) * cw, ey = (r.ExtentRow() - top) * ch;
        if (x > ex - cw / 2 && x < ex + cw / 2 && y > ey && y < ey + ch) {
            branchDrag_ = true;
            return static_cast<int32_t>(r.Offset());
        }
        if (r.Kind() != ObjKind::Condition) continue;
        const int px = (r.Column() - left) * cw, py = (r.Row() - top) * ch, w = r.Cells() * cw;
        if (x > px - w && x < px + w && y > py && y < py + ch) {
            branchDrag_ = r.Vector().empty();
            return static_cast<int32_t>(r.Offset());
        }
    } while (r.NextObject());
    return -1;
}

bool TEditor::AltClickBranch(int x, int y) {
    if (!CanEdit()) return false;
    CommitEdit(false);
    ClearSelections();
    const int32_t offset = HitTestBranch(x, y);
    if (offset < 0) {
        host_.Invalidate();
        return false;
    }
    LoadCursor(static_cast<uint32_t>(offset));
    if (edit_.Kind == ObjKind::Condition) {
        edit_.EditingLink = true;
        LoadEdit(false);
    } else {
        LoadEdit(false);
    }
    estr_.SetCaret(1);
    host_.Invalidate();
    return true;
}

void TEditor::MouseDown(int x, int y, TMouseButton button, TShift shift) {
    if (!Ready()) return;
    CommitEdit(true);
    // Shift+Ctrl+Alt+left places a vertex: only a plain Shift+left is the selector's band.
    const bool chord = Has(shift, TShift::Ctrl) || Has(shift, TShift::Alt);
    if (Mode() == 3 || (Mode() == 0 && !chord)) {
        const TSelectorPress press = selector_.MouseDown(x, y, button, shift);
        switch (press.Event) {
        case TSelectorEvent::BandStarted: host_.Invalidate(); return;
        case TSelectorEvent::Dropped:
            edit_.Offset = press.DropOffset;
            MarkChanged();
            EndPlacement(false);
            return;
        case TSelectorEvent::Cancelled: EndPlacement(true); return;
        case TSelectorEvent::Cleared: host_.Invalidate(); return;
        case TSelectorEvent::None: break;
        }
    }
    if (Mode() == 3 || button != TMouseButton::Left) return;
    dragOrigin_ = {x, y};
    if (shift == TShift::Left && HitTestText(x, y, shift)) {
        moveDrag_ = Mode() == 0;
        return;
    }
    if (Mode() == 0 && ((shift == TShift::Left && selector_.WholeChains() && selector_.Count() > 0) ||
                        shift == (TShift::Ctrl | TShift::Left))) {
        moveDrag_ = true;
        return;
    }
    if (shift == TShift::Left) {
        scrollDrag_ = true;
        host_.SetCursorShape(TCursorShape::SizeAll);
        return;
    }
    if (shift == (TShift::Alt | TShift::Left))
        AltClickBranch(x, y);
    else if (shift == (TShift::Shift | TShift::Alt | TShift::Ctrl | TShift::Left))
        PlaceVertexAt(x, y);
}

void TEditor::MouseMove(int x, int y, TShift shift) {
    if (!Ready()) return;
    ShowSetterHint(x, y, shift);
    const int cw = view_.CellWidth, ch = view_.CellHeight;
    if (moveDrag_) {
        if (Mode() == 0 && (shift == TShift::Left || shift == (TShift::Ctrl | TShift::Left))) {
            const int dx = (x - dragOrigin_.X) / cw, dy = (y - dragOrigin_.Y) / ch;
            if (dx != 0 || dy != 0) {
                MoveSelection(dx, dy);
                dragOrigin_.X += dx * cw;
                dragOrigin_.Y += dy * ch;
            }
            return;
        }
        moveDrag_ = false;
    }
    if ((Mode() == 0 || Mode() == 3) && selector_.MouseMove(x, y, shift)) {
        host_.Invalidate();
        return;
    }
    if (branchDrag_ && shift == (TShift::Alt | TShift::Left))
        BranchDrag(x, y);
    else if (scrollDrag_ && Has(shift, TShift::Left) && Mode() <= 2)
        ScrollDrag(x, y);
}

void TEditor::BranchDrag(int x, int y) {
    if (edit_.Kind != ObjKind::Condition && edit_.Kind != ObjKind::Jump) return;
    const int cw = view_.CellWidth, ch = view_.CellHeight;
    const int left = Buffer().ScrollColumn, top = Buffer().ScrollRow;
    if (edit_.Kind == ObjKind::Condition && edit_.Vector.empty()) {
        const int px = (edit_.Column - left) * cw, py = (edit_.Row - top) * ch;
        const int w = TextCells(static_cast<int>(edit_.Text.size())) * cw;
        if (x > px - w && x < px + w && y > py && y < py + ch) {
            // Inside the box the exit follows the mouse to the nearer edge.
            if (x < px && edit_.Side > 0) EditVector(-1, 0);
            if (x >= px && edit_.Side <= 0) EditVector(1, 0);
            return;
        }
    }
    EditVector(static_cast<int>(Arithmetic::RoundHalfEven(x, cw)) - (edit_.EndColumn - left),
               static_cast<int>(Arithmetic::RoundHalfEven(y - ch / 2, ch)) - (edit_.ExtentRow - top));
}

void TEditor::ScrollDrag(int x, int y) {
    const int cw = view_.CellWidth, ch = view_.CellHeight;
    const int dx = (x - dragOrigin_.X) / cw, dy = (y - dragOrigin_.Y) / ch;
    if (dx == 0 && dy == 0) return;
    dragOrigin_.X += dx * cw;
    dragOrigin_.Y += dy * ch;
    TP0& buffer = Buffer();
    // The page follows the mouse.
    buffer.ScrollColumn = std::clamp(buffer.ScrollColumn - dx, 0, kMaxColumn);
    buffer.ScrollRow = std::clamp(buffer.ScrollRow - dy, 0, kMaxScrollRow);
    host_.Scrolled();
    host_.Invalidate();
}

void TEditor::ShowSetterHint(int x, int y, TShift shift) {
    if (shift == TShift::None) {
        const int cw = view_.CellWidth, ch = view_.CellHeight;
        const int left = Buffer().ScrollColumn, top = Buffer().ScrollRow;
        TPObj r(db_.CurrentPageVar());
        r.Decode();
        do {
            if (r.Kind() != ObjKind::Setter) continue;
            const int px = (r.Column() - left) * cw, py = (r.Row() - top) * ch;
            if (x > px - kSetterHalfCells * cw && x < px + kSetterHalfCells * cw && y > py && y < py + ch) {
                host_.ShowHint(services_.Setter.SummaryText(r));
                return;
            }
        } while (r.NextObject());
    }
    host_.ShowHint({});
}

void TEditor::MouseUp(int x, int y, TMouseButton button, TShift shift) {
    if (!Ready()) return;
    if (selector_.MouseUp(x, y, button, shift)) host_.Invalidate();
    if (button != TMouseButton::Left) return;
    if (branchDrag_ || scrollDrag_) host_.SetCursorShape(TCursorShape::Default);
    branchDrag_ = scrollDrag_ = moveDrag_ = false;
}

// ---------------------------------------------------------------- painting

TDrawnObject TEditor::CursorDrawing() const {
    TDrawnObject o;
    o.Kind = edit_.Kind;
    o.Column = edit_.Column;
    o.Row = edit_.Row;
    o.EndColumn = edit_.EndColumn;
    o.EndRow = edit_.ExtentRow;
    o.Text = IsTextLine() ? RightTrimmed(edit_.Text) : edit_.Text;
    o.Link = edit_.Link;
    o.Side = edit_.Side;
    o.Vector = edit_.Vector;
    o.Flags = edit_.Flags;
    o.SetterPage = edit_.SetterPage;
    o.TextFollows = edit_.Cursor.KindAfter(edit_.Offset) == ObjKind::Text;
    return o;
}

void TEditor::DrawCursorObject(TWObj& painter, ICanvas& canvas) {
    painter.Color = view_.Colors.Edit;
    painter.DrawObject(CursorDrawing(), edit_.MinRow, edit_.MaxRow, IsTextLine() ? 0 : cursorMarks_);
    if (!estr_.HasSelection() || !estr_.IsBound()) return;
    // Selected characters again, in the selection colours over the text.
    const std::string& text = estr_.Text();
    const int first = std::clamp(estr_.SelectionFirst(), 1, static_cast<int>(text.size()) + 1);
    const int last = std::clamp(estr_.SelectionLast(), first - 1, static_cast<int>(text.size()));
    if (last < first) return;
    const bool bold = !edit_.EditingLink && (edit_.Flags & ObjFlag::Macro) && !IsTextLine();
    canvas.SetFont(FontPixelSize(view_.CellHeight), bold);
    const int x = estr_.TextX(canvas, view_.CellWidth, Buffer().ScrollColumn) +
                  canvas.TextWidth(text.substr(0, static_cast<size_t>(first - 1)));
    canvas.SetFontColor(view_.Colors.Selected);
    canvas.SetBrush(view_.Colors.SelectedTextBackground);
    canvas.TextOut({x, (estr_.Row - Buffer().ScrollRow) * view_.CellHeight + TextTopInCell(view_.CellHeight)},
                   text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

void TEditor::Paint(ICanvas& canvas, bool withCursor) {
    if (!Ready()) return;
    selector_.ResetMarkScan();
    paintView_.RecordHook = [&](const TPObj& record, TWObj& painter) {
        const char mark = selector_.MarkOf(record.Offset());
        if (mark == 'P')
            painter.Color = view_.Colors.PrePaste;
        else if (mark == 'S')
            painter.Color = view_.Colors.Selected;
        painter.Marks = MarksAt(record.Offset());
        if (!withCursor || record.Offset() != edit_.Offset || selector_.Placing()) return false;
        DrawCursorObject(painter, canvas);
        return true;
    };
    paintView_.Paint(canvas);
    paintView_.RecordHook = nullptr;
}

TRect TEditor::CaretRect(ICanvas& measure) const {
    if (!Ready() || !caretShown_ || !estr_.IsBound() || !estr_.Enabled() || Mode() != 0) return {};
    const int ch = view_.CellHeight;
    measure.SetFont(FontPixelSize(ch), !IsTextLine() && !edit_.EditingLink && (edit_.Flags & ObjFlag::Macro));
    const int x = estr_.CaretX(measure, view_.CellWidth, Buffer().ScrollColumn);
    const int y = (estr_.Row - Buffer().ScrollRow) * ch;
    return {x, y + 2, x + std::max(ch / 8, 1), y + ch - 2};
}

TScrollBars TEditor::ScrollBars() const {
    if (!Ready()) return {};
    // The paint box holds one column more than the visible ones.
    return {std::max(kMaxColumn - view_.VisibleColumns, 0), Buffer().ScrollColumn,
            view_.ScrollRowMax(), Buffer().ScrollRow};
}

void TEditor::Blink() {
    if (!Ready() || edit_.Kind == ObjKind::Setter) return;
    caretShown_ = !caretShown_;
    host_.InvalidateCaret();
}

} // namespace zk
