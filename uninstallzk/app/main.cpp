#include "QtProductSettings.h"
#include "QtUninstallUi.h"
#include "common/ui/TitledWindows.h"
#include "uninstallzk/FileSystem.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

std::string Writable(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

// The MIME database of the user's data folder, without the package just removed.
void RefreshMime(const std::string& folder) {
    QProcess process;
    process.start(QStringLiteral("update-mime-database"), {QString::fromStdString(folder)});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("uninstallzk: update-mime-database failed: %s", process.readAllStandardError().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    const zk::TTitledDialogs titledDialogs;
    zk::TQtUninstallUi ui;
    zk::TQtProductSettings settings;
    zk::TDiskFileSystem disk;
    const zk::TUserPlaces places{QDir::homePath().toStdString(), Writable(QStandardPaths::GenericDataLocation),
                                 Writable(QStandardPaths::GenericConfigLocation), RefreshMime};
    try {
        zk::UninstallZKMain(ui, settings, disk, places);
    } catch (const std::exception& error) {
        ui.Show(zk::IUninstallUi::TIcon::Error, error.what());
    }
    // Best effort: whatever happened has been said.
    return 0;
}
