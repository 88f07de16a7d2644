#include "DkUi.h"

#include "FontChoice.h"
#include "InputBytes.h"
#include "TableSizeForm.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "common/ui/PrintDialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>

#include <system_error>
#include <utility>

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

IDkUi::TAnswer TQtDkUi::AskYesNoCancel(const QString& text) { return Question(DkCaption, text); }

bool TQtDkUi::AskYesNo(const QString& caption, const QString& text) {
    return QMessageBox::warning(parent_, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

IDkUi::TAnswer TQtDkUi::Question(const QString& caption, const QString& text) {
    switch (QMessageBox::question(parent_, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
    }
}

std::optional<QString> TQtDkUi::InputText(const QString& caption, const QString& prompt) {
    return InputValue(caption, prompt, QString());
}

std::optional<QString> TQtDkUi::InputValue(const QString& caption, const QString& prompt, const QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> TQtDkUi::ChooseSaveFile(const QString& start) {
    QFileDialog dialog(parent_, DocumentSaveCaption, start, QStringLiteral("Файлы Dokrano (*.dk);;All (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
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
    PrepareExport(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::pair(dialog.selectedFiles().first(), int(types.indexOf(dialog.selectedNameFilter())));
}

void TQtDkUi::PrepareExport(QFileDialog& dialog) const {
    if (!documentsFolder_.isEmpty()) dialog.setDirectory(documentsFolder_);
    // Whether a file there is replaced is asked after the checks of ChooseFileToWrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without an extension takes the chosen type's.
    const auto follow = [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    follow(dialog.selectedNameFilter());
}

bool TQtDkUi::SetUpPrinter(QPrinter& printer, const std::function<bool(const QString& file)>& mayWrite) {
    return ExecPrintDialog(printer, parent_, mayWrite);
}

void TQtDkUi::ShowModal(QDialog& dialog) { dialog.exec(); }

QStringList QtNameFilters(const QString& types) {
    // "name (masks)|masks" pairs become Qt's "name (mask mask)" filters.
    const QStringList parts = types.split('|');
    QStringList filters;
    static const QRegularExpression masks(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QString(parts[i]).remove(masks) + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    return filters;
}

QString ErrorText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_code code = failure->code();
        const std::pair<std::error_condition, const char*> known[] = {
            {std::errc::no_such_file_or_directory, "нет такого файла или папки"},
            {std::errc::permission_denied, "нет доступа"},
            {std::errc::is_a_directory, "это папка"},
            {std::errc::not_a_directory, "часть пути — не папка"},
            {std::errc::read_only_file_system, "файловая система только для чтения"},
            {std::errc::no_space_on_device, "нет места на диске"},
            {std::errc::filename_too_long, "слишком длинный путь"},
        };
        if (code == TInputFileError::NotRegular) return QStringLiteral("это не обычный файл");
        if (code == TInputFileError::TooLarge) return QStringLiteral("файл больше 64 МиБ");
        if (code == TInputFileError::Replaced) return QStringLiteral("это входной файл, он не будет заменён");
        if (code == TInputFileError::Twice) return QStringLiteral("этот файл уже назван среди выходных");
        if (code == TInputFileError::Written) return QStringLiteral("этот файл записан раньше в том же действии");
        if (code == TInputFileError::Unread) return QStringLiteral("именованный канал, из которого никто не читает");
        for (const auto& [condition, text] : known)
            if (code == condition) return QString::fromUtf8(text);
    }
    return QString::fromLocal8Bit(error.what());
}

std::optional<QByteArray> ReadChosenFile(IDkUi& ui, const QString& file, const QString& what) {
    try {
        return ReadInputBytes(file);
    } catch (const std::exception& e) {
        ui.ShowError(QStringLiteral("Ошибка"), what + QStringLiteral(" ") + file + QStringLiteral("\n") + ErrorText(e));
        return std::nullopt;
    }
}

namespace {

QString WriteFailure(const QString& target, const std::exception& error) {
    return QStringLiteral("Ошибка сохранения\n") + target + QStringLiteral(": ") + ErrorText(error);
}

} // namespace

bool WriteFromDocument(IDkUi& ui, const QString& source, const QString& target, const std::function<void()>& write) {
    try {
        const TInputRun run(source.toStdString());
        write();
        return true;
    } catch (const std::exception& e) {
        ui.ShowError(QStringLiteral("Ошибка"), WriteFailure(target, e));
        return false;
    }
}

bool IsNameTaken(const QString& file) {
    const QFileInfo info(file);
    return info.exists() || info.isSymLink();
}

bool MayReplace(IDkUi& ui, const QString& caption, const QString& file) {
    return !IsNameTaken(file) || ui.AskYesNo(caption, file + QStringLiteral(" уже существует.\nЗаменить его?"));
}

std::optional<QString> ChooseFileToWrite(IDkUi& ui, const QString& caption,
                                         const std::function<std::optional<QString>(const QString& last)>& choose,
                                         const std::function<std::optional<QString>(const QString& file)>& refusal) {
    QString last;
    for (;;) {
        const std::optional<QString> file = choose(last);
        if (!file) return std::nullopt;
        if (const std::optional<QString> refused = refusal(*file)) {
            ui.ShowError(QStringLiteral("Ошибка"), *refused);
            return std::nullopt;
        }
        if (MayReplace(ui, caption, *file)) return file;
        last = *file;
    }
}

std::optional<QString> SourceRefusal(const QString& source, const QString& file) {
    if (source.isEmpty() || !IsSameFile(source.toStdString(), file.toStdString())) return std::nullopt;
    return WriteFailure(file, std::system_error(make_error_code(TInputFileError::Replaced)));
}

std::optional<QString> PrintRefusal(const QString& source, const QString& file) {
    if (std::optional<QString> refusal = SourceRefusal(source, file)) return refusal;
    if (const std::error_code refusal = ReplaceRefusal(file.toStdString())) return WriteFailure(file, std::system_error(refusal));
    return std::nullopt;
}

QString FilterSuffix(const QString& filter) {
    static const QRegularExpression mask(QStringLiteral("\\*\\.(\\w+)"));
    return mask.match(filter).captured(1);
}

std::optional<IDkUi::TChosenFile> TQtDkUi::ChooseTypedFile(bool save, const QString& caption, const QString& types) {
    const QStringList filters = QtNameFilters(types);
    QFileDialog dialog(parent_, caption);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) PrepareExport(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return TChosenFile{dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

std::optional<QColor> TQtDkUi::ChooseColour(const QColor& initial) {
    const QColor colour = QColorDialog::getColor(initial, parent_);
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

std::optional<QFont> TQtDkUi::ChooseFont(const QFont& initial) {
    QFontDialog dialog(parent_);
    dialog.setCurrentFont(DialogFont(initial));
    const QFont opened = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ChosenFont(initial, opened, dialog.currentFont());
}

std::optional<std::pair<int, int>> TQtDkUi::AskTableSize() {
    TForm5 dialog(parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return std::pair(dialog.Rows().value(), dialog.Columns().value());
}

} // namespace zk::dokrano
