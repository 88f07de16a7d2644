#pragma once
#include "AlgorithmComponents.h"

#include <array>
#include <functional>
#include <string>

namespace zk {

// Everything the menu state is decided from, gathered by the controller at each refresh.
struct TMenuInputs {
    int View = 1;                     // 1 algorithm, 0 data table
    bool CanRunWithChip = false;
    bool CanRunWithMonitorChip = false;
    // The editor's insertion tests.
    bool CanInsertText = false;
    bool CanInsertVertex = false;
    bool CanInsertLabel = false;
    bool CanInsertObject = false;     // field, condition and JMP vector
    bool CanInsertSetter = false;
    int EnableDisableIndex = 0;       // the editor's indices into the caption pairs
    int OperationIndex = 0;
    char CursorKind = 0;              // kind letter of the object under the cursor, 0 none
    bool CanMirror = false;
    bool CanUndo = false;
    bool AnyPageChanged = false;
    bool StopPointEnabled = false;
    bool CursorIsTarget = false;
    bool CanCut = false;
    bool CanPaste = false;
    int Column = -1;                  // the in-place editor's column, -1 none
    bool PageChanged = false;
    std::string ChipName;
};

// What the window shows: per component enabled, visible and its text (Windows-1251), the
// status panels 0 to 2 and which layout is up.
struct TMenuState {
    std::array<bool, kComponentCount> Enabled{};
    std::array<bool, kComponentCount> Visible{};
    std::array<std::string, kComponentCount> Text;
    std::array<std::string, 3> Panels;
    bool DebugLayout = false;
    // Why UnInstall is disabled; empty when Zentrik runs from an installation.
    std::string UninstallTip;
    // Why the chip commands are disabled; empty while the parallel port is usable.
    std::string ChipPortTip;

    bool IsEnabled(TComponent c) const { return Enabled[static_cast<size_t>(c)]; }
    bool IsVisible(TComponent c) const { return Visible[static_cast<size_t>(c)]; }
    const std::string& TextOf(TComponent c) const { return Text[static_cast<size_t>(c)]; }
};

// Where the menu state goes after every change: the main window.
class IMenuStateSink {
public:
    virtual ~IMenuStateSink() = default;
    virtual void ApplyMenuState(const TMenuState& state) = 0;
};

// Keeps the main window's menus, tool buttons and status panels in step with the program.
class TAlgorithmTools {
public:
    TAlgorithmTools();

    void SetSink(IMenuStateSink* sink);
    const TMenuState& State() const { return state_; }

    void UpdateStatusBar(const TMenuInputs& inputs);
    void ShowDebugLayout();
    void ShowEditLayout();
    void DisableDocumentCommands();
    void DisableAllCommands();
    void SetDebugRunning(bool running, bool canTraceOver);
    void DebugResetOnly();
    void DebugResetAndStopPoints();
    void DebugResetAndRun();
    // Every text of the components for 'E' or 'R'; another letter changes nothing.
    void SetLanguage(char letter);
    // UnInstall is offered only by a program that runs from an installation.
    void SetInstalled(bool installed);
    // Why the parallel port cannot be used (Windows-1251, in the language of the messages in
    // force when called); empty when it can. Asked again at each language switch.
    void SetChipPortReason(std::function<std::string()> reason);
    // A text the processor family sets itself (UTF-8 source, kept as Windows-1251).
    void SetText(TComponent component, const std::string& utf8);
    // Clears the editor's execution-point mark; some debugging states call it.
    std::function<void()> ClearExecutionPoint;

    // The English and Russian text of a component (Windows-1251).
    static const std::string& EnglishText(TComponent component);
    static const std::string& RussianText(TComponent component);

private:
    void Set(TComponent component, bool enabled);
    void Apply();
    std::string ChipPortTip() const;

    TMenuState state_;
    IMenuStateSink* sink_ = nullptr;
    char language_ = 'E';
    bool installed_ = false;
    std::function<std::string()> chipPortReason_;
};

} // namespace zk
