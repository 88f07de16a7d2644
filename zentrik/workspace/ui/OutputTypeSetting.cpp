#include "OutputTypeSetting.h"

#include "zentrik/workspace/OutputTypeSetting.h"

#include <QSettings>

namespace zk {

namespace {

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

} // namespace

int ReadOutputTypeSetting() {
    const QVariant value = Settings().value(QString::fromLatin1(kOutputTypeKey));
    bool ok = false;
    const long long number = value.toLongLong(&ok);
    return ClampOutputType(value.isValid() && ok ? std::optional<long long>(number) : std::nullopt);
}

void WriteOutputTypeSetting(int type) {
    Settings().setValue(QString::fromLatin1(kOutputTypeKey), ClampOutputType(type));
}

} // namespace zk
