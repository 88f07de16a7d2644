#include "PrintView.h"

#include "QtCanvas.h"
#include "zentrik/workspace/WPage.h"

#include <QPainter>
#include <QPrinter>

#include <optional>
#include <stdexcept>

namespace zk {

namespace {

class TPrinterSheets final : public ISheetPrinter {
public:
    TPrinterSheets(QPrinter& printer, QPainter& painter) : printer_(printer), painter_(painter) {}

    int SheetWidth() const override { return printer_.width(); }
    int SheetHeight() const override { return printer_.height(); }

    ICanvas& NextSheet(const TRect& clip) override {
        if (canvas_) printer_.newPage();
        canvas_.emplace(painter_, QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
        return *canvas_;
    }

private:
    QPrinter& printer_;
    QPainter& painter_;
    std::optional<TQtCanvas> canvas_;
};

} // namespace

void PrintView(IPrintableView& view, QPrinter& printer, int viewDpi) {
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Can not print");
    TPrinterSheets sheets(printer, painter);
    PrintPage(view, sheets, ScaleCell(TWPage::kCellSize, printer.logicalDpiX(), viewDpi),
              ScaleCell(TWPage::kCellSize, printer.logicalDpiY(), viewDpi));
    painter.end();
}

} // namespace zk
