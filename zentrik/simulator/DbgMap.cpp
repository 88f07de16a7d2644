#include "DbgMap.h"

#include "common/IniFile.h"

#include <array>

namespace zk {

namespace {

constexpr std::array<std::array<int, 5>, 2> kCellsPerRow = {{{4, 8, 10, 16, 16}, {2, 4, 5, 8, 16}}};

} // namespace

int TDbgMap::CellsPerRow() const { return kCellsPerRow[ItemSize == 2 ? 1 : 0][DataCode > 4 ? 3 : DataCode]; }

uint64_t TDbgMap::CellMax() const { return Arithmetic::PowersOf256[ItemSize] - 1; }

int32_t TDbgMap::TotalRows() const {
    const int32_t cells = (Size() + ItemSize - 1) / ItemSize;
    return (cells + CellsPerRow() - 1) / CellsPerRow();
}

int64_t TDbgMap::AddressOf(int32_t index) const { return (int64_t{BaseAddress} + index) / ItemSize; }

std::string TDbgMap::AddressText(int32_t index) const {
    const auto last = static_cast<uint64_t>(AddressOf(Size() > 0 ? Size() - 1 : 0));
    return Arithmetic::ValueToText(AddressCode, false, last, static_cast<uint64_t>(AddressOf(index)));
}

std::string TDbgMap::CellText(int32_t index) const {
    return Arithmetic::ValueToText(DataCode, Signed, CellMax(), Memory.Read(index, ItemSize));
}

TDbgMap::TLayout TDbgMap::Layout(const TCustomScreen& screen) const {
    TLayout layout;
    const auto last = static_cast<uint64_t>(AddressOf(Size() > 0 ? Size() - 1 : 0));
    layout.AddressWidth = Arithmetic::MaxValueTextWidth(AddressCode, false, screen.TextWidth, last) + screen.TextWidth(" : ");
    layout.ItemWidth = Arithmetic::MaxValueTextWidth(DataCode, Signed, screen.TextWidth, CellMax());
    layout.ItemStep = layout.ItemWidth + screen.Quarter;
    layout.MiddleGap = CellsPerRow() >= 10 ? CellsPerRow() / 2 - 1 : -1;
    return layout;
}

int32_t TDbgMap::ScrollMax(int height, const TCustomScreen& screen) const {
    const int32_t max = TotalRows() - VisibleRows(height, screen) + 1;
    return max > 0 ? max : 0;
}

int TDbgMap::CellRight(const TLayout& layout, int column, const TCustomScreen& screen) const {
    return layout.AddressWidth + (column + 1) * layout.ItemStep +
           (layout.MiddleGap >= 0 && column > layout.MiddleGap ? screen.Quarter : 0);
}

int32_t TDbgMap::CellAt(int x, int y, const TCustomScreen& screen) const {
    if (y < 0) return -1;
    const int32_t row = FirstRow + y / screen.Row;
    const int inRow = y % screen.Row;
    if (inRow <= 0 || inRow >= screen.TextHeight) return -1;
    const TLayout layout = Layout(screen);
    for (int column = 0; column < CellsPerRow(); ++column) {
        const int32_t index = (row * CellsPerRow() + column) * ItemSize;
        if (index >= Size()) return -1;
        const int right = CellRight(layout, column, screen);
        if (x >= right - screen.TextWidth(CellText(index)) && x <= right) return index;
    }
    return -1;
}

void TDbgMap::Paint(ICanvas& canvas, int height, const TCustomScreen& screen) const {
    canvas.SetFont(screen.FontHeight, false);
    canvas.ClearBrush();
    const TLayout layout = Layout(screen);
    const int perRow = CellsPerRow();
    int32_t index = FirstRow * perRow * ItemSize;
    for (int y = 0; index < Size() && y < height; y += screen.Row) {
        const std::string address = AddressText(index) + " : ";
        PaintText(canvas, {layout.AddressWidth - screen.TextWidth(address), y}, address, Colors::Black, Active);
        for (int column = 0; column < perRow && index < Size(); ++column, index += ItemSize) {
            const std::string text = CellText(index);
            TColor color = Colors::Black;
            if (index == HoverIndex) color = DbgColors::Blue;
            else if (LastWritten >= 0 && CellStart(LastWritten) == index) color = DbgColors::Red;
            PaintText(canvas, {CellRight(layout, column, screen) - screen.TextWidth(text), y}, text, color, Active);
        }
    }
}

void TDbgMap::SaveToIni(TIniFile& ini, const std::string& section) const {
    ini.WriteInteger(section, "Data code", DataCode);
    ini.WriteInteger(section, "Address code", AddressCode);
    ini.WriteInteger(section, "Bytes", ItemSize);
    ini.WriteBool(section, "Signed", Signed);
}

void TDbgMap::LoadFromIni(const TIniFile& ini, const std::string& section) {
    DataCode = ReadDisplayCode(ini, section, "Data code", 4);
    AddressCode = ReadDisplayCode(ini, section, "Address code", 3);
    SetItemSize(ini.ReadInteger(section, "Bytes", 1));
    Signed = ini.ReadBool(section, "Signed", false);
}

} // namespace zk
