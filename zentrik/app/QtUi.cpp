#include "QtUi.h"

#include "zentrik/workspace/ui/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace zk {

namespace {

int Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QStringLiteral("Zentrik"), FromCore(text), buttons, parent);
    return box.exec();
}

} // namespace

void TQtUi::ShowError(const std::string& text) { Ask(parent_, QMessageBox::Critical, text, QMessageBox::Ok); }

IUi::TAnswer TQtUi::AskOkNoCancel(const std::string& text) {
    switch (Ask(parent_, QMessageBox::Warning, text, QMessageBox::Ok | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Ok: return TAnswer::Ok;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
    }
}

std::optional<std::string> TQtUi::ChooseFile(TFileDialog dialog, const std::string& start) {
    const TFileDialogSpec& spec = FileDialogSpec(dialog);
    const QString filter = QString::fromLatin1(spec.Filter).section('|', 0, 0);
    QString folder = start.empty() ? QString::fromStdString(startFolder_()) : QString::fromStdString(start);
    if (folder.isEmpty()) folder = QDir::homePath();
    QFileDialog box(parent_, QString(), folder, filter);
    box.setDefaultSuffix(QString::fromLatin1(spec.DefaultExtension));
    box.setAcceptMode(spec.Saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(spec.Saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!start.empty() && !QFileInfo(folder).isDir()) box.selectFile(folder);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return box.selectedFiles().front().toStdString();
}

void TQtUi::ShowMessage(const std::string& text) { Ask(parent_, QMessageBox::NoIcon, text, QMessageBox::Ok); }

void TQtUi::ShowInformation(const std::string& text) { Ask(parent_, QMessageBox::Information, text, QMessageBox::Ok); }

bool TQtUi::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zentrik"), FromCore(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    if (parent_) {
        // The top-left corner 100 pixels left of and above the window's centre.
        box.adjustSize();
        box.move(parent_->geometry().center() - QPoint(100, 100));
    }
    return box.exec() == QMessageBox::Yes;
}

TQtUi::TQtUi(QWidget* parent, std::function<std::string()> startFolder)
    : parent_(parent), startFolder_(std::move(startFolder)) {}

TQtUi::~TQtUi() = default;

QPrinter& TQtUi::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

bool TQtUi::ChoosePrinter() {
    QPrintDialog dialog(&Printer(), parent_);
    return dialog.exec() == QDialog::Accepted;
}

void TQtUi::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

} // namespace zk
