#include "LabelStyle.h"

#include <QLabel>

namespace zk {

void SetTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void SetUnderline(QLabel* label, bool on) {
    if (!label) return;
    QFont font = label->font();
    font.setUnderline(on);
    label->setFont(font);
}

} // namespace zk
