#pragma once
#include "uninstallzk/HandOver.h"
#include "uninstallzk/app/QtProductSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zk {

// Options > UnInstall: hands the installation Zentrik runs from over to its uninstaller.
class TUninstallCommand final : public IHandOverHost {
public:
    // Window is the main window the command closes.
    explicit TUninstallCommand(QWidget& window);

    // The installation this program runs from; none in a build tree.
    std::optional<std::filesystem::path> Installation;
    // The question box and the start of the uninstaller; tests put their own in.
    std::function<bool(const std::string&)> Ask;
    std::function<void(const std::filesystem::path&)> Launch;

    // Writes the installation's folders for the uninstaller when they are missing; the error
    // text when that failed.
    std::optional<std::string> Register();
    void Run();

    bool AskUninstall(const std::string& text) override { return Ask(text); }
    bool CloseProgram() override;
    void Start(const std::filesystem::path& program) override { Launch(program); }

private:
    QWidget& window_;
    TQtProductSettings settings_;
};

} // namespace zk
