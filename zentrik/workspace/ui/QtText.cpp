#include "QtText.h"

#include "common/CodePage.h"

namespace zk {

QString FromCore(const std::string& text) { return QString::fromStdString(CodePage::ToUtf8(text)); }

std::string ToCore(const QString& text) { return CodePage::FromUtf8(text.toStdString()); }

QValidator::State TCodePageValidator::validate(QString& input, int&) const {
    return FromCore(ToCore(input)) == input ? Acceptable : Invalid;
}

} // namespace zk
