#include "ParagraphMarks.h"

#include "RtfDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace zk::dokrano {

namespace {

// Around the lines of Block, within its indents, from its layout's origin (where its bounding
// rectangle starts, in a cell too).
QRectF FrameOf(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    QRectF lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QRectF line = layout->lineAt(i).rect();
        // The first line starts after its own indent.
        if (i == 0) line.setLeft(line.left() - block.blockFormat().textIndent());
        lines |= line;
    }
    return lines;
}

} // namespace

void DrawParagraphBoxes(QPainter& painter, const QTextDocument& document, const QRectF& area, qreal pixel) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    painter.save();
    painter.setPen(QPen(Qt::black, pixel));
    painter.setBrush(Qt::NoBrush);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().boolProperty(BoxedParagraphProperty) || HiddenBesideTable(block)) continue;
        // Qt may move a paragraph's lines to the next page and leave its block's start before.
        const QRectF lines = FrameOf(block).translated(layout->blockBoundingRect(block).topLeft());
        if (lines.intersects(area)) painter.drawRect(lines.adjusted(-2 * pixel, -2 * pixel, 2 * pixel, 2 * pixel));
    }
    painter.restore();
}

void DrawEditorMarks(QTextEdit& editor) {
    QPainter painter(editor.viewport());
    const QPointF scrolled(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
    painter.translate(-scrolled);
    const QRectF visible = QRectF(editor.viewport()->rect()).translated(scrolled);
    const QTextDocument& document = *editor.document();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || HiddenBesideTable(block)) continue;
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.intersects(visible.adjusted(0, -4, 0, 4)))
            painter.drawLine(QPointF(0, rect.top() + 1), QPointF(document.textWidth(), rect.top() + 1));
    }
    DrawParagraphBoxes(painter, document, visible.adjusted(0, -4, 0, 4), 1);
}

} // namespace zk::dokrano
