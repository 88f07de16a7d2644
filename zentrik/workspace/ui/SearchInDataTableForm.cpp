#include "SearchInDataTableForm.h"

#include "QtText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

namespace {

struct TCaptions {
    const char* Form;
    const char* Label;
    const char* Case;
    const char* Search;
    const char* Cancel;
};

const TCaptions kEnglish = {"Search in data table", "Text ti find:", "CaseSencetive", "Search", "Cancel"};
const TCaptions kRussian = {"Поиск в таблице данных", "Текст для поиска:", "Учитывать регистр", "Найти", "Отмена"};

} // namespace

TSearchInDataTableForm::TSearchInDataTableForm(QWidget* parent)
    : QDialog(parent), label_(new QLabel(this)), text_(new QLineEdit(this)), case_(new QCheckBox(this)),
      search_(new QPushButton(this)), cancel_(new QPushButton(this)) {
    SetLanguage('E');
    text_->setValidator(new TCodePageValidator(text_));
    label_->setBuddy(text_);
    search_->setDefault(true);
    connect(search_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(search_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(text_);
    layout->addWidget(case_);
    layout->addLayout(buttons);
    setModal(true);
}

void TSearchInDataTableForm::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    const TCaptions& c = letter == 'E' ? kEnglish : kRussian;
    setWindowTitle(QString::fromUtf8(c.Form));
    label_->setText(QString::fromUtf8(c.Label));
    case_->setText(QString::fromUtf8(c.Case));
    search_->setText(QString::fromUtf8(c.Search));
    cancel_->setText(QString::fromUtf8(c.Cancel));
}

bool TSearchInDataTableForm::Execute(std::string& text, bool& caseSensitive) {
    text_->setText(FromCore(text));
    case_->setChecked(caseSensitive);
    if (exec() != QDialog::Accepted || text_->text().isEmpty()) {
        cancelled_ = true;
        return false;
    }
    text = ToCore(text_->text());
    caseSensitive = case_->isChecked();
    return true;
}

void TSearchInDataTableForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWidget* over = parentWidget()) {
        const QPoint centre = over->mapToGlobal(over->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    cancelled_ = false;
    text_->setFocus();
    text_->selectAll();
}

} // namespace zk
