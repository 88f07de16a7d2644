#include "OutputTypeSettings.h"

#include <QSettings>
#include <QString>

namespace zk {

namespace {

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

const QString kKey = QStringLiteral("General/Type of output file");

} // namespace

std::optional<int64_t> TOutputTypeSettings::Read() {
    const QSettings settings = Settings();
    if (!settings.contains(kKey)) return std::nullopt;
    bool ok = false;
    const qlonglong value = settings.value(kKey).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

void TOutputTypeSettings::Write(int32_t type) {
    QSettings settings = Settings();
    settings.setValue(kKey, type);
}

} // namespace zk
