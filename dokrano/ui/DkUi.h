#pragma once
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QFileDialog;
class QPrinter;
class QWidget;

namespace zk::dokrano {

// The boxes and dialogs Dokrano's windows ask for; Qt's own in the program, a script in tests.
class IDkUi {
public:
    enum class TAnswer { Yes, No, Cancel };
    // A file chosen in a dialog with a type list: its path and the number (from 1) of its type.
    struct TChosenFile {
        QString Path;
        int Type = 1;
    };

    virtual ~IDkUi() = default;
    // Error box with an OK button.
    virtual void ShowError(const QString& caption, const QString& text) = 0;
    // Exclamation box with an OK button.
    virtual void ShowExclamation(const QString& caption, const QString& text) = 0;
    // Information box with an OK button.
    virtual void ShowInformation(const QString& caption, const QString& text) = 0;
    // Information box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const QString& text) = 0;
    // Confirmation box with Yes, No and Cancel.
    virtual TAnswer AskYesNoCancel(const QString& text) = 0;
    // Warning box under Caption with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // A one-line input box; nothing when cancelled.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt) = 0;
    // The save dialog of documents, titled DocumentSaveCaption, starting at Start; it leaves
    // asking before overwriting to its caller.
    virtual std::optional<QString> ChooseSaveFile(const QString& start) = 0;
    // The open dialog of documents.
    virtual std::optional<QString> ChooseOpenFile() = 0;
    // A save dialog titled Caption offering the file Types ("Name (*.ext)"); the file and the
    // chosen type's index. It asks before overwriting.
    virtual std::optional<std::pair<QString, int>> ChooseTypedSaveFile(const QString& caption, const QStringList& types) = 0;
    // The printer set-up dialog on Printer; true for OK. A file chosen to print to is put to
    // MayWrite when the user says OK, before the dialog touches it or asks anything: false
    // keeps the dialog open, MayWrite having said why.
    virtual bool SetUpPrinter(QPrinter& printer, const std::function<bool(const QString& file)>& mayWrite) = 0;
    // Shows Dialog modally.
    virtual void ShowModal(QDialog& dialog) = 0;
    // Confirmation box with Yes, No and Cancel under Caption.
    virtual TAnswer Question(const QString& caption, const QString& text) = 0;
    // A one-line input box preset with Value; nothing when cancelled.
    virtual std::optional<QString> InputValue(const QString& caption, const QString& prompt, const QString& value) = 0;
    // An open (or save) dialog titled Caption; Types as "name|mask|name|mask...".
    virtual std::optional<TChosenFile> ChooseTypedFile(bool save, const QString& caption, const QString& types) = 0;
    virtual std::optional<QColor> ChooseColour(const QColor& initial) = 0;
    // The font dialog preset with Initial; the font to apply, Initial itself after OK alone, with
    // only the properties changed in the dialog marked as set.
    virtual std::optional<QFont> ChooseFont(const QFont& initial) = 0;
    // "Вставка таблицы": rows and columns.
    virtual std::optional<std::pair<int, int>> AskTableSize() = 0;
};

// The Qt boxes and dialogs over Parent; exports start in DocumentsFolder.
class TQtDkUi final : public IDkUi {
public:
    explicit TQtDkUi(QWidget* parent, const QString& documentsFolder = QString())
        : parent_(parent), documentsFolder_(documentsFolder) {}

    void ShowError(const QString& caption, const QString& text) override;
    void ShowExclamation(const QString& caption, const QString& text) override;
    void ShowInformation(const QString& caption, const QString& text) override;
    bool AskOkCancel(const QString& text) override;
    TAnswer AskYesNoCancel(const QString& text) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt) override;
    std::optional<QString> ChooseSaveFile(const QString& start) override;
    std::optional<QString> ChooseOpenFile() override;
    std::optional<std::pair<QString, int>> ChooseTypedSaveFile(const QString& caption, const QStringList& types) override;
    bool SetUpPrinter(QPrinter& printer, const std::function<bool(const QString& file)>& mayWrite) override;
    void ShowModal(QDialog& dialog) override;
    TAnswer Question(const QString& caption, const QString& text) override;
    std::optional<QString> InputValue(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<TChosenFile> ChooseTypedFile(bool save, const QString& caption, const QString& types) override;
    std::optional<QColor> ChooseColour(const QColor& initial) override;
    std::optional<QFont> ChooseFont(const QFont& initial) override;
    std::optional<std::pair<int, int>> AskTableSize() override;

private:
    void PrepareExport(QFileDialog& dialog) const;

    QWidget* parent_;
    QString documentsFolder_;
};

// A type list "name|mask|name|mask..." as Qt's name filters, "name (mask mask)".
QStringList QtNameFilters(const QString& types);

// Why something failed, for a box that names the file itself: the common file errors in
// Russian, else the exception's text.
QString ErrorText(const std::exception& error);

// The whole of File as ReadInputBytes reads it; a failure is told as What, File and why, and
// gives nothing.
std::optional<QByteArray> ReadChosenFile(IDkUi& ui, const QString& file, const QString& what);

// Makes the file Target from the document in Source (empty for one never saved) through
// Write: no file it writes replaces Source or a file it reads, nor is more open than Source.
// A failure is told as "Ошибка сохранения", Target and why; false then.
bool WriteFromDocument(IDkUi& ui, const QString& source, const QString& target, const std::function<void()>& write);

// Whether a file holds the name, or a link does, one that leads nowhere included.
bool IsNameTaken(const QString& file);

// Whether File may be written as far as what is there goes: nothing is (IsNameTaken), or the
// user says Yes to "<file> уже существует.\nЗаменить его?" under Caption.
bool MayReplace(IDkUi& ui, const QString& caption, const QString& file);

// The file a save or an export is to write, named in Choose's dialog (given the file named
// last, empty the first time). A file Refusal has a message for is refused with it before
// anything is asked; a name taken is written only as MayReplace says, and a No opens the
// dialog again.
std::optional<QString> ChooseFileToWrite(IDkUi& ui, const QString& caption,
                                         const std::function<std::optional<QString>(const QString& last)>& choose,
                                         const std::function<std::optional<QString>(const QString& file)>& refusal);

// The refusal of a file made from the document in Source that is Source itself, however
// named: WriteFromDocument's message, told before the file is asked to be replaced.
std::optional<QString> SourceRefusal(const QString& source, const QString& file);
// The same, and of a file no print may replace: no file at all (a folder, a device, a FIFO,
// which the print dialog would open and wait on) or one its user may not write.
std::optional<QString> PrintRefusal(const QString& source, const QString& file);

// The extension of a name filter's first mask ("htm" of "HTML (*.htm *.html)"); empty for "*".
QString FilterSuffix(const QString& filter);

// The window title of question boxes.
inline const QString DkCaption = QStringLiteral("Dokrano");
// The title of the documents' save dialog.
inline const QString DocumentSaveCaption = QStringLiteral("Сохранение Технического Задания");

} // namespace zk::dokrano
