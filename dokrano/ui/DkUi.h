#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QDialog;
class QPrinter;
class QWidget;

namespace zk::dokrano {

// The boxes and dialogs Dokrano's windows ask for; Qt's own in the program, a script in tests.
class IDkUi {
public:
    enum class TAnswer { Yes, No, Cancel };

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
    // A one-line input box; nothing when cancelled.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt) = 0;
    // The save dialog of documents, starting at Start; it asks before overwriting.
    virtual std::optional<QString> ChooseSaveFile(const QString& start) = 0;
    // The open dialog of documents.
    virtual std::optional<QString> ChooseOpenFile() = 0;
    // A save dialog titled Caption offering the file Types ("Name (*.ext)"); the file and the
    // chosen type's index. It asks before overwriting.
    virtual std::optional<std::pair<QString, int>> ChooseTypedSaveFile(const QString& caption, const QStringList& types) = 0;
    // The printer set-up dialog on Printer; true for OK.
    virtual bool SetUpPrinter(QPrinter& printer) = 0;
    // Shows Dialog modally.
    virtual void ShowModal(QDialog& dialog) = 0;
};

// The Qt boxes and dialogs over Parent.
class TQtDkUi final : public IDkUi {
public:
    explicit TQtDkUi(QWidget* parent) : parent_(parent) {}

    void ShowError(const QString& caption, const QString& text) override;
    void ShowExclamation(const QString& caption, const QString& text) override;
    void ShowInformation(const QString& caption, const QString& text) override;
    bool AskOkCancel(const QString& text) override;
    TAnswer AskYesNoCancel(const QString& text) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt) override;
    std::optional<QString> ChooseSaveFile(const QString& start) override;
    std::optional<QString> ChooseOpenFile() override;
    std::optional<std::pair<QString, int>> ChooseTypedSaveFile(const QString& caption, const QStringList& types) override;
    bool SetUpPrinter(QPrinter& printer) override;
    void ShowModal(QDialog& dialog) override;

private:
    QWidget* parent_;
};

// The window title of question boxes.
inline const QString DkCaption = QStringLiteral("Dokrano");

} // namespace zk::dokrano
