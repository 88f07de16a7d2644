#include "Paginator.h"

#include "AssemblyStyles.h"
#include "ParagraphMarks.h"
#include "Pictures.h"
#include "RtfDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zk::dokrano {

namespace {

qreal Units(qreal millimetres) { return millimetres * PageUnitsPerInch / 25.4; }

// Qt lays a paragraph's side and first-line indents out in pixels of the device, while they
// are meant at 96 per inch (its other lengths it scales itself).
void ScaleIndents(QTextDocument& document, qreal factor) {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.leftMargin() == 0 && format.rightMargin() == 0 && format.textIndent() == 0) continue;
        format.setLeftMargin(format.leftMargin() * factor);
        format.setRightMargin(format.rightMargin() * factor);
        format.setTextIndent(format.textIndent() * factor);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

// Pictures wider or taller than Room (pixels at 96 per inch, less their paragraph's side indents)
// are scaled down to fit it, their proportions kept; the layout would cut them off.
void FitPictures(QTextDocument& document, const QSizeF& room) {
    for (TPicture& picture : Pictures(document)) {
        const QSizeF size = PictureSize(document, picture.Format);
        if (size.isEmpty()) continue;
        const QTextBlockFormat block = document.findBlock(picture.Position).blockFormat();
        const qreal width = std::max<qreal>(1, room.width() - block.leftMargin() - block.rightMargin());
        const qreal scale = std::min({qreal(1), width / size.width(), room.height() / size.height()});
        if (scale == 1) continue;
        picture.Format.setWidth(size.width() * scale);
        picture.Format.setHeight(size.height() * scale);
        SetPictureFormat(document, picture.Position, picture.Format);
    }
}

// A line is taller than its pictures by the descent of its text: one a page tall would stay where
// it starts, across two pages, as the layout moves only lines that fit a page. Its pictures
// shrink by what the line lacks, their proportions kept. UnitsPerPixel: of the layout.
void FitPictureLines(QTextDocument& document, qreal pageHeight, qreal unitsPerPixel) {
    for (TPicture& picture : Pictures(document)) {
        const QTextBlock block = document.findBlock(picture.Position);
        document.documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(picture.Position - block.position());
        if (!line.isValid() || line.height() <= pageHeight) continue;
        const QSizeF size = PictureSize(document, picture.Format);
        const qreal height = std::floor(size.height() - (line.height() - pageHeight) / unitsPerPixel);
        if (height < 1) continue;
        picture.Format.setWidth(size.width() * height / size.height());
        picture.Format.setHeight(height);
        SetPictureFormat(document, picture.Position, picture.Format);
    }
}

// An empty paragraph that draws nothing: no list mark, background, line or box.
bool Blank(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return block.length() == 1 && !block.textList() && !QTextCursor(block).currentTable() &&
           !format.hasProperty(QTextFormat::BackgroundBrush) &&
           !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && !format.boolProperty(BoxedParagraphProperty);
}

// The pages up to the last that prints something: blank paragraphs after it (the closing one of
// an assembly, say) would only add a page with nothing but its number.
int PrintedPages(const QTextDocument& document, qreal pageHeight) {
    QTextBlock last = document.lastBlock();
    while (last.isValid() && Blank(last)) last = last.previous();
    if (!last.isValid()) return 0;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    qreal bottom = layout->blockBoundingRect(last).bottom();
    // A table prints down to its outer border.
    for (QTextFrame* frame = document.frameAt(last.position()); frame && frame != document.rootFrame();
         frame = frame->parentFrame())
        if (frame->parentFrame() == document.rootFrame()) bottom = layout->frameBoundingRect(frame).bottom();
    return std::clamp(int(std::ceil((bottom - 0.5) / pageHeight)), 1, document.pageCount());
}

// The page (from 0) Line of Block shows on: the layout puts a line that would cross a page's
// end at the top of the next.
int PageOfLine(const QTextLine& line, const QRectF& block, qreal pageHeight) {
    return int(std::floor((block.top() + line.y() + line.height() / 2) / pageHeight));
}

// The lines of Block that show within View (in the layout's units), its background and its
// trailing line there too, as Qt draws a paragraph.
void DrawContinuedBlock(QPainter& painter, const QTextDocument& document, const QTextBlock& block, const QRectF& view,
                        const QAbstractTextDocumentLayout::PaintContext& context) {
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    const QTextBlockFormat format = block.blockFormat();
    const QTextLayout* layout = block.layout();
    if (format.hasProperty(QTextFormat::BackgroundBrush)) painter.fillRect(rect & view, format.background());
    painter.setPen(context.palette.color(QPalette::Text));
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal middle = rect.top() + line.y() + line.height() / 2;
        if (middle > view.top() && middle < view.bottom()) line.draw(&painter, rect.topLeft());
    }
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && rect.bottom() > view.top() &&
        rect.bottom() < view.bottom()) {
        const qreal width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(rect.width());
        painter.setPen(context.palette.color(QPalette::Dark));
        const qreal middle = rect.left() + rect.width() / 2;
        painter.drawLine(QLineF(middle - width / 2, rect.bottom(), middle + width / 2, rect.bottom()));
    }
}

} // namespace

