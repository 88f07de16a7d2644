// zentrik-render: paints a page's algorithm or data table offscreen as a window of a given
// size shows it (PNG), as the metafile command writes it (WMF) or as it prints (PDF).
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "tools/common/ArgumentReader.h"
#include "tools/common/HeadlessQt.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/AVRDataTable.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/DataTableView.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/Metafile.h"
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/XStr.h"
#include "zentrik/workspace/ui/PrintView.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const usage =
    "usage: zentrik-render PAGE.alp [--view algorithm|data] [--size WxH] [--scroll C,R] (--png | --wmf | --pdf) OUT\n";

enum class TOutput { None, Png, Wmf, Pdf };

// A larger picture takes gigabytes, and beyond 32768 pixels Qt makes none.
constexpr int kMaxSide = 16384;

struct TOptions {
    std::string Page;
    std::string Out;
    TOutput Output = TOutput::None;
    int Width = 800, Height = 600;
    int Column = 0, Row = 0;
    bool Data = false;  // the data table rather than the algorithm
};

// Two non-negative numbers joined by Separator.
std::pair<int, int> NumberPair(const std::string& text, char separator, const std::string& option) {
    const size_t at = text.find(separator);
    try {
        size_t used1 = 0, used2 = 0;
        if (at == std::string::npos) throw std::invalid_argument(text);
        const int first = std::stoi(text.substr(0, at), &used1);
        const int second = std::stoi(text.substr(at + 1), &used2);
        if (used1 != at || used2 != text.size() - at - 1 || first < 0 || second < 0) throw std::invalid_argument(text);
        return {first, second};
    } catch (const std::exception&) {
        throw std::invalid_argument(option + " takes two numbers joined by '" + std::string(1, separator) + "'");
    }
}

TOptions Parse(int argc, char** argv) {
    TOptions o;
    zk::tools::TArgumentReader args(argc, argv);
    auto output = [&](TOutput kind) {
        if (o.Output != TOutput::None) throw std::invalid_argument("give one of --png, --wmf and --pdf");
        o.Output = kind;
        o.Out = args.Value();
    };
    while (args.Next()) {
        const std::string& arg = args.Current();
        if (arg == "--size") {
            std::tie(o.Width, o.Height) = NumberPair(args.Value(), 'x', arg);
            if (o.Width == 0 || o.Height == 0) throw std::invalid_argument("--size must not be empty");
            if (o.Width > kMaxSide || o.Height > kMaxSide)
                throw std::invalid_argument("--size must be at most " + std::to_string(kMaxSide) + "x" +
                                            std::to_string(kMaxSide));
        } else if (arg == "--scroll") {
            std::tie(o.Column, o.Row) = NumberPair(args.Value(), ',', arg);
            if (o.Column > zk::kMaxScrollColumn || o.Row > zk::kMaxScrollRow)
                throw std::invalid_argument("--scroll takes a column of at most " +
                                            std::to_string(zk::kMaxScrollColumn) + " and a row of at most " +
                                            std::to_string(zk::kMaxScrollRow));
        } else if (arg == "--view") {
            const std::string view = args.Value();
            if (view != "algorithm" && view != "data") throw std::invalid_argument("--view takes algorithm or data");
            o.Data = view == "data";
        } else if (arg == "--png") {
            output(TOutput::Png);
        } else if (arg == "--wmf") {
            output(TOutput::Wmf);
        } else if (arg == "--pdf") {
            output(TOutput::Pdf);
        } else {
            o.Page = args.File(!o.Page.empty(), "page");
        }
    }
    if (o.Page.empty()) throw std::invalid_argument("no page given");
    if (o.Output == TOutput::None) throw std::invalid_argument("give one of --png, --wmf and --pdf");
    return o;
}

// Paints the view of a window of the page view's size on Canvas.
using TScreenPaint = std::function<void(zk::ICanvas& canvas)>;

void RenderPng(const TScreenPaint& paint, zk::TWPage& page, zk::TPg& pg, const TOptions& o, zk::TTemporaryFile& out) {
    QImage image(o.Width, o.Height, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("No memory for a picture of " + std::to_string(o.Width) + "x" + std::to_string(o.Height));
    image.fill(Qt::white);
    QPainter painter(&image);
    zk::TQtCanvas canvas(painter, image.rect());
    page.SetSize(o.Width, o.Height, canvas);
    pg.Algorithm.ScrollColumn = o.Column;
    pg.Algorithm.ScrollRow = o.Row;
    pg.DataTable.ScrollRow = o.Row;
    paint(canvas);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("Can not write \"" + o.Out + "\"");
    out.Write(std::string_view(png.constData(), static_cast<size_t>(png.size())));
}

// The printer writes a file by name: OUT's new file.
void RenderPdf(zk::IPrintableView& view, zk::TTemporaryFile& out) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.Path().string()));
    printer.setResolution(600);
    zk::PrintView(view, printer, zk::kMetafileUnitsPerInch);
}

// OUT is refused when it is the page, however named, before anything is painted; it is no
// more open than the page (the run's).
void Render(zk::IPrintableView& print, const TScreenPaint& screen, zk::TWPage& page, zk::TPg& pg, const TOptions& o) {
    zk::TFileGroup output;
    zk::TTemporaryFile& out = output.Stage(o.Out);
    switch (o.Output) {
    case TOutput::Png: RenderPng(screen, page, pg, o, out); break;
    case TOutput::Wmf: {
        const std::vector<uint8_t> wmf = zk::MetafileBytes(print);
        out.Write(std::string_view(reinterpret_cast<const char*>(wmf.data()), wmf.size()));
        break;
    }
    case TOutput::Pdf: RenderPdf(print, out); break;
    case TOutput::None: break;
    }
    output.Commit();
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zentrik-render: %s\n%s", error.what(), usage);
        return 2;
    }
    zk::tools::PrepareHeadlessQt();
    // Qt sees the program's name alone: the driver's words are its own, an OUT named
    // "-platform" included.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    const zk::TInputRun run(options.Page);
    try {
        zk::TDB db;
        // No chip is selected: setter blocks are titled by their pages' own captions.
        zk::TChip chip;
        zk::TAVRSetterForm setters(chip);
        db.ObjectHook = &zk::TAVRSetterForm::UpdateSetterRecord;
        zk::TPg& pg = db.NewPage(0);
        pg.LoadFromBytes(zk::ReadInputBytes(options.Page), options.Page);
        db.ConvertObjects();
        zk::TDefaultColors colors;
        zk::TWPage page(colors);
        if (options.Data) {
            // Only painted: the names are never declared.
            zk::TXStr scanner;
            zk::TExpression expression(scanner);
            zk::TLineClipboard clipboard;
            zk::TAVRDataTable table(db, scanner, expression, chip.Model, clipboard);
            zk::TDataTablePrint print(table, page.Colors);
            Render(print, [&](zk::ICanvas& canvas) {
                table.Redraw(canvas, {page.CellWidth, page.CellHeight, page.XWidth, page.Width}, page.Colors,
                             pg.DataTable.ScrollRow, true);
            }, page, pg, options);
        } else {
            zk::TAlgorithmView view(db, page);
            view.SetterCaption = [&setters](uint16_t setterPage) { return setters.GetPageName(setterPage); };
            Render(view, [&](zk::ICanvas& canvas) { view.Paint(canvas); }, page, pg, options);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zentrik-render: %s\n", zk::CodePage::ToUtf8(error.what()).c_str());
        return 1;
    }
    return 0;
}
