#include "QtUninstallUi.h"

#include <QMessageBox>

namespace zk {

namespace {

QMessageBox::Icon QtIcon(IUninstallUi::TIcon icon) {
    switch (icon) {
    case IUninstallUi::TIcon::Question: return QMessageBox::Question;
    case IUninstallUi::TIcon::Warning: return QMessageBox::Warning;
    case IUninstallUi::TIcon::Error: return QMessageBox::Critical;
    case IUninstallUi::TIcon::Information: break;
    }
    return QMessageBox::Information;
}

int Box(IUninstallUi::TIcon icon, const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QtIcon(icon), QStringLiteral("Uninstall"), QString::fromStdString(text), buttons);
    return box.exec();
}

} // namespace

bool TQtUninstallUi::AskYesNo(TIcon icon, const std::string& text) {
    return Box(icon, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TQtUninstallUi::Show(TIcon icon, const std::string& text) { Box(icon, text, QMessageBox::Ok); }

} // namespace zk
