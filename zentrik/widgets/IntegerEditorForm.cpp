#include "IntegerEditorForm.h"

#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/ui/ModalDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk {

TIntegerEditorForm::TIntegerEditorForm(IUi& ui, TXStr& scanner, QWidget* parent)
    : QDialog(parent), ui_(ui), scanner_(scanner) {
    GroupBox = new QGroupBox(this);
    Edit = new QLineEdit(GroupBox);
    Edit->setFont(QFont(QStringLiteral("Courier New"), 10));
    Edit->setValidator(new TCodePageValidator(Edit));
    const char* radixCaptions[] = {"Binary", "Octal", "Decimal", "Hexadecimal", "Character"};
    auto* radixBox = new QVBoxLayout;
    for (int code = 0; code < 5; ++code) {
        RadioButtons[code] = new QRadioButton(QString::fromLatin1(radixCaptions[code]), GroupBox);
        radixBox->addWidget(RadioButtons[code]);
        connect(RadioButtons[code], &QRadioButton::clicked, this, [this, code] {
            ReadEdit();
            Editor.DisplayCode = static_cast<uint8_t>(code);
            ShowValue();
        });
    }
    SignedCheckBox = new QCheckBox(QStringLiteral("Signed"), GroupBox);
    connect(SignedCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        ReadEdit();
        Editor.Signed = checked;
        ShowValue();
    });
    MaxLabel = new QLabel(GroupBox);
    DecButton = new QPushButton(QStringLiteral("<<"), GroupBox);
    DecButton->setToolTip(QStringLiteral("Decrement"));
    IncButton = new QPushButton(QStringLiteral(">>"), GroupBox);
    IncButton->setToolTip(QStringLiteral("Increment"));
    for (QPushButton* b : {DecButton, IncButton}) b->setAutoDefault(false);
    connect(IncButton, &QPushButton::clicked, this, [this] {
        ReadEdit();
        if (!Editor.Increment()) zk::Beep();
        ShowValue();
    });
    connect(DecButton, &QPushButton::clicked, this, [this] {
        ReadEdit();
        if (!Editor.Decrement()) zk::Beep();
        ShowValue();
    });
    EnterButton = new QPushButton(QStringLiteral("Enter"), this);
    EnterButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setAutoDefault(false);
    connect(EnterButton, &QPushButton::clicked, this, [this] {
        if (ReadEdit()) accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &TIntegerEditorForm::reject);
    // Hexadecimal digits show in capitals; characters keep their case.
    connect(Edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Editor.DisplayCode == 4 || text == text.toUpper()) return;
        const int caret = Edit->cursorPosition();
        Edit->setText(text.toUpper());
        Edit->setCursorPosition(caret);
    });

    auto* group = new QGridLayout(GroupBox);
    auto* arrows = new QHBoxLayout;
    arrows->addWidget(DecButton);
    arrows->addWidget(IncButton);
    group->addWidget(Edit, 0, 0, 1, 2);
    group->addLayout(radixBox, 1, 0, 2, 1);
    group->addWidget(SignedCheckBox, 1, 1);
    group->addLayout(arrows, 2, 1);
    group->addWidget(MaxLabel, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(EnterButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    layout->addLayout(buttons);
    setModal(true);
}

void TIntegerEditorForm::Execute(const std::string& valueName) {
    GroupBox->setTitle(FromCore(valueName));
    ShowValue();
    Edit->setFocus();
    ExecFromActiveWindow(*this);
}

void TIntegerEditorForm::reject() {
    Editor.Cancelled = true;
    QDialog::reject();
}

// The edit text is read first by every button; a refused text stays selected.
bool TIntegerEditorForm::ReadEdit() {
    const QString trimmed = Edit->text().trimmed();
    Edit->setText(trimmed);
    if (Editor.Read(ToCore(trimmed), scanner_, ui_)) return true;
    Edit->selectAll();
    Edit->setFocus();
    return false;
}

void TIntegerEditorForm::ShowValue() {
    setWindowTitle(FromCore(Editor.Caption()));
    Edit->setText(FromCore(Editor.Text()));
    Edit->selectAll();
    SignedCheckBox->setEnabled(Editor.SignEnabled());
    SignedCheckBox->setChecked(Editor.Signed && Editor.DisplayCode != 4);
    RadioButtons[Editor.DisplayCode]->setChecked(true);
    MaxLabel->setText(FromCore(Editor.MaxText()));
}

} // namespace zk
