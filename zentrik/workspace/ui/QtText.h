#pragma once
#include <QString>
#include <QValidator>

#include <string>

namespace zk {

// Texts of the core (Windows-1251) at the windows' edge.
QString FromCore(const std::string& text);
std::string ToCore(const QString& text);

// An edit that takes only what the code page has: a character it lacks is refused as typed.
class TCodePageValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace zk
