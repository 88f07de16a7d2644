#pragma once
#include <QString>

#include <optional>
#include <string>

namespace zk {

// The debug windows' edge between the core's Windows-1251 texts and Qt.
QString FromCore(const std::string& text);
// Typed text as Windows-1251; nothing when a character is missing from the code page.
std::optional<std::string> ToCore(const QString& text);

} // namespace zk
