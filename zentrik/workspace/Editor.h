#pragma once
#include "EStr.h"
#include "EditorHost.h"
#include "Obj.h"
#include "PageView.h"
#include "Selector.h"
#include "Views.h"
#include "VectorEdit.h"
#include "Web.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zk {

class TDB;
class TP0;
class TWPage;

// Undo step names of the editor's commands; a run of pushes of one name is one step.
namespace UndoStep {
inline const std::string Key = "Key";
inline const std::string DeleteAt = "DeleteAt";
inline const std::string DeleteBefore = "DeleteBefore";
inline const std::string Move = "Move";
inline const std::string EditVector = "EditVector";
inline const std::string Mirror = "Mirror";
inline const std::string Unnamed;
} // namespace UndoStep

// The stand-ins the editor works with until the real dialogs and the processor family come.
struct TEditorServices {
    ISetterDialog& Setter;
    IChipCheck& Chip;
    IObjectSearch& Search;
};

// The algorithm editor: a cursor object on the current page with its text in the line
// editor, the commands of keys, menus and mouse, undo steps, the branch web kept in step
// and the painting of the page with the cursor, selection and execution marks.
// Each command checks its own preconditions and does nothing where it does not apply.
class TEditor final : public IAlgorithmView {
public:
    TEditor(TDB& db, TWPage& view, IEditorHost& host, TLineClipboard& clipboard, TEditorServices services);
    TEditor(const TEditor&) = delete;
    TEditor& operator=(const TEditor&) = delete;

    // --- state -----------------------------------------------------------------------
    const TEObj& CursorObject() const { return edit_; }
    TEStr& LineEditor() { return estr_; }
    const TEStr& LineEditor() const { return estr_; }
    TSelector& Selector() { return selector_; }
    TWeb& Web() { return web_; }
    bool Editable() const { return editable_; }
    uint8_t CursorMarks() const { return cursorMarks_; }
    int32_t ExecutionPoint() const { return execPoint_; }

    // --- page ------------------------------------------------------------------------
    void InitPage();
    void Refresh() override;
    void LoadEdit(bool replaceFirst);
    void CommitEdit(bool redraw);
    void CommitEdit() override { CommitEdit(false); }
    void SavePagePosition();
    void RestorePagePosition();
    void LeavePage() override;
    void TakePage() override;
    void Show() override { host_.Invalidate(); }
    void ShowCurrentObject() override { ScrollToCaret(); }
    void ShowCursorObject() override { ScrollToCaret(); host_.Invalidate(); }
    void SetEditable(bool editable);
    void SetReadOnly(bool readOnly) override { SetEditable(!readOnly); }

    // --- cursor motion ---------------------------------------------------------------
    bool PrevObject();
    bool NextObject();
    void UpKey() override;
    void DownKey() override;
    void LeftKey() override;
    void RightKey() override;
    void HomeKey() override;
    void EndKey() override;
    void ShiftUpKey() override { SelectStep(false); }
    void ShiftDownKey() override { SelectStep(true); }
    void ShiftLeftKey() override;
    void ShiftRightKey() override;
    void ShiftHomeKey() override;
    void ShiftEndKey() override;
    void ChainUp() override;
    void ChainDown() override;
    void PageStart() override;
    void PageEnd() override;
    void NudgeLeft() override { Nudge(-1, 0); }
    void NudgeRight() override { Nudge(1, 0); }
    void NudgeUp() override { Nudge(0, -1); }
    void NudgeDown() override { Nudge(0, 1); }
    bool ShiftRows(uint32_t offset, int rows);
    void InsertRowAbove() override;
    void InsertRowBelow() override;
    void ScrollIntoView(int column, int row, int caret, const std::string& text, int side);
    void ScrollToCaret();

    // --- insertion -------------------------------------------------------------------
    void Insert(TInsert kind) override;
    bool CanInsert(TInsert kind) const override;
    void InsertNextLine();
    void EnterKey() override { InsertNextLine(); }
    void InsertField();
    void InsertSetter();
    void InsertVertex();
    void InsertTextObject();
    void InsertLabel();
    void InsertCondition();
    void InsertJmpVector();
    void PlaceVertexAt(int x, int y);

