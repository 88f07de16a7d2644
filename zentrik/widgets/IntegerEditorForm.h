#pragma once
#include "zentrik/workspace/IntegerEditor.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zk {

class IUi;
class TXStr;

// The modal editor of one integer value: the text in a radix, five radix buttons, the
// sign, one up or down, Enter and Cancel. The edit itself is TIntegerEditor's.
class TIntegerEditorForm final : public QDialog {
    Q_OBJECT
public:
    TIntegerEditorForm(IUi& ui, TXStr& scanner, QWidget* parent = nullptr);

    // Fill Editor (Open), then Execute; afterwards Editor.Result(), DisplayCode and Signed
    // are what the caller takes, after Cancel too.
    TIntegerEditor Editor;
    void Execute(const std::string& valueName);

    QGroupBox* GroupBox;
    QLineEdit* Edit;
    std::array<QRadioButton*, 5> RadioButtons{};  // binary .. character, by display code
    QCheckBox* SignedCheckBox;
    QLabel* MaxLabel;
    QPushButton* IncButton;
    QPushButton* DecButton;
    QPushButton* EnterButton;
    QPushButton* CancelButton;

protected:
    void reject() override;

private:
    bool ReadEdit();
    void ShowValue();

    IUi& ui_;
    TXStr& scanner_;
};

} // namespace zk
