#include "DkSettings.h"

#include <QSettings>

namespace zk::dokrano {

namespace {

QString Key(const QString& name) { return QStringLiteral("2.0/") + name; }

} // namespace

QByteArray ReadBarLayout(const QString& name) {
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("DK"));
    return QByteArray::fromBase64(settings.value(Key(name)).toString().toLatin1());
}

void WriteBarLayout(const QString& name, const QByteArray& state) {
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("DK"));
    settings.setValue(Key(name), QString::fromLatin1(state.toBase64()));
}

} // namespace zk::dokrano
