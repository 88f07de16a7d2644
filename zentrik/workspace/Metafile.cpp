#include "Metafile.h"

#include "common/FileWrite.h"

#include <algorithm>
#include <limits>

namespace zk {

namespace {

// Record functions.
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kCreateBrush = 0x02FC;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kPolygon = 0x0324;
constexpr uint16_t kPolyline = 0x0325;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kExtTextOut = 0x0A32;

constexpr uint16_t kMapModeAnisotropic = 8;
constexpr uint16_t kTransparent = 1;
constexpr uint16_t kOpaque = 2;
constexpr uint16_t kPenSolid = 0;
constexpr uint16_t kPenDot = 2;
constexpr uint16_t kBrushSolid = 0;
constexpr uint16_t kBrushNull = 1;
constexpr uint8_t kRussianCharset = 204;
constexpr uint8_t kFixedPitchModern = 0x31;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kHeaderWords = 9;
constexpr int kFaceNameBytes = 32;
constexpr const char* kFaceName = "Courier New";

uint16_t Coordinate(int value) {
    return static_cast<uint16_t>(static_cast<int16_t>(
        std::clamp(value, int{std::numeric_limits<int16_t>::min()}, int{std::numeric_limits<int16_t>::max()})));
}

uint16_t Low(uint32_t value) { return static_cast<uint16_t>(value); }
uint16_t High(uint32_t value) { return static_cast<uint16_t>(value >> 16); }

void PutWord(std::vector<uint8_t>& bytes, uint16_t word) {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
}

// Bytes packed two to a word, low byte first, padded with a zero.
void PutBytes(std::vector<uint16_t>& words, const std::string& bytes, size_t size) {
    for (size_t i = 0; i < size; i += 2) {
        const auto at = [&](size_t n) { return n < bytes.size() ? static_cast<uint8_t>(bytes[n]) : uint8_t{0}; };
        words.push_back(static_cast<uint16_t>(at(i) | at(i + 1) << 8));
    }
}

} // namespace

TWmfCanvas::TWmfCanvas(int width, int height, int unitsPerInch)
    : width_(width), height_(height), unitsPerInch_(unitsPerInch) {
    Record(kSetMapMode, {kMapModeAnisotropic});
    Record(kSetWindowOrg, {0, 0});
    Record(kSetWindowExt, {Coordinate(height), Coordinate(width)});
}

void TWmfCanvas::Record(uint16_t function, const std::vector<uint16_t>& words) {
    const uint32_t size = static_cast<uint32_t>(3 + words.size());
    records_.push_back(Low(size));
    records_.push_back(High(size));
    records_.push_back(function);
    records_.insert(records_.end(), words.begin(), words.end());
    largestRecord_ = std::max(largestRecord_, size);
}

// A new object takes the lowest free slot; it is selected before the one it replaces is
// deleted, so at most one more than the selected three exists at a time.
void TWmfCanvas::SelectNew(int& current, uint16_t function, const std::vector<uint16_t>& words) {
    auto free = std::find(slots_.begin(), slots_.end(), false);
    const int slot = static_cast<int>(free - slots_.begin());
    if (free == slots_.end()) slots_.push_back(true);
    else *free = true;
    Record(function, words);
    Record(kSelectObject, {static_cast<uint16_t>(slot)});
    if (current >= 0) {
        Record(kDeleteObject, {static_cast<uint16_t>(current)});
        slots_[static_cast<size_t>(current)] = false;
    }
    current = slot;
}

void TWmfCanvas::SetPen(TColor color, int width, TPenStyle style) {
    if (pen_ >= 0 && color == penColor_ && width == penWidth_ && style == penStyle_) return;
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = style;
    penDirty_ = true;
}

void TWmfCanvas::SetBrush(TColor color) {
    if (brush_ >= 0 && brushSolid_ && color == brushColor_) return;
    brushSolid_ = true;
    brushColor_ = color;
    brushDirty_ = true;
}

void TWmfCanvas::ClearBrush() {
    if (brush_ >= 0 && !brushSolid_) return;
    brushSolid_ = false;
    brushDirty_ = true;
}

void TWmfCanvas::SetFont(int pixelHeight, bool bold) {
    if (font_ >= 0 && pixelHeight == fontHeight_ && bold == fontBold_) return;
    fontHeight_ = pixelHeight;
    fontBold_ = bold;
    fontDirty_ = true;
}

void TWmfCanvas::SetFontColor(TColor color) { fontColor_ = color; }

void TWmfCanvas::SelectPen() {
    if (!penDirty_) return;
    penDirty_ = false;
    SelectNew(pen_, kCreatePen,
              {penStyle_ == TPenStyle::Dot ? kPenDot : kPenSolid, Coordinate(penWidth_), 0, Low(penColor_),
               High(penColor_)});
}

void TWmfCanvas::SelectBrush() {
    if (!brushDirty_) return;
    brushDirty_ = false;
    const TColor color = brushSolid_ ? brushColor_ : Colors::White;
    SelectNew(brush_, kCreateBrush, {brushSolid_ ? kBrushSolid : kBrushNull, Low(color), High(color), 0});
}

void TWmfCanvas::SelectFont() {
    if (!fontDirty_) return;
    fontDirty_ = false;
    std::vector<uint16_t> words{Coordinate(-fontHeight_), 0, 0, 0, static_cast<uint16_t>(fontBold_ ? 700 : 400),
                                0,  // italic, underline
                                static_cast<uint16_t>(kRussianCharset << 8),  // strike-out, charset
                                0,  // output and clip precision
                                static_cast<uint16_t>(kFixedPitchModern << 8)};  // quality, pitch
    PutBytes(words, kFaceName, kFaceNameBytes);
    SelectNew(font_, kCreateFont, words);
}

void TWmfCanvas::Line(TPoint from, TPoint to) {
    SelectPen();
    Record(kMoveTo, {Coordinate(from.Y), Coordinate(from.X)});
    Record(kLineTo, {Coordinate(to.Y), Coordinate(to.X)});
}

void TWmfCanvas::Points(uint16_t function, std::span<const TPoint> points) {
    std::vector<uint16_t> words{static_cast<uint16_t>(points.size())};
    for (const TPoint& point : points) {
        words.push_back(Coordinate(point.X));
        words.push_back(Coordinate(point.Y));
    }
    Record(function, words);
}

void TWmfCanvas::Polyline(std::span<const TPoint> points) {
    SelectPen();
    Points(kPolyline, points);
}

void TWmfCanvas::Polygon(std::span<const TPoint> points) {
    SelectPen();
    SelectBrush();
    Points(kPolygon, points);
}

void TWmfCanvas::Rectangle(const TRect& rect) {
    SelectPen();
    SelectBrush();
    Record(kRectangle, {Coordinate(rect.Bottom), Coordinate(rect.Right), Coordinate(rect.Top), Coordinate(rect.Left)});
}

void TWmfCanvas::TextOut(TPoint position, const std::string& text) {
    SelectFont();
    const uint16_t mode = brushSolid_ ? kOpaque : kTransparent;
    if (mode != bkMode_) {
        bkMode_ = mode;
        Record(kSetBkMode, {mode});
    }
    if (brushSolid_ && brushColor_ != bkColor_) {
        bkColor_ = brushColor_;
        Record(kSetBkColor, {Low(brushColor_), High(brushColor_)});
    }
    if (fontColor_ != textColor_) {
        textColor_ = fontColor_;
        Record(kSetTextColor, {Low(fontColor_), High(fontColor_)});
    }
    std::vector<uint16_t> words{Coordinate(position.Y), Coordinate(position.X), static_cast<uint16_t>(text.size()), 0};
    PutBytes(words, text, text.size());
    Record(kExtTextOut, words);
}

// "Courier New" advances 1229/2048 of its height, rounded as a metafile player does.
int TWmfCanvas::TextWidth(const std::string& text) {
    return static_cast<int>(text.size()) * ((fontHeight_ * 1229 + 1024) / 2048);
}

TRect TWmfCanvas::ClipRect() const { return {0, 0, width_, height_}; }

std::vector<uint8_t> TWmfCanvas::Bytes() const {
    std::vector<uint8_t> bytes;
    const uint16_t placeable[] = {Low(kPlaceableKey), High(kPlaceableKey), 0, 0, 0, Coordinate(width_),
                                  Coordinate(height_), static_cast<uint16_t>(unitsPerInch_), 0, 0};
    uint16_t checksum = 0;
    for (uint16_t word : placeable) {
        PutWord(bytes, word);
        checksum ^= word;
    }
    PutWord(bytes, checksum);
    const uint32_t total = kHeaderWords + static_cast<uint32_t>(records_.size()) + 3;
    const uint32_t largest = std::max<uint32_t>(largestRecord_, 3);
    const uint16_t header[] = {1, kHeaderWords, 0x0300, Low(total), High(total),
                               static_cast<uint16_t>(slots_.size()), Low(largest), High(largest), 0};
    for (uint16_t word : header) PutWord(bytes, word);
    for (uint16_t word : records_) PutWord(bytes, word);
    for (uint16_t word : {uint16_t{3}, uint16_t{0}, kEof}) PutWord(bytes, word);
    return bytes;
}

std::vector<uint8_t> MetafileBytes(IPrintableView& view) {
    TWmfCanvas canvas(kMetafileWidth, kMetafileHeight, kMetafileUnitsPerInch);
    view.PaintPage(canvas, TCellGeometry{TWPage::kCellSize, TWPage::kCellSize, 0, 0});
    return canvas.Bytes();
}

void PrintToMetafile(IPrintableView& view, const std::string& fileName, TFileGroup* group) {
    const std::vector<uint8_t> bytes = MetafileBytes(view);
    if (group)
        group->Write(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    else
        WriteFileReplacing(fileName, std::span<const uint8_t>(bytes));
}

} // namespace zk
