#include "ScriptedUi.h"

#include "zentrik/workspace/AlgorithmForm.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/MessageContext.h"
#include "common/CodePage.h"
#include "common/SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace zk {
namespace {

using C = TComponent;

class AlgorithmToolsTest : public testing::Test {
protected:
    bool Enabled(C c) const { return tools_.State().IsEnabled(c); }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    TAlgorithmTools tools_;
};

TEST_F(AlgorithmToolsTest, CaptionsFollowTheLanguage) {
    struct TRow {
        C Component;
        const char* English;
        const char* Russian;
    };
    const TRow rows[] = {
        {C::FileMenu, "File", "Файл"},
        {C::SetterMenu, "Setter", "Настройщик..."},
        {C::RunWithMonitorChipMenu, "Run on-chip debug", "Запуск с монитором кристалла"},
        {C::EnviromentOptionsMenu, "Enviroment Options...", "Опции среды..."},
        {C::SetterObjToolButton, "Object \"Setter Control Register\"", "Объект \"Настройщик управляющих регистров\""},
        {C::CompileToolButton, "Compile...", "Компилировать"},
        {C::TraceOverDebugToolButton, "Step Over", "Шаг без входа в п/п"},
        {C::TraceOutDebugMenu, "Trace Out", "Выйти из п/п"},
        {C::DebugStopPointsMenu, "Stoppoints", "Точки останова"},
        {C::DebugViewMenu, "View", "Открыть"},
        {C::InterruptVectorsMenu, "Interrupt vectors", "Вектора прерываний"},
        {C::LongBranchMenu, "Long branch", "Длинный переход"},
        {C::MirrorMenu, "Mirror", "Отразить"},
        {C::DebugTimersMenu, "Timers", "Таймеры"},
        // Form captions stay in both languages.
        {C::HelpGroupMenu, "?", "?"},
        {C::AboutMenu, "About...", "About..."},
    };
    // Another letter leaves the language in force.
    for (char letter : {'R', 'E', 'R', 'x'}) {
        tools_.SetLanguage(letter);
        for (const TRow& row : rows)
            EXPECT_EQ(CodePage::ToUtf8(tools_.State().TextOf(row.Component)),
                      letter == 'E' ? row.English : row.Russian)
                << letter;
    }
    // Every component has a text in both languages.
    for (int i = 0; i < kComponentCount; ++i) {
        EXPECT_FALSE(TAlgorithmTools::EnglishText(static_cast<C>(i)).empty()) << i;
        EXPECT_FALSE(TAlgorithmTools::RussianText(static_cast<C>(i)).empty()) << i;
    }
}

TEST_F(AlgorithmToolsTest, RefreshFollowsTheEditorAndTheView) {
    TMenuInputs in;
    in.CursorKind = 'C';
    in.Column = 12;
    in.PageChanged = true;
    in.ChipName = "ATMega163";
    in.EnableDisableIndex = 1;
    in.OperationIndex = 1;
    tools_.UpdateStatusBar(in);
    EXPECT_TRUE(Enabled(C::LongBranchMenu));
    EXPECT_TRUE(Enabled(C::AsOperatorAsMacroMenu));
    EXPECT_EQ(tools_.State().Panels, (std::array<std::string, 3>{"12", "Modified", "ATMega163"}));
    EXPECT_EQ(tools_.State().TextOf(C::EnableDisableMenu), messages_.AlgorithmMessages.EnableDisable(1));
    EXPECT_EQ(tools_.State().TextOf(C::AsOperatorAsMacroMenu), messages_.AlgorithmMessages.OperationWords(1));
    // The panel speaks the language too.
    tools_.SetLanguage('R');
    tools_.UpdateStatusBar(in);
    EXPECT_EQ(CodePage::ToUtf8(tools_.State().Panels[1]), "Изменён");
    tools_.SetLanguage('E');

    in.View = 0;
    in.CursorKind = 'F';
    tools_.UpdateStatusBar(in);
    EXPECT_FALSE(Enabled(C::LongBranchMenu));
    EXPECT_FALSE(Enabled(C::AsOperatorAsMacroMenu));
    EXPECT_EQ(tools_.State().Panels[0], "");
}

TEST_F(AlgorithmToolsTest, EachEnablingRuleHasItsInput) {
    struct TRule {
        std::function<void(TMenuInputs&)> Set;
        std::vector<C> Components;
    };
    const TRule rules[] = {
        {[](TMenuInputs& in) { in.CanRunWithChip = true; }, {C::RunwithChipMenu, C::RunWithChipToolButton}},
        {[](TMenuInputs& in) { in.CanRunWithMonitorChip = true; },
         {C::RunWithMonitorChipMenu, C::RunWithMonitorChipToolButton}},
        {[](TMenuInputs& in) { in.CanInsertText = true; }, {C::TextMenu, C::TextObjToolButton}},
        {[](TMenuInputs& in) { in.CanInsertVertex = true; }, {C::VertexMenu, C::VertexObjToolButton}},
        {[](TMenuInputs& in) { in.CanInsertLabel = true; }, {C::LabelMenu, C::LabelObjToolButton}},
        {[](TMenuInputs& in) { in.CanInsertObject = true; },
         {C::FieldMenu, C::FieldObjToolButton, C::ConditionMenu, C::ConditionObjToolButton, C::JMPVectorMenu,
          C::JmpVectorObjToolButton}},
        {[](TMenuInputs& in) { in.CanInsertSetter = true; }, {C::SetterMenu, C::SetterObjToolButton}},
        {[](TMenuInputs& in) { in.CanUndo = true; }, {C::UndoMenu, C::UndoToolButton}},
        {[](TMenuInputs& in) { in.AnyPageChanged = true; }, {C::SaveAllMenu, C::SaveAllToolButton}},
        {[](TMenuInputs& in) { in.StopPointEnabled = true; }, {C::AddDeleteStopPointMenu, C::DeleteAllStopPointsMenu}},
        {[](TMenuInputs& in) { in.CursorIsTarget = true; }, {C::InterruptVectorsMenu}},
        {[](TMenuInputs& in) { in.CanCut = true; }, {C::CutMenu}},
        {[](TMenuInputs& in) { in.CanPaste = true; }, {C::PasteMenu}},
        {[](TMenuInputs& in) { in.CanMirror = true; }, {C::MirrorMenu}},
    };
    for (const TRule& rule : rules) {
        TMenuInputs in;
        tools_.UpdateStatusBar(in);
        for (C c : rule.Components) EXPECT_FALSE(Enabled(c)) << static_cast<int>(c);
        rule.Set(in);
        tools_.UpdateStatusBar(in);
        for (C c : rule.Components) EXPECT_TRUE(Enabled(c)) << static_cast<int>(c);
    }
}

TEST_F(AlgorithmToolsTest, DocumentCommandsComeBackWithTheNextRefresh) {
    tools_.DisableDocumentCommands();
    for (C c : {C::SaveMenu, C::CloseMenu, C::EditMenu, C::CompileToolButton, C::ToggleAlgorithmDataMenu})
        EXPECT_FALSE(Enabled(c));
    EXPECT_TRUE(Enabled(C::OpenMenu));
    tools_.DisableAllCommands();
    EXPECT_FALSE(Enabled(C::OpenMenu));
    EXPECT_FALSE(Enabled(C::FileMenu));
    tools_.UpdateStatusBar({});
    for (C c : {C::SaveMenu, C::CloseMenu, C::EditMenu, C::CompileToolButton, C::OpenMenu, C::FileMenu,
                C::ProjectOptionsMenu, C::ProjectOptionsPopUpMenu})
        EXPECT_TRUE(Enabled(c));
    for (C c : {C::EnviromentOptionsMenu, C::EnviromentOptionsPopUpmenu, C::AboutMenu, C::TemplatesMenu})
        EXPECT_TRUE(Enabled(c));
    // A build tree is no installation: nothing to uninstall, and the tip says why.
    EXPECT_FALSE(Enabled(C::UnInstallMenu));
    EXPECT_FALSE(tools_.State().UninstallTip.empty());
}

TEST_F(AlgorithmToolsTest, UninstallFollowsTheInstallation) {
    tools_.SetInstalled(true);
    tools_.UpdateStatusBar({});
    EXPECT_TRUE(Enabled(C::UnInstallMenu));
    EXPECT_TRUE(tools_.State().UninstallTip.empty());
    tools_.SetInstalled(false);
    tools_.UpdateStatusBar({});
    EXPECT_FALSE(Enabled(C::UnInstallMenu));
    tools_.SetLanguage('R');
    EXPECT_NE(CodePage::ToUtf8(tools_.State().UninstallTip).find("удалять нечего"), std::string::npos);
}

// The port's reason is asked for in the interface's language, and a port the user may not
// open is explained in it.
TEST_F(AlgorithmToolsTest, ChipPortTipExplainsInTheLanguage) {
    EXPECT_TRUE(tools_.State().ChipPortTip.empty());
    int error = EACCES;
    tools_.SetChipPortReason([&error] {
        if (error == 0) return std::string();
        return CodePage::FromUtf8("/dev/parport0: " + SystemErrorText(error, CurrentMessages().AVRMessages.Language()));
    });
    const struct {
        int Error;
        char Language;
        const char* Tip;
    } cases[] = {
        {EACCES, 'E', "/dev/parport0: Permission denied (the user must be a member of the group lp)"},
        {EACCES, 'R', "/dev/parport0: Отказано в доступе (пользователь должен входить в группу lp)"},
        {ENOENT, 'R', "/dev/parport0: Нет такого файла или каталога"},
        {ENOENT, 'E', "/dev/parport0: No such file or directory"},
        {0, 'R', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Language) + std::to_string(c.Error));
        error = c.Error;
        messages_.SetLanguage(c.Language);
        tools_.SetLanguage(c.Language);
        EXPECT_EQ(CodePage::ToUtf8(tools_.State().ChipPortTip), c.Tip);
    }
}

