#include "DbgWatch.h"

#include "common/IniFile.h"

#include <algorithm>
#include <array>

namespace zk {

namespace {

constexpr std::array<std::array<int, 5>, 4> kElementsPerRow = {
    {{4, 8, 10, 16, 16}, {2, 4, 5, 8, 16}, {2, 4, 5, 4, 16}, {1, 2, 2, 4, 8}}};

} // namespace

int TDbgWatchList::ElementsPerRow(int32_t bytes, uint8_t code) {
    return kElementsPerRow[static_cast<size_t>(std::clamp(bytes, 1, 4) - 1)][code > 4 ? 3 : code];
}

int TDbgWatchList::WatchRows(const TDbgWatchItem& watch) const {
    const int perRow = ElementsPerRow(watch.Bytes, watch.DisplayCode);
    return std::max((watch.Count + perRow - 1) / perRow, 1);
}

int32_t TDbgWatchList::TotalRows() const {
    int32_t rows = 0;
    for (const TDbgWatchItem& w : Watches) rows += WatchRows(w);
    return rows;
}

int TDbgWatchList::FindSymbol(const std::string& name) const {
    for (size_t i = 0; i < Symbols.size(); ++i)
        if (Symbols[i].Name == name) return static_cast<int>(i);
    return -1;
}

void TDbgWatchList::Bind() {
    std::erase_if(Watches, [this](TDbgWatchItem& w) {
        w.SymbolIndex = FindSymbol(w.Name);
        if (w.SymbolIndex < 0) return true;
        const TDbgWatchSymbol& s = Symbols[static_cast<size_t>(w.SymbolIndex)];
        w.Address = s.Address;
        w.Bytes = std::clamp(s.Bytes, 1, 4);
        w.Count = std::max(s.Count, 1);
        return false;
    });
    FirstRow = 0;
}

void TDbgWatchList::ShowAll() {
    Watches.clear();
    std::vector<int> all(Symbols.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    Add(all);
}

void TDbgWatchList::Add(const std::vector<int>& indices) {
    for (int i : indices) {
        if (i < 0 || i >= static_cast<int>(Symbols.size())) continue;
        const TDbgWatchSymbol& s = Symbols[static_cast<size_t>(i)];
        if (std::any_of(Watches.begin(), Watches.end(), [&s](const TDbgWatchItem& w) { return w.Name == s.Name; }))
            continue;
        Watches.push_back({s.Name, s.Address, std::clamp(s.Bytes, 1, 4), std::max(s.Count, 1), false, 3, false, i});
    }
}

void TDbgWatchList::ClickSelect(int item, bool ctrl, bool shift) {
    if (item < 0 || item >= static_cast<int>(Watches.size())) return;
    if (ctrl) {
        TDbgWatchItem& w = Watches[static_cast<size_t>(item)];
        w.Selected = !w.Selected;
        Anchor = w.Selected ? item : -1;
    } else if (shift) {
        if (Anchor >= 0 && Anchor < static_cast<int>(Watches.size()))
            for (int i = std::min(Anchor, item); i <= std::max(Anchor, item); ++i) Watches[static_cast<size_t>(i)].Selected = true;
        Watches[static_cast<size_t>(item)].Selected = true;
        Anchor = item;
    }
}

void TDbgWatchList::SelectAll(bool selected) {
    for (TDbgWatchItem& w : Watches) w.Selected = selected;
    if (!selected) Anchor = -1;
}

bool TDbgWatchList::AnySelected() const {
    return std::any_of(Watches.begin(), Watches.end(), [](const TDbgWatchItem& w) { return w.Selected; });
}

void TDbgWatchList::DeleteSelected() {
    std::erase_if(Watches, [](const TDbgWatchItem& w) { return w.Selected; });
    Anchor = HoverItem = HoverElement = -1;
    FirstRow = std::clamp(FirstRow, 0, std::max(TotalRows() - 1, 0));
}

void TDbgWatchList::SetDataCode(uint8_t code) {
    const bool selection = AnySelected();
    for (TDbgWatchItem& w : Watches)
        if (w.Selected || !selection) w.DisplayCode = code;
}

uint64_t TDbgWatchList::ElementMax(const TDbgWatchItem& watch) { return Arithmetic::PowersOf256[std::clamp(watch.Bytes, 1, 4)] - 1; }

uint64_t TDbgWatchList::ElementValue(const TDbgWatchItem& watch, int element) const {
    return Memory.Read(ElementAddress(watch, element), watch.Bytes);
}

void TDbgWatchList::SetElementValue(const TDbgWatchItem& watch, int element, uint64_t value) {
    Memory.Write(ElementAddress(watch, element), watch.Bytes, value);
    EditedAddress = ElementAddress(watch, element);
    EditedBytes = watch.Bytes;
}

std::string TDbgWatchList::ElementText(const TDbgWatchItem& watch, int element) const {
    return Arithmetic::ValueToText(watch.DisplayCode, watch.Signed, ElementMax(watch), ElementValue(watch, element));
}

std::string TDbgWatchList::AddressText(int64_t address) const {
    return Arithmetic::ValueToText(AddressCode, false, static_cast<uint64_t>(std::max(LastAddress, 0)),
                                   static_cast<uint64_t>(address));
}

std::string TDbgWatchList::ElementHint(const TDbgWatchItem& watch, int element) const {
    std::string hint;
    if (watch.Count > 1)
        hint = "Index: " + Arithmetic::ValueToText(AddressCode, false, static_cast<uint64_t>(watch.Count - 1),
                                                   static_cast<uint64_t>(element)) + "\r\n";
    return hint + "Address: " + AddressText(ElementAddress(watch, element)) + "\r\n( " +
           std::string(Arithmetic::RadixNames[std::min<uint8_t>(watch.DisplayCode, 4)]) + " )";
}

std::string TDbgWatchList::ElementName(const TDbgWatchItem& watch, int element) const {
    if (watch.Count < 2) return watch.Name;
    return watch.Name + ". index: " +
           Arithmetic::ValueToText(AddressCode, false, static_cast<uint64_t>(watch.Count - 1), static_cast<uint64_t>(element));
}

int32_t TDbgWatchList::MaxCount(const TDbgWatchItem& watch, int32_t bytes) const {
    return std::max((LastAddress + 1 - watch.Address) / std::clamp(bytes, 1, 4), 1);
}

void TDbgWatchList::SetSize(TDbgWatchItem& watch, int32_t bytes, int32_t count) const {
    watch.Bytes = std::clamp(bytes, 1, 4);
    watch.Count = std::clamp(count, 1, MaxCount(watch, watch.Bytes));
}

TDbgWatchList::TLayout TDbgWatchList::Layout(const TCustomScreen& screen) const {
    TLayout layout;
    for (const TDbgWatchItem& w : Watches) layout.NameWidth = std::max(layout.NameWidth, screen.TextWidth(w.Name + " : "));
    if (ShowAddress)
        layout.AddressWidth = Arithmetic::MaxValueTextWidth(AddressCode, false, screen.TextWidth,
                                                            static_cast<uint64_t>(std::max(LastAddress, 0))) +
                              screen.TextWidth(" : ");
    return layout;
}

int TDbgWatchList::CellWidth(const TDbgWatchItem& watch, const TCustomScreen& screen) const {
    return Arithmetic::MaxValueTextWidth(watch.DisplayCode, watch.Signed, screen.TextWidth, ElementMax(watch)) + screen.Quarter;
}

int32_t TDbgWatchList::ScrollMax(int height, const TCustomScreen& screen) const {
    const int32_t excess = TotalRows() - VisibleRows(height, screen);
    return excess >= 1 ? excess : 0;
}

template <class F>
void TDbgWatchList::ForEachRow(int height, const TCustomScreen& screen, F f) const {
    int32_t row = 0;
    for (size_t i = 0; i < Watches.size(); ++i) {
        const int rows = WatchRows(Watches[i]);
        for (int r = 0; r < rows; ++r, ++row) {
            const int y = (row - FirstRow) * screen.Row;
            if (row < FirstRow) continue;
            if (y >= height) return;
            f(static_cast<int>(i), r, y);
        }
    }
}

TDbgWatchList::THit TDbgWatchList::HitAt(int x, int y, const TCustomScreen& screen) const {
    THit hit;
    const TLayout layout = Layout(screen);
    ForEachRow(y + 1, screen, [&](int item, int row, int top) {
        if (y < top || y >= top + screen.TextHeight || hit.Item >= 0) return;
        const TDbgWatchItem& w = Watches[static_cast<size_t>(item)];
        if (row == 0 && x >= layout.NameWidth - screen.TextWidth(w.Name + " : ") && x < layout.NameWidth) {
            hit.Item = item;
            return;
        }
        const int perRow = ElementsPerRow(w.Bytes, w.DisplayCode);
        const int cell = CellWidth(w, screen);
        for (int c = 0; c < perRow; ++c) {
            const int element = row * perRow + c;
            if (element >= w.Count) break;
            const int right = layout.NameWidth + layout.AddressWidth + (c + 1) * cell;
            if (x >= right - screen.TextWidth(ElementText(w, element)) && x <= right) {
                hit = {item, element};
                return;
            }
        }
    });
    return hit;
}

void TDbgWatchList::Paint(ICanvas& canvas, int height, const TCustomScreen& screen) const {
    canvas.SetFont(screen.FontHeight, false);
    canvas.ClearBrush();
    const TLayout layout = Layout(screen);
    ForEachRow(height, screen, [&](int item, int row, int y) {
        const TDbgWatchItem& w = Watches[static_cast<size_t>(item)];
        const TColor plain = w.Selected ? DbgColors::Red : Colors::Black;
        if (row == 0) {
            const std::string name = w.Name + " : ";
            const bool hovered = HoverItem == item && HoverElement < 0;
            PaintText(canvas, {layout.NameWidth - screen.TextWidth(name), y}, name, hovered ? DbgColors::Blue : plain, Active);
            if (ShowAddress) {
                const std::string address = AddressText(w.Address) + " : ";
                PaintText(canvas, {layout.NameWidth + layout.AddressWidth - screen.TextWidth(address), y}, address,
                          w.Selected ? DbgColors::Red : Colors::Gray, Active);
            }
        }
        const int perRow = ElementsPerRow(w.Bytes, w.DisplayCode);
        const int cell = CellWidth(w, screen);
        for (int c = 0; c < perRow; ++c) {
            const int element = row * perRow + c;
            if (element >= w.Count) break;
            const std::string text = ElementText(w, element);
            const int32_t first = ElementAddress(w, element);
            TColor color = plain;
            if (HoverItem == item && HoverElement == element) color = DbgColors::Blue;
            else if (LastWritten >= first && LastWritten < first + w.Bytes) color = DbgColors::Red;
            PaintText(canvas, {layout.NameWidth + layout.AddressWidth + (c + 1) * cell - screen.TextWidth(text), y}, text,
                      color, Active);
        }
    });
}

void TDbgWatchList::SaveToIni(TIniFile& ini, const std::string& section) const {
    ini.WriteInteger(section, "Address code", AddressCode);
    ini.WriteBool(section, "Show address", ShowAddress);
    ini.WriteInteger(section, "Item count", static_cast<int32_t>(Watches.size()));
    for (size_t i = 0; i < Watches.size(); ++i) {
        const std::string n = std::to_string(i);
        ini.WriteString(section, "Item name " + n, Watches[i].Name);
        ini.WriteInteger(section, "Item code " + n, Watches[i].DisplayCode);
        ini.WriteBool(section, "Item signed " + n, Watches[i].Signed);
    }
}

// Watches read here get their address, size and count when the window is bound.
void TDbgWatchList::LoadFromIni(const TIniFile& ini, const std::string& section) {
    const int32_t code = ini.ReadInteger(section, "Address code", 3);
    if (code >= 0 && code <= 3) AddressCode = static_cast<uint8_t>(code);
    ShowAddress = ini.ReadBool(section, "Show address", false);
    Watches.clear();
    const int32_t count = ini.ReadInteger(section, "Item count", 0);
    for (int32_t i = 0; i < count && ini.ValueExists(section, "Item name " + std::to_string(i)); ++i) {
        const std::string n = std::to_string(i);
        TDbgWatchItem w;
        w.Name = ini.ReadString(section, "Item name " + n, {});
        w.DisplayCode = ReadDisplayCode(ini, section, "Item code " + n);
        w.Signed = ini.ReadBool(section, "Item signed " + n, false);
        Watches.push_back(w);
    }
}

} // namespace zk
