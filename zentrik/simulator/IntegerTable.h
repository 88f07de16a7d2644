#pragma once
#include "CustomScreen.h"
#include "MemoryRange.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zk {

class TIniFile;

// One named value of 1 to 4 bytes (little-endian) at an address of a memory. It keeps
// the address, not a pointer: the memory moves when a chip loads.
struct TIntegerItem {
    std::vector<uint8_t>* Memory = nullptr;
    int32_t Address = 0;
    int Size = 1;
    uint64_t Max = 255;
    uint8_t DisplayCode = 3;
    bool Signed = false;
    bool FixedSign = false;
    int Y = 0;
    int Height = 0;
    std::string Caption;      // Name + " : "
    std::string Name;         // also the key of its radix and sign in the settings
    std::string Comment;
    bool Enabled = true;
    int NameWidth = 0;
    std::string ValueText;
    int ValueX = 0;
    int ValueWidth = 0;
    bool Changed = false;

    void SetName(const std::string& name, const TCustomScreen& screen);
    // Zero-extended; bytes beyond the memory read as 0 and are not written.
    uint64_t Value() const;
    void SetValue(uint64_t value);
    TMemoryRange Bytes() const;
    void UpdateValue(int32_t changedAddress, const TCustomScreen& screen);
    void Paint(ICanvas& canvas) const;
    // Only the value text reacts, both ends included.
    bool HitTest(int x, int y) const;
    // The comment (when there is one), a blank and the radix name in parentheses.
    std::string Hint() const;
};

// A framed block of items in one or two columns, painted straight onto a window.
class TIntegerTable {
public:
    struct TSaved {
        std::string Name;
        int32_t DisplayCode = 3;
        bool Signed = false;
    };

    std::vector<TIntegerItem> Items;
    bool Enabled = true;
    std::string Section;
    std::vector<TSaved> Saved;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Columns = 1;
    int RowsPerColumn = 0;
    int SeparatorX = 0;
    int32_t ChangedAddress = -1;

    void SetCount(int count) { Items.assign(static_cast<size_t>(std::max(count, 0)), {}); }
    int Count() const { return static_cast<int>(Items.size()); }
    // An index outside the items is ignored. The item takes the radix and sign saved
    // under its name.
    void SetItem(int index, const std::string& name, const std::string& comment, std::vector<uint8_t>& memory,
                 int32_t address, int size, uint64_t max, bool fixedSign, const TCustomScreen& screen);
    void SetEnabled(bool enabled);
    void SetDisplayCode(uint8_t code);
    void SetColumns(int columns) { Columns = std::clamp(columns, 1, 2); }
    void SetTop(int top);
    void Layout(const TCustomScreen& screen);
    void Paint(ICanvas& canvas, TColor background, const TCustomScreen& screen) const;
    TIntegerItem* HitItem(int x, int y);
    void LoadFromIni(const TIniFile& ini);
    void SaveToIni(TIniFile& ini) const;
};

// The tables of a window, stacked without a gap and as wide as the widest.
class TIntegerTables {
public:
    std::vector<TIntegerTable> Tables;

    void SetEnabled(bool enabled);
    void SetDisplayCode(uint8_t code);
    void SetChangedAddress(int32_t address);
    // Lays every table out and stacks them; the client size they need.
    TPoint Arrange(const TCustomScreen& screen);
    // The window's client width as it took it.
    void SetWidth(int width);
    void Paint(ICanvas& canvas, TColor background, const TCustomScreen& screen) const;
    TIntegerItem* HitItem(int x, int y);
    void LoadFromIni(const TIniFile& ini);
    void SaveToIni(TIniFile& ini) const;
};

} // namespace zk
