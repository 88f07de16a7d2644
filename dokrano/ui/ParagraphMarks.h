#pragma once
#include <QRectF>

class QPainter;
class QTextDocument;
class QTextEdit;

namespace zk::dokrano {

// Draws the box of every framed paragraph of Document whose lines reach into Area (both in the
// coordinates of the document's layout) around its lines; Pixel is the length of a screen pixel
// in those coordinates. The editors and the printed pages share it: a page draws the boxes of
// its own lines only, as the box reaches a little beyond them.
void DrawParagraphBoxes(QPainter& painter, const QTextDocument& document, const QRectF& area, qreal pixel);

// Draws over Editor's text what Qt does not: a page break as a dashed line and the boxes of
// framed paragraphs. For a paint event, after Qt's own painting.
void DrawEditorMarks(QTextEdit& editor);

} // namespace zk::dokrano
