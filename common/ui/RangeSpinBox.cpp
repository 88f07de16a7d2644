#include "RangeSpinBox.h"

namespace zk {

namespace {

// Whether digits typed after Value can make a number of Min..Max.
bool GrowsIntoRange(qint64 value, qint64 min, qint64 max) {
    if (value <= 0) return false;
    for (qint64 low = value * 10, high = value * 10 + 9; low <= max; low *= 10, high = high * 10 + 9)
        if (high >= min) return true;
    return false;
}

} // namespace

QValidator::State TRangeSpinBox::validate(QString& text, int& pos) const {
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Intermediate) return state;
    bool number = false;
    const qint64 value = locale().toLongLong(text.mid(prefix().size(), text.size() - prefix().size() - suffix().size()).trimmed(), &number);
    if (!number || value >= minimum()) return state;
    return GrowsIntoRange(value, minimum(), maximum()) ? state : QValidator::Invalid;
}

} // namespace zk