TPaginator::TPaginator(const QTextDocument& document, const QPageSize& paper)
    : paper_(paper), units_(1, 1, QImage::Format_RGB32), document_(document.clone()) {
    const int dotsPerMetre = qRound(PageUnitsPerInch / 0.0254);
    units_.setDotsPerMeterX(dotsPerMetre);
    units_.setDotsPerMeterY(dotsPerMetre);
    const QSizeF size = paper.size(QPageSize::Millimeter);
    // Whole units: the layout puts lines on whole units, so a line moved to the next page
    // starts exactly at its top.
    area_ = QRectF(Units(LeftMarginMm), Units(TopMarginMm), std::floor(Units(size.width() - LeftMarginMm - RightMarginMm)),
                   std::floor(Units(size.height() - TopMarginMm - BottomMarginMm)));
    document_->setUndoRedoEnabled(false);
    FitPictures(*document_, area_.size() * 96 / PageUnitsPerInch);
    ScaleIndents(*document_, qreal(PageUnitsPerInch) / 96);
    document_->documentLayout()->setPaintDevice(&units_);
    QTextFrameFormat root = document_->rootFrame()->frameFormat();
    root.setMargin(0);
    document_->rootFrame()->setFrameFormat(root);
    document_->setPageSize(area_.size());
    FitPictureLines(*document_, area_.height(), qreal(PageUnitsPerInch) / 96);
    // Qt lays a long document out in steps, and a step that resumes at a paragraph a page ends
    // may leave its first line across the page's end (a change, too, lays out only part at
    // once). Once the steps are done, all is laid out again in one pass.
    document_->documentLayout()->documentSize();
    document_->markContentsDirty(0, document_->characterCount());
    pages_ = PrintedPages(*document_, area_.height());
    continued_.resize(size_t(pages_));
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || layout->lineCount() < 2) continue;
        const QRectF rect = document_->documentLayout()->blockBoundingRect(block);
        const int first = PageOfLine(layout->lineAt(0), rect, area_.height());
        const int last = std::min(PageOfLine(layout->lineAt(layout->lineCount() - 1), rect, area_.height()), pages_ - 1);
        for (int page = first + 1; page <= last; ++page) continued_[size_t(page)].push_back(block);
    }
}

TPaginator::~TPaginator() = default;

void TPaginator::DrawPage(QPainter& painter, int page) const {
    painter.save();
    const qreal scale = qreal(painter.device()->logicalDpiX()) / PageUnitsPerInch;
    painter.scale(scale, qreal(painter.device()->logicalDpiY()) / PageUnitsPerInch);
    painter.save();
    painter.translate(area_.topLeft());
    const QRectF view(0, page * area_.height(), area_.width(), area_.height());
    painter.setClipRect(QRectF(QPointF(0, 0), area_.size()));
    painter.translate(0, -view.top());
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines that only touch the page belong to its neighbours; the PDF then holds no hidden text.
    context.clip = view.adjusted(0, 1, 0, -1);
    context.palette.setColor(QPalette::Text, Qt::black);
    // Qt draws a paragraph's line right above the area it draws as well: a paragraph an earlier
    // page began is hidden from it and drawn here, each line on its own page.
    static const std::vector<QTextBlock> none;
    const std::vector<QTextBlock>& continued = page >= 0 && page < pages_ ? continued_[size_t(page)] : none;
    for (QTextBlock block : continued) block.setVisible(false);
    document_->documentLayout()->draw(&painter, context);
    for (QTextBlock block : continued) block.setVisible(true);
    for (const QTextBlock& block : continued) DrawContinuedBlock(painter, *document_, block, context.clip, context);
    // A box reaches beyond its lines, also above a paragraph that opens the page.
    const qreal pixel = qreal(PageUnitsPerInch) / 96;
    painter.setClipRect(view.adjusted(-3 * pixel, -3 * pixel, 3 * pixel, 3 * pixel));
    DrawParagraphBoxes(painter, *document_, context.clip, pixel);
    painter.restore();

    // The number's place is counted in printer units, so every printer puts it alike.
    const QString number = QString::number(page + 1);
    // In pixels of the layout: a point size would be resolved again for the painter's device.
    QFont font = NormalTextFont();
    font.setPixelSize(qRound(font.pointSizeF() * PageUnitsPerInch / 72));
    const QFontMetricsF metrics(font, &units_);
    // Wholly below the text area and ending at its right edge, clear of the last line.
    const QPointF at(area_.right() - metrics.horizontalAdvance(number), area_.bottom() + PageNumberGap);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), number);
    painter.restore();
}

bool TPaginator::Print(QPagedPaintDevice& device) const {
    if (pages_ == 0) return true;
    device.setPageSize(paper_);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int page = 0; page < pages_; ++page) {
        if (page > 0) device.newPage();
        DrawPage(painter, page);
    }
    return painter.end();
}

QByteArray TPaginator::Pdf(const QString& title) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Dokrano"));
        if (!Print(writer)) return {};
    }
    return buffer.data();
}

} // namespace zk::dokrano