    // --- editing ---------------------------------------------------------------------
    void KeyPress(char c) override;
    void DeleteAt();
    void DeleteBefore();
    void DeleteKey() override;
    void BackspaceKey() override { DeleteBefore(); }
    void EnterText(const std::string& text, bool macro) override;
    void EnterName(const std::string& name) override;
    void Mirror() override;
    bool CanMirror() const override { return MirrorAction() != TMirror::None; }
    void EditVector(int dx, int dy) override;
    void BeginLinkEdit();
    void ClearTextSelection() override { estr_.ClearSelection(); }

    // --- selection and fragments -----------------------------------------------------
    void DeleteSelected() override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void CancelSelection();
    void EscapeKey() override { CancelSelection(); }
    // Removes a fragment being placed; the controller calls it before a close or save.
    void CancelPlacement() override;
    void MoveSelection(int dx, int dy);
    bool CanCut() const override;
    bool CanPaste() const override;

    // --- flags, setters, search, undo ------------------------------------------------
    void AddDeleteStopPoint() override;
    void DeleteAllStopPoints() override;
    bool IsStopPointCommandEnabled() const override { return CanToggleStopPoint(); }
    bool CanToggleStopPoint() const;
    void EnableDisable() override;
    void ToggleAsMacro() override { ToggleFlag(ObjFlag::Macro); }
    void ToggleLongBranch() override { ToggleFlag(ObjFlag::LongBranch); }
    void EditObject() override;
    void EditSetterKey() { EditObject(); }
    void ShiftEnterKey() override { EditSetterKey(); }
    void Find() override;
    void SearchAgain() override;
    void Undo() override;
    bool CanUndo() const override;
    bool IsEnabled() const { return !(edit_.Flags & ObjFlag::Disabled); }
    bool IsOperationForm() const { return edit_.Flags & ObjFlag::Macro; }
    bool IsTarget() const { return edit_.Kind == ObjKind::Vertex || edit_.Kind == ObjKind::Label; }
    char CursorKind() const override;
    int EnableDisableIndex() const override { return IsEnabled() ? 0 : 1; }
    int OperationIndex() const override { return IsOperationForm() ? 1 : 0; }
    // The caret's column, for the status bar; -1 when no line is edited.
    int Column() const override;

    // --- execution point -------------------------------------------------------------
    void ShowExecutionPoint(int offset, bool error) override;
    void ClearExecutionPoint() override { EndExecutionDisplay(); }
    void EndExecutionDisplay();
    void ShowError(int objectOffset, int caret, bool linkError) override;

    // --- mouse -----------------------------------------------------------------------
    bool HitTestText(int x, int y, TShift shift);
    int32_t HitTestBranch(int x, int y);
    bool AltClickBranch(int x, int y);
    void MouseDown(int x, int y, TMouseButton button, TShift shift) override;
    void MouseMove(int x, int y, TShift shift) override;
    void MouseUp(int x, int y, TMouseButton button, TShift shift) override;

    // --- painting --------------------------------------------------------------------
    void Paint() override { host_.Invalidate(); }
    void PaintOn(ICanvas& canvas) override { Paint(canvas, true); }
    void Paint(ICanvas& canvas, bool withCursor);
    IPrintableView* Printable() override { return &printView_; }
    // The caret line in view pixels; empty when no caret shows.
    TRect CaretRect(ICanvas& measure) const override;
    std::optional<TRect> Band() const override { return selector_.Band(); }
    TScrollBars ScrollBars() const override;
    void Blink();
    void BlinkCaret() override { Blink(); }
    bool CaretShown() const { return caretShown_; }

private:
    enum class TMirror { None, LinkEdit, Flip };
    void OnSelectionOrCursor(const std::function<void()>& command);
    TMirror MirrorAction() const;
    // Where a click found an object's text: the text's left edge, and whether it was the link name.
    struct TTextHit {
        std::optional<int> X0;
        bool Link = false;
    };

