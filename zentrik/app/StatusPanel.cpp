#include "StatusPanel.h"

#include <QPainter>

namespace zk {

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TStatusPanel::SetText(const QString& text) {
    text_ = text;
    setToolTip(text);
    update();
}

QSize TStatusPanel::sizeHint() const { return {200, fontMetrics().height() + 4}; }

void TStatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::red);
    // An empty message is drawn as a single blank.
    const QString shown = text_.isEmpty() ? QStringLiteral(" ") : text_;
    painter.drawText(rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace zk
