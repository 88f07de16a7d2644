#pragma once
#include "zentrik/workspace/Ui.h"

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace zk {

// Message boxes and file dialogs of the core, as Qt boxes over the main window.
class TQtUi final : public IUi {
public:
    // Parent gives the boxes their owner; the start folder is asked when a dialog opens.
    TQtUi(QWidget* parent, std::function<std::string()> startFolder);
    ~TQtUi() override;

    // The printer the print dialog set up.
    QPrinter& Printer();

    void ShowError(const std::string& text) override;
    TAnswer AskOkNoCancel(const std::string& text) override;
    bool AskOkNo(const std::string& text) override;
    std::optional<std::string> ChooseFile(TFileDialog dialog, const std::string& start) override;
    void ShowMessage(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> ChoosePrinter(const std::function<bool(const std::string& file)>& mayWrite) override;
    void OpenUrl(const std::string& url) override;
    std::string DocumentsFolder() override;

private:
    QWidget* parent_;
    std::function<std::string()> startFolder_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace zk
