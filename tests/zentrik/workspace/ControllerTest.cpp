#include "ControllerFakes.h"
#include "PageFixtures.h"
#include "RecordingSink.h"
#include "tests/support/PlainUser.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>

#include <sys/stat.h>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::TCalls;

// Counts the menu refreshes.
class TRefreshCounter : public IMenuStateSink {
public:
    void ApplyMenuState(const TMenuState&) override { ++Count; }
    int Count = 0;
};

class ControllerTest : public testing::Test {
protected:
    ControllerTest() { rig_.Tools.SetSink(&refreshes_); }

    // A project of Count pages named proj.alp, p1.alg, p2.alg... in a fresh folder, opened
    // through the controller as at start-up.
    void OpenProject(int count = 1) {
        folder_ = test::FreshTestFolder();
        for (int i = 0; i < count; ++i) WritePage(i == 0 ? "proj.alp" : "p" + std::to_string(i) + ".alg");
        std::string pages = "Count=" + std::to_string(count) + "\r\n";
        for (int i = 1; i < count; ++i) pages += "Page" + std::to_string(i) + "=p" + std::to_string(i) + ".alg\r\n";
        test::WriteFileBytes(folder_ / "proj.ini", "[Pages]\r\n" + pages);
        rig_.Window.AutoLoad = (folder_ / "proj.alp").string();
        rig_.Controller.Startup();
        rig_.Controller.Mode = TController::kEditing;
        rig_.Calls.clear();
    }

