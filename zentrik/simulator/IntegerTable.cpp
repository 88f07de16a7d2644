/*
 * Lays out, paints and hit-tests tables of named integers read from a byte vector, and keeps each
 * name's radix and sign across layouts and in an INI file. An item reads and writes Size bytes at
 * Address through TMemoryRange and turns the value into text, a table places its items in columns,
 * and TIntegerTables stacks the tables from top to bottom. Saved links these: Layout snapshots
 * each item's display choice, SetItem looks a name up there, and LoadFromIni and SaveToIni move
 * Saved to and from the table's section. Positions and value texts come from Layout, so Paint and
 * HitItem rely on a Layout after the last SetItem.
 */
#include "IntegerTable.h"

#include "common/IniFile.h"

#include <algorithm>

namespace zk {

// NameWidth measures the whole caption with its separator, and Layout right-aligns captions by it.
void TIntegerItem::SetName(const std::string& name, const TCustomScreen& screen) {
    Name = name;
    Caption = name + " : ";
    NameWidth = screen.TextWidth(Caption);
    Height = screen.TextHeight;
}

TMemoryRange TIntegerItem::Bytes() const {
    // An item without memory reads from an empty static vector, so a null Memory is never
    // dereferenced here.
    static std::vector<uint8_t> none;
    return TMemoryRange::Bytes(Memory ? *Memory : none, Address, Size);
}

uint64_t TIntegerItem::Value() const { return Bytes().Read(0, Size); }

void TIntegerItem::SetValue(uint64_t value) { Bytes().Write(0, Size, value); }

void TIntegerItem::UpdateValue(int32_t changedAddress, const TCustomScreen& screen) {
    // The value is painted red when the last changed address lies in [Address, Address + Size),
    // and a negative address marks nothing: with Address 10 and Size 2, 11 counts but 12 does not.
    Changed = changedAddress >= 0 && changedAddress >= Address && changedAddress < Address + Size;
    ValueText = Arithmetic::ValueToText(DisplayCode, Signed, Max, Value());
    ValueWidth = screen.TextWidth(ValueText);
}

void TIntegerItem::Paint(ICanvas& canvas) const {
    PaintText(canvas, {ValueX - NameWidth, Y}, Caption, Colors::Black, Enabled);
    PaintText(canvas, {ValueX, Y}, ValueText, Changed ? DbgColors::Red : DbgColors::Blue, Enabled);
}

bool TIntegerItem::HitTest(int x, int y) const {
    return x >= ValueX && x <= ValueX + ValueWidth && y >= Y && y <= Y + Height;
}

std::string TIntegerItem::Hint() const {
    // A DisplayCode above 4 uses the name at index 4.
    return (Comment.empty() ? "" : Comment + " ") + "(" + std::string(Arithmetic::RadixNames[std::min<uint8_t>(DisplayCode, 4)]) + ")";
}

void TIntegerTable::SetItem(int index, const std::string& name, const std::string& comment, std::vector<uint8_t>& memory,
                            int32_t address, int size, uint64_t max, bool fixedSign, const TCustomScreen& screen) {
    // An index outside the items is ignored without an error.
    if (index < 0 || index >= Count()) return;
    TIntegerItem& item = Items[static_cast<size_t>(index)];
    item.SetName(name, screen);
    item.Comment = comment;
    item.Memory = &memory;
    item.Address = address;
    // Size is held to 1..4 bytes: 8 becomes 4 and 0 becomes 1.
    item.Size = std::clamp(size, 1, 4);
    item.Max = max;
    item.FixedSign = fixedSign;
    item.Enabled = Enabled;
    // The radix and sign belong to the name: a name without a saved record starts afresh.
    const auto saved = std::find_if(Saved.begin(), Saved.end(), [&name](const TSaved& s) { return s.Name == name; });
    // A name without a saved record gets code 3 and is shown unsigned.
    item.DisplayCode = saved != Saved.end() ? static_cast<uint8_t>(saved->DisplayCode) : 3;
    item.Signed = saved != Saved.end() && saved->Signed;
}

void TIntegerTable::SetEnabled(bool enabled) {
    Enabled = enabled;
    for (TIntegerItem& item : Items) item.Enabled = enabled;
}

void TIntegerTable::SetDisplayCode(uint8_t code) {
    for (TIntegerItem& item : Items) item.DisplayCode = code;
}

void TIntegerTable::SetTop(int top) {
    // Items move by the change of Top: going from Top 0 to Top 40 adds 40 to every Y.
    for (TIntegerItem& item : Items) item.Y += top - Top;
    Top = top;
}

// The captions of a column end at one x, right-aligned, and the values start there.
void TIntegerTable::Layout(const TCustomScreen& screen) {
    // Saved is rebuilt before anything else, so a radix or sign changed since the last layout
    // survives for SetItem and SaveToIni, and an empty table ends with an empty Saved.
    Saved.clear();
    for (const TIntegerItem& item : Items) Saved.push_back({item.Name, item.DisplayCode, item.Signed});
    if (Items.empty()) return;
    // Rounds up: 7 items in 2 columns give 4 rows, so the columns hold items 0-3 and 4-6.
    RowsPerColumn = (Count() + Columns - 1) / Columns;
    int x = Left + screen.Quarter;
    const int y0 = Top + screen.Quarter;
    for (int c = 0; c < Columns; ++c) {
        // min keeps each slice inside Items when the last column is short or empty.
        const auto first = Items.begin() + std::min(c * RowsPerColumn, Count());
        const auto last = Items.begin() + std::min((c + 1) * RowsPerColumn, Count());
        int names = 0;
        for (auto it = first; it != last; ++it) names = std::max(names, it->NameWidth);
        const int valueX = x + names;
        int y = y0;
        int values = 0;
        for (auto it = first; it != last; ++it, y += screen.Row) {
            it->Y = y;
            it->ValueX = valueX;
            it->UpdateValue(ChangedAddress, screen);
            values = std::max(values, it->ValueWidth);
        }
        // The first column holds the most rows, so it sets the height, and the separator goes
        // right after its widest value.
        if (c == 0) {
            Height = y - Top;
            SeparatorX = valueX + values + screen.Quarter;
        }
        // The last column sets the right edge.
        if (c == Columns - 1) Width = valueX + values + screen.Quarter - Left;
        x = valueX + values + 2 * screen.Quarter;
    }
}

void TIntegerTable::Paint(ICanvas& canvas, TColor background, const TCustomScreen& screen) const {
    if (Items.empty()) return;
    canvas.SetPen(background, 1, TPenStyle::Solid);
    canvas.SetBrush(background);
    canvas.Rectangle({Left, Top, Left + Width, Top + Height});
    canvas.ClearBrush();
    canvas.SetFont(screen.FontHeight, false);
    for (const TIntegerItem& item : Items) item.Paint(canvas);
    const int right = Left + Width - 1;
    const int bottom = Top + Height - 1;
    // The separator is a grey line with a white one beside it, and only a two-column table gets
    // it.
    if (Columns == 2) {
        canvas.SetPen(Colors::Gray, 1, TPenStyle::Solid);
        canvas.Line({SeparatorX, Top + screen.Quarter}, {SeparatorX, bottom - screen.Quarter});
        canvas.SetPen(Colors::White, 1, TPenStyle::Solid);
        canvas.Line({SeparatorX + 1, Top + screen.Quarter}, {SeparatorX + 1, bottom - screen.Quarter});
    }
    // Two nested frames, grey on the top and left and white on the bottom and right, give a sunken
    // border.
    for (int inset = 0; inset < 2; ++inset) {
        const TPoint topLeft{Left + inset, Top + inset};
        const TPoint bottomRight{right - inset, bottom - inset};
        canvas.SetPen(Colors::Gray, 1, TPenStyle::Solid);
        const TPoint grey[] = {{topLeft.X, bottomRight.Y}, topLeft, {bottomRight.X, topLeft.Y}};
        canvas.Polyline(grey);
        canvas.SetPen(Colors::White, 1, TPenStyle::Solid);
        const TPoint white[] = {{bottomRight.X, topLeft.Y + 1}, bottomRight, {topLeft.X + 1, bottomRight.Y}};
        canvas.Polyline(white);
    }
}

TIntegerItem* TIntegerTable::HitItem(int x, int y) {
    for (TIntegerItem& item : Items)
        if (item.HitTest(x, y)) return &item;
    return nullptr;
}

void TIntegerTable::LoadFromIni(const TIniFile& ini) {
    Saved.clear();
    const int32_t count = ini.ReadInteger(Section, "Count", 0);
    // Reading stops at Count or at the first missing Caption entry, whichever comes first.
    for (int32_t i = 0; i < count && ini.ValueExists(Section, "Caption " + std::to_string(i)); ++i) {
        const std::string n = std::to_string(i);
        Saved.push_back({ini.ReadString(Section, "Caption " + n, {}), ReadDisplayCode(ini, Section, "Code " + n),
                         ini.ReadBool(Section, "Signed " + n, false)});
    }
}

void TIntegerTable::SaveToIni(TIniFile& ini) const {
    // Erasing first drops entries left over from a longer earlier list.
    ini.EraseSection(Section);
    ini.WriteInteger(Section, "Count", static_cast<int32_t>(Saved.size()));
    for (size_t i = 0; i < Saved.size(); ++i) {
        const std::string n = std::to_string(i);
        ini.WriteString(Section, "Caption " + n, Saved[i].Name);
        ini.WriteInteger(Section, "Code " + n, Saved[i].DisplayCode);
        ini.WriteBool(Section, "Signed " + n, Saved[i].Signed);
    }
}

void TIntegerTables::SetEnabled(bool enabled) {
    for (TIntegerTable& t : Tables) t.SetEnabled(enabled);
}

void TIntegerTables::SetDisplayCode(uint8_t code) {
    for (TIntegerTable& t : Tables) t.SetDisplayCode(code);
}

// Takes effect at the next Layout, which passes the address to each item's UpdateValue.
void TIntegerTables::SetChangedAddress(int32_t address) {
    for (TIntegerTable& t : Tables) t.ChangedAddress = address;
}

// Tables are stacked from y 0. A table with no items adds no height, and the returned point is the
// widest width and the total height.
TPoint TIntegerTables::Arrange(const TCustomScreen& screen) {
    int top = 0;
    int width = 0;
    for (TIntegerTable& t : Tables) {
        t.Layout(screen);
        t.SetTop(top);
        if (!t.Items.empty()) top += t.Height;
        width = std::max(width, t.Width);
    }
    // Every table gets the widest width, so their frames line up.
    SetWidth(width);
    return {width, top};
}

void TIntegerTables::SetWidth(int width) {
    for (TIntegerTable& t : Tables) t.Width = width;
}

void TIntegerTables::Paint(ICanvas& canvas, TColor background, const TCustomScreen& screen) const {
    for (const TIntegerTable& t : Tables) t.Paint(canvas, background, screen);
}

// Tables are searched in order, and the first item hit wins.
TIntegerItem* TIntegerTables::HitItem(int x, int y) {
    for (TIntegerTable& t : Tables)
        if (TIntegerItem* item = t.HitItem(x, y)) return item;
    return nullptr;
}

void TIntegerTables::LoadFromIni(const TIniFile& ini) {
    for (TIntegerTable& t : Tables) t.LoadFromIni(ini);
}

void TIntegerTables::SaveToIni(TIniFile& ini) const {
    for (const TIntegerTable& t : Tables) t.SaveToIni(ini);
}

} // namespace zk
