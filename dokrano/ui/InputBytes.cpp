#include "InputBytes.h"

#include "common/FileRead.h"

namespace zk::dokrano {

QByteArray ReadInputBytes(const QString& file) {
    const std::string bytes = zk::ReadInputFile(file.toStdString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace zk::dokrano
