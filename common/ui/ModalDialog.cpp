#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace zk {

int ExecFromActiveWindow(QDialog& dialog) {
    const QPointer<QWidget> opener = QApplication::activeWindow();
    const int result = dialog.exec();
    if (opener && opener != &dialog && opener->isVisible()) opener->activateWindow();
    return result;
}

} // namespace zk
