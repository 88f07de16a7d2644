#pragma once
#include "zentrik/workspace/Canvas.h"

#include <string>
#include <vector>

namespace zk::test {

// Logs each primitive as one line with the pen, brush and font it was drawn with:
//   line 90,54 90,57 pen 000000 1 solid
//   polygon 63,54 117,54 ... pen 000000 1 solid brush none
//   rect 36,54 144,72 pen C0C0C0 1 solid brush C0C0C0
//   text 83,54 "-=" font 000000 12 plain brush FFFFFF
// Colours are the stored values (0xBBGGRR). Every character is 7 pixels wide.
class TRecordingCanvas final : public ICanvas {
public:
    explicit TRecordingCanvas(TRect clip = {0, 0, 1000, 1000}) : clip_(clip) {}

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
    int TextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    TRect ClipRect() const override { return clip_; }

    std::vector<std::string> Log;

private:
    std::string Pen() const;
    std::string Brush() const;

    TRect clip_;
    std::string pen_ = "000000 1 solid";
    bool brushSolid_ = false;
    TColor brush_ = 0;
    int fontHeight_ = 0;
    bool bold_ = false;
    TColor fontColor_ = 0;
};

} // namespace zk::test
