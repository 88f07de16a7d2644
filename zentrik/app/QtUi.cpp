#include "QtUi.h"

#include "common/ui/PrintDialog.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>

namespace zk {

namespace {

// A box breaks its text at "\r\n"; a lone "\r" (text 9 ends "\r\r\n") is dropped.
QString BoxText(const std::string& text) {
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r') lines += text[i];
    return FromCore(lines);
}

// "Name|*.ext" as Qt writes a filter: "Name (*.ext)".
QString DialogFilter(const char* spec) {
    const QString text = QString::fromLatin1(spec);
    const QString name = text.section('|', 0, 0);
    return name.contains('(') ? name : name + " (" + text.section('|', 1, 1) + ")";
}

int Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QStringLiteral("Zentrik"), BoxText(text), buttons, parent);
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

bool TQtUi::AskOkNo(const std::string& text) {
    return Ask(parent_, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::No) == QMessageBox::Ok;
}

std::optional<std::string> TQtUi::ChooseFile(TFileDialog dialog, const std::string& start) {
    const TFileDialogSpec& spec = FileDialogSpec(dialog);
    const QString filter = DialogFilter(spec.Filter);
    QString folder = start.empty() ? QString::fromStdString(startFolder_()) : QString::fromStdString(start);
    if (folder.isEmpty()) folder = QDir::homePath();
    QFileDialog box(parent_, QString(), folder, filter);
    box.setDefaultSuffix(QString::fromLatin1(spec.DefaultExtension));
    box.setAcceptMode(spec.Saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(spec.Saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The file commands ask themselves, once they know the name is not refused.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    if (!start.empty() && !QFileInfo(folder).isDir()) box.selectFile(folder);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return box.selectedFiles().front().toStdString();
}

void TQtUi::ShowMessage(const std::string& text) { Ask(parent_, QMessageBox::NoIcon, text, QMessageBox::Ok); }

void TQtUi::ShowInformation(const std::string& text) { Ask(parent_, QMessageBox::Information, text, QMessageBox::Ok); }

bool TQtUi::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zentrik"), BoxText(text),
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

std::optional<std::string> TQtUi::ChoosePrinter(const std::function<bool(const std::string& file)>& mayWrite) {
    if (!ExecPrintDialog(Printer(), parent_, [&](const QString& file) { return mayWrite(file.toStdString()); }))
        return std::nullopt;
    return PrintFile(Printer()).toStdString();
}

void TQtUi::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

std::string TQtUi::DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace zk
