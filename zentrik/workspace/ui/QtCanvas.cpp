#include "QtCanvas.h"

#include "QtText.h"

#include <QFontMetrics>
#include <QLine>
#include <QPolygon>
#include <QVector>

namespace zk {

namespace {

QPolygon ToPolygon(std::span<const TPoint> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const TPoint& point : points) polygon << QPoint(point.X, point.Y);
    return polygon;
}

// Outlines go line by line: Qt's own polylines leave out corner pixels of cosmetic pens.
QVector<QLine> Segments(std::span<const TPoint> points, bool closed) {
    QVector<QLine> lines;
    for (size_t i = 1; i < points.size(); ++i)
        lines << QLine(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
    if (closed && points.size() > 2) lines << QLine(points.back().X, points.back().Y, points[0].X, points[0].Y);
    return lines;
}

} // namespace

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TQtCanvas::TQtCanvas(QPainter& painter, const QRect& clip) : painter_(painter), clip_(clip), font_("Courier New") {
    font_.setStyleHint(QFont::TypeWriter);
    painter_.setClipRect(clip_);
    pen_.setJoinStyle(Qt::RoundJoin);
}

void TQtCanvas::SetPen(TColor color, int width, TPenStyle style) {
    pen_.setColor(ToQColor(color));
    // One pixel wide is a cosmetic pen, which draws every pixel up to a line's end only with
    // square caps; wider pens end and join round.
    pen_.setWidth(width > 1 ? width : 0);
    pen_.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    pen_.setStyle(style == TPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
}

void TQtCanvas::SetBrush(TColor color) {
    brushSolid_ = true;
    brushColor_ = ToQColor(color);
}

void TQtCanvas::ClearBrush() { brushSolid_ = false; }

void TQtCanvas::SetFont(int pixelHeight, bool bold) {
    font_.setPixelSize(std::max(pixelHeight, 1));
    font_.setBold(bold);
    // Glyphs follow the painter's text hint, which the font would otherwise override.
    font_.setStyleStrategy(painter_.testRenderHint(QPainter::TextAntialiasing) ? QFont::PreferDefault
                                                                                : QFont::NoAntialias);
    metrics_.reset();
    fontOnPainter_ = false;
}

const QFontMetrics& TQtCanvas::Metrics() {
    if (!metrics_) metrics_.emplace(font_, painter_.device());
    return *metrics_;
}

void TQtCanvas::SetFontColor(TColor color) { fontColor_ = ToQColor(color); }

void TQtCanvas::Line(TPoint from, TPoint to) {
    painter_.setPen(pen_);
    painter_.drawLine(from.X, from.Y, to.X, to.Y);
}

void TQtCanvas::Polyline(std::span<const TPoint> points) {
    painter_.setPen(pen_);
    painter_.drawLines(Segments(points, false));
}

void TQtCanvas::Polygon(std::span<const TPoint> points) {
    if (brushSolid_) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(brushColor_);
        painter_.drawPolygon(ToPolygon(points));
    }
    painter_.setPen(pen_);
    painter_.drawLines(Segments(points, true));
}

void TQtCanvas::Rectangle(const TRect& rect) {
    const QRect area(rect.Left, rect.Top, rect.Width(), rect.Height());
    if (brushSolid_) painter_.fillRect(area, brushColor_);
    painter_.setPen(pen_);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(area.adjusted(0, 0, -1, -1));
}

void TQtCanvas::TextOut(TPoint position, const std::string& text) {
    const QString string = FromCore(text);
    const QFontMetrics& metrics = Metrics();
    if (brushSolid_)
        painter_.fillRect(QRect(position.X, position.Y, metrics.horizontalAdvance(string), metrics.height()),
                          brushColor_);
    if (!fontOnPainter_) {
        painter_.setFont(font_);
        fontOnPainter_ = true;
    }
    painter_.setPen(fontColor_);
    painter_.drawText(position.X, position.Y + metrics.ascent(), string);
}

int TQtCanvas::TextWidth(const std::string& text) { return Metrics().horizontalAdvance(FromCore(text)); }

TRect TQtCanvas::ClipRect() const { return {clip_.left(), clip_.top(), clip_.right() + 1, clip_.bottom() + 1}; }

} // namespace zk
