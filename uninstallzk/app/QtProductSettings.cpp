#include "QtProductSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zk {

namespace {

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

} // namespace

std::optional<std::string> TQtProductSettings::Value(const std::string& key) {
    const QSettings settings = Settings();
    if (!settings.contains(Text(key))) return std::nullopt;
    const QVariant value = settings.value(Text(key));
    // An unquoted value with a comma reads as a list: joined again, the folder is checked (and
    // named when refused) instead of being passed over.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", ")).toStdString();
    return value.toString().toStdString();
}

void TQtProductSettings::SetValue(const std::string& key, const std::string& value) {
    QSettings settings = Settings();
    settings.setValue(Text(key), Text(value));
}

bool TQtProductSettings::HasGroup(const std::string& group) {
    QSettings settings = Settings();
    settings.beginGroup(Text(group));
    return !settings.allKeys().isEmpty();
}

std::vector<std::string> TQtProductSettings::ChildGroups(const std::string& group) {
    QSettings settings = Settings();
    settings.beginGroup(Text(group));
    std::vector<std::string> groups;
    for (const QString& name : settings.childGroups()) groups.push_back(name.toStdString());
    return groups;
}

void TQtProductSettings::RemoveGroup(const std::string& group) {
    QString file;
    {
        QSettings settings = Settings();
        settings.remove(Text(group));
        settings.sync();
        if (settings.allKeys().isEmpty()) file = settings.fileName();
    }
    // Nothing of the product left: no empty settings file stays behind.
    if (!file.isEmpty() && QFileInfo(file).size() == 0) QFile::remove(file);
}

} // namespace zk
