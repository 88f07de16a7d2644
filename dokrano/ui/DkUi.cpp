#include "DkUi.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace zk::dokrano {

void TQtDkUi::ShowError(const QString& caption, const QString& text) {
    QMessageBox::critical(parent_, caption, text);
}

void TQtDkUi::ShowExclamation(const QString& caption, const QString& text) {
    QMessageBox::warning(parent_, caption, text);
}

void TQtDkUi::ShowInformation(const QString& caption, const QString& text) {
    QMessageBox::information(parent_, caption, text);
}

bool TQtDkUi::AskOkCancel(const QString& text) {
    return QMessageBox::information(parent_, DkCaption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

IDkUi::TAnswer TQtDkUi::AskYesNoCancel(const QString& text) {
    switch (QMessageBox::question(parent_, DkCaption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
    }
}

std::optional<QString> TQtDkUi::InputText(const QString& caption, const QString& prompt) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> TQtDkUi::ChooseSaveFile(const QString& start) {
    QFileDialog dialog(parent_, QStringLiteral("Сохранение Технического Задания"), start,
                       QStringLiteral("Файлы Dokrano (*.dk);;All (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dk"));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> TQtDkUi::ChooseOpenFile() {
    const QString file = QFileDialog::getOpenFileName(
        parent_, QString(), QString(), QStringLiteral("DK files (*.dk);;DK script (*.dks);;DK Templates (*.dkt)"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<std::pair<QString, int>> TQtDkUi::ChooseTypedSaveFile(const QString& caption, const QStringList& types) {
    QFileDialog dialog(parent_, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(types);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::pair(dialog.selectedFiles().first(), int(types.indexOf(dialog.selectedNameFilter())));
}

bool TQtDkUi::SetUpPrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, parent_);
    return dialog.exec() == QDialog::Accepted;
}

void TQtDkUi::ShowModal(QDialog& dialog) { dialog.exec(); }

} // namespace zk::dokrano
