#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace zk::dokrano {

// The bytes of a file the user or content brought in names, read as the programs read every
// input file: none when it is no regular file (a device, a pipe, a folder), is larger than
// kMaxInputFileSize or cannot be read. Nothing waits for a writer or reads without end.
std::optional<QByteArray> ReadNamedFile(const QString& path);

// The bytes a name in HTML stands for (a picture's source, a style sheet, a background): a
// data: URI's, or a local file's read as above (a file: URL, or a path from the working folder,
// as Qt takes it); none for any other URL, which is never fetched.
QByteArray ResourceBytes(const QString& name);

} // namespace zk::dokrano
