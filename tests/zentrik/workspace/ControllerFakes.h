#pragma once
#include "FakePageTabs.h"
#include "ScriptedUi.h"

#include "zentrik/workspace/AlgorithmForm.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/Print.h"
#include "zentrik/workspace/RFile.h"
#include "common/IniFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zk::test {

// Every call the views and the family receive, in order, as "who.what".
using TCalls = std::vector<std::string>;

// The calls that start with Prefix, in order.
inline TCalls CallsStartingWith(const TCalls& calls, const std::string& prefix) {
    TCalls result;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) result.push_back(call);
    return result;
}

class TRecordingEditor : public IAlgorithmView {
public:
    explicit TRecordingEditor(TCalls& calls) : calls_(calls) {}
    void Undo() override { Add("Undo"); }
    bool CanUndo() const override { return UndoAvailable; }
    void Find() override { Add("Find"); }
    void SearchAgain() override { Add("SearchAgain"); }
    bool CanCut() const override { return Ready; }
    bool CanPaste() const override { return Ready; }
    bool CanInsert(TInsert) const override { return Ready; }
    bool IsStopPointCommandEnabled() const override { return Ready; }
    void ToggleLongBranch() override { Add("ToggleLongBranch"); }
    void Mirror() override { Add("Mirror"); }
    bool CanMirror() const override { return Ready; }
    void DeleteAllStopPoints() override { Add("DeleteAllStopPoints"); }
    void ChainUp() override { Add("ChainUp"); }
    void EditVector(int dx, int dy) override { Add("EditVector " + std::to_string(dx) + " " + std::to_string(dy)); }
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
    void MouseDown(int, int, TMouseButton, TShift) override { Add("MouseDown"); }
    void MouseMove(int, int, TShift) override { Add("MouseMove"); }
    void MouseUp(int, int, TMouseButton, TShift) override { Add("MouseUp"); }
    void Paint() override { Add("Paint"); }
    void Refresh() override { Add("Refresh"); }
    void Show() override { Add("Show"); }
    void CommitEdit() override { Add("CommitEdit"); }
    void BlinkCaret() override { Add("BlinkCaret"); }
    void Insert(TInsert) override { Add("Insert"); }
    void ToggleAsMacro() override { Add("ToggleAsMacro"); }
    void ShiftEnterKey() override { Add("ShiftEnterKey"); }
    void AddDeleteStopPoint() override { Add("AddDeleteStopPoint"); }
    void SetReadOnly(bool on) override { Add(on ? "ReadOnly" : "Editable"); }
    void CancelPlacement() override { Add("CancelPlacement"); }
    void ShowCursorObject() override { Add("ShowCursorObject"); }
    void EnterText(const std::string& text, bool macro) override {
        Add("EnterText " + text + (macro ? " macro" : ""));
    }
    void EnterName(const std::string& name) override { Add("EnterName " + name); }
    char CursorKind() const override { return Kind; }
    IPrintableView* Printable() override { return &page_; }

    bool UndoAvailable = true;
    // Clipboard, insertion and stop-point tests all say yes.
    bool Ready = false;
    char Kind = 'F';

private:
    // A page of one line.
    struct TPage : IPrintableView {
        int PaintPage(ICanvas& canvas, const TCellGeometry& cells) override {
            canvas.Line({0, 0}, {cells.CellWidth, cells.CellHeight});
            return 1;
        }
    } page_;
    void Add(const std::string& what) const { calls_.push_back("editor." + what); }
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
    void MouseDown(int, int, TMouseButton, TShift) override { Add("MouseDown"); }
    void MouseUp(int, int, TMouseButton, TShift) override { Add("MouseUp"); }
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
    bool SelectChipType() override {
        Call("SelectChipType");
        return ChipChanged;
    }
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
    bool ChipChanged = false;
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

class TFakeWindow : public IMainWindow, public ICaption {
public:
    std::string ProgramTitle() const override { return "Zentrik for AVR"; }
    void SetCaption(const std::string& text) override { Caption = text; }
    std::string ReadSettings() override { return AutoLoad; }
    void KeepAutoLoad(bool keep) override { AutoLoadKept = keep; }
    TPlacement Placement() const override { return Current; }
    void SetPlacement(const TPlacement& placement) override { Current = placement; }
    TPlacement DefaultPlacement() const override { return {160, 120, 960, 720}; }
    void RequestClose() override { ++CloseRequests; }

    std::string AutoLoad;
    bool AutoLoadKept = false;
    std::string Caption;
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
    TFakeTabs Tabs;
    TController Controller{Db, Ui, Tabs, Window, Family, Tools, Window};

    TControllerRig() { Controller.BindViews(&Editor, &DataTable); }
    // Makes the page on Tab current, as a click on it does.
    void SelectTab(int tab) {
        Tabs.Select(tab);
        Controller.PageChanged();
    }
};

} // namespace zk::test
