#include "AlgorithmTools.h"

#include "MessageContext.h"
#include "common/CodePage.h"
#include "common/SystemErrorText.h"

#include <cerrno>
#include <vector>
#include <span>

namespace zk {

namespace {

using C = TComponent;

struct TTexts {
    std::array<std::string, kComponentCount> English, Russian;
    TTexts() {
        size_t i = 0;
#define ZK_COMPONENT_TEXTS(name, english, russian) \
    English[i] = CodePage::FromUtf8(english);     \
    Russian[i++] = CodePage::FromUtf8(russian);
        ZK_ALGORITHM_COMPONENTS(ZK_COMPONENT_TEXTS)
#undef ZK_COMPONENT_TEXTS
    }
};

const TTexts& Texts() {
    static const TTexts texts;
    return texts;
}

// Commands without an action: present in the form, never shown.
constexpr C kHidden[] = {C::ReopenMenu, C::GenerateChipMenu, C::GenerateHelpMenu,
                         C::SelectAllMenu, C::RecombinationMenu};

constexpr C kDocumentCommands[] = {
    C::CloseMenu, C::CloseProjectMenu, C::SaveMenu, C::SaveAsMenu, C::SaveAllMenu, C::EditMenu,
    C::SearchMenu, C::ObjectMenu, C::RunMenu, C::ViewMenu, C::ToggleAlgorithmDataMenu,
    C::ToggleAlgorithmDataToolButton, C::SaveToolButton, C::SaveAllToolButton,
    C::TextObjToolButton, C::VertexObjToolButton, C::FieldObjToolButton, C::LabelObjToolButton,
    C::ConditionObjToolButton, C::JmpVectorObjToolButton, C::SetterObjToolButton,
    C::CompileToolButton, C::RunWithSimulatorToolButton, C::RunWithChipToolButton,
    C::RunWithMonitorChipToolButton, C::RunwithChipMenu, C::RunWithMonitorChipMenu, C::UndoMenu,
    C::UndoToolButton, C::EnviromentOptionsMenu, C::ProjectOptionsMenu,
    C::ProjectOptionsPopUpMenu, C::InterruptVectorsMenu};

constexpr C kAlwaysEnabled[] = {
    C::FileMenu, C::NewMenu, C::OpenMenu, C::OpenToolButton, C::CloseMenu, C::CloseProjectMenu,
    C::SaveMenu, C::SaveAsMenu, C::ToggleAlgorithmDataToolButton, C::ToggleAlgorithmDataMenu,
    C::EditMenu, C::SearchMenu, C::ObjectMenu, C::RunMenu, C::ViewMenu, C::SaveToolButton,
    C::CompileToolButton, C::RunWithSimulatorToolButton, C::EnviromentOptionsMenu,
    C::ProjectOptionsMenu, C::EnviromentOptionsPopUpmenu, C::ProjectOptionsPopUpMenu};

} // namespace

TAlgorithmTools::TAlgorithmTools() {
    state_.Enabled.fill(true);
    state_.Visible.fill(true);
    for (C c : kHidden) state_.Visible[static_cast<size_t>(c)] = false;
    state_.Text = Texts().English;
}

const std::string& TAlgorithmTools::EnglishText(TComponent c) { return Texts().English[static_cast<size_t>(c)]; }
const std::string& TAlgorithmTools::RussianText(TComponent c) { return Texts().Russian[static_cast<size_t>(c)]; }

void TAlgorithmTools::SetSink(IMenuStateSink* sink) {
    sink_ = sink;
    Apply();
}

void TAlgorithmTools::Set(TComponent c, bool enabled) { state_.Enabled[static_cast<size_t>(c)] = enabled; }

void TAlgorithmTools::Apply() {
    if (!installed_) Set(C::UnInstallMenu, false);
    state_.UninstallTip = installed_ ? std::string()
                          : CodePage::FromUtf8(language_ == 'R'
                                ? "Zentrik запущен из дерева сборки, а не из установки: удалять нечего"
                                : "Zentrik runs from a build tree, not from an installation: there is nothing to uninstall");
    state_.ChipPortTip = ChipPortTip();
    if (sink_) sink_->ApplyMenuState(state_);
}

// A port that exists but is not ours to open: ppdev devices belong to the group lp.
std::string TAlgorithmTools::ChipPortTip() const {
    const std::string reason = chipPortReason_ ? chipPortReason_() : std::string();
    if (!reason.ends_with(CodePage::FromUtf8(SystemErrorText(EACCES, language_)))) return reason;
    return reason + CodePage::FromUtf8(language_ == 'R' ? " (пользователь должен входить в группу lp)"
                                                        : " (the user must be a member of the group lp)");
}

void TAlgorithmTools::UpdateStatusBar(const TMenuInputs& in) {
    for (C c : kAlwaysEnabled) Set(c, true);
    Set(C::AsOperatorAsMacroMenu, in.View == 1);
    Set(C::RunwithChipMenu, in.CanRunWithChip);
    Set(C::RunWithChipToolButton, in.CanRunWithChip);
    Set(C::RunWithMonitorChipMenu, in.CanRunWithMonitorChip);
    Set(C::RunWithMonitorChipToolButton, in.CanRunWithMonitorChip);
    const std::pair<std::vector<C>, bool> inserts[] = {
        {{C::TextMenu, C::TextObjToolButton}, in.CanInsertText},
        {{C::VertexMenu, C::VertexObjToolButton}, in.CanInsertVertex},
        {{C::LabelMenu, C::LabelObjToolButton}, in.CanInsertLabel},
        {{C::FieldMenu, C::FieldObjToolButton, C::ConditionMenu, C::ConditionObjToolButton,
          C::JMPVectorMenu, C::JmpVectorObjToolButton},
         in.CanInsertObject},
        {{C::SetterMenu, C::SetterObjToolButton}, in.CanInsertSetter}};
    for (const auto& [components, enabled] : inserts)
        for (C c : components) Set(c, enabled);
    const TAlgorithmMessages& messages = CurrentMessages().AlgorithmMessages;
    state_.Text[static_cast<size_t>(C::EnableDisableMenu)] = messages.EnableDisable(in.EnableDisableIndex);
    state_.Text[static_cast<size_t>(C::AsOperatorAsMacroMenu)] = messages.OperationWords(in.OperationIndex);
    Set(C::LongBranchMenu, in.CursorKind == 'C');
    Set(C::MirrorMenu, in.CanMirror);
    Set(C::UndoMenu, in.CanUndo);
    Set(C::UndoToolButton, in.CanUndo);
    Set(C::SaveAllMenu, in.AnyPageChanged);
    Set(C::SaveAllToolButton, in.AnyPageChanged);
    Set(C::AddDeleteStopPointMenu, in.StopPointEnabled);
    Set(C::DeleteAllStopPointsMenu, in.StopPointEnabled);
    Set(C::InterruptVectorsMenu, in.CursorIsTarget);
    Set(C::CutMenu, in.CanCut);
    Set(C::PasteMenu, in.CanPaste);
    state_.Panels[0] = in.View == 1 && in.Column >= 0 ? std::to_string(in.Column) : std::string();
    state_.Panels[1] = in.PageChanged ? CodePage::FromUtf8(language_ == 'R' ? "Изменён" : "Modified") : "";
    state_.Panels[2] = in.ChipName;
    Apply();
}

void TAlgorithmTools::ShowDebugLayout() {
    state_.DebugLayout = true;
    Apply();
}

void TAlgorithmTools::ShowEditLayout() {
    state_.DebugLayout = false;
    Apply();
}

void TAlgorithmTools::DisableDocumentCommands() {
    for (C c : kDocumentCommands) Set(c, false);
    Apply();
}

void TAlgorithmTools::DisableAllCommands() {
    for (C c : kDocumentCommands) Set(c, false);
    for (C c : {C::FileMenu, C::NewMenu, C::OpenMenu, C::OpenToolButton, C::ViewMenu}) Set(c, false);
    Apply();
}

namespace {

constexpr C kResets[] = {C::ResetDebugMenu, C::ResetDebugToolButton};
constexpr C kRuns[] = {C::RunDebugMenu, C::RunDebugToolButton};
constexpr C kStops[] = {C::StopDebugMenu, C::StopDebugToolButton};
constexpr C kTraceInOut[] = {C::TraceIntoDebugMenu, C::TraceIntoDebugToolButton,
                             C::TraceOutDebugMenu, C::TraceOutDebugToolButton};
constexpr C kTraceOver[] = {C::TraceOverDebugMenu, C::TraceOverDebugToolButton};
constexpr C kCloses[] = {C::CloseDebugMenu, C::CloseDebugToolButton};
constexpr C kStopPoints[] = {C::DebugAddDeleteBreakPointsMenu, C::DebugDeleteAllBreakPointsMenu};

} // namespace

void TAlgorithmTools::SetDebugRunning(bool running, bool canTraceOver) {
    for (auto group : {std::span<const C>(kResets), std::span<const C>(kRuns),
                       std::span<const C>(kTraceInOut), std::span<const C>(kCloses)})
        for (C c : group) Set(c, !running);
    Set(C::ToggleAlgorithmDataDebugToolButton, !running);
    for (C c : kStops) Set(c, running);
    for (C c : kTraceOver) Set(c, !running && canTraceOver);
    for (C c : kStopPoints) Set(c, true);
    if (ClearExecutionPoint) ClearExecutionPoint();
    Apply();
}

void TAlgorithmTools::DebugResetOnly() {
    DebugResetAndStopPoints();
    for (C c : kStopPoints) Set(c, false);
    if (ClearExecutionPoint) ClearExecutionPoint();
    Apply();
}

void TAlgorithmTools::DebugResetAndStopPoints() {
    for (C c : kResets) Set(c, true);
    for (C c : kCloses) Set(c, true);
    for (auto group : {std::span<const C>(kRuns), std::span<const C>(kStops),
                       std::span<const C>(kTraceInOut), std::span<const C>(kTraceOver)})
        for (C c : group) Set(c, false);
    for (C c : kStopPoints) Set(c, true);
    Apply();
}

void TAlgorithmTools::DebugResetAndRun() {
    DebugResetAndStopPoints();
    for (C c : kRuns) Set(c, true);
    for (C c : kStopPoints) Set(c, false);
    Apply();
}

void TAlgorithmTools::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    language_ = letter;
    state_.Text = letter == 'E' ? Texts().English : Texts().Russian;
    Apply();
}

void TAlgorithmTools::SetInstalled(bool installed) {
    installed_ = installed;
    Set(C::UnInstallMenu, installed);
    Apply();
}

void TAlgorithmTools::SetChipPortReason(std::function<std::string()> reason) {
    chipPortReason_ = std::move(reason);
    Apply();
}

void TAlgorithmTools::SetText(TComponent c, const std::string& utf8) {
    state_.Text[static_cast<size_t>(c)] = CodePage::FromUtf8(utf8);
    Apply();
}

} // namespace zk