    void WritePage(const std::string& name) {
        test::WriteFile((folder_ / name).string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    }

    // Calls of one kind ("editor." or "family.") only.
    std::vector<std::string> CallsOf(const std::string& who) const {
        std::vector<std::string> result;
        for (const std::string& call : rig_.Calls)
            if (call.rfind(who, 0) == 0) result.push_back(call);
        return result;
    }

    test::TControllerRig rig_;
    TRefreshCounter refreshes_;
    fs::path folder_;
};

// One row: a routed command, the modes it acts in, what each view receives, and whether the
// menus are refreshed afterwards.
struct TRoute {
    const char* Name;
    std::function<void(TController&)> Command;
    std::vector<int> Modes;
    const char* Algorithm;   // nullptr: the algorithm view takes no part
    const char* DataTable;
    bool Refresh;
};

TEST_F(ControllerTest, RoutesByModeAndView) {
    const TRoute routes[] = {
        {"Undo", [](TController& c) { c.Undo(); }, {0}, "editor.Undo", "table.Undo", true},
        {"Find", [](TController& c) { c.Find(); }, {0}, "editor.Find", "table.Find", true},
        {"Copy", [](TController& c) { c.Copy(); }, {0}, "editor.Copy", "table.Copy", true},
        {"Insert", [](TController& c) { c.Insert(IAlgorithmView::TInsert::Field); }, {0}, "editor.Insert", nullptr, true},
        {"ToggleAsMacro", [](TController& c) { c.ToggleAsMacro(); }, {0}, "editor.ToggleAsMacro", nullptr, true},
        {"KeyPress", [](TController& c) { c.KeyPress('a'); }, {0}, "editor.KeyPress a", "table.KeyPress a", true},
        {"KeyPress Esc", [](TController& c) { c.KeyPress('\x1b'); }, {}, nullptr, nullptr, false},
        {"Backspace", [](TController& c) { c.BackspaceKey(); }, {0}, "editor.BackspaceKey", "table.BackspaceKey", true},
        {"ShiftEnter", [](TController& c) { c.ShiftEnterKey(); }, {0}, "editor.ShiftEnterKey", nullptr, true},
        {"Insert key", [](TController& c) { c.InsertKey(); }, {0}, nullptr, "table.InsertKey", true},
        {"ShiftTab", [](TController& c) { c.ShiftTabKey(); }, {0}, nullptr, "table.ShiftTabKey", true},
        {"Escape", [](TController& c) { c.EscapeKey(); }, {0, 3}, "editor.EscapeKey", "table.EscapeKey", true},
        {"Left", [](TController& c) { c.LeftKey(); }, {0, 3}, "editor.LeftKey", "table.LeftKey", true},
        {"Up", [](TController& c) { c.UpKey(); }, {0, 1, 2, 3}, "editor.UpKey", "table.UpKey", true},
        {"Down", [](TController& c) { c.DownKey(); }, {0, 1, 2, 3}, "editor.DownKey", "table.DownKey", true},
        {"ShiftUp", [](TController& c) { c.ShiftUpKey(); }, {0}, "editor.ShiftUpKey", nullptr, false},
        {"ShiftHome", [](TController& c) { c.ShiftHomeKey(); }, {0}, "editor.ShiftHomeKey", nullptr, false},
        {"MouseDown", [](TController& c) { c.MouseDown(1, 2, TMouseButton::Right, TShift::Right); }, {0, 1, 2, 3}, "editor.MouseDown", "table.MouseDown", true},
        {"MouseMove", [](TController& c) { c.MouseMove(1, 2, TShift::None); }, {0, 1, 2, 3}, "editor.MouseMove", nullptr, false},
        {"MouseUp", [](TController& c) { c.MouseUp(1, 2, TMouseButton::Left, TShift::None); }, {0}, "editor.MouseUp", "table.MouseUp", false},
        {"Paint", [](TController& c) { c.Paint(); }, {0, 1, 2, 3}, "editor.Paint", "table.Paint", false},
        {"AddDeleteStopPoint", [](TController& c) { c.AddDeleteStopPoint(); }, {0, 1}, "editor.AddDeleteStopPoint", nullptr, true},
        {"BlinkCaret", [](TController& c) { c.BlinkCaret(); }, {0}, "editor.BlinkCaret", nullptr, false},
    };
    OpenProject();
    for (const TRoute& route : routes)
        for (int mode = 0; mode <= 4; ++mode)
            for (int view : {1, 0}) {
                SCOPED_TRACE(std::string(route.Name) + " mode " + std::to_string(mode) + " view " + std::to_string(view));
                // Mode 4 means that no project is open.
                test::TControllerRig& r = rig_;
                if (mode == 4) r.Db.CloseAll();
                r.Controller.Mode = static_cast<uint8_t>(mode);
                r.Controller.View = static_cast<uint8_t>(view);
                r.Calls.clear();
                const int before = refreshes_.Count;
                route.Command(r.Controller);
                const bool acts = std::find(route.Modes.begin(), route.Modes.end(), mode) != route.Modes.end();
                const char* expected = view == 1 ? route.Algorithm : route.DataTable;
                std::vector<std::string> received;
                for (const std::string& call : r.Calls)
                    if (call.find("CommitEdit") == std::string::npos) received.push_back(call);
                if (acts && expected) {
                    EXPECT_EQ(received, std::vector<std::string>{expected});
                } else {
                    EXPECT_TRUE(received.empty()) << received.front();
                }
                EXPECT_EQ(refreshes_.Count > before, acts && route.Refresh);
                if (mode == 4) {
                    rig_.Db.OpenPage((folder_ / "proj.alp").string()).TabIndex = 0;
                    rig_.SelectTab(0);
                }
            }
}

TEST_F(ControllerTest, AFailedRunStartLeavesEditingWithoutABox) {
    OpenProject();
    rig_.Family.Failing = "OpenSimulator";
    rig_.Controller.RunWithSimulator();
    EXPECT_EQ(rig_.Controller.Mode, TController::kEditing);
    EXPECT_EQ(CallsOf("editor.").back(), "editor.ShowCursorObject");
    EXPECT_NE(std::find(rig_.Calls.begin(), rig_.Calls.end(), "editor.Editable"), rig_.Calls.end());
    EXPECT_FALSE(rig_.Tools.State().DebugLayout);
    EXPECT_TRUE(rig_.Ui.Errors.empty());
    EXPECT_TRUE(rig_.Ui.Messages.empty());
}

TEST_F(ControllerTest, RunWithSimulatorCompilesSavesAndOpensInTheDebugLayout) {
    OpenProject();
    rig_.Controller.RunWithSimulator();
    EXPECT_EQ(rig_.Controller.Mode, TController::kSimulating);
    EXPECT_TRUE(rig_.Tools.State().DebugLayout);
    EXPECT_EQ(CallsOf("family."), (std::vector<std::string>{"family.ExecuteCompiler", "family.OpenSimulator"}));
    // A second start while simulating is refused.
    rig_.Calls.clear();
    rig_.Controller.RunWithSimulator();
    EXPECT_TRUE(CallsOf("family.").empty());
    rig_.Controller.CloseSimulator();
    EXPECT_EQ(rig_.Controller.Mode, TController::kEditing);
    EXPECT_FALSE(rig_.Tools.State().DebugLayout);
}

TEST_F(ControllerTest, MonitorCancelReturnsToTheEditingLayout) {
    OpenProject();
    rig_.Family.ProgrammerOk = false;
    rig_.Controller.StartMonitorChip();
    EXPECT_EQ(rig_.Controller.Mode, TController::kEditing);
    EXPECT_FALSE(rig_.Tools.State().DebugLayout);
    EXPECT_EQ(CallsOf("editor.").back(), "editor.Editable");
    EXPECT_EQ(CallsOf("family.").back(), "family.OpenProgrammer");

    rig_.Family.ProgrammerOk = true;
    rig_.Controller.StartMonitorChip();
    EXPECT_EQ(rig_.Controller.Mode, TController::kMonitor);
    EXPECT_TRUE(rig_.Tools.State().DebugLayout);
}

TEST_F(ControllerTest, CompileShowsTheReportOnlyAfterASuccess) {
    OpenProject();
    rig_.Controller.Compile();
    ASSERT_EQ(rig_.Ui.Informations.size(), 1u);
    EXPECT_EQ(rig_.Ui.Informations[0], AlgorithmText(9) + "Report");
    rig_.Family.Failing = "ExecuteCompiler";
    rig_.Controller.Compile();
    EXPECT_EQ(rig_.Ui.Informations.size(), 1u);
    EXPECT_EQ(CallsOf("editor.").back(), "editor.ShowCursorObject");
}

// The commands that compile the project.
const std::pair<const char*, std::function<void(TController&)>> kCompilingCommands[] = {
    {"Compile", [](TController& c) { c.Compile(); }},
    {"RunWithSimulator", [](TController& c) { c.RunWithSimulator(); }},
    {"RunWithChip", [](TController& c) { c.RunWithChip(); }},
    {"StartMonitorChip", [](TController& c) { c.StartMonitorChip(); }}};

// The compile and the run commands save first, so that the compile knows where the first
// page is; without a name for a new project nothing is compiled.
TEST_F(ControllerTest, CompileAndRunsSaveBeforeTheyCompile) {
    OpenProject();
    for (const auto& [name, command] : kCompilingCommands) {
        SCOPED_TRACE(name);
        rig_.Db.SetChanged(true);
        bool savedFirst = false;
        rig_.Family.HookOn = "ExecuteCompiler";
        rig_.Family.Hook = [&] { savedFirst = !rig_.Db.IsAnyPageChanged(); };
        command(rig_.Controller);
        EXPECT_TRUE(savedFirst);
        if (rig_.Controller.Mode != TController::kEditing) rig_.Controller.CloseSimulator();
    }
    rig_.Family.HookOn.clear();
    rig_.Controller.NewProject();
    rig_.Ui.Chosen.reset();
    rig_.Ui.Informations.clear();
    rig_.Calls.clear();
    rig_.Controller.Compile();
    EXPECT_TRUE(CallsOf("family.").empty());
    EXPECT_TRUE(rig_.Ui.Informations.empty());
}

// A chip the compile asks for marks the project changed, as the options do: the command saves
// it with the compile and leaves nothing changed.
TEST_F(ControllerTest, WhatTheCompileChangesIsSavedWithIt) {
    OpenProject(2);
    for (const auto& [name, command] : kCompilingCommands) {
        SCOPED_TRACE(name);
        const std::string chip = std::string("Chip") + name;
        rig_.Family.HookOn = "ExecuteCompiler";
        rig_.Family.Hook = [&] {
            rig_.Family.Chip = chip;
            rig_.Db.SetChanged(true);
        };
        command(rig_.Controller);
        EXPECT_FALSE(rig_.Db.IsAnyPageChanged());
        EXPECT_NE(test::ReadFileBytes(folder_ / "proj.ini").find("Type=" + chip + "\r\n"), std::string::npos);
        if (rig_.Controller.Mode != TController::kEditing) rig_.Controller.CloseSimulator();
    }
}

TEST_F(ControllerTest, CloseInMode1OnlyEndsTheRun) {
    OpenProject();
    rig_.Controller.RunWithSimulator();
    EXPECT_FALSE(rig_.Controller.CloseQuery());
    EXPECT_EQ(CallsOf("family.").back(), "family.CloseSimulator");
    EXPECT_EQ(rig_.Controller.Mode, TController::kEditing);
    EXPECT_TRUE(rig_.Controller.CloseQuery());
}

TEST_F(ControllerTest, ACloseWhileACommandPumpsIsCarriedOutOnReturn) {
    OpenProject();
    bool allowed = true;
    rig_.Family.HookOn = "ExecuteCompiler";
    rig_.Family.Hook = [&] { allowed = rig_.Controller.CloseQuery(); };
    rig_.Controller.Compile();
    EXPECT_FALSE(allowed);
    EXPECT_EQ(rig_.Window.CloseRequests, 1);

    // A simulator run is stopped first; the repeated request then ends the simulation only.
    rig_.Family.HookOn.clear();
    rig_.Controller.RunWithSimulator();
    rig_.Family.HookOn = "RunSimulator";
    rig_.Controller.DebugCommand(TDebugCommand::Run);
    EXPECT_FALSE(allowed);
    EXPECT_EQ(CallsOf("family.").back(), "family.StopSimulator");
    EXPECT_EQ(rig_.Window.CloseRequests, 2);
    EXPECT_FALSE(rig_.Controller.CloseQuery());
    EXPECT_EQ(rig_.Controller.Mode, TController::kEditing);
}

TEST_F(ControllerTest, CloseAsksForEveryChangedPageInTabOrder) {
    OpenProject(3);
    ASSERT_EQ(rig_.Db.PageCount(), 3);
    rig_.Db.Page(1)->Changed = true;
    rig_.Db.Page(2)->Changed = true;
    rig_.SelectTab(0);
    rig_.Ui.Answers = {IUi::TAnswer::No, IUi::TAnswer::Cancel};
    EXPECT_FALSE(rig_.Controller.CloseQuery());
    EXPECT_EQ(rig_.Ui.Questions.size(), 2u);
    EXPECT_EQ(rig_.Db.PageCount(), 3);
    EXPECT_TRUE(rig_.Db.Page(2)->Changed);

    // The cancelled page stays in front. Saying Ok saves both, and the window closes on the
    // page that was current.
    EXPECT_EQ(rig_.Tabs.SelectedTab, 2);
    rig_.SelectTab(0);
    rig_.Ui.Questions.clear();
    rig_.Ui.Answers = {IUi::TAnswer::Ok, IUi::TAnswer::Ok};
    EXPECT_TRUE(rig_.Controller.CloseQuery());
    EXPECT_EQ(rig_.Ui.Questions.size(), 2u);
    EXPECT_FALSE(rig_.Db.IsAnyPageChanged());
    EXPECT_EQ(rig_.Tabs.SelectedTab, 0);
}

TEST_F(ControllerTest, SavingAndClosingTakeBackAFragmentBeingPlacedFirst) {
    const std::pair<const char*, std::function<void(TController&)>> commands[] = {
        {"Save", [](TController& c) { c.Save(); }},
        {"SaveAll", [](TController& c) { c.SaveAll(); }},
        {"CloseQuery", [](TController& c) { c.CloseQuery(); }},
        {"ClosePage", [](TController& c) { c.ClosePage(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        OpenProject();
        command(rig_.Controller);
        const auto calls = CallsOf("editor.");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "editor.CancelPlacement");
    }
}

TEST_F(ControllerTest, CloseProjectAnsweredNoChangesNothing) {
    OpenProject(3);
    rig_.Ui.Yes = false;
    rig_.Controller.CloseProject();
    EXPECT_EQ(rig_.Db.PageCount(), 3);
    rig_.Ui.Yes = true;
    rig_.Db.Page(1)->Changed = true;
    rig_.Ui.Answers = {IUi::TAnswer::Cancel};
    rig_.Controller.CloseProject();
    // The last page closed; the cancelled one and the first stay.
    EXPECT_EQ(rig_.Db.PageCount(), 2);
    rig_.Db.Page(1)->Changed = false;
    rig_.Controller.CloseProject();
    EXPECT_EQ(rig_.Db.PageCount(), 0);
    EXPECT_EQ(rig_.Controller.Mode, TController::kNoProject);
    EXPECT_FALSE(rig_.Tools.State().IsEnabled(TComponent::SaveMenu));
}

TEST_F(ControllerTest, StartupWithoutAProjectDisablesTheDocumentCommands) {
    for (const std::string& autoLoad : {std::string(), std::string("/nonexistent/gone.alp")}) {
        SCOPED_TRACE(autoLoad);
        test::TControllerRig rig;
        rig.Window.AutoLoad = autoLoad;
        rig.Controller.Startup();
        EXPECT_EQ(rig.Controller.Mode, TController::kNoProject);
        EXPECT_EQ(rig.Window.Current, rig.Window.DefaultPlacement());
        EXPECT_FALSE(rig.Tools.State().IsEnabled(TComponent::SaveMenu));
        EXPECT_TRUE(rig.Tools.State().IsEnabled(TComponent::OpenMenu));
        // A missing project says so once; no name says nothing.
        EXPECT_EQ(rig.Ui.Errors.size(), autoLoad.empty() ? 0u : 1u);
    }
}

// Without a project, File > Open starts in the folder of the last project, also when it did
// not open; without one, where the window starts it.
TEST_F(ControllerTest, OpenWithoutAProjectStartsInTheLastProjectsFolder) {
    OpenProject();
    rig_.Controller.CloseProject();
    rig_.Controller.Open();
    EXPECT_EQ(rig_.Ui.Starts.back(), folder_.string()) << "closed";
    for (const std::string& autoLoad : {std::string(), (folder_ / "gone" / "gone.alp").string()}) {
        SCOPED_TRACE(autoLoad);
        test::TControllerRig rig;
        rig.Window.AutoLoad = autoLoad;
        rig.Controller.Startup();
        rig.Controller.Open();
        EXPECT_EQ(rig.Ui.Starts.back(), autoLoad.empty() ? std::string() : (folder_ / "gone").string());
    }
    OpenProject();
    rig_.Controller.Open();
    EXPECT_EQ(rig_.Ui.Starts.back(), (folder_ / "proj.alp").string()) << "open: at its page";
}

TEST_F(ControllerTest, ScrollingStopsAtTheOriginAndRepaints) {
    OpenProject();
    TP0& algorithm = rig_.Db.CurrentPage()->Algorithm;
    rig_.Controller.Scroll(3, 5);
    rig_.Controller.Scroll(-10, -2);
    EXPECT_EQ(algorithm.ScrollColumn, 0);
    EXPECT_EQ(algorithm.ScrollRow, 3);
    // A repaint: the cursor stays where it is.
    EXPECT_EQ(CallsOf("editor.").back(), "editor.Paint");
    rig_.Controller.Scroll(INT_MAX, INT_MIN);
    EXPECT_EQ(algorithm.ScrollColumn, kMaxScrollColumn);
    EXPECT_EQ(algorithm.ScrollRow, 0);
    rig_.Controller.Scroll(0, INT_MAX);
    EXPECT_EQ(algorithm.ScrollRow, kMaxScrollRow);
    // The data table scrolls its own origin; the column bar belongs to the algorithm view.
    rig_.Controller.View = 0;
    rig_.Controller.ScrollToRow(7);
    rig_.Controller.ScrollToColumn(9);
    EXPECT_EQ(rig_.Db.CurrentPage()->DataTable.ScrollRow, 7);
    EXPECT_EQ(rig_.Db.CurrentPage()->DataTable.ScrollColumn, 0);
    EXPECT_EQ(CallsOf("table.").back(), "table.Paint");
}

TEST_F(ControllerTest, ChipSelectionAndEnableDisableMarkThePageChanged) {
    OpenProject();
    rig_.Controller.SelectChip();
    EXPECT_FALSE(rig_.Db.IsPageChanged());
    rig_.Family.ChipChanged = true;
    rig_.Controller.SelectChip();
    EXPECT_TRUE(rig_.Db.IsPageChanged());
    rig_.Db.SetChanged(false);
    rig_.Controller.View = 0;
    rig_.Controller.EnableDisable();
    EXPECT_TRUE(rig_.Db.IsPageChanged());
    // Neither acts while simulating.
    rig_.Db.SetChanged(false);
    rig_.Controller.Mode = TController::kSimulating;
    rig_.Controller.SelectChip();
    rig_.Controller.EnableDisable();
    EXPECT_FALSE(rig_.Db.IsPageChanged());
    EXPECT_EQ(CallsOf("family.").size(), 2u);
}

TEST_F(ControllerTest, EnvironmentOptionsNeedAProjectAndRepaintAfterwards) {
    struct TCountingDialog : IModalDialog {
        void Execute() override { ++Shown; }
        int Shown = 0;
    } dialog;
    rig_.Controller.BindEnvironmentOptions(&dialog);
    rig_.Controller.EnvironmentOptions();
    EXPECT_EQ(dialog.Shown, 0);
    OpenProject();
    refreshes_.Count = 0;
    rig_.Controller.EnvironmentOptions();
    EXPECT_EQ(dialog.Shown, 1);
    EXPECT_EQ(CallsOf("editor."), std::vector<std::string>{"editor.Paint"});
    EXPECT_GT(refreshes_.Count, 0);
}

TEST_F(ControllerTest, ToggleViewIsRefusedDuringADragAndWithoutAProject) {
    OpenProject();
    rig_.Controller.Mode = TController::kDragging;
    rig_.Controller.ToggleView();
    EXPECT_EQ(rig_.Controller.View, 1);
    rig_.Controller.Mode = TController::kEditing;
    rig_.Controller.ToggleView();
    EXPECT_EQ(rig_.Controller.View, 0);
    EXPECT_EQ(CallsOf("table.").back(), "table.Show");
}

TEST_F(ControllerTest, PrintAndMetafileTakeTheCurrentView) {
    struct TPrinting : IPrinting {
        int Jobs = 0;
        void Print(IPrintableView&, const std::string& file) override {
            ++Jobs;
            EXPECT_EQ(file, "");
        }
    } printing;
    OpenProject();
    rig_.Controller.BindPrinting(&printing);
    rig_.Ui.Print = false;
    rig_.Controller.Print();
    rig_.Ui.Print = true;
    rig_.Controller.Print();
    EXPECT_EQ(printing.Jobs, 1);
    EXPECT_EQ(rig_.Ui.PrintDialogs, 2);

    rig_.Ui.Chosen = (folder_ / "out.wmf").string();
    rig_.Controller.PrintToMetafile();
    EXPECT_EQ(fs::path(rig_.Ui.Starts.back()).filename(), "proj.wmf");
    EXPECT_EQ(test::ReadFileBytes(folder_ / "out.wmf").substr(0, 4), "\xD7\xCD\xC6\x9A");
    // A metafile that cannot be written says so; one named as a page, however spelt, is refused.
    rig_.Ui.Chosen = (folder_ / "missing" / "out.wmf").string();
    rig_.Controller.PrintToMetafile();
    ASSERT_EQ(rig_.Ui.Errors.size(), 1u);
    const std::string page = test::ReadFileBytes(folder_ / "proj.alp");
    rig_.Controller.SaveDesktop();
    const std::string desktop = test::ReadFileBytes(folder_ / "proj.ini"), backup = test::ReadFileBytes(folder_ / "proj.al~");
    // Nor one named as the desktop or a page's backup, which Zentrik writes over again.
    for (const char* name : {"./proj.alp", "proj.ini", "proj.al~"}) {
        SCOPED_TRACE(name);
        rig_.Ui.Errors.clear();
        rig_.Ui.Chosen = (folder_ / name).string();
        rig_.Controller.PrintToMetafile();
        EXPECT_EQ(rig_.Ui.Errors.size(), 1u);
        EXPECT_TRUE(rig_.Ui.Questions.empty()) << "refused before the question whether to replace it";
    }
    EXPECT_EQ(test::ReadFileBytes(folder_ / "proj.alp"), page);
    EXPECT_EQ(test::ReadFileBytes(folder_ / "proj.ini"), desktop);
    EXPECT_EQ(test::ReadFileBytes(folder_ / "proj.al~"), backup);
    // Another file there is replaced only after Yes.
    rig_.Ui.Chosen = (folder_ / "out.wmf").string();
    test::WriteFileBytes(folder_ / "out.wmf", "mine");
    rig_.Ui.Yes = false;
    rig_.Controller.PrintToMetafile();
    EXPECT_EQ(rig_.Ui.Questions.size(), 1u);
    EXPECT_EQ(test::ReadFileBytes(folder_ / "out.wmf"), "mine");
    rig_.Ui.Yes = true;
    // Nor is the picture open to whom the page is closed.
    {
        const test::TUmask mask(022);
        fs::permissions(folder_ / "proj.alp", fs::perms::owner_read | fs::perms::owner_write);
        rig_.Ui.Chosen = (folder_ / "private.wmf").string();
        rig_.Controller.PrintToMetafile();
        EXPECT_EQ(fs::status(folder_ / "private.wmf").permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
    }

    // The data table cannot print yet; outside editing nothing prints.
    rig_.Controller.View = 0;
    rig_.Controller.Print();
    rig_.Controller.View = 1;
    rig_.Controller.Mode = TController::kSimulating;
    rig_.Controller.Print();
    EXPECT_EQ(rig_.Ui.PrintDialogs, 2);
}

// Printing to a file goes through the file writer under the windows' rules: refused over an
// open page, the project's .ini, a backup, a folder, a FIFO or a device before the dialog
// touches it or asks anything, a file there replaced only after Yes, and made as a new file
// that then takes the name.
TEST_F(ControllerTest, PrintToAFileIsWrittenAsTheWindowsWriteFiles) {
    struct TPrinting : IPrinting {
        std::vector<std::string> Files;
        void Print(IPrintableView&, const std::string& file) override {
            Files.push_back(file);
            test::WriteFileBytes(file, "%PDF-1.4 page");
        }
    } printing;
    OpenProject();
    rig_.Controller.BindPrinting(&printing);
    rig_.Controller.SaveDesktop();
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder");
    fs::create_symlink("/dev/null", folder_ / "null");
    // Every name in the folder with its kind, and a file with its bytes.
    const auto state = [&] {
        std::map<std::string, std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const fs::file_status status = entry.symlink_status();
            names[entry.path().filename().string()] = fs::is_regular_file(status)
                                                          ? test::ReadFileBytes(entry.path())
                                                          : std::to_string(static_cast<int>(status.type()));
        }
        return names;
    };
    const auto before = state();
    for (const char* name : {"proj.alp", "./proj.alp", "proj.ini", "proj.al~", "fifo", "folder", "null"}) {
        SCOPED_TRACE(name);
        rig_.Ui.Errors.clear();
        rig_.Ui.PrintFile = (folder_ / name).string();
        rig_.Controller.Print();
        ASSERT_EQ(rig_.Ui.Errors.size(), 1u);
        EXPECT_EQ(rig_.Ui.Errors[0].substr(0, 17), "Can not save file");
        EXPECT_TRUE(rig_.Ui.Questions.empty());
        EXPECT_TRUE(printing.Files.empty());
        EXPECT_EQ(state(), before);
    }
    rig_.Ui.Errors.clear();
    const test::TUmask mask(022);
    fs::permissions(folder_ / "proj.alp", fs::perms::owner_read | fs::perms::owner_write);
    test::WriteFileBytes(folder_ / "page.pdf", "older");
    rig_.Ui.PrintFile = (folder_ / "page.pdf").string();
    rig_.Ui.Yes = false;
    rig_.Controller.Print();
    EXPECT_EQ(rig_.Ui.Questions.size(), 1u);
    EXPECT_TRUE(printing.Files.empty());
    EXPECT_EQ(test::ReadFileBytes(folder_ / "page.pdf"), "older");
    rig_.Ui.Yes = true;
    rig_.Controller.Print();
    EXPECT_EQ(rig_.Ui.Questions.size(), 2u);
    EXPECT_TRUE(rig_.Ui.Errors.empty());
    ASSERT_EQ(printing.Files.size(), 1u);
    EXPECT_NE(printing.Files[0], rig_.Ui.PrintFile) << "printed into a new file";
    EXPECT_FALSE(fs::exists(printing.Files[0]));
    EXPECT_EQ(test::ReadFileBytes(folder_ / "page.pdf"), "%PDF-1.4 page");
    EXPECT_EQ(fs::status(folder_ / "page.pdf").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

    // A file its user may not write is refused as well.
    const std::string failures = test::AsPlainUser({folder_}, [&] {
        test::WriteFileBytes(folder_ / "locked.pdf", "locked");
        ::chmod((folder_ / "locked.pdf").c_str(), 0444);
        rig_.Ui.PrintFile = (folder_ / "locked.pdf").string();
        rig_.Controller.Print();
        std::string failures;
        if (rig_.Ui.Errors.size() != 1u || rig_.Ui.Errors[0].find("Permission denied") == std::string::npos)
            failures += "no refusal\n";
        if (printing.Files.size() != 1u) failures += "printed\n";
        if (test::ReadFileBytes(folder_ / "locked.pdf") != "locked") failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

// An interrupt-vector item or a cliche enters its text, only where the algorithm may change.
TEST_F(ControllerTest, EnteredTextGoesInOnlyWhereTheAlgorithmMayChange) {
    test::TRecordingSink sink;
    rig_.Messages.Sink = &sink;
    rig_.Controller.EnterText("INT0", true);
    EXPECT_EQ(sink.Beeps, 1);
    OpenProject();
    struct TCase {
        uint8_t Mode, View;
        bool Entered;
    };
    const TCase cases[] = {{TController::kEditing, 1, true},     {TController::kEditing, 0, false},
                           {TController::kSimulating, 1, false}, {TController::kMonitor, 1, false},
                           {TController::kDragging, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Mode) << " " << int(c.View));
        rig_.Controller.Mode = c.Mode;
        rig_.Controller.View = c.View;
        rig_.Calls.clear();
        sink.Beeps = 0;
        rig_.Controller.EnterText("INT0", true);
        rig_.Controller.EnterName("INT1");
        const std::vector<std::string> entered = {"editor.EnterText INT0 macro", "editor.EnterName INT1"};
        EXPECT_EQ(CallsOf("editor.Enter"), c.Entered ? entered : std::vector<std::string>{});
        EXPECT_EQ(sink.Beeps, c.Entered ? 0 : 2);
    }
    rig_.Messages.Sink = nullptr;
}

} // namespace
} // namespace zk
