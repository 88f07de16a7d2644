#include "Controller.h"

#include "AlgorithmForm.h"
#include "AlgorithmTools.h"
#include "DB.h"
#include "InstalledProject.h"
#include "Metafile.h"
#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "WPage.h"
#include "common/CodePage.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <filesystem>

namespace zk {

namespace {

constexpr unsigned Modes(std::initializer_list<int> modes) {
    unsigned mask = 0;
    for (int m : modes) mask |= 1u << m;
    return mask;
}

constexpr unsigned kMode0 = Modes({0});
constexpr unsigned kMode0Or3 = Modes({0, 3});
constexpr unsigned kMode0Or1 = Modes({0, 1});
constexpr unsigned kAnyButNoProject = Modes({0, 1, 2, 3});

constexpr int kCompiledSuccessfully = 9;
constexpr int kCloseProject = 23;

// A save before a compile was cancelled or failed (its box has been shown): the command ends.
struct ENotSaved {};

TPg* PageOnTab(const TDB& db, int tab) {
    for (int i = 0; i < db.PageCount(); ++i)
        if (db.Page(i)->TabIndex == tab) return db.Page(i);
    return nullptr;
}

void ClearStatus() {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage({});
}

} // namespace

TController::TController(TDB& db, IUi& ui, IPageTabs& tabs, ICaption& caption, IFamilyOperations& family,
                         TAlgorithmTools& tools, IMainWindow& window)
    : db_(db), ui_(ui), caption_(caption), family_(family), tools_(tools), window_(window),
      pages_(db, ui, tabs, caption, owner_), rfile_(db, ui, pages_) {}

void TController::TPageOwner::ClearChip() { controller_.family_.SetChipName({}); }

void TController::BindViews(IAlgorithmView* algorithm, IDataTableView* dataTable) {
    editor_ = algorithm ? algorithm : &nullEditor_;
    dataTable_ = dataTable ? dataTable : &nullDataTable_;
}

bool TController::IsOpen() const { return db_.CurrentPage() != nullptr; }

bool TController::InModes(unsigned modes) const { return (modes >> Mode) & 1u; }

IView& TController::CurrentView() {
    if (View == 1) return *editor_;
    return *dataTable_;
}

void TController::Route(unsigned modes, const std::function<void(IAlgorithmView&)>& algorithm,
                        const std::function<void(IDataTableView&)>& dataTable, bool refresh) {
    if (!IsOpen() || !InModes(modes)) return;
    if (View == 1) {
        if (algorithm) algorithm(*editor_);
    } else if (dataTable) {
        dataTable(*dataTable_);
    }
    if (refresh) UpdateMenus();
}

void TController::Pumping(const std::function<void()>& command) {
    ++pumping_;
    try {
        command();
    } catch (...) {
        --pumping_;
        throw;
    }
    if (--pumping_ == 0 && closePending_) {
        closePending_ = false;
        window_.RequestClose();
    }
}

void TController::CommitEdit() {
    if (!IsOpen() || Mode == kNoProject) return;
    editor_->CommitEdit();
    dataTable_->CommitEdit();
}

void TController::ClearTextSelection() {
    if (!IsOpen() || Mode != kEditing) return;
    editor_->ClearTextSelection();
    dataTable_->ClearTextSelection();
}

void TController::NewProject() {
    CommitEdit();
    ClearTextSelection();
    if (!pages_.NewPage()) return;
    TakePage();
    Mode = kEditing;
    RefreshViews();
    if (db_.CurrentPage()->TabIndex == 0) {
        family_.SetChipName({});
        family_.NewProject();
    }
    ShowView();
    ShowCurrentObject();
    UpdateMenus();
}

void TController::Open() {
    CommitEdit();
    ClearTextSelection();
    if (!rfile_.Open()) return;
    TakePage();
    RefreshViews();
    ShowView();
    Paint();
    UpdateMenus();
}

void TController::SaveWith(bool (TRFile::*save)()) {
    if (!IsOpen()) return;
    editor_->CancelPlacement();
    ClearTextSelection();
    CommitEdit();
    (rfile_.*save)();
    Paint();
    UpdateMenus();
}

void TController::Save() { SaveWith(&TRFile::Save); }

void TController::SaveAs() { SaveWith(&TRFile::SaveAs); }

void TController::TakePage() {
    editor_->TakePage();
    dataTable_->TakePage();
}

bool TController::SaveAll() {
    if (!IsOpen()) return false;
    editor_->CancelPlacement();
    CommitEdit();
    // Pages first: a project that has never been saved gets its name here.
    const bool saved = pages_.SaveAllPages();
    SaveDesktop();
    Paint();
    UpdateMenus();
    return saved;
}

// The images go beside the first page: the project is named and saved before the compile.
// The chip the compile may have asked for marks the project changed: it is saved with it.
void TController::SaveAndCompile() {
    if (!SaveAll()) throw ENotSaved();
    family_.ExecuteCompiler();
    if (db_.IsAnyPageChanged()) SaveAll();
}

void TController::Compile() {
    if (!IsOpen()) return;
    ClearTextSelection();
    CommitEdit();
    // A compile that reports success leaves current images, also where the last one's were
    // removed or the project was saved elsewhere since.
    db_.CompiledFor = 0;
    try {
        Pumping([this] {
            SaveAndCompile();
            ui_.ShowInformation(AlgorithmText(kCompiledSuccessfully) + family_.GetCompileReport());
        });
    } catch (...) {
        ShowCursorObject();
    }
    UpdateMenus();
}

void TController::RunWithSimulator() {
    if (!IsOpen() || Mode != kEditing) return;
    ClearTextSelection();
    CommitEdit();
    try {
        Pumping([this] {
            Mode = kSimulating;
            editor_->SetReadOnly(true);
            SaveAndCompile();
            tools_.ShowDebugLayout();
            family_.OpenSimulator();
        });
    } catch (...) {
        editor_->SetReadOnly(false);
        Mode = kEditing;
        if (tools_.State().DebugLayout) tools_.ShowEditLayout();
        ShowCursorObject();
    }
    UpdateMenus();
}

bool TController::RunWithChip() {
    if (!IsOpen()) return false;
    ClearTextSelection();
    CommitEdit();
    bool result = false;
    try {
        Pumping([this, &result] {
            SaveAndCompile();
            family_.OpenProgrammer();
            result = true;
        });
    } catch (...) {
        ShowCursorObject();
    }
    UpdateMenus();
    return result;
}

bool TController::RunWithMonitorChip() {
    if (!IsOpen() || Mode != kEditing) return false;
    ClearTextSelection();
    CommitEdit();
    Mode = kMonitor;
    try {
        bool opened = false;
        Pumping([this, &opened] {
            editor_->SetReadOnly(true);
            SaveAndCompile();
            opened = family_.OpenProgrammer();
        });
        if (!opened) {
            Mode = kEditing;
            editor_->SetReadOnly(false);
            return false;
        }
    } catch (...) {
        editor_->SetReadOnly(false);
        Mode = kEditing;
        ShowCursorObject();
        UpdateMenus();
        return false;
    }
    UpdateMenus();
    return true;
}

void TController::StartMonitorChip() {
    if (!RunWithMonitorChip()) return;
    tools_.ShowDebugLayout();
    try {
        Pumping([this] { family_.OpenMonitorChip(); });
    } catch (...) {
        // The family has said why; editing again.
        editor_->SetReadOnly(false);
        Mode = kEditing;
        tools_.ShowEditLayout();
        ShowCursorObject();
        UpdateMenus();
    }
}

void TController::CloseSimulator() {
    if (!IsOpen()) return;
    Mode = kEditing;
    family_.CloseSimulator();
    tools_.ShowEditLayout();
    editor_->SetReadOnly(false);
    // Editing again: the run's execution mark goes.
    editor_->ClearExecutionPoint();
    editor_->ClearTextSelection();
    UpdateMenus();
}

void TController::SelectChip() {
    if (!IsOpen() || Mode != kEditing) return;
    if (family_.SelectChipType()) db_.SetChanged(true);
    UpdateMenus();
}

void TController::EnableDisable() {
    if (!IsOpen() || Mode != kEditing) return;
    CurrentView().EnableDisable();
    db_.SetChanged(true);
    UpdateMenus();
}

void TController::AddDeleteStopPoint() {
    Route(kMode0Or1, [](IAlgorithmView& e) { e.AddDeleteStopPoint(); }, nullptr);
}

void TController::DeleteAllStopPoints() {
    Route(kMode0Or1, [](IAlgorithmView& e) { e.DeleteAllStopPoints(); }, nullptr);
}

void TController::ToggleView() {
    if (!IsOpen() || Mode == kDragging || Mode == kNoProject) return;
    CurrentView().CommitEdit();
    View = static_cast<uint8_t>(1 - View);
    ShowView();
}

void TController::ShowView() {
    if (!IsOpen()) return;
    if (View == 1) {
        dataTable_->CommitEdit();
        editor_->Show();
    } else {
        editor_->CommitEdit();
        dataTable_->Show();
    }
    UpdateMenus();
}

void TController::ShowErrorObject(TPg& page, int algorithmView, int objectOffset, int caret, bool linkError) {
    pages_.SelectPage(page);
    TakePage();
    View = static_cast<uint8_t>(algorithmView ? 1 : 0);
    if (View == 1)
        editor_->ShowError(objectOffset, caret, linkError);
    else
        dataTable_->SetCaret(caret);
    ShowView();
}

void TController::ShowExecutionPoint(int position, TPg& page, bool stoppedByError) {
    if (!IsOpen()) return;
    if (db_.CurrentPage() != &page) {
        pages_.SelectPage(page);
        TakePage();
    }
    View = 1;
    editor_->ShowExecutionPoint(position, stoppedByError);
    ShowView();
}

void TController::CloseCommand() {
    if (!IsOpen() || Mode != kEditing) return;
    if (pages_.SelectedTab() == 0)
        CloseProject();
    else
        ClosePage();
}

bool TController::ClosePage() {
    editor_->CancelPlacement();
    CommitEdit();
    editor_->ClearTextSelection();
    if (!pages_.ClosePage()) return false;
    if (pages_.TabCount() > 0) {
        TakePage();
        ShowView();
    } else {
        db_.CloseAll();
        NoProjectLeft();
        // The user closed a project: none is the one to reopen.
        window_.KeepAutoLoad(false);
    }
    return true;
}

void TController::NoProjectLeft() {
    Mode = kNoProject;
    // No chip and an empty status bar, as at a start without a project.
    family_.SetChipName({});
    ClearStatus();
    UpdateMenus();
    tools_.DisableDocumentCommands();
    caption_.SetCaption(caption_.ProgramTitle());
}

void TController::CloseProject() {
    if (!IsOpen()) return;
    SaveDesktop();
    if (!ui_.AskYesNo(AlgorithmText(kCloseProject))) return;
    editor_->CancelPlacement();
    CommitEdit();
    SelectTab(pages_.TabCount() - 1);
    while (pages_.TabCount() > 0) {
        SelectTab(pages_.TabCount() - 1);
        if (!ClosePage()) return;
    }
}

void TController::SelectTab(int tab) {
    TPg* page = PageOnTab(db_, tab);
    if (!page || tab == pages_.SelectedTab()) return;
    if (!PageChanging()) return;
    pages_.SelectPage(*page);
    PageChanged();
}

bool TController::SaveChangedPages() {
    // Every changed page in tab order; the current one answers in place.
    for (int tab = 0; tab < pages_.TabCount(); ++tab) {
        const TPg* page = PageOnTab(db_, tab);
        if (!page || !page->Changed) continue;
        SelectTab(tab);
        if (!rfile_.QuerySave()) return false;
    }
    return true;
}

bool TController::CloseQuery() {
    if (pumping_ > 0) {
        // The command pumping events ends first; its run is stopped.
        closePending_ = true;
        if (Mode == kSimulating || Mode == kMonitor) family_.StopSimulator();
        return false;
    }
    if (Mode == kSimulating || Mode == kMonitor) {
        CloseSimulator();
        return false;
    }
    // A fragment still being placed is no part of what is saved.
    editor_->CancelPlacement();
    CommitEdit();
    if (IsOpen()) {
        const int current = pages_.SelectedTab();
        if (!SaveChangedPages()) {
            Paint();
            return false;
        }
        SelectTab(current);
        SaveDesktop();
    }
    return true;
}

void TController::Startup() {
    ClearStatus();
    const auto withoutProject = [this] {
        window_.SetPlacement(window_.DefaultPlacement());
        tools_.DisableDocumentCommands();
    };
    try {
        const std::string name = window_.ReadSettings();
        // No name, or a copy of an installed project the user declined: nothing to reopen.
        if (name.empty() || !rfile_.LoadProject(name)) return withoutProject();
        TakePage();
        RefreshViews();
        ShowView();
        UpdateMenus();
    } catch (...) {
        // It failed for no fault of its own (a drive not mounted yet, a copy not made): it
        // stays the project to reopen until the user opens another or closes one.
        window_.KeepAutoLoad(true);
        withoutProject();
    }
}

bool TController::PageChanging() {
    if (!IsOpen()) return true;
    CommitEdit();
    if (Mode == kDragging) return false;
    editor_->LeavePage();
    dataTable_->LeavePage();
    return true;
}

void TController::PageChanged() {
    if (!IsOpen() || Mode == kNoProject) return;
    db_.SelectPageByTab(pages_.SelectedTab());
    TakePage();
    ShowView();
}

void TController::Print() {
    if (!IsOpen() || Mode != kEditing || !printing_) return;
    IPrintableView* view = CurrentView().Printable();
    if (!view) return;
    const std::optional<std::string> file =
        ui_.ChoosePrinter([this](const std::string& name) { return MayWriteFile(ui_, db_, name); });
    if (!file) return;
    if (file->empty()) return printing_->Print(*view, {});
    // Asked again where the dialog could not ask.
    if (!MayReplaceFile(ui_, db_, *file)) return;
    WritePicture(*file, [&](TFileGroup& output) { printing_->Print(*view, output.Stage(*file).Path().string()); });
}

void TController::PrintToMetafile() {
    if (!IsOpen() || Mode != kEditing) return;
    IPrintableView* view = CurrentView().Printable();
    if (!view) return;
    const std::filesystem::path proposal = std::filesystem::path(db_.CurrentPage()->FileName).replace_extension(".wmf");
    auto name = ui_.ChooseFile(TFileDialog::Metafile, proposal.string());
    if (!name || !MayWriteFile(ui_, db_, *name)) return;
    WritePicture(*name, [&](TFileGroup& output) { zk::PrintToMetafile(*view, *name, &output); });
}

void TController::WritePicture(const std::string& name, const std::function<void(TFileGroup& output)>& write) {
    try {
        // A picture of the page never replaces a page, nor is it open to whom the page is closed.
        TFileGroup output(ModeWithin(db_.CurrentPage()->FileName));
        db_.KeepPages(output);
        write(output);
        output.Commit();
    } catch (const std::exception&) {
        ui_.ShowError(AlgorithmText(AlgMsg::kCanNotSaveFile) + "\"" + CodePage::FromUtf8(name) + "\"");
    }
}

void TController::BlinkCaret() {
    if (!IsOpen() || Mode != kEditing) return;
    CurrentView().BlinkCaret();
}

void TController::DebugCommand(TDebugCommand command) {
    Pumping([this, command] {
        switch (command) {
        case TDebugCommand::Reset: family_.ResetSimulator(); break;
        case TDebugCommand::Run: family_.RunSimulator(); break;
        case TDebugCommand::Stop: family_.StopSimulator(); break;
        case TDebugCommand::TraceInto: family_.TraceIntoSimulator(); break;
        case TDebugCommand::TraceOver: family_.TraceOverSimulator(); break;
        case TDebugCommand::TraceOut: family_.TraceOutSimulator(); break;
        case TDebugCommand::ResetChip: family_.ResetChip(); break;
        case TDebugCommand::GenerateChipFile: family_.GenerateChipFile(); break;
        }
    });
}

void TController::Undo() { Route(kMode0, [](IAlgorithmView& v) { v.Undo(); }, [](IDataTableView& v) { v.Undo(); }); }
void TController::Find() { Route(kMode0, [](IAlgorithmView& v) { v.Find(); }, [](IDataTableView& v) { v.Find(); }); }
void TController::SearchAgain() {
    Route(kMode0, [](IAlgorithmView& v) { v.SearchAgain(); }, [](IDataTableView& v) { v.SearchAgain(); });
}
void TController::DeleteSelected() {
    Route(kMode0, [](IAlgorithmView& v) { v.DeleteSelected(); }, [](IDataTableView& v) { v.DeleteSelected(); });
}
void TController::Copy() { Route(kMode0, [](IAlgorithmView& v) { v.Copy(); }, [](IDataTableView& v) { v.Copy(); }); }
void TController::Cut() { Route(kMode0, [](IAlgorithmView& v) { v.Cut(); }, [](IDataTableView& v) { v.Cut(); }); }
void TController::Paste() { Route(kMode0, [](IAlgorithmView& v) { v.Paste(); }, [](IDataTableView& v) { v.Paste(); }); }
void TController::Insert(IAlgorithmView::TInsert kind) {
    Route(kMode0, [kind](IAlgorithmView& v) { v.Insert(kind); }, nullptr);
}
void TController::ToggleAsMacro() { Route(kMode0, [](IAlgorithmView& v) { v.ToggleAsMacro(); }, nullptr); }
void TController::ToggleLongBranch() { Route(kMode0, [](IAlgorithmView& v) { v.ToggleLongBranch(); }, nullptr); }
void TController::Mirror() { Route(kMode0, [](IAlgorithmView& v) { v.Mirror(); }, nullptr); }
void TController::EditObject() { Route(kMode0, [](IAlgorithmView& v) { v.EditObject(); }, nullptr); }

void TController::KeyPress(char c) {
    if (c == '\b' || c == '\x1b') return;
    Route(kMode0, [c](IAlgorithmView& v) { v.KeyPress(c); }, [c](IDataTableView& v) { v.KeyPress(c); });
}

void TController::BackspaceKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.BackspaceKey(); }, [](IDataTableView& v) { v.BackspaceKey(); });
}
void TController::DeleteKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.DeleteKey(); }, [](IDataTableView& v) { v.DeleteKey(); });
}
void TController::EnterKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.EnterKey(); }, [](IDataTableView& v) { v.EnterKey(); });
}
void TController::TabKey() { Route(kMode0, [](IAlgorithmView& v) { v.TabKey(); }, [](IDataTableView& v) { v.TabKey(); }); }
void TController::HomeKey() { Route(kMode0, [](IAlgorithmView& v) { v.HomeKey(); }, [](IDataTableView& v) { v.HomeKey(); }); }
void TController::EndKey() { Route(kMode0, [](IAlgorithmView& v) { v.EndKey(); }, [](IDataTableView& v) { v.EndKey(); }); }
void TController::ShiftEnterKey() { Route(kMode0, [](IAlgorithmView& v) { v.ShiftEnterKey(); }, nullptr); }
void TController::InsertKey() { Route(kMode0, nullptr, [](IDataTableView& v) { v.InsertKey(); }); }
void TController::ShiftTabKey() { Route(kMode0, nullptr, [](IDataTableView& v) { v.ShiftTabKey(); }); }
void TController::EscapeKey() {
    Route(kMode0Or3, [](IAlgorithmView& v) { v.EscapeKey(); }, [](IDataTableView& v) { v.EscapeKey(); });
}
void TController::LeftKey() {
    Route(kMode0Or3, [](IAlgorithmView& v) { v.LeftKey(); }, [](IDataTableView& v) { v.LeftKey(); });
}
void TController::RightKey() {
    Route(kMode0Or3, [](IAlgorithmView& v) { v.RightKey(); }, [](IDataTableView& v) { v.RightKey(); });
}
void TController::ShiftLeftKey() {
    Route(kMode0Or3, [](IAlgorithmView& v) { v.ShiftLeftKey(); }, [](IDataTableView& v) { v.ShiftLeftKey(); });
}
void TController::ShiftRightKey() {
    Route(kMode0Or3, [](IAlgorithmView& v) { v.ShiftRightKey(); }, [](IDataTableView& v) { v.ShiftRightKey(); });
}
void TController::UpKey() {
    Route(kAnyButNoProject, [](IAlgorithmView& v) { v.UpKey(); }, [](IDataTableView& v) { v.UpKey(); });
}
void TController::DownKey() {
    if (IsOpen() && Mode != kNoProject) CommitEdit();
    Route(kAnyButNoProject, [](IAlgorithmView& v) { v.DownKey(); }, [](IDataTableView& v) { v.DownKey(); });
}
void TController::ShiftUpKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.ShiftUpKey(); }, [](IDataTableView& v) { v.ShiftUpKey(); }, false);
}
void TController::ShiftDownKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.ShiftDownKey(); }, [](IDataTableView& v) { v.ShiftDownKey(); }, false);
}
void TController::ShiftHomeKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.ShiftHomeKey(); }, [](IDataTableView& v) { v.ShiftHomeKey(); }, false);
}
void TController::ShiftEndKey() {
    Route(kMode0, [](IAlgorithmView& v) { v.ShiftEndKey(); }, [](IDataTableView& v) { v.ShiftEndKey(); }, false);
}
void TController::MouseDown(int x, int y, TMouseButton button, TShift shift) {
    Route(kAnyButNoProject, [=](IAlgorithmView& v) { v.MouseDown(x, y, button, shift); },
          [=](IDataTableView& v) { v.MouseDown(x, y, button, shift); });
}
void TController::MouseMove(int x, int y, TShift shift) {
    Route(kAnyButNoProject, [=](IAlgorithmView& v) { v.MouseMove(x, y, shift); },
          [=](IDataTableView& v) { v.MouseMove(x, y, shift); }, false);
}
void TController::MouseUp(int x, int y, TMouseButton button, TShift shift) {
    Route(kMode0, [=](IAlgorithmView& v) { v.MouseUp(x, y, button, shift); },
          [=](IDataTableView& v) { v.MouseUp(x, y, button, shift); }, false);
}
void TController::Paint() {
    Route(kAnyButNoProject, [](IAlgorithmView& v) { v.Paint(); }, [](IDataTableView& v) { v.Paint(); }, false);
}
void TController::PaintOn(ICanvas& canvas) {
    if (!IsOpen() || Mode == kNoProject) return;
    CurrentView().PaintOn(canvas);
}

