#include "CPUOptionsLabel.h"

#include "zentrik/workspace/ui/QtText.h"

#include <QLabel>

namespace zk {

TCPUOptionsLabel::TCPUOptionsLabel(TValueDialogs& dialogs, QLabel* label, std::function<void()> showOptions,
                                   TOnChange onChange)
    : TActiveLabel(dialogs, label, nullptr, nullptr, {}, std::move(onChange), 0), showOptions_(std::move(showOptions)) {
    SetHint(QStringLiteral("Project options..."));
}

void TCPUOptionsLabel::Activate() {
    if (showOptions_) showOptions_();
    Changed();
}

void TCPUOptionsLabel::ShowText(const std::string& text) {
    ValueLabel->setText(FromCore(text));
    ValueLabel->adjustSize();
}

} // namespace zk
