#pragma once
#include "zentrik/workspace/Canvas.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include <optional>

namespace zk {

// The one converter from a stored colour (red in the low byte).
QColor ToQColor(TColor color);

// The canvas of a QPainter: a widget, an image or a printer.
class TQtCanvas final : public ICanvas {
public:
    // Painting stays inside Clip.
    TQtCanvas(QPainter& painter, const QRect& clip);

    void SetPen(TColor color, int width, TPenStyle style) override;
    void SetBrush(TColor color) override;
    void ClearBrush() override;
    void SetFont(int pixelHeight, bool bold) override;
    void SetFontColor(TColor color) override;
    void Line(TPoint from, TPoint to) override;
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(const TRect& rect) override;
    void TextOut(TPoint position, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    TRect ClipRect() const override;

private:
    // The font's measures, resolved once per font: a page paints thousands of texts.
    const QFontMetrics& Metrics();

    QPainter& painter_;
    QRect clip_;
    QPen pen_;
    bool brushSolid_ = false;
    QColor brushColor_ = Qt::white;
    QFont font_;
    std::optional<QFontMetrics> metrics_;
    bool fontOnPainter_ = false;
    QColor fontColor_ = Qt::black;
};

} // namespace zk
