#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zk::dokrano {

// What a new document starts from.
enum class TNewKind { Empty, ProgramTemplate, SiteTemplate };

// "Создание Технического Задания": the project's name and what the document starts from.
// The choices and "Создать" are usable once the name holds more than blanks.
class Tfrm_newselect final : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_newselect(QWidget* parent = nullptr);

    QString Name() const;
    TNewKind Kind() const;
    // Empties the name, chooses the empty document and puts the caret in the name, before the
    // dialog opens again.
    void Reset();

    QLineEdit* LabeledEdit1;
    QRadioButton* EmptyChoice;
    QRadioButton* ProgramChoice;
    QRadioButton* SiteChoice;
    QPushButton* CreateButton;
    QPushButton* CancelButton;

private:
    void NameChanged();
};

} // namespace zk::dokrano
