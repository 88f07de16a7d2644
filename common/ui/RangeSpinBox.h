#pragma once
#include <QSpinBox>

namespace zk {

// A spin box that never shows a number outside its range: a key or a paste that would make
// one is refused. A number below the minimum stays while typing can still make it one of the
// range (1 on the way to 150 with the minimum 100); a 0 before a minimum of 1 never can.
class TRangeSpinBox final : public QSpinBox {
    Q_OBJECT
public:
    explicit TRangeSpinBox(QWidget* parent = nullptr) : QSpinBox(parent) {}

protected:
    QValidator::State validate(QString& text, int& pos) const override;
};

} // namespace zk
