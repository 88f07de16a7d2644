#pragma once
#include "ScriptedUi.h"

#include "zentrik/workspace/AlgorithmForm.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/RFile.h"
#include "common/IniFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zk::test {

// Every call the views and the family receive, in order, as "who.what".
using TCalls = std::vector<std::string>;

class TRecordingEditor : public IAlgorithmView {
public:
    explicit TRecordingEditor(TCalls& calls) : calls_(calls) {}
    void Undo() override { Add("Undo"); }
    bool CanUndo() const override { return UndoAvailable; }
    void Find() override { Add("Find"); }
    void SearchAgain() override { Add("SearchAgain"); }
    void DeleteSelected() override { Add("DeleteSelected"); }
    void Copy() override { Add("Copy"); }
    void Cut() override { Add("Cut"); }
    void Paste() override { Add("Paste"); }
    void EnableDisable() override { Add("EnableDisable"); }
    void KeyPress(char c) override { Add(std::string("KeyPress ") + c); }
    void BackspaceKey() override { Add("BackspaceKey"); }
    void DeleteKey() override { Add("DeleteKey"); }
    void EnterKey() override { Add("EnterKey"); }
    void TabKey() override { Add("TabKey"); }
    void HomeKey() override { Add("HomeKey"); }
    void EndKey() override { Add("EndKey"); }
    void EscapeKey() override { Add("EscapeKey"); }
    void LeftKey() override { Add("LeftKey"); }
    void RightKey() override { Add("RightKey"); }
    void UpKey() override { Add("UpKey"); }
    void DownKey() override { Add("DownKey"); }
    void ShiftUpKey() override { Add("ShiftUpKey"); }
    void ShiftHomeKey() override { Add("ShiftHomeKey"); }
    void MouseDown(int, int, bool, bool) override { Add("MouseDown"); }
    void MouseMove(int, int, bool) override { Add("MouseMove"); }
    void Paint() override { Add("Paint"); }
    void Refresh() override { Add("Refresh"); }
    void Show() override { Add("Show"); }
    void CommitEdit() override { Add("CommitEdit"); }
    void BlinkCaret() override { Add("BlinkCaret"); }
    void Insert(TInsert) override { Add("Insert"); }
    void ToggleAsMacro() override { Add("ToggleAsMacro"); }
    void ShiftEnterKey() override { Add("ShiftEnterKey"); }
    void MouseUp(int, int) override { Add("MouseUp"); }
    void AddDeleteStopPoint() override { Add("AddDeleteStopPoint"); }
    void SetReadOnly(bool on) override { Add(on ? "ReadOnly" : "Editable"); }
    void ShowCursorObject() override { Add("ShowCursorObject"); }
    char CursorKind() const override { return Kind; }

    bool UndoAvailable = true;
    char Kind = 'F';

protected:
    void Add(const std::string& what) const { calls_.push_back(Who() + "." + what); }
    virtual std::string Who() const { return "editor"; }

private:
    TCalls& calls_;
};

class TRecordingDataTable : public IDataTableView {
public:
    explicit TRecordingDataTable(TCalls& calls) : calls_(calls) {}
    void Undo() override { Add("Undo"); }
    void Find() override { Add("Find"); }
    void Copy() override { Add("Copy"); }
    void KeyPress(char c) override { Add(std::string("KeyPress ") + c); }
    void BackspaceKey() override { Add("BackspaceKey"); }
    void EscapeKey() override { Add("EscapeKey"); }
    void LeftKey() override { Add("LeftKey"); }
    void UpKey() override { Add("UpKey"); }
    void DownKey() override { Add("DownKey"); }
    void MouseDown(int, int, bool, bool) override { Add("MouseDown"); }
    void Paint() override { Add("Paint"); }
    void Refresh() override { Add("Refresh"); }
    void Show() override { Add("Show"); }
    void CommitEdit() override { Add("CommitEdit"); }
    void InsertKey() override { Add("InsertKey"); }
    void ShiftTabKey() override { Add("ShiftTabKey"); }
    void SaveWidths(TIniFile& ini) override { ini.WriteString("DataTableWidths", "Widths", Widths); }
    void LoadWidths(const TIniFile& ini) override { Widths = ini.ReadString("DataTableWidths", "Widths", Widths); }

    std::string Widths = "80,60";

private:
    void Add(const std::string& what) const { calls_.push_back("table." + what); }
    TCalls& calls_;
};

