#include "BodyEditor.h"

#include "InputBytes.h"
#include "Pictures.h"
#include "RtfDocument.h"
#include "dokrano/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>

#include <system_error>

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

TBodyEditor::TBodyEditor(QWidget* parent) : QTextEdit(parent), undoNames_(new TUndoNames(*document())) {
    // Qt gives the widget's font to the document as its default.
    setFont(BodyTextFont());
}

bool TBodyEditor::InsertFile(const QString& path) {
    QByteArray bytes;
    try {
        bytes = ReadInputBytes(path);
    } catch (const std::system_error&) {
        return false;
    }
    QBuffer buffer(&bytes);
    if (QImageReader(&buffer).canRead()) return InsertPicture(textCursor(), bytes);
    if (QFileInfo(path).suffix().compare(QStringLiteral("rtf"), Qt::CaseInsensitive) == 0)
        return !(InsertRtf(textCursor(), bytes.toStdString()) & rpStructure);
    textCursor().insertText(DecodeText(bytes, TTextEncoding::Automatic));
    return true;
}

void TBodyEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A page break or a line belongs to its own paragraph, not to the ones typed after it.
    QTextCursor step = textCursor();
    step.beginEditBlock();
    QTextEdit::keyPressEvent(event);
    QTextCursor cursor = textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
        format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        cursor.setBlockFormat(format);
    }
    step.endEditBlock();
}

void TBodyEditor::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF visible = QRectF(viewport()->rect()).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool pageBreak = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        const bool framed = format.boolProperty(BoxedParagraphProperty);
        if ((!pageBreak && !framed) || HiddenBesideTable(block)) continue;
        const QRectF rect = layout->blockBoundingRect(block);
        if (!rect.intersects(visible.adjusted(0, -4, 0, 4))) continue;
        if (pageBreak) {
            painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            painter.drawLine(QPointF(0, rect.top() + 1), QPointF(document()->textWidth(), rect.top() + 1));
        }
        if (framed) {
            painter.setPen(QPen(Qt::black, 1));
            painter.drawRect(FrameOf(block).translated(rect.topLeft()).adjusted(-2, -2, 2, 2));
        }
    }
}

QMimeData* TBodyEditor::createMimeDataFromSelection() const {
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(textCursor().selection());
    // The copy's pictures name the editor's resources.
    for (const TPicture& picture : Pictures(copy)) {
        const QUrl name(picture.Format.name());
        copy.addResource(QTextDocument::ImageResource, name, document()->resource(QTextDocument::ImageResource, name));
    }
    data->setData(RtfMimeTypes.first(), QByteArray::fromStdString(WriteRtfDocument(copy)));
    return data;
}

bool TBodyEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(RtfMimeTypes[0]) || source->hasFormat(RtfMimeTypes[1]) || source->hasUrls() ||
           source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void TBodyEditor::insertFromMimeData(const QMimeData* source) {
    // Qt reads the first format without asking whether there is one (an empty clipboard, or
    // an owner whose formats it cannot read).
    if (source->formats().isEmpty()) return;
    undoNames_->Name(QStringLiteral("Вставка"));
    QTextCursor step = textCursor();
    step.beginEditBlock();
    const int start = step.selectionStart();
    InsertMimeData(source);
    // Qt gives pasted plain text the format before the caret, a picture's beside one.
    QTextCursor inserted = textCursor();
    inserted.setPosition(start, QTextCursor::KeepAnchor);
    MendTextFormats(inserted);
    step.endEditBlock();
}

void TBodyEditor::InsertMimeData(const QMimeData* source) {
    for (const QString& type : RtfMimeTypes)
        if (source->hasFormat(type)) {
            InsertRtf(textCursor(), source->data(type).toStdString());
            return;
        }
    if (source->hasUrls()) {
        for (const QUrl& url : source->urls())
            if (url.isLocalFile()) InsertFile(url.toLocalFile());
        return;
    }
    if (source->hasImage() && !source->hasText()) {
        InsertImage(textCursor(), qvariant_cast<QImage>(source->imageData()));
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

} // namespace zk::dokrano
