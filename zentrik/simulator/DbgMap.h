#pragma once
#include "CustomScreen.h"
#include "MemoryRange.h"

#include <string>

namespace zk {

class TIniFile;

// What a memory map window shows and how: rows of cells of one or two bytes after the
// row's address, in the radixes the user chose, the byte under the mouse and the byte
// written last marked. The window paints it and passes the mouse on.
class TDbgMap {
public:
    TMemoryRange Memory;
    int32_t BaseAddress = 0;
    int ItemSize = 1;
    uint8_t DataCode = 3;
    uint8_t AddressCode = 3;
    bool Signed = false;
    bool FixedSign = false;
    bool Active = true;
    int32_t FirstRow = 0;
    int32_t HoverIndex = -1;    // byte index of the cell under the mouse
    int32_t LastWritten = -1;   // byte index of the byte written last

    int32_t Size() const { return Memory.Size(); }
    int CellsPerRow() const;
    uint64_t CellMax() const;
    int32_t TotalRows() const;
    // The first byte of the cell that holds byte Index.
    int32_t CellStart(int32_t index) const { return index - index % ItemSize; }
    // The cell's address: (BaseAddress + Index) div ItemSize, with the digits the
    // largest address of the range needs.
    int64_t AddressOf(int32_t index) const;
    std::string AddressText(int32_t index) const;
    std::string CellText(int32_t index) const;

    // Column metrics of the current codes.
    struct TLayout {
        int AddressWidth = 0;   // the address column with " : "
        int ItemWidth = 0;
        int ItemStep = 0;
        int MiddleGap = -1;     // an extra quarter row after this cell of a row
    };
    TLayout Layout(const TCustomScreen& screen) const;
    // Rows that fit into a paint box of Height (one partly).
    static int VisibleRows(int height, const TCustomScreen& screen) { return height / screen.Row + 1; }
    // The scroll bar's maximum, 0 when everything fits (no scroll bar).
    int32_t ScrollMax(int height, const TCustomScreen& screen) const;
    // The cell text's right edge of cell Column of a row.
    int CellRight(const TLayout& layout, int column, const TCustomScreen& screen) const;
    // The byte index of the cell whose text lies under (X, Y), -1 for none.
    int32_t CellAt(int x, int y, const TCustomScreen& screen) const;
    void Paint(ICanvas& canvas, int height, const TCustomScreen& screen) const;

    void SetItemSize(int size) { ItemSize = size == 2 ? 2 : 1; }
    // "Data code", "Address code", "Bytes", "Signed"; the window writes its own keys first.
    void SaveToIni(TIniFile& ini, const std::string& section) const;
    void LoadFromIni(const TIniFile& ini, const std::string& section);
};

} // namespace zk
