#include "QtProductSettings.h"
#include "QtUninstallUi.h"
#include "uninstallzk/FileSystem.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    zk::TQtUninstallUi ui;
    zk::TQtProductSettings settings;
    zk::TDiskFileSystem disk;
    try {
        zk::UninstallZKMain(ui, settings, disk, QDir::homePath().toStdString());
    } catch (const std::exception& error) {
        ui.Show(zk::IUninstallUi::TIcon::Error, error.what());
    }
    // Best effort: whatever happened has been said.
    return 0;
}