TEST_F(AlgorithmToolsTest, DebuggingStates) {
    const C run = C::RunDebugMenu, stop = C::StopDebugMenu, reset = C::ResetDebugMenu, over = C::TraceOverDebugMenu,
            into = C::TraceIntoDebugMenu, close = C::CloseDebugMenu, points = C::DebugAddDeleteBreakPointsMenu;
    struct TCase {
        const char* Name;
        std::function<void(TAlgorithmTools&)> Enter;
        std::vector<C> On, Off;
        bool ClearsMark;
    };
    const TCase cases[] = {
        {"running", [](TAlgorithmTools& t) { t.SetDebugRunning(true, true); }, {stop, points}, {run, reset, over, into, close}, true},
        {"stopped", [](TAlgorithmTools& t) { t.SetDebugRunning(false, true); }, {run, reset, over, into, close, points}, {stop}, true},
        {"outside", [](TAlgorithmTools& t) { t.SetDebugRunning(false, false); }, {run, into}, {over, stop}, true},
        {"reset only", [](TAlgorithmTools& t) { t.DebugResetOnly(); }, {reset, close}, {run, stop, over, into, points}, true},
        {"reset and points", [](TAlgorithmTools& t) { t.DebugResetAndStopPoints(); }, {reset, close, points}, {run, stop, into}, false},
        {"reset and run", [](TAlgorithmTools& t) { t.DebugResetAndRun(); }, {reset, run, close}, {stop, into, points}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int cleared = 0;
        tools_.ClearExecutionPoint = [&cleared] { ++cleared; };
        c.Enter(tools_);
        for (C on : c.On) EXPECT_TRUE(Enabled(on)) << static_cast<int>(on);
        for (C off : c.Off) EXPECT_FALSE(Enabled(off)) << static_cast<int>(off);
        EXPECT_EQ(cleared > 0, c.ClearsMark);
    }
}

TEST(AlgorithmFormTest, TheBaseNamesWhatIsAbsent) {
    TMessageContext messages;
    TMessageScope scope(messages);
    test::TScriptedUi ui;
    TAlgorithmTools tools;
    struct TBase final : TAlgorithmForm {
        using TAlgorithmForm::TAlgorithmForm;
        std::string GetCompileReport() override { return {}; }
    } form(ui, tools);
    form.ResetChip();
    form.RunSimulator();
    form.CloseSimulator();
    EXPECT_FALSE(form.CheckChipDefined());
    EXPECT_FALSE(form.OpenProgrammer());
    EXPECT_EQ(form.GetProgramTitle(), "Zentrik");
    EXPECT_EQ(ui.Messages, (std::vector<std::string>{"Absent \"Reset Chip\"", "Absent \"RunSimulator\"",
                                                     "Absent CloseSimulator", "CheckChipDefined Absent",
                                                     "Absent \"OpenProgrammer\""}));
    // What a command builds on ends that command after its box.
    EXPECT_THROW(form.ExecuteCompiler(), EAbsentOperation);
    EXPECT_THROW(form.OpenSimulator(), EAbsentOperation);
    EXPECT_EQ(ui.Messages.back(), "Absent \"OpenSimulator\"");

    form.SetLanguage('R');
    EXPECT_EQ(form.Language(), 'R');
    EXPECT_EQ(messages.AlgorithmMessages.Language(), 'R');
    EXPECT_EQ(messages.AVRMessages.Language(), 'R');
    EXPECT_EQ(CodePage::ToUtf8(tools.State().TextOf(TComponent::FileMenu)), "Файл");
}

} // namespace
} // namespace zk
