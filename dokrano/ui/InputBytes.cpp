#include "InputBytes.h"

#include "common/FileRead.h"

#include <QFile>
#include <QUrl>

#include <system_error>

namespace zk::dokrano {

namespace {

QByteArray DataUriBytes(const QString& uri) {
    const qsizetype comma = uri.indexOf(',');
    if (comma < 0) return {};
    const QByteArray payload = QByteArray::fromPercentEncoding(uri.sliced(comma + 1).toUtf8());
    return uri.first(comma).endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive) ? QByteArray::fromBase64(payload)
                                                                                    : payload;
}

} // namespace

QByteArray ReadInputBytes(const QString& file) {
    const std::string bytes = zk::ReadInputFile(QFile::encodeName(file).toStdString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<QByteArray> ReadNamedFile(const QString& path) {
    try {
        return ReadInputBytes(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

QString RemoteUrlReason() { return QStringLiteral("адрес в сети не загружается"); }

bool IsLocalResource(const QString& name) {
    const QUrl url(name);
    return name.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive) || url.isLocalFile() || url.scheme().isEmpty();
}

QByteArray ResourceBytes(const QString& name) {
    if (name.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) return DataUriBytes(name);
    if (!IsLocalResource(name)) return {};
    const QUrl url(name);
    return ReadNamedFile(url.isLocalFile() ? url.toLocalFile() : name).value_or(QByteArray());
}

} // namespace zk::dokrano
