#pragma once
#include "Canvas.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zk {

// The nine colours of the algorithm view.
struct TPageColors {
    TColor Algorithm = 0x000000;
    TColor Edit = 0x0000FF;
    TColor Selected = 0x0000FF;
    TColor SelectedTextBackground = 0x000000;  // never stored
    TColor BreakPoint = 0xFF00FF;
    TColor ExePoint = 0xFF0000;
    TColor ErrorExePoint = 0x0000FF;
    TColor Disabled = 0xC0C0C0;
    TColor PrePaste = 0xC0C0C0;
    bool operator==(const TPageColors&) const = default;
};

// The "Colors" group of the program settings. Values come back as text.
class IColorSettings {
public:
    virtual ~IColorSettings() = default;
    // Nothing when the value is missing.
    virtual std::optional<std::string> Read(const std::string& name) = 0;
    virtual void Write(const std::string& name, TColor value) = 0;
};

// Settings that keep no colours: a painting in the default ones, whatever the user chose.
class TDefaultColors final : public IColorSettings {
public:
    std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
    void Write(const std::string&, TColor) override {}
};

// The farthest a view scrolls: the last column an object may stand in, and a row past the
// last of any page a file can hold. Cell positions up to there fit an int.
constexpr int kMaxScrollColumn = 255;
constexpr int kMaxScrollRow = 1 << 24;

// Cell sizes and scroll origin of one painting.
struct TCellGeometry {
    int CellWidth = 18;
    int CellHeight = 18;
    int LeftColumn = 0;
    int TopRow = 0;
};

// The page font follows the cells: two thirds of the cell height.
int FontPixelSize(int cellHeight);
// How far a text's top stands below its cell's: the font's line, some seven sixths of its
// size, in the middle of the cell, so that the accents over capitals (Й, Ё) stay inside it.
int TextTopInCell(int cellHeight);

// Grid geometry and colours of the algorithm view on the screen.
class TWPage {
public:
    static constexpr int kFontSize = 9;
    static constexpr int kCellSize = 2 * kFontSize;

    // Default colours, then the stored ones.
    explicit TWPage(IColorSettings& settings);

    int VisibleRows = 0;
    int VisibleColumns = 0;
    int Width = 0;       // of the paint box, in pixels
    int HighestRow = 0;  // recomputed by every paint
    int CellWidth = kCellSize;
    int CellHeight = kCellSize;
    int FontSize = kFontSize;
    int XWidth = 0;      // of "X" in the view font
    int HalfXWidth = 0;
    TPageColors Colors;

    // The paint box's new size; "X" is measured on Measure.
    void SetSize(int width, int height, ICanvas& measure);
    // The vertical scroll bar's range: the last painted row at the bottom of the view.
    int ScrollRowMax() const { return std::max(HighestRow - VisibleRows, 0); }
    // A missing value keeps its colour; a value that is no whole number resets all nine.
    void ReadColors();
    void WriteColors();
    void DefaultColors();

private:
    IColorSettings& settings_;
};

} // namespace zk
