#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace zk {

// A Windows colour value, 0x00BBGGRR, as the settings store it.
using TColor = uint32_t;

namespace Colors {
constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Gray = 0x808080;
} // namespace Colors

// A position far outside every canvas is drawn at this distance instead: it still shows
// nothing, and the few cells a painter adds to it cannot overflow.
constexpr int64_t kFarCoordinate = int64_t{1} << 30;
constexpr int CanvasCoordinate(int64_t value) {
    return static_cast<int>(std::clamp(value, -kFarCoordinate, kFarCoordinate));
}

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

enum class TPenStyle { Solid, Dot };

// The one drawing surface of the page view: screen, image, printer and metafile. It
// holds nothing a metafile cannot store. Texts are 8-bit Windows-1251.
class ICanvas {
public:
    virtual ~ICanvas() = default;

    virtual void SetPen(TColor color, int width, TPenStyle style) = 0;
    // A solid brush fills rectangles and polygons and lies behind texts.
    virtual void SetBrush(TColor color) = 0;
    // Shapes stay unfilled and texts see-through.
    virtual void ClearBrush() = 0;
    // "Courier New" at a pixel height.
    virtual void SetFont(int pixelHeight, bool bold) = 0;
    virtual void SetFontColor(TColor color) = 0;

    virtual void Line(TPoint from, TPoint to) = 0;
    virtual void Polyline(std::span<const TPoint> points) = 0;
    // Closed; filled by the brush when there is one.
    virtual void Polygon(std::span<const TPoint> points) = 0;
    // Fills Left..Right-1 by Top..Bottom-1 with the brush and outlines it with the pen.
    virtual void Rectangle(const TRect& rect) = 0;
    // Text with its top left corner at Position, opaque on the brush colour when the
    // brush is solid.
    virtual void TextOut(TPoint position, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;

    // The part of the canvas being painted.
    virtual TRect ClipRect() const = 0;
};

} // namespace zk
