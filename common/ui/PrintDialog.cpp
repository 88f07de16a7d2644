#include "PrintDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace zk {

bool ExecPrintDialog(QPrinter& printer, QWidget* parent, const std::function<bool(const QString& file)>& mayWrite) {
    QPrintDialog dialog(&printer, parent);
    // The dialog's form names its file field; a printer still gets the dialog's own check.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (buttons && file && QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields())))
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (!file->isEnabled()) {
                QMetaObject::invokeMethod(&dialog, "_q_checkFields");
                return;
            }
            // The dialog prints a relative name into the home folder, not the working one:
            // the name asked about is the one it prints to.
            if (QDir::isRelativePath(file->text())) file->setText(QDir::homePath() + QLatin1Char('/') + file->text());
            if (mayWrite(file->text())) dialog.accept();
        });
    return dialog.exec() == QDialog::Accepted;
}

QString PrintFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

} // namespace zk
