#include "ZentrikApplication.h"

#include "zentrik/hardware/PpdevPort.h"
#include "zentrik/simulator/ui/CustomDbgWatchForm.h"

#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/workspace/ui/SearchInDataTableForm.h"
#include "zentrik/chip/ui/ProjectOptionsForm.h"
#include "common/CodePage.h"
#include "common/FileWrite.h"

#include <QApplication>
#include <QPrinter>

#include <filesystem>

namespace zk {

TZentrikApplication::TZentrikApplication(IUi* ui, TChipHardware hardware) : window_(std::make_unique<TMainWindow>()) {
    QApplication::setApplicationName(QStringLiteral("Zentrik"));
    // A save to a FIFO that waited for its reader would hang every page.
    WaitForFifoReaders(false);
    qtUi_ = std::make_unique<TQtUi>(window_.get(), [this] {
        // Without a project the open dialog starts at home; with one, in its folder.
        const std::string desktop = controller_->DesktopFileName();
        return desktop.empty() ? std::string() : std::filesystem::path(desktop).parent_path().string();
    });
    ui_ = ui ? ui : qtUi_.get();
    messages_.Sink = window_.get();
    family_ = std::make_unique<TAlgorithmAVRForm>(*ui_, tools_, chip_, db_, lineClipboard_, outputTypeSettings_);
    db_.SetVersionString(TAlgorithmAVRForm::PageVersionText());
    controller_ = std::make_unique<TController>(db_, *ui_, *window_, *window_, *family_, tools_, *window_);
    family_->BindController(*controller_);
    family_->FollowLanguage([this](char letter) { qtTexts_.SetLanguage(letter); });
    tools_.ClearExecutionPoint = [this] { controller_->Editor().ClearExecutionPoint(); };
    options_ = std::make_unique<TEnviromentOptions>(*family_, page_, db_, outputTypeSettings_);
    search_ = std::make_unique<TObjectSearch>(*ui_);
    tools_.SetSink(window_.get());
    window_->Bind(*controller_, *family_, *ui_, db_, page_, {*options_, *search_, templates_},
                  [this]() -> QPrinter& { return qtUi_->Printer(); });
    chipCheck_ = std::make_unique<TFamilyChipCheck>(*family_);
    editorHost_ = std::make_unique<TEditorHost>(*controller_, window_->PaintBox(), *ui_);
    setterDialog_ = std::make_unique<TAVRSetterDialog>(family_->Setters(), *ui_,
                                                       [this] { avrWindows_->ProjectOptions().ShowCPUPage(); },
                                                       window_.get());
    editor_ = std::make_unique<TEditor>(db_, page_, *editorHost_, lineClipboard_,
                                        TEditorServices{*setterDialog_, *chipCheck_, *search_});
    dataView_ = std::make_unique<TDataTableView>(family_->DataTable(), page_, *editorHost_, *ui_);
    dataView_->BindSearchDialog(&window_->TableSearch());
    controller_->BindViews(editor_.get(), dataView_.get());
    avrWindows_ = std::make_unique<TAVRWindows>(*window_, chip_, *family_);
    family_->BindWindows(avrWindows_.get());
    TProjectOptionsForm& options = avrWindows_->ProjectOptions();
    // The chip stays while a simulation holds it; the compile that starts a run may still ask for one.
    options.CanChangeChip = [this] { return !tools_.State().DebugLayout; };
    options.MarkChanged = [this] {
        if (controller_->IsOpen()) db_.SetChanged(true);
    };
    window_->BindProjectOptions([this] {
        if (!controller_->IsOpen()) return;
        avrWindows_->ProjectOptions().ShowChipPage();
        controller_->UpdateMenus();
    });
    TDbgFormContext debugContext;
    debugContext.MainWindow = window_.get();
    debugContext.ViewMenu = window_->DebugViewMenu();
    debugContext.Groups = window_->DebugGroupMenus();
    debugWindows_ = std::make_unique<TDbgWindows>(debugContext, family_->Debug(), *ui_, &family_->Peripherals());
    debugWindows_->SetOnChip([this] { return controller_->Mode == TController::kMonitor; });
    family_->SetDebugViews([this](TDbgSlot slot) { return debugWindows_->Views(slot); },
                           [this] { debugWindows_->ClearSymbols(); });
    family_->SetWatchLists([this](TDbgSlot slot) -> TDbgWatchList* { return &debugWindows_->Watch(slot).List; });
    uninstall_ = std::make_unique<TUninstallCommand>(*window_);
    window_->BindCommand(TComponent::UnInstallMenu, [this] { uninstall_->Run(); });
    IPortIO* port = hardware.Port;
    if (!port) {
        ownPort_ = std::make_unique<TPpdevPort>(ProgrammerPortDevice());
        port = ownPort_.get();
    }
    if (!hardware.MonitorPort) hardware.MonitorPort = [port](const TChip&) { return std::make_unique<TPortRef>(*port); };
    IClock& clock = hardware.Clock ? *hardware.Clock : systemClock_;
    programmerForm_ = std::make_unique<TProgrammerForm>(*ui_, *port, clock, true, window_.get());
    programmerForm_->SetStatusSink(window_.get());
    family_->BindProgrammer(programmerForm_.get());
    helpKey_ = std::make_unique<THelpKey>([this](const QString& page) { window_->ShowHelp(page); });
    helpKey_->Add(setterDialog_.get(), QStringLiteral("setter.html"));
    helpKey_->Add(programmerForm_.get(), QStringLiteral("programmer.html"));
    helpKey_->Add(&avrWindows_->ProjectOptions(), QStringLiteral("options.html"));
    QApplication::instance()->installEventFilter(helpKey_.get());
    family_->BindMonitorPort(std::move(hardware.MonitorPort));
    tools_.SetChipPortReason([port] { return port->Reason(); });
    window_->SetCaption(family_->GetProgramTitle());
    controller_->UpdateMenus();
}

TZentrikApplication::~TZentrikApplication() {
    // A port handed in may be gone already: its reason is not asked again.
    tools_.SetChipPortReason({});
    // A session still on the chip gives its port back while the port exists.
    if (family_->Debug().OnChip()) family_->CloseSimulator();
    family_->BindProgrammer(nullptr);
    controller_->BindViews(nullptr, nullptr);
    family_->SetDebugViews(nullptr, nullptr);
    family_->SetWatchLists(nullptr);
    debugWindows_.reset();
    family_->BindWindows(nullptr);
    tools_.ClearExecutionPoint = nullptr;
    tools_.SetSink(nullptr);
    messages_.Sink = nullptr;
}

void TZentrikApplication::Start() {
    tools_.SetInstalled(uninstall_->Installation.has_value());
    if (const auto failure = uninstall_->Register()) window_->ShowStatusMessage(CodePage::FromUtf8(*failure));
    controller_->Startup();
    window_->show();
}

QPrinter& TZentrikApplication::Printer() { return qtUi_->Printer(); }

} // namespace zk
