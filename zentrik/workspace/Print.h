#pragma once
#include "Canvas.h"
#include "WPage.h"

namespace zk {

// A view that paints the whole page onto a canvas with given cell sizes: the algorithm
// view, the data table.
class IPrintableView {
public:
    virtual ~IPrintableView() = default;
    // Paints with the cells' origin at the canvas's top left; returns the page's highest row.
    virtual int PaintPage(ICanvas& canvas, const TCellGeometry& cells) = 0;
};

// The sheets of a print job.
class ISheetPrinter {
public:
    virtual ~ISheetPrinter() = default;
    // Printable size of a sheet in device pixels.
    virtual int SheetWidth() const = 0;
    virtual int SheetHeight() const = 0;
    // The canvas of the next sheet (the first call: the first sheet), painting inside Clip.
    virtual ICanvas& NextSheet(const TRect& clip) = 0;
};

// The view's cell scaled from its resolution to the printer's.
int ScaleCell(int cell, int printerDpi, int viewDpi);

// Prints the view from row 0, column 0 down to its highest row, one sheet wide, on as many
// sheets as it takes, each cut at a row boundary.
void PrintPage(IPrintableView& view, ISheetPrinter& printer, int cellWidth, int cellHeight);

} // namespace zk
