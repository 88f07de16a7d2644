#include "LabelStyle.h"

#include <QLabel>

namespace zk {

void SetTextColor(QLabel* label, const QColor& color) {
    // A disabled label keeps the style's grey.
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

void SetUnderline(QLabel* label, bool on) {
    if (!label) return;
    QFont font = label->font();
    font.setUnderline(on);
    label->setFont(font);
}

} // namespace zk
