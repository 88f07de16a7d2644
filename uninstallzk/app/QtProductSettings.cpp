#include "QtProductSettings.h"

#include <QSettings>

namespace zk {

namespace {

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

} // namespace

std::optional<std::string> TQtProductSettings::Value(const std::string& key) {
    const QSettings settings = Settings();
    if (!settings.contains(Text(key))) return std::nullopt;
    return settings.value(Text(key)).toString().toStdString();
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
    QSettings settings = Settings();
    settings.remove(Text(group));
}

} // namespace zk
