#pragma once
#include <QByteArray>
#include <QString>

namespace zk::dokrano {

// Tool-bar layouts kept in Dokrano's settings (organisation "Velmora", application "DK",
// group "2.0") as base64 strings; an empty or missing value gives an empty state.
QByteArray ReadBarLayout(const QString& name);
void WriteBarLayout(const QString& name, const QByteArray& state);

} // namespace zk::dokrano
