/*
 * Derives the view's cell, font and visible-grid sizes and moves the page colours between
 * TPageColors and an IColorSettings store, where each colour sits under a fixed name as text.
 * TWPage reads the stored colours when it is built. SetSize sets XWidth and the visible counts,
 * which stay 0 until it runs.
 */
#include "WPage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace zk {

namespace {

struct TStoredColor {
    const char* Name;
    TColor TPageColors::*Field;
};

// The eight stored colours; the selected-text background is never stored.
constexpr TStoredColor kStoredColors[] = {
    {"Algorithm", &TPageColors::Algorithm},     {"Edit", &TPageColors::Edit},
    {"Selected", &TPageColors::Selected},       {"BreakPoint", &TPageColors::BreakPoint},
    {"ExePoint", &TPageColors::ExePoint},       {"ErrorExePoint", &TPageColors::ErrorExePoint},
    {"Disabled", &TPageColors::Disabled},       {"PrePaste", &TPageColors::PrePaste},
};

// A stored value as the 32-bit number the registry would hold; nothing when it is no
// whole number or does not fit.
std::optional<TColor> ParseColor(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be one number, so trailing characters fail as well as non-numbers.
    if (error != std::errc() || stop != end) return std::nullopt;
    // The accepted range covers both the signed and the unsigned 32-bit readings of a value.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<TColor>(value);
}

} // namespace

// With 18-pixel cells the font is 12 pixels; integer division rounds down.
int FontPixelSize(int cellHeight) { return cellHeight * 2 / 3; }

// For 18-pixel cells: (18 - 12*7/6)/2 = (18 - 14)/2 = 2; a negative result for tiny cells is
// clamped to 0.
int TextTopInCell(int cellHeight) { return std::max((cellHeight - FontPixelSize(cellHeight) * 7 / 6) / 2, 0); }

TWPage::TWPage(IColorSettings& settings) : settings_(settings) { ReadColors(); }

void TWPage::SetSize(int width, int height, ICanvas& measure) {
    CellWidth = CellHeight = 2 * FontSize;
    // One row and one column are held back from the counts: a 400-pixel-high box with 18-pixel
    // cells gives 400/18 - 1 = 21 rows.
    VisibleRows = height / CellHeight - 1;
    VisibleColumns = width / CellWidth - 1;
    Width = width;
    measure.SetFont(FontPixelSize(CellHeight), false);
    XWidth = measure.TextWidth("X");
    HalfXWidth = XWidth / 2;
}

void TWPage::ReadColors() {
    for (const TStoredColor& stored : kStoredColors) {
        auto text = settings_.Read(stored.Name);
        if (!text) continue;
        auto value = ParseColor(*text);
        if (!value) {
            // A bad value also discards colours already read in this loop, so a partly valid store
            // yields all defaults.
            DefaultColors();
            return;
        }
        Colors.*stored.Field = *value;
    }
}

void TWPage::WriteColors() {
    for (const TStoredColor& stored : kStoredColors) settings_.Write(stored.Name, Colors.*stored.Field);
}

void TWPage::DefaultColors() { Colors = TPageColors(); }

} // namespace zk
