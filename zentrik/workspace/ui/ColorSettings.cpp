#include "ColorSettings.h"

#include <QSettings>
#include <QString>

namespace zk {

namespace {

QString Key(const std::string& name) { return "Colors/" + QString::fromStdString(name); }

// Zentrik's one settings scope: no application name.
constexpr const char* kOrganisation = "Zentrik";

} // namespace

std::optional<std::string> TColorSettings::Read(const std::string& name) {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation);
    if (!settings.contains(Key(name))) return std::nullopt;
    return settings.value(Key(name)).toString().toStdString();
}

void TColorSettings::Write(const std::string& name, TColor value) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation);
    settings.setValue(Key(name), static_cast<qlonglong>(value));
}

} // namespace zk
