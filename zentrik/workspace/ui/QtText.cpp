#include "QtText.h"

#include "common/CodePage.h"

namespace zk {

QString FromCore(const std::string& text) { return QString::fromStdString(CodePage::ToUtf8(text)); }

std::optional<std::string> ToCore(const QString& text) {
    const std::string utf8 = text.toStdString();
    std::string bytes = CodePage::FromUtf8(utf8);
    if (CodePage::ToUtf8(bytes) != utf8) return std::nullopt;
    return bytes;
}

} // namespace zk
