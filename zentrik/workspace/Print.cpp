#include "Print.h"

#include <algorithm>

namespace zk {

int ScaleCell(int cell, int printerDpi, int viewDpi) {
    return viewDpi > 0 ? cell * printerDpi / viewDpi : cell;
}

void PrintPage(IPrintableView& view, ISheetPrinter& printer, int cellWidth, int cellHeight) {
    const int rows = std::max(printer.SheetHeight() / cellHeight, 1);
    const TRect clip{0, 0, printer.SheetWidth(), rows * cellHeight};
    TCellGeometry cells{cellWidth, cellHeight, 0, 0};
    for (;;) {
        const int highest = view.PaintPage(printer.NextSheet(clip), cells);
        if (cells.TopRow + rows > highest) break;
        cells.TopRow += rows;
    }
}

} // namespace zk
