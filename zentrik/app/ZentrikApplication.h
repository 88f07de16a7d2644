#pragma once
#include "AVRWindows.h"
#include "AlgorithmAVRForm.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "QtUi.h"
#include "UninstallCommand.h"
#include "common/ui/QtTranslation.h"
#include "common/ui/TitledWindows.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ClicheTemplates.h"
#include "zentrik/chip/ui/AVRSetterForm.h"
#include "zentrik/hardware/Clock.h"
#include "zentrik/hardware/PortIO.h"
#include "zentrik/hardware/ui/ProgrammerForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/DataTableView.h"
#include "zentrik/workspace/EStr.h"
#include "zentrik/workspace/Editor.h"
#include "zentrik/workspace/EnviromentOptions.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/Search.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/ui/ColorSettings.h"
#include "zentrik/workspace/ui/OutputTypeSettings.h"

#include <memory>

namespace zk {

// The chip on the parallel port: the port the programmer writes through, the clock of its
// waits, and the port of each on-chip debugging session. Left empty, the port is the ppdev
// device the settings name, with the system's clock, and a session debugs on that port.
struct TChipHardware {
    IPortIO* Port = nullptr;
    IClock* Clock = nullptr;
    TAlgorithmAVRForm::TMonitorPortSource MonitorPort;
};

// Owns Zentrik: the message tables, the project, the menu state, the chip, the processor family,
// the controller and the main window. Tests build their own, with a scripted IUi when they like.
class TZentrikApplication {
public:
    explicit TZentrikApplication(IUi* ui = nullptr, TChipHardware hardware = {});
    ~TZentrikApplication();

    // Reads the settings, reopens the last project and shows the window.
    void Start();

    TMainWindow& Window() { return *window_; }
    TController& Controller() { return *controller_; }
    TEditor& Editor() { return *editor_; }
    TDataTableView& DataView() { return *dataView_; }
    TAlgorithmAVRForm& Family() { return *family_; }
    TAVRSetterDialog& SetterDialog() { return *setterDialog_; }
    TAVRWindows& AVRWindows() { return *avrWindows_; }
    TDbgWindows& DebugWindows() { return *debugWindows_; }
    TAlgorithmTools& Tools() { return tools_; }
    TDB& DB() { return db_; }
    TChip& Chip() { return chip_; }
    TWPage& PageView() { return page_; }
    TEnviromentOptions& EnviromentOptions() { return *options_; }
    TObjectSearch& Search() { return *search_; }
    TClicheTemplates& Templates() { return templates_; }
    TUninstallCommand& Uninstall() { return *uninstall_; }
    TProgrammerForm& ProgrammerForm() { return *programmerForm_; }
    // The printer the print commands print on.
    QPrinter& Printer();

private:
    // Chip-file faults go to boxes.
    class TChipBoxes final : public IChipDiagnostics {
    public:
        explicit TChipBoxes(IUi*& ui) : ui_(ui) {}
        void Warning(const std::string& text) override { ui_->ShowError(text); }
        void Error(const std::string& text) override { ui_->ShowError(text); }

    private:
        IUi*& ui_;
    };

    // What the editor asks of the controller and of the paint box.
    class TEditorHost final : public IEditorHost {
    public:
        TEditorHost(TController& controller, IViewHost& view, IUi& ui) : controller_(controller), view_(view), ui_(ui) {}
        uint8_t Mode() const override { return controller_.Mode; }
        void SetMode(uint8_t mode) override { controller_.Mode = mode; }
        bool AlgorithmViewShown() const override { return controller_.View == 1; }
        void Invalidate() override { view_.Invalidate(); }
        void InvalidateCaret() override { view_.InvalidateCaret(); }
        void Scrolled() override { view_.Scrolled(); }
        void SetCursorShape(TCursorShape shape) override { view_.SetCursorShape(shape); }
        void ShowHint(const std::string& text) override { view_.ShowHint(text); }
        // The status panels and menus follow, also after a mouse drag.
        void Changed() override { controller_.UpdateMenus(); }
        void ShowError(const std::string& text) override { ui_.ShowError(text); }

    private:
        TController& controller_;
        IViewHost& view_;
        IUi& ui_;
    };

    // The processor family says whether a chip is chosen (it may ask for one).
    class TFamilyChipCheck final : public IChipCheck {
    public:
        explicit TFamilyChipCheck(IFamilyOperations& family) : family_(family) {}
        bool CheckChipDefined() override { return family_.CheckChipDefined(); }

    private:
        IFamilyOperations& family_;
    };

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    TDB db_;
    // Shared by every line editor: the data table's cells and the page's lines.
    TLineClipboard lineClipboard_;
    TAlgorithmTools tools_;
    TColorSettings colorSettings_;
    TWPage page_{colorSettings_};
    TOutputTypeSettings outputTypeSettings_;
    std::unique_ptr<TMainWindow> window_;
    std::unique_ptr<TQtUi> qtUi_;
    IUi* ui_;
    TChipBoxes chipBoxes_{ui_};
    TChip chip_{&chipBoxes_};
    TClicheTemplates templates_{chip_};
    std::unique_ptr<TAlgorithmAVRForm> family_;
    std::unique_ptr<TEnviromentOptions> options_;
    std::unique_ptr<TObjectSearch> search_;
    std::unique_ptr<TController> controller_;
    std::unique_ptr<TAVRSetterDialog> setterDialog_;
    std::unique_ptr<TFamilyChipCheck> chipCheck_;
    std::unique_ptr<TEditorHost> editorHost_;
    std::unique_ptr<TEditor> editor_;
    std::unique_ptr<TDataTableView> dataView_;
    std::unique_ptr<TAVRWindows> avrWindows_;
    std::unique_ptr<TDbgWindows> debugWindows_;
    std::unique_ptr<TUninstallCommand> uninstall_;
    // The parallel port, opened once at start unless one was given; the programmer dialog
    // and on-chip debugging work on it.
    std::unique_ptr<IPortIO> ownPort_;
    TSystemClock systemClock_;
    std::unique_ptr<TProgrammerForm> programmerForm_;
    TQtTranslation qtTexts_;
    TTitledDialogs titledDialogs_;
    // F1 in the dialogs and debug windows; gone before the windows it opens help over.
    std::unique_ptr<THelpKey> helpKey_;
};

} // namespace zk