// A family that records the operations the controller calls; Hook runs inside the one named.
class TRecordingFamily : public TAlgorithmForm {
public:
    TRecordingFamily(IUi& ui, TAlgorithmTools& tools, TCalls& calls) : TAlgorithmForm(ui, tools), calls_(calls) {}
    void ExecuteCompiler() override { Call("ExecuteCompiler"); }
    void OpenSimulator() override { Call("OpenSimulator"); }
    void CloseSimulator() override { Call("CloseSimulator"); }
    void StopSimulator() override { Call("StopSimulator"); }
    void RunSimulator() override { Call("RunSimulator"); }
    bool OpenProgrammer() override {
        Call("OpenProgrammer");
        return ProgrammerOk;
    }
    std::string GetCompileReport() override { return "Report"; }
    void SetChipName(const std::string& name) override {
        Call("SetChipName " + name);
        Chip = name;
    }
    std::string GetChipName() override { return Chip; }
    void NewProject() override { Call("NewProject"); }
    void SaveProjectIni(TIniFile& ini) override {
        ini.WriteString("Chip", "Type", Chip);
        ini.WriteInteger("CPU", "Clock Frequency", 4000000);
    }
    void LoadProjectIni(const TIniFile& ini) override { Chip = ini.ReadString("Chip", "Type", {}); }

    std::string Chip;
    bool ProgrammerOk = true;
    std::string Failing;   // the operation that raises
    std::string HookOn;
    std::function<void()> Hook;

private:
    void Call(const std::string& what) {
        calls_.push_back("family." + what);
        if (what == HookOn && Hook) Hook();
        if (what == Failing) throw std::runtime_error(what);
    }
    TCalls& calls_;
};

// Page tabs over the project alone: the tab order is the page order of TDB.
class TFakePages : public IPages {
public:
    TFakePages(TDB& db, std::function<TRFile&()> files, std::function<void()> loadDesktop)
        : db_(db), files_(std::move(files)), loadDesktop_(std::move(loadDesktop)) {}

    int TabCount() const override { return db_.PageCount(); }
    int SelectedTab() const override { return selected_; }
    bool OpenPage(const std::string& name) override {
        TPg& page = db_.OpenPage(name);
        if (page.TabIndex < 0) page.TabIndex = db_.PageCount() - 1;
        selected_ = page.TabIndex;
        Opened.push_back(std::filesystem::path(name).filename().string());
        return page.TabIndex == 0;
    }
    void SetTabText(int, const std::string&) override {}
    void LoadDesktop() override { loadDesktop_(); }
    void ClearChip() override {}
    bool NewPage() override {
        selected_ = db_.PageCount();
        db_.NewPage(selected_);
        return true;
    }
    bool ClosePage() override {
        TPg* page = db_.CurrentPage();
        if (page && page->Changed && !files_().QuerySave()) return false;
        db_.ClosePageByTab(selected_);
        selected_ = std::min(selected_, db_.PageCount() - 1);
        db_.SelectPageByTab(selected_);
        ++Closed;
        return true;
    }
    void SaveAllPages() override {
        const int current = selected_;
        for (int tab = 0; tab < TabCount(); ++tab) {
            db_.SelectPageByTab(tab);
            files_().Save();
        }
        SelectTab(current);
    }
    void SelectPage(TPg& page) override { SelectTab(page.TabIndex); }
    void SelectTab(int tab) override {
        selected_ = tab;
        db_.SelectPageByTab(tab);
    }

    std::vector<std::string> Opened;
    int Closed = 0;

private:
    TDB& db_;
    std::function<TRFile&()> files_;
    std::function<void()> loadDesktop_;
    int selected_ = -1;
};

class TFakeWindow : public IMainWindow {
public:
    std::string ReadSettings() override { return AutoLoad; }
    TPlacement Placement() const override { return Current; }
    void SetPlacement(const TPlacement& placement) override { Current = placement; }
    TPlacement DefaultPlacement() const override { return {160, 120, 960, 720}; }
    void RequestClose() override { ++CloseRequests; }

    std::string AutoLoad;
    TPlacement Current{10, 20, 800, 600};
    int CloseRequests = 0;
};

// The controller with recording fakes around it.
struct TControllerRig {
    TMessageContext Messages;
    TMessageScope Scope{Messages};
    TCalls Calls;
    TScriptedUi Ui;
    TDB Db;
    TAlgorithmTools Tools;
    TRecordingFamily Family{Ui, Tools, Calls};
    TRecordingEditor Editor{Calls};
    TRecordingDataTable DataTable{Calls};
    TFakeWindow Window;
    TController* ControllerPtr = nullptr;
    TFakePages Pages{Db, [this]() -> TRFile& { return ControllerPtr->RFile(); },
                     [this] { ControllerPtr->LoadDesktop(); }};
    TController Controller{Db, Ui, Pages, Family, Tools, Window};

    TControllerRig() {
        ControllerPtr = &Controller;
        Controller.BindViews(&Editor, &DataTable);
    }
};

} // namespace zk::test
