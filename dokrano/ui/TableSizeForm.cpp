#include "TableSizeForm.h"

#include "common/ui/RangeSpinBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace zk::dokrano {

namespace {

QSpinBox* SizeBox(QWidget* parent) {
    auto* box = new TRangeSpinBox(parent);
    box->setRange(1, 10000);
    box->setValue(1);
    return box;
}

} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent), rows_(SizeBox(this)), columns_(SizeBox(this)) {
    setWindowTitle(QStringLiteral("Вставка таблицы"));
    auto* ok = new QPushButton(QStringLiteral("Ок"), this);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    for (QSpinBox* box : {rows_, columns_}) box->findChild<QLineEdit*>()->installEventFilter(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Строк"), rows_);
    form->addRow(QStringLiteral("Столбцов"), columns_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Digits, and keys that type nothing (arrows, Backspace, Tab, Enter); any other character is dropped.
    const bool typesNothing = text.isEmpty() || !text.at(0).isPrint();
    const bool digit = text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9';
    return !(typesNothing || digit);
}

} // namespace zk::dokrano
