#pragma once
#include "AVRWindows.h"
#include "AlgorithmAVRForm.h"
#include "MainWindow.h"
#include "QtUi.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ClicheTemplates.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/EStr.h"
#include "zentrik/workspace/EnviromentOptions.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/Search.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/ui/ColorSettings.h"
#include "zentrik/workspace/ui/OutputTypeSettings.h"

#include <memory>

namespace zk {

// Owns Zentrik: the message tables, the project, the menu state, the chip, the processor family,
// the controller and the main window. Tests build their own, with a scripted IUi when they like.
class TZentrikApplication {
public:
    explicit TZentrikApplication(IUi* ui = nullptr);
    ~TZentrikApplication();

    // Reads the settings, reopens the last project and shows the window.
    void Start();

    TMainWindow& Window() { return *window_; }
    TController& Controller() { return *controller_; }
    TAlgorithmAVRForm& Family() { return *family_; }
    TAVRWindows& AVRWindows() { return *avrWindows_; }
    TDbgWindows& DebugWindows() { return *debugWindows_; }
    TAlgorithmTools& Tools() { return tools_; }
    TDB& DB() { return db_; }
    TChip& Chip() { return chip_; }
    TWPage& PageView() { return page_; }
    TEnviromentOptions& EnviromentOptions() { return *options_; }
    TObjectSearch& Search() { return *search_; }
    TClicheTemplates& Templates() { return templates_; }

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
    std::unique_ptr<TAVRWindows> avrWindows_;
    std::unique_ptr<TDbgWindows> debugWindows_;
};

} // namespace zk
