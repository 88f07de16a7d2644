#include "BMPUtils.h"

#include <QPainter>

namespace zk::dokrano {

// Pixel runs, not lines: a pen's caps would add or drop end points.
void DrawBevelFrame(QPainter& painter, QRect rect, const QColor& topLeft, int rings, const QColor& bottomRight) {
    int left = rect.left();
    int top = rect.top();
    int right = rect.left() + rect.width() - 1;
    int bottom = rect.top() + rect.height() - 1;
    for (int ring = 0; ring < rings && left <= right && top <= bottom; ++ring) {
        painter.fillRect(QRect(left, top, 1, bottom - top), topLeft);
        painter.fillRect(QRect(left, top, right - left, 1), topLeft);
        painter.fillRect(QRect(right, top, 1, bottom - top + 1), bottomRight);
        painter.fillRect(QRect(left, bottom, right - left + 1, 1), bottomRight);
        ++left;
        ++top;
        --right;
        --bottom;
    }
}

} // namespace zk::dokrano
