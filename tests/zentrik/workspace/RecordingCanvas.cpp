#include "RecordingCanvas.h"

#include <cstdio>

namespace zk::test {

namespace {

std::string Hex(TColor color) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color));
    return text;
}

std::string Points(std::span<const TPoint> points) {
    std::string text;
    for (const TPoint& p : points) text += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
    return text;
}

} // namespace

void TRecordingCanvas::SetPen(TColor color, int width, TPenStyle style) {
    pen_ = Hex(color) + " " + std::to_string(width) + (style == TPenStyle::Dot ? " dot" : " solid");
}

void TRecordingCanvas::SetBrush(TColor color) {
    brushSolid_ = true;
    brush_ = color;
}

void TRecordingCanvas::ClearBrush() { brushSolid_ = false; }

void TRecordingCanvas::SetFont(int pixelHeight, bool bold) {
    fontHeight_ = pixelHeight;
    bold_ = bold;
}

void TRecordingCanvas::SetFontColor(TColor color) { fontColor_ = color; }

std::string TRecordingCanvas::Pen() const { return " pen " + pen_; }

std::string TRecordingCanvas::Brush() const { return " brush " + (brushSolid_ ? Hex(brush_) : std::string("none")); }

void TRecordingCanvas::Line(TPoint from, TPoint to) {
    const TPoint points[] = {from, to};
    Log.push_back("line" + Points(points) + Pen());
}

void TRecordingCanvas::Polyline(std::span<const TPoint> points) { Log.push_back("polyline" + Points(points) + Pen()); }

void TRecordingCanvas::Polygon(std::span<const TPoint> points) {
    Log.push_back("polygon" + Points(points) + Pen() + Brush());
}

void TRecordingCanvas::Rectangle(const TRect& rect) {
    const TPoint corners[] = {{rect.Left, rect.Top}, {rect.Right, rect.Bottom}};
    Log.push_back("rect" + Points(corners) + Pen() + Brush());
}

void TRecordingCanvas::TextOut(TPoint position, const std::string& text) {
    Log.push_back("text" + Points(std::span<const TPoint>(&position, 1)) + " \"" + text + "\" font " + Hex(fontColor_) +
                  " " + std::to_string(fontHeight_) + (bold_ ? " bold" : " plain") + Brush());
}

} // namespace zk::test