    TP0& Buffer() const;
    bool HasPage() const;
    bool Ready() const;       // a page open and the algorithm view shown
    bool CanEdit() const;     // and editable in Mode 0
    bool CanType() const;     // and the line editor takes keys
    uint8_t Mode() const { return host_.Mode(); }
    void MarkChanged();
    void PushUndo(const std::string& name);
    void ClearSelections();
    // The cursor object from the record at Offset (kept inside the page).
    void LoadCursor(uint32_t offset);
    // The cursor object read again from its record, the caret kept.
    void ReloadCursor();
    void GoTo(uint32_t (TEditor::*where)() const);
    uint32_t PreviousChainHead() const;
    uint32_t NextChainHead() const;
    uint32_t FirstRecord() const;
    uint32_t LastRecord() const;
    bool Step(bool forward);
    void SelectStep(bool forward);
    void CaretCommand(void (TEStr::*command)());
    void Nudge(int dx, int dy);
    // Mode 3: arrows move the fragment being placed.
    bool MoveFragment(int dx, int dy);
    // Arrows move whole chains while they are selected.
    bool MovesChains(int dx, int dy);
    void InsertRows(int rows);
    // Writes the cursor object back when its record differs; false when it cannot be written.
    bool WriteCursor();
    // The cursor object as its record will hold it: edited texts trimmed.
    TEObj StoredObject() const;
    TEObj NewObject(char kind) const;
    // Commit, clear the selections and push an unnamed step.
    void BeginInsert(bool redraw);
    bool InsertAt(TEObj object, uint32_t offset);
    bool InsertAfterCursor(TEObj object);
    void InsertObject(TInsert kind, TEObj object);
    // A new line after a text line (split at the caret), else a new text block.
    void AddText();
    void FinishStructuralChange(bool replaceFirst);
    bool IsTextLine() const;
    // After the line editor acted: refit, mark changed, follow the caret.
    void LineEdited(bool changed);
    void JoinWithNext();
    void JoinWithPrevious();
    void CloseRowBelow();
    void Refit();
    bool EditingConditionText() const;
    bool EditsLineSelection(bool (TEStr::*command)());
    bool AllowsDeletion();
    void DeleteRanges(bool copy);
    void EndPlacement(bool cancelled);
    void ToggleFlag(uint16_t flag);
    void WriteFlags();
    void BuildMarks();
    uint8_t MarksAt(uint32_t offset) const;
    void Search(bool again);
    void ShowPlace(int32_t offset, int caret, bool link);
    TTextHit TextHitAt(const TPObj& record, int x, int y) const;
    void DrawCursorObject(TWObj& painter, ICanvas& canvas);
    TDrawnObject CursorDrawing() const;
    TBranchVector BranchVector() const;
    void TakeBranchVector(const TBranchVector& vector);
    void BranchDrag(int x, int y);
    void ScrollDrag(int x, int y);
    void ShowSetterHint(int x, int y, TShift shift);
    void FollowResize(int32_t recordOffset, int32_t difference);

    TDB& db_;
    TWPage& view_;
    IEditorHost& host_;
    TEditorServices services_;
    TEStr estr_;
    TWeb web_;
    TSelector selector_;
    TEObj edit_;
    TAlgorithmView paintView_;
    TAlgorithmView printView_;
    std::string loadedText_;   // the cursor object's text as its record holds it
    std::string loadedLink_;
    bool editable_ = true;
    bool caretShown_ = true;
    int32_t execPoint_ = -1;
    int32_t prevExecPoint_ = -1;
    uint8_t cursorMarks_ = 0;
    uint8_t baseMarks_ = 0;
    bool moveDrag_ = false;
    bool branchDrag_ = false;
    bool scrollDrag_ = false;
    TPoint dragOrigin_;
};

} // namespace zk
