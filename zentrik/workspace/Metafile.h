#pragma once
#include "Canvas.h"
#include "Print.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TFileGroup;

// Writes what is drawn on it as Windows metafile records (placeable, MM_ANISOTROPIC).
class TWmfCanvas final : public ICanvas {
public:
    // The frame in units at UnitsPerInch.
    TWmfCanvas(int width, int height, int unitsPerInch);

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

    // The whole file: placeable header, metafile header, the records and the end record.
    std::vector<uint8_t> Bytes() const;

private:
    void Record(uint16_t function, const std::vector<uint16_t>& words);
    void Points(uint16_t function, std::span<const TPoint> points);
    void SelectNew(int& current, uint16_t function, const std::vector<uint16_t>& words);
    void SelectPen();
    void SelectBrush();
    void SelectFont();

    int width_, height_, unitsPerInch_;
    std::vector<uint16_t> records_;
    uint32_t largestRecord_ = 0;
    std::vector<bool> slots_;
    int pen_ = -1, brush_ = -1, font_ = -1;
    // What is wanted and what the file has selected.
    TColor penColor_ = Colors::Black;
    int penWidth_ = 1;
    TPenStyle penStyle_ = TPenStyle::Solid;
    bool penDirty_ = true;
    bool brushSolid_ = false;
    TColor brushColor_ = Colors::White;
    bool brushDirty_ = true;
    int fontHeight_ = 12;
    bool fontBold_ = false;
    bool fontDirty_ = true;
    TColor fontColor_ = Colors::Black;
    int bkMode_ = 0;
    int64_t bkColor_ = -1;
    int64_t textColor_ = -1;
};

// The metafile frame: 180 x 240 mm at 96 units per inch.
constexpr int kMetafileWidth = 680;
constexpr int kMetafileHeight = 907;
constexpr int kMetafileUnitsPerInch = 96;

// The view from row 0, column 0 drawn into one metafile frame.
std::vector<uint8_t> MetafileBytes(IPrintableView& view);

// Writes the view's metafile frame to FileName through a temporary file. Throws when the
// file cannot be written. Given a group, the file joins it (which may refuse it) and
// replaces the earlier one when the group commits.
void PrintToMetafile(IPrintableView& view, const std::string& fileName, TFileGroup* group = nullptr);

} // namespace zk
