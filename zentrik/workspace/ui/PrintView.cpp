#include "PrintView.h"

#include "QtCanvas.h"
#include "common/FileRead.h"
#include "common/ui/PrintDialog.h"
#include "zentrik/workspace/WPage.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Whether Pdf ends in the trailer the printer writes last ("startxref", the place of the
// cross-reference table, "%%EOF") and that place holds the table: the printer tells no failed
// write (a full disk), and a file cut short or with a gap in it fails this.
bool IsWholePdf(std::string_view pdf) {
    constexpr std::string_view kStart = "startxref", kEnd = "%%EOF\n", kBlanks = " \r\n";
    if (!pdf.ends_with(kEnd)) return false;
    pdf.remove_suffix(kEnd.size());
    const std::size_t start = pdf.rfind(kStart);
    if (start == std::string_view::npos) return false;
    std::string_view number = pdf.substr(start + kStart.size());
    number.remove_prefix(std::min(number.find_first_not_of(kBlanks), number.size()));
    number.remove_suffix(number.size() - std::min(number.find_last_not_of(kBlanks) + 1, number.size()));
    std::size_t table = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), table);
    return error == std::errc() && end == number.data() + number.size() && !number.empty() && table < start &&
           pdf.substr(table).starts_with("xref");
}

} // namespace

void PrintView(IPrintableView& view, QPrinter& printer, int viewDpi) {
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Can not print");
    TPrinterSheets sheets(printer, painter);
    PrintPage(view, sheets, ScaleCell(TWPage::kCellSize, printer.logicalDpiX(), viewDpi),
              ScaleCell(TWPage::kCellSize, printer.logicalDpiY(), viewDpi));
    painter.end();
    const QString file = PrintFile(printer);
    if (!file.isEmpty() && !IsWholePdf(ReadInputFile(file.toStdString()))) throw std::runtime_error("Can not print");
}

} // namespace zk
