#pragma once
#include "DataTable.h"
#include "EditorHost.h"
#include "Print.h"
#include "Views.h"

#include <string>

namespace zk {

class IUi;
class TWPage;

// The data table's search dialog: edits the text and the case flag; false when cancelled,
// which an empty text counts as.
class ITableSearchDialog {
public:
    virtual ~ITableSearchDialog() = default;
    virtual bool Execute(std::string& text, bool& caseSensitive) = 0;
};

// The data table as print and metafile output see it: every row from the top, each cell as
// written (a pending edit included), in the page view's colours.
class TDataTablePrint final : public IPrintableView {
public:
    TDataTablePrint(TDataTable& table, const TPageColors& colors) : table_(table), colors_(colors) {}
    // Returns the table's last row.
    int PaintPage(ICanvas& canvas, const TCellGeometry& cells) override;

private:
    TDataTable& table_;
    const TPageColors& colors_;
};

// The data table as the controller's second view: the commands go to the table, which
// paints with the page view's cells and colours; after each command the cursor's line is
// brought into view and the grid painted again. The grid never scrolls sideways.
class TDataTableView final : public IDataTableView {
public:
    TDataTableView(TDataTable& table, TWPage& page, IEditorHost& host, IUi& ui);

    void BindSearchDialog(ITableSearchDialog* dialog) { dialog_ = dialog; }
    TDataTable& Table() { return table_; }

    void CommitEdit() override { table_.CommitEdit(); }
    void ClearTextSelection() override;
    void Undo() override;
    bool CanUndo() const override { return table_.CanUndo(); }
    void Find() override;
    void SearchAgain() override;
    void DeleteSelected() override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    bool CanCut() const override;
    bool CanPaste() const override;
    void EnableDisable() override;
    void KeyPress(char c) override;
    void BackspaceKey() override;
    void DeleteKey() override;
    void EnterKey() override;
    void TabKey() override;
    void HomeKey() override;
    void EndKey() override;
    void EscapeKey() override;
    void LeftKey() override;
    void RightKey() override;
    void UpKey() override;
    void DownKey() override;
    void ShiftLeftKey() override;
    void ShiftRightKey() override;
    void ShiftUpKey() override;
    void ShiftDownKey() override;
    void ShiftHomeKey() override;
    void ShiftEndKey() override;
    void InsertKey() override;
    void ShiftTabKey() override;
    void MouseDown(int x, int y, TMouseButton button, TShift shift) override;
    void MouseMove(int x, int y, TShift shift) override;
    void MouseUp(int x, int y, TMouseButton button, TShift shift) override;
    void Paint() override { host_.Invalidate(); }
    void PaintOn(ICanvas& canvas) override;
    IPrintableView* Printable() override { return &print_; }
    void Refresh() override { host_.Invalidate(); }
    void Show() override { CursorInView(); }
    void ShowCurrentObject() override { CursorInView(); }
    void ShowCursorObject() override { CursorInView(); }
    void BlinkCaret() override;
    void LeavePage() override { table_.StorePageCursor(); }
    void TakePage() override;
    // The cell where a declaration failed, with the caret there.
    void SetCaret(int caret) override;
    void SaveWidths(TIniFile& settings) override { table_.SaveWidths(settings); }
    void LoadWidths(const TIniFile& settings) override { table_.LoadWidths(settings); }

    // The caret's rectangle as the grid was painted last; empty while it is off, outside
    // Mode 0 or without a page.
    TRect CaretRect(ICanvas& measure) const override;
    bool CaretShown() const { return caretShown_; }
    // Up and down only: the grid never scrolls sideways.
    TScrollBars ScrollBars() const override;

private:
    TTableMetrics Metrics() const;
    // A command that may move the cursor: its line is brought into view, the caret shows.
    void Command(void (TDataTable::*command)());
    void CursorInView();
    void Search(const std::string& text, bool caseSensitive);

    TDataTable& table_;
    TWPage& page_;
    IEditorHost& host_;
    IUi& ui_;
    TDataTablePrint print_;
    ITableSearchDialog* dialog_ = nullptr;
    bool caretShown_ = true;
};

} // namespace zk
