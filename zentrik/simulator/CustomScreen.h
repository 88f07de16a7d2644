#pragma once
#include "common/Arithmetic.h"
#include "common/IniFile.h"
#include "zentrik/workspace/Canvas.h"

#include <string>

namespace zk {

// Row metrics of the windows that paint their values, and how their font measures.
struct TCustomScreen {
    int Row = 16;
    int Half = 8;
    int Quarter = 4;
    int FontHeight = 12;      // pixel height of the window font
    int TextHeight = 14;      // height of a line of text in it
    Arithmetic::TextWidthFunction TextWidth = [](const std::string& text) { return 7 * static_cast<int>(text.size()); };

    static TCustomScreen ForDpi(int dpi) {
        TCustomScreen s;
        s.Row = dpi / 6;
        s.Half = dpi / 12;
        s.Quarter = dpi / 24;
        return s;
    }
};

// A radix code of the desktop file: 0 .. Last, Missing when the key is absent, anything
// else (a damaged or edited file) 3.
inline uint8_t ReadDisplayCode(const TIniFile& ini, const std::string& section, const std::string& key, int last = 4,
                               uint8_t missing = 3) {
    const int32_t code = ini.ReadInteger(section, key, missing);
    return static_cast<uint8_t>(code >= 0 && code <= last ? code : 3);
}

namespace DbgColors {
constexpr TColor Blue = 0xFF0000;
constexpr TColor Red = 0x0000FF;
constexpr TColor Window = 0xF0F0F0;
} // namespace DbgColors

// Text drawn in Color, or embossed (white one pixel right and down, then grey) when
// the window is disabled.
inline void PaintText(ICanvas& canvas, TPoint at, const std::string& text, TColor color, bool enabled) {
    if (!enabled) {
        canvas.SetFontColor(Colors::White);
        canvas.TextOut({at.X + 1, at.Y + 1}, text);
        color = Colors::Gray;
    }
    canvas.SetFontColor(color);
    canvas.TextOut(at, text);
}

} // namespace zk
