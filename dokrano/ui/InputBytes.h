#pragma once
#include <QByteArray>
#include <QString>

namespace zk::dokrano {

// The whole of File through the one input reader: a regular file of bounded size, kept by
// the run it is read in, so a pipe or a device is never waited on. Throws std::system_error
// whose text starts with the file name.
QByteArray ReadInputBytes(const QString& file);

} // namespace zk::dokrano
