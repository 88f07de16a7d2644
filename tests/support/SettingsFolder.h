#pragma once
#include <QByteArray>
#include <QSettings>
#include <QString>

#include <filesystem>

namespace zk::test {

// The user's settings go to Folder for the running test. Qt reads the settings folder once per
// process and the cases of a suite share one, so the path is set as well as the variable.
inline void UseSettingsFolder(const std::filesystem::path& folder) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.string()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
}

} // namespace zk::test
