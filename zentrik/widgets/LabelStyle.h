#pragma once
#include <QColor>

class QLabel;

namespace zk {

// The looks of clickable texts: their colour and the underline under the mouse.
void SetTextColor(QLabel* label, const QColor& color);
void SetUnderline(QLabel* label, bool on);

} // namespace zk
