#pragma once
#include <QColor>
#include <QRect>

class QPainter;

namespace zk::dokrano {

// Rings of a bevel frame inside Rect (its right and bottom edges excluded): the left and top
// edges in TopLeft, the right and bottom edges and both corners they end in in BottomRight; each
// further ring one pixel inside the last.
void DrawBevelFrame(QPainter& painter, QRect rect, const QColor& topLeft, int rings, const QColor& bottomRight);

} // namespace zk::dokrano
