#include "NewSelectForm.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk::dokrano {

namespace {

// The icon and the buttons of a title bar, with room to spare.
constexpr int CaptionButtonsWidth = 140;

} // namespace

Tfrm_newselect::Tfrm_newselect(QWidget* parent)
    : QDialog(parent),
      LabeledEdit1(new QLineEdit(this)),
      EmptyChoice(new QRadioButton(QStringLiteral("Пустое ДК"), this)),
      ProgramChoice(new QRadioButton(QStringLiteral("ТЗ на программу"), this)),
      SiteChoice(new QRadioButton(QStringLiteral("ТЗ на web-сайт"), this)),
      CreateButton(new QPushButton(QStringLiteral("Создать"), this)),
      CancelButton(new QPushButton(QStringLiteral("Отмена"), this)) {
    setWindowTitle(QStringLiteral("Создание Технического Задания"));
    auto* label = new QLabel(QStringLiteral("Название проекта:"), this);
    label->setBuddy(LabeledEdit1);
    auto* group = new QGroupBox(QStringLiteral("Шаблон"), this);
    auto* choices = new QVBoxLayout(group);
    for (QRadioButton* choice : {EmptyChoice, ProgramChoice, SiteChoice}) choices->addWidget(choice);
    CreateButton->setDefault(true);
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &Tfrm_newselect::NameChanged);
    connect(CreateButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CreateButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(LabeledEdit1);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The title bar shows the caption whole: window managers draw it bold, beside their buttons.
    QFont caption = font();
    caption.setBold(true);
    setMinimumWidth(QFontMetrics(caption).horizontalAdvance(windowTitle()) + CaptionButtonsWidth);
    Reset();
}

QString Tfrm_newselect::Name() const { return LabeledEdit1->text().trimmed(); }

TNewKind Tfrm_newselect::Kind() const {
    if (ProgramChoice->isChecked()) return TNewKind::ProgramTemplate;
    if (SiteChoice->isChecked()) return TNewKind::SiteTemplate;
    return TNewKind::Empty;
}

void Tfrm_newselect::Reset() {
    LabeledEdit1->clear();
    EmptyChoice->setChecked(true);
    NameChanged();
    // Disabling "Создать" after a click on it passed its focus on to "Отмена".
    LabeledEdit1->setFocus();
}

void Tfrm_newselect::NameChanged() {
    const bool named = !Name().isEmpty();
    for (QWidget* widget : std::initializer_list<QWidget*>{EmptyChoice, ProgramChoice, SiteChoice, CreateButton})
        widget->setEnabled(named);
}

} // namespace zk::dokrano
