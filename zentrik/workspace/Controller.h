#pragma once
#include "DBPages.h"
#include "Placement.h"
#include "RFile.h"
#include "Views.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zk {

class IFamilyOperations;
class TAlgorithmTools;
class TDB;
class TFileGroup;
class TIniFile;
class TPg;

// What the controller needs of the main window itself.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Reads the language (and sets it) and gives the AutoLoad name, empty when none.
    virtual std::string ReadSettings() = 0;
    // Whether the AutoLoad name read stays for the next start while no project is open: its
    // project could not be opened for no fault of its own, until the user closes one.
    virtual void KeepAutoLoad(bool keep) = 0;
    virtual TPlacement Placement() const = 0;
    virtual void SetPlacement(const TPlacement& placement) = 0;
    virtual TPlacement DefaultPlacement() const = 0;
    // Asks the window to close again: a close request that came while a command pumped events.
    virtual void RequestClose() = 0;
};

// Printing on the printer the print dialog set up.
class IPrinting {
public:
    virtual ~IPrinting() = default;
    // On the printer, or into File (a PDF) when one is given.
    virtual void Print(IPrintableView& view, const std::string& file) = 0;
};

// A modal dialog the controller opens: the environment options.
class IModalDialog {
public:
    virtual ~IModalDialog() = default;
    virtual void Execute() = 0;
};

// Commands of the debugging layout, handed to the processor family.
enum class TDebugCommand { Reset, Run, Stop, TraceInto, TraceOver, TraceOut, ResetChip, GenerateChipFile };

// Stands between the main window's handlers and the editor, the data table, the page document
// and the processor family: checks that a project is open and the mode allows the command,
// commits the edit in place, routes by view and refreshes the menu state.
class TController {
public:
    enum : uint8_t { kEditing = 0, kSimulating = 1, kMonitor = 2, kDragging = 3, kNoProject = 4 };

    TController(TDB& db, IUi& ui, IPageTabs& tabs, ICaption& caption, IFamilyOperations& family,
                TAlgorithmTools& tools, IMainWindow& window);

    uint8_t View = 1;   // 1 algorithm, 0 data table
    uint8_t Mode = kNoProject;

    // The views; the null views stand until real ones are bound.
    void BindViews(IAlgorithmView* algorithm, IDataTableView* dataTable);
    void BindPrinting(IPrinting* printing) { printing_ = printing; }
    void BindEnvironmentOptions(IModalDialog* dialog) { environmentOptions_ = dialog; }
    IAlgorithmView& Editor() { return *editor_; }
    // The view of View: the editor or the data table.
    IView& CurrentView();
    IDataTableView& DataTable() { return *dataTable_; }
    TRFile& RFile() { return rfile_; }
    TDBPages& Pages() { return pages_; }
    bool IsOpen() const;

    // Commands with their own logic.
    void CommitEdit();
    void ClearTextSelection();
    void NewProject();
    void Open();
    void Save();
    void SaveAs();
    // False when a page was not saved.
    bool SaveAll();
    void Compile();
    void RunWithSimulator();
    bool RunWithChip();
    bool RunWithMonitorChip();
    // The window's handler of both Run-on-chip controls: on success the debugging layout and
    // the monitor.
    void StartMonitorChip();
    void CloseSimulator();
    void SelectChip();
    void EnableDisable();
    void AddDeleteStopPoint();
    void DeleteAllStopPoints();
    void ToggleView();
    void ShowView();
    void ShowErrorObject(TPg& page, int algorithmView, int objectOffset, int caret, bool linkError);
    void ShowExecutionPoint(int position, TPg& page, bool stoppedByError);
    void CloseCommand();
    bool ClosePage();
    void CloseProject();
    // True when the window may close.
    bool CloseQuery();
    void Startup();
    bool PageChanging();
    void PageChanged();
    void Print();
    void PrintToMetafile();
    void BlinkCaret();
    void DebugCommand(TDebugCommand command);
    // The environment options dialog, then the view repaints and the menus follow.
    void EnvironmentOptions();

