#include "FindDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk::dokrano {

TFindDialog::TFindDialog(TKind kind, QWidget* parent)
    : QDialog(parent), body_(kind == TKind::Body), text_(new QLineEdit(this)), wholeWord_(new QCheckBox(QStringLiteral("Только слово целиком"), this)),
      matchCase_(new QCheckBox(QStringLiteral("С учётом регистра"), this)),
      direction_(new QGroupBox(QStringLiteral("Направление"), this)), up_(new QRadioButton(QStringLiteral("Вверх"), direction_)),
      down_(new QRadioButton(QStringLiteral("Вниз"), direction_)) {
    auto* find = new QPushButton(QStringLiteral("Найти далее"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    find->setDefault(true);
    text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 30);
    down_->setChecked(true);
    connect(find, &QPushButton::clicked, this, [this] { emit Find(text_->text(), Options()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Что:"), this));
    row->addWidget(text_);
    auto* directions = new QHBoxLayout(direction_);
    directions->addWidget(up_);
    directions->addWidget(down_);
    auto* checks = new QVBoxLayout;
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(direction_);
    options->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(row);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    wholeWord_->setVisible(body_);
    direction_->setVisible(body_);
    setWindowTitle(body_ ? QStringLiteral("Поиск") : QStringLiteral("Поиск пункта"));
}

TFindOptions TFindDialog::Options() const {
    // Hidden options ask for nothing.
    return {matchCase_->isChecked(), body_ && wholeWord_->isChecked(), !body_ || down_->isChecked()};
}

} // namespace zk::dokrano
