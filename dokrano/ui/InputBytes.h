#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace zk::dokrano {

// The whole of File through the one input reader: a regular file of bounded size, kept by
// the run it is read in, so a pipe or a device is never waited on. Throws std::system_error
// whose text starts with the file name.
QByteArray ReadInputBytes(const QString& file);

// The same for a file the user or content brought in names: none when the reader refuses it or
// it cannot be read.
std::optional<QByteArray> ReadNamedFile(const QString& path);

// Why what a URL on the net names is left out: it is never fetched.
QString RemoteUrlReason();

// Whether ResourceBytes reads what Name stands for: a data: URI or a local file, not a URL
// that would be fetched.
bool IsLocalResource(const QString& name);

// The bytes a name in HTML stands for (a picture's source, a style sheet, a background): a
// data: URI's, or a local file's read as above (a file: URL, or a path from the working folder,
// as Qt takes it); none for any other URL, which is never fetched.
QByteArray ResourceBytes(const QString& name);

} // namespace zk::dokrano