void TController::ShowCurrentObject() {
    Route(kAnyButNoProject, [](IAlgorithmView& v) { v.ShowCurrentObject(); },
          [](IDataTableView& v) { v.ShowCurrentObject(); }, false);
}

void TController::RefreshViews() {
    if (!IsOpen()) return;
    editor_->Refresh();
    dataTable_->Refresh();
}

void TController::ShowCursorObject() {
    if (!IsOpen()) return;
    CurrentView().ShowCursorObject();
}

void TController::EditorKey(const std::function<void(IAlgorithmView&)>& action) {
    if (!IsOpen() || Mode != kEditing || View != 1) return;
    action(*editor_);
    UpdateMenus();
}

void TController::EnterText(const std::string& text, bool macro) {
    TypeIn([&](IAlgorithmView& v) { v.EnterText(text, macro); });
}

void TController::EnterName(const std::string& name) {
    TypeIn([&](IAlgorithmView& v) { v.EnterName(name); });
}

void TController::TypeIn(const std::function<void(IAlgorithmView&)>& action) {
    if (!CanEdit() || View != 1) {
        Beep();
        return;
    }
    EditorKey(action);
}

void TController::EnvironmentOptions() {
    if (!IsOpen() || !environmentOptions_) return;
    environmentOptions_->Execute();
    Paint();
    UpdateMenus();
}

