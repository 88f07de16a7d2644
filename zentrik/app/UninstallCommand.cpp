#include "UninstallCommand.h"

#include "common/Installation.h"
#include "zentrik/workspace/Version.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

namespace zk {

TUninstallCommand::TUninstallCommand(QWidget& window)
    : Installation(FindInstallation(QCoreApplication::applicationDirPath().toStdString(), VersionTag)),
      Ask([](const std::string& text) {
          // Owned by the desktop: the main window is about to close.
          QMessageBox box(QMessageBox::Information, QStringLiteral("Uninstall"), QString::fromStdString(text),
                          QMessageBox::Yes | QMessageBox::No);
          return box.exec() == QMessageBox::Yes;
      }),
      Launch([](const std::filesystem::path& program) {
          QProcess::startDetached(QString::fromStdString(program.string()), {});
      }),
      window_(window) {}

std::optional<std::string> TUninstallCommand::Register() {
    if (!Installation) return std::nullopt;
    const std::filesystem::path dataHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    try {
        RegisterInstallation(settings_, *Installation, dataHome, VersionTag);
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

void TUninstallCommand::Run() {
    if (Installation) RunUninstaller(*this, settings_, *Installation, VersionTag);
}

bool TUninstallCommand::CloseProgram() { return window_.close(); }

} // namespace zk
