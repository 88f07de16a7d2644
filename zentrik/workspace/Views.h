#pragma once
#include "Canvas.h"

#include <optional>
#include <string>

namespace zk {

class ICanvas;
class IPrintableView;
class TIniFile;

// Mouse buttons and modifier keys held during a mouse event, as a set.
enum class TShift : unsigned { None = 0, Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16 };
constexpr TShift operator|(TShift a, TShift b) {
    return static_cast<TShift>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool Has(TShift set, TShift keys) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(keys)) == static_cast<unsigned>(keys);
}
enum class TMouseButton { Left, Right, Middle };

enum class TCursorShape { Default, SizeAll, SplitH };

// The scroll bars as a view wants them after painting.
struct TScrollBars {
    int HorizontalMax = 0, HorizontalPosition = 0;
    int VerticalMax = 0, VerticalPosition = 0;
    bool operator==(const TScrollBars&) const = default;
};

// What a view asks of the paint box that shows it.
class IViewHost {
public:
    virtual ~IViewHost() = default;
    // The view must be painted again from the model.
    virtual void Invalidate() = 0;
    // Only the caret changed: the paint box repaints where it was and where it is now.
    virtual void InvalidateCaret() = 0;
    // The page's scroll origin changed (the page holds it): scroll bars follow.
    virtual void Scrolled() = 0;
    virtual void SetCursorShape(TCursorShape shape) = 0;
    // An empty text hides the hint.
    virtual void ShowHint(const std::string& text) = 0;
};

// The commands both views take: the algorithm editor and the data table. Until a view is
// bound the controller holds the null view below, which does nothing and says no.
class IView {
public:
    virtual ~IView() = default;

    virtual void CommitEdit() {}
    virtual void ClearTextSelection() {}
    virtual void Undo() {}
    virtual bool CanUndo() const { return false; }
    virtual void Find() {}
    virtual void SearchAgain() {}
    virtual void DeleteSelected() {}
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void Paste() {}
    virtual bool CanCut() const { return false; }
    virtual bool CanPaste() const { return false; }
    virtual void EnableDisable() {}
    virtual void KeyPress(char) {}
    virtual void BackspaceKey() {}
    virtual void DeleteKey() {}
    virtual void EnterKey() {}
    virtual void TabKey() {}
    virtual void HomeKey() {}
    virtual void EndKey() {}
    virtual void EscapeKey() {}
    virtual void LeftKey() {}
    virtual void RightKey() {}
    virtual void UpKey() {}
    virtual void DownKey() {}
    virtual void ShiftLeftKey() {}
    virtual void ShiftRightKey() {}
    virtual void ShiftUpKey() {}
    virtual void ShiftDownKey() {}
    virtual void ShiftHomeKey() {}
    virtual void ShiftEndKey() {}
    // Mouse input in view pixels, with the buttons and keys held.
    virtual void MouseDown(int /*x*/, int /*y*/, TMouseButton, TShift) {}
    virtual void MouseMove(int /*x*/, int /*y*/, TShift) {}
    virtual void MouseUp(int /*x*/, int /*y*/, TMouseButton, TShift) {}
    // Asks for a repaint; the painting itself comes with PaintOn.
    virtual void Paint() {}
    virtual void PaintOn(ICanvas&) {}
    // The overlays the paint box draws last, inverting what is under them: the caret (empty
    // when none shows; Measure has the view's font) and a rubber band.
    virtual TRect CaretRect(ICanvas& /*measure*/) const { return {}; }
    virtual std::optional<TRect> Band() const { return std::nullopt; }
    virtual TScrollBars ScrollBars() const { return {}; }
    // The view as print and metafile output see it; nothing when it cannot be printed.
    virtual IPrintableView* Printable() { return nullptr; }
    // Redraws the page from the model.
    virtual void Refresh() {}
    virtual void Show() {}
    virtual void ShowCurrentObject() {}
    virtual void ShowCursorObject() {}
    virtual void BlinkCaret() {}
    // Leaves the current page before another becomes current, and takes the new one.
    virtual void LeavePage() {}
    virtual void TakePage() {}
};

// The algorithm editor's further commands and the queries of the menu state.
class IAlgorithmView : public IView {
public:
    enum class TInsert { Text, Vertex, Field, Label, Condition, JmpVector, Setter };

    virtual void Insert(TInsert) {}
    virtual bool CanInsert(TInsert) const { return false; }
    virtual void ToggleAsMacro() {}
    virtual void ToggleLongBranch() {}
    virtual void EditObject() {}
    virtual void ShiftEnterKey() {}
    virtual void AddDeleteStopPoint() {}
    virtual void DeleteAllStopPoints() {}
    virtual bool IsStopPointCommandEnabled() const { return false; }
    virtual void SetReadOnly(bool) {}
    // Takes back a pasted fragment still being placed; called before every save and close.
    virtual void CancelPlacement() {}
    // The kind letter of the object under the cursor, 0 when there is none.
    virtual char CursorKind() const { return 0; }
    virtual int EnableDisableIndex() const { return 0; }
    virtual int OperationIndex() const { return 0; }
    // The in-place editor's column, -1 when no line is edited.
    virtual int Column() const { return -1; }
    virtual void ChainUp() {}
    virtual void ChainDown() {}
    virtual void PageStart() {}
    virtual void PageEnd() {}
    virtual void NudgeLeft() {}
    virtual void NudgeRight() {}
    virtual void NudgeUp() {}
    virtual void NudgeDown() {}
    virtual void InsertRowAbove() {}
    virtual void InsertRowBelow() {}
    virtual void EditVector(int /*dx*/, int /*dy*/) {}
    // A name or link to the other side; on a condition's text, its link taken up for editing.
    virtual void Mirror() {}
    virtual bool CanMirror() const { return false; }
    // Text entered at the caret, in macro form when asked (the cliche window).
    virtual void EnterText(const std::string&, bool /*macro*/) {}
    // A name in macro form for the vertex or label under the cursor, in place of its whole
    // name (the interrupt-vector items).
    virtual void EnterName(const std::string&) {}
    // The failing place of a compile: caret, cursor object and its link-editing flag.
    virtual void ShowError(int /*objectOffset*/, int /*caret*/, bool /*linkError*/) {}
    virtual void ShowExecutionPoint(int /*position*/, bool /*stoppedByError*/) {}
    virtual void ClearExecutionPoint() {}
};

// The data table's further commands.
class IDataTableView : public IView {
public:
    virtual void InsertKey() {}
    virtual void ShiftTabKey() {}
    virtual void SetCaret(int) {}
    // The column widths in the project desktop file.
    virtual void SaveWidths(TIniFile&) {}
    virtual void LoadWidths(const TIniFile&) {}
};

} // namespace zk
