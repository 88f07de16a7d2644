#pragma once
#include "CustomScreen.h"
#include "MemoryRange.h"

#include <string>
#include <vector>

namespace zk {

class TIniFile;

// A named memory item of the program: a variable or a label.
struct TDbgWatchSymbol {
    std::string Name;
    int32_t Address = 0;
    int32_t Bytes = 1;
    int32_t Count = 1;
};

struct TDbgWatchItem {
    std::string Name;
    int32_t Address = 0;
    int32_t Bytes = 1;     // 1 to 4 per element
    int32_t Count = 1;
    bool Signed = false;
    uint8_t DisplayCode = 3;
    bool Selected = false;
    int32_t SymbolIndex = -1;
};

// What a watch window lists: watches bound by name to the program's symbols, each
// shown as rows of elements, with selection, hover and the byte written last. Reads
// are clipped to the memory, since the symbols come from a program that may not fit
// the chip now bound.
class TDbgWatchList {
public:
    TMemoryRange Memory;
    int32_t LastAddress = 0;
    std::vector<TDbgWatchSymbol> Symbols;
    std::vector<TDbgWatchItem> Watches;
    bool Active = true;
    uint8_t AddressCode = 3;
    bool ShowAddress = false;
    int32_t FirstRow = 0;
    int32_t HoverItem = -1;
    int32_t HoverElement = -1;
    int32_t Anchor = -1;
    int32_t LastWritten = -1;
    // The element the user edited last, for the on-chip debugger to write back; -1 when none.
    int32_t EditedAddress = -1;
    int32_t EditedBytes = 0;

    static int ElementsPerRow(int32_t bytes, uint8_t code);
    int WatchRows(const TDbgWatchItem& watch) const;
    int32_t TotalRows() const;
    int FindSymbol(const std::string& name) const;

    // Each watch takes its symbol's address, size and count; a watch whose symbol is
    // gone is dropped.
    void Bind();
    void ShowAll();
    // Appends the symbols of Indices that have no watch of their name yet.
    void Add(const std::vector<int>& indices);
    // Ctrl toggles the watch (the anchor when now selected); Shift selects from the
    // anchor to it.
    void ClickSelect(int item, bool ctrl, bool shift);
    void SelectAll(bool selected);
    bool AnySelected() const;
    void DeleteSelected();
    // The code of the selected watches, or of all when none is selected.
    void SetDataCode(uint8_t code);

    static uint64_t ElementMax(const TDbgWatchItem& watch);
    int32_t ElementAddress(const TDbgWatchItem& watch, int element) const { return watch.Address + element * watch.Bytes; }
    uint64_t ElementValue(const TDbgWatchItem& watch, int element) const;
    void SetElementValue(const TDbgWatchItem& watch, int element, uint64_t value);
    std::string ElementText(const TDbgWatchItem& watch, int element) const;
    std::string AddressText(int64_t address) const;
    std::string ElementHint(const TDbgWatchItem& watch, int element) const;
    // The editor's name of an element: the watch's, with the index for arrays.
    std::string ElementName(const TDbgWatchItem& watch, int element) const;
    // Elements of Bytes that fit between the watch's address and LastAddress.
    int32_t MaxCount(const TDbgWatchItem& watch, int32_t bytes) const;
    void SetSize(TDbgWatchItem& watch, int32_t bytes, int32_t count) const;

    struct TLayout {
        int NameWidth = 0;      // the widest name with " : "
        int AddressWidth = 0;   // with " : ", 0 without the address column
    };
    TLayout Layout(const TCustomScreen& screen) const;
    int CellWidth(const TDbgWatchItem& watch, const TCustomScreen& screen) const;
    int VisibleRows(int height, const TCustomScreen& screen) const { return height / screen.Row; }
    int32_t ScrollMax(int height, const TCustomScreen& screen) const;
    struct THit {
        int Item = -1;
        int Element = -1;   // -1: the name
    };
    THit HitAt(int x, int y, const TCustomScreen& screen) const;
    void Paint(ICanvas& canvas, int height, const TCustomScreen& screen) const;

    void SaveToIni(TIniFile& ini, const std::string& section) const;
    void LoadFromIni(const TIniFile& ini, const std::string& section);

private:
    // Calls F(watch index, row of the watch, y) for the rows in view.
    template <class F>
    void ForEachRow(int height, const TCustomScreen& screen, F f) const;
};

} // namespace zk