bool TController::CanUndo() const {
    if (!IsOpen() || Mode != kEditing) return false;
    return View == 1 ? editor_->CanUndo() : dataTable_->CanUndo();
}

bool TController::IsStopPointCommandEnabled() const {
    return IsOpen() && InModes(kMode0Or1) && View == 1 && editor_->IsStopPointCommandEnabled();
}

bool TController::CursorIsTarget() const {
    if (!IsOpen() || View != 1) return false;
    const char kind = editor_->CursorKind();
    return kind == 'V' || kind == 'L';
}

bool TController::CanEdit() const { return IsOpen() && Mode == kEditing; }

void TController::UpdateMenus() {
    TMenuInputs in;
    in.View = View;
    in.CanRunWithChip = family_.CanRunWithChip();
    in.CanRunWithMonitorChip = family_.CanRunWithMonitorChip();
    using K = IAlgorithmView::TInsert;
    in.CanInsertText = editor_->CanInsert(K::Text);
    in.CanInsertVertex = editor_->CanInsert(K::Vertex);
    in.CanInsertLabel = editor_->CanInsert(K::Label);
    in.CanInsertObject = editor_->CanInsert(K::Field);
    in.CanInsertSetter = editor_->CanInsert(K::Setter);
    in.EnableDisableIndex = editor_->EnableDisableIndex();
    in.OperationIndex = editor_->OperationIndex();
    in.CursorKind = IsOpen() ? editor_->CursorKind() : 0;
    in.CanMirror = CanEdit() && View == 1 && editor_->CanMirror();
    in.CanUndo = CanUndo();
    in.AnyPageChanged = db_.IsAnyPageChanged();
    in.StopPointEnabled = IsStopPointCommandEnabled();
    in.CursorIsTarget = CursorIsTarget();
    in.CanCut = CanEdit() && CurrentView().CanCut();
    in.CanPaste = CanEdit() && CurrentView().CanPaste();
    in.Column = IsOpen() ? editor_->Column() : -1;
    in.PageChanged = db_.IsPageChanged();
    in.ChipName = family_.GetChipName();
    tools_.UpdateStatusBar(in);
}

void TController::Scroll(int dColumn, int dRow) {
    if (!IsOpen() || Mode == kNoProject) return;
    TPg& page = *db_.CurrentPage();
    TP0& buffer = View == 1 ? page.Algorithm : page.DataTable;
    // A move past the origin or the farthest place is shortened to reach it.
    const auto advance = [](int32_t origin, int move, int farthest) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{origin} + move, 0, farthest));
    };
    buffer.ScrollColumn = advance(buffer.ScrollColumn, dColumn, kMaxScrollColumn);
    buffer.ScrollRow = advance(buffer.ScrollRow, dRow, kMaxScrollRow);
    // A full repaint: no part of the picture is copied.
    CurrentView().Paint();
}

void TController::ScrollToColumn(int position) {
    if (!IsOpen() || View != 1) return;
    Scroll(position - db_.CurrentPage()->Algorithm.ScrollColumn, 0);
}

void TController::ScrollToRow(int position) {
    if (!IsOpen()) return;
    const TPg& page = *db_.CurrentPage();
    Scroll(0, position - (View == 1 ? page.Algorithm.ScrollRow : page.DataTable.ScrollRow));
}

} // namespace zk
