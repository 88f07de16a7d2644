#include "ZentrikApplication.h"

#include <QApplication>

#include <filesystem>

namespace zk {

TZentrikApplication::TZentrikApplication(IUi* ui) : window_(std::make_unique<TMainWindow>()) {
    QApplication::setApplicationName(QStringLiteral("Zentrik"));
    qtUi_ = std::make_unique<TQtUi>(window_.get(), [this] {
        // Without a project the open dialog starts at home; with one, in its folder.
        const std::string desktop = controller_->DesktopFileName();
        return desktop.empty() ? std::string() : std::filesystem::path(desktop).parent_path().string();
    });
    ui_ = ui ? ui : qtUi_.get();
    messages_.Sink = window_.get();
    family_ = std::make_unique<TAlgorithmAVRForm>(*ui_, tools_, chip_);
    db_.SetVersionString(TAlgorithmAVRForm::PageVersionText());
    db_.ObjectHook = [this](TEObj& object) { family_->ConvertObject(object); };
    controller_ = std::make_unique<TController>(db_, *ui_, *window_, *window_, *family_, tools_, *window_);
    options_ = std::make_unique<TEnviromentOptions>(*family_, page_, db_, outputTypeSettings_);
    search_ = std::make_unique<TObjectSearch>(*ui_);
    tools_.SetSink(window_.get());
    window_->Bind(*controller_, *family_, *ui_, db_, page_, {*options_, *search_, templates_},
                  [this]() -> QPrinter& { return qtUi_->Printer(); });
    window_->SetCaption(family_->GetProgramTitle());
    controller_->UpdateMenus();
}

TZentrikApplication::~TZentrikApplication() {
    tools_.SetSink(nullptr);
    messages_.Sink = nullptr;
}

void TZentrikApplication::Start() {
    controller_->Startup();
    window_->show();
}

} // namespace zk
