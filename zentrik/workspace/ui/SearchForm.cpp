#include "SearchForm.h"

#include "QtText.h"
#include "zentrik/workspace/MessageContext.h"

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

namespace {

struct TCaptions {
    const char* Form;
    const char* Search;
    const char* Text;
    const char* Case;
    const char* Cancel;
    const char* Group;
    std::array<const char*, kSearchKinds.size()> Kinds;
};

const TCaptions kEnglish = {"Search", "Search", "Text to find", "Case sensitive", "Cancel", "In:",
                            {"Text", "Field", "Vetrex", "Label", "Condition", "Conditions vector", "JMP Vector",
                             "All objects"}};
const TCaptions kRussian = {"Поиск", "Найти", "Текст для поиска", "Учитывать реистр", "Отмена", "В объектах",
                            {"Текст", "Поле", "Вершина", "Метка", "Условие", "Вектор условия", "Вектор перехода",
                             "Во всех"}};

} // namespace

TSearchForm::TSearchForm(TObjectSearch& search, QWidget* parent)
    : QDialog(parent), model_(search), label_(new QLabel(this)),
      text_(new QLineEdit(this)), case_(new QCheckBox(this)), group_(new QGroupBox(this)),
      search_(new QPushButton(this)), cancel_(new QPushButton(this)) {
    text_->setValidator(new TCodePageValidator(text_));
    label_->setBuddy(text_);
    auto* kinds = new QGridLayout(group_);
    for (size_t i = 0; i < kinds_.size(); ++i) {
        kinds_[i] = new QRadioButton(group_);
        kinds->addWidget(kinds_[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
    }
    search_->setDefault(true);
    connect(search_, &QPushButton::clicked, this, [this] { SearchClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(search_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(text_);
    layout->addWidget(case_);
    layout->addWidget(group_);
    layout->addLayout(buttons);
    setModal(true);
    SetLanguage('E');
}

void TSearchForm::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    const TCaptions& c = letter == 'E' ? kEnglish : kRussian;
    setWindowTitle(QString::fromUtf8(c.Form));
    search_->setText(QString::fromUtf8(c.Search));
    label_->setText(QString::fromUtf8(c.Text));
    case_->setText(QString::fromUtf8(c.Case));
    cancel_->setText(QString::fromUtf8(c.Cancel));
    group_->setTitle(QString::fromUtf8(c.Group));
    for (size_t i = 0; i < kinds_.size(); ++i) kinds_[i]->setText(QString::fromUtf8(c.Kinds[i]));
}

bool TSearchForm::Execute() {
    text_->setText(FromCore(model_.Query.Text));
    case_->setChecked(model_.Query.CaseSensitive);
    for (size_t i = 0; i < kinds_.size(); ++i) kinds_[i]->setChecked(kSearchKinds[i] == model_.Query.Kind);
    return exec() == QDialog::Accepted;
}

void TSearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    model_.Cancelled = false;
    text_->setFocus();
    text_->selectAll();
}

void TSearchForm::SearchClicked() {
    if (text_->text().isEmpty()) {
        Beep();
        return;
    }
    model_.Query.Text = ToCore(text_->text());
    model_.Query.CaseSensitive = case_->isChecked();
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i]->isChecked()) model_.Query.Kind = kSearchKinds[i];
    accept();
}

} // namespace zk