    // Routing commands.
    void Undo();
    void Find();
    void SearchAgain();
    void DeleteSelected();
    void Copy();
    void Cut();
    void Paste();
    void Insert(IAlgorithmView::TInsert kind);
    void ToggleAsMacro();
    void ToggleLongBranch();
    void Mirror();
    void EditObject();
    void KeyPress(char c);
    void BackspaceKey();
    void DeleteKey();
    void EnterKey();
    void TabKey();
    void HomeKey();
    void EndKey();
    void ShiftEnterKey();
    void InsertKey();
    void ShiftTabKey();
    void EscapeKey();
    void LeftKey();
    void RightKey();
    void ShiftLeftKey();
    void ShiftRightKey();
    void UpKey();
    void DownKey();
    void ShiftUpKey();
    void ShiftDownKey();
    void ShiftHomeKey();
    void ShiftEndKey();
    void MouseDown(int x, int y, TMouseButton button, TShift shift);
    void MouseMove(int x, int y, TShift shift);
    void MouseUp(int x, int y, TMouseButton button, TShift shift);
    // Asks the current view to repaint itself.
    void Paint();
    // The current view paints on Canvas (the window's paint event).
    void PaintOn(ICanvas& canvas);
    void RefreshViews();
    void ShowCurrentObject();
    void ShowCursorObject();
    // The editor's own keys of the keyboard map: a project open, View 1 and Mode 0.
    void EditorKey(const std::function<void(IAlgorithmView&)>& action);
    // Text inserted at the editor's caret, in macro form when asked (the cliche window), and
    // an interrupt vector's name for the vertex or label under the cursor: only where the
    // algorithm can be edited (a project open, Mode 0, the algorithm view); a beep elsewhere.
    void EnterText(const std::string& text, bool macro);
    void EnterName(const std::string& name);

    // Queries of the menu state.
    bool CanUndo() const;
    bool IsStopPointCommandEnabled() const;
    bool CursorIsTarget() const;
    bool CanEdit() const;
    // Gathers the state and refreshes the menus and status panels.
    void UpdateMenus();

    // Scrolling; the origin never goes below 0 and the view repaints.
    void Scroll(int dColumn, int dRow);
    void ScrollToColumn(int position);
    void ScrollToRow(int position);

    // The project desktop file.
    std::string DesktopFileName() const;
    void SaveDesktop();
    bool LoadDesktop();

private:
    bool InModes(unsigned modes) const;
    // An editor key that enters text: a beep where the algorithm cannot change.
    void TypeIn(const std::function<void(IAlgorithmView&)>& action);
    // Runs the command for the algorithm view or the data table by View when a project is open
    // and the mode is one of Modes; either action may be missing.
    void Route(unsigned modes, const std::function<void(IAlgorithmView&)>& algorithm,
               const std::function<void(IDataTableView&)>& dataTable, bool refresh = true);
    // A command that may pump events: a close request meanwhile is carried out on return.
    void Pumping(const std::function<void()>& command);
    void SelectTab(int tab);
    bool SaveChangedPages();
    void SaveWith(bool (TRFile::*save)());
    // Saves the project, then compiles it; a save that fails or is cancelled ends the command.
    void SaveAndCompile();
    // Both views take the page that became current.
    void TakePage();
    // After the last page closed: no chip, the document commands disabled, the bare caption.
    void NoProjectLeft();
    // Writes a picture of the current page into the file Name through Write: it replaces no
    // page and is no more open than the page; a failure is shown.
    void WritePicture(const std::string& name, const std::function<void(TFileGroup& output)>& write);

    // What the page tabs ask of the controller and the family.
    class TPageOwner final : public IPageOwner {
    public:
        explicit TPageOwner(TController& controller) : controller_(controller) {}
        void LoadDesktop() override { controller_.LoadDesktop(); }
        void ClearChip() override;
        void PageOpened() override { controller_.Mode = kEditing; }
        void AllPagesClosed() override { controller_.NoProjectLeft(); }

    private:
        TController& controller_;
    };

    TDB& db_;
    IUi& ui_;
    ICaption& caption_;
    IFamilyOperations& family_;
    TAlgorithmTools& tools_;
    IMainWindow& window_;
    TPageOwner owner_{*this};
    TDBPages pages_;
    TRFile rfile_;
    IAlgorithmView nullEditor_;
    IDataTableView nullDataTable_;
    IAlgorithmView* editor_ = &nullEditor_;
    IDataTableView* dataTable_ = &nullDataTable_;
    IPrinting* printing_ = nullptr;
    IModalDialog* environmentOptions_ = nullptr;
    int pumping_ = 0;
    bool closePending_ = false;
};

} // namespace zk
