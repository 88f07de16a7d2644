// The RTF reader on large bodies: 1 MB with a table of 5,000 rows of two cells, then the same
// table with 20,000 rows, one row of 5,000 cells and one paragraph of 20,000 lines; and the
// reading and page layout of 1,000 paragraphs each in tables nested 16 deep.
#include "BenchTiming.h"

#include "dokrano/ui/RtfDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <string>

namespace {

// A table of Rows rows of two cells, each row padded to about RowBytes bytes.
std::string TableRtf(int rows, size_t rowBytes) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (int row = 0; row < rows; ++row) {
        std::string text = "\\trowd\\trgaph45\\cellx4500\\cellx9000\\pard\\intbl row " + std::to_string(row) +
                           " \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\cell\\pard\\intbl ";
        const size_t fixed = text.size() + std::string("\\cell\\row\n").size();
        text += std::string(rowBytes > fixed ? rowBytes - fixed : 0, 'x') + "\\cell\\row\n";
        rtf += text;
    }
    return rtf + "\\pard after\\par}";
}

std::string WideRowRtf(int cells) {
    std::string rtf = "{\\rtf1\\trowd";
    for (int cell = 1; cell <= cells; ++cell) rtf += "\\cellx" + std::to_string(cell * 10);
    for (int cell = 0; cell < cells; ++cell) rtf += "\\pard\\intbl c" + std::to_string(cell) + "\\cell";
    return rtf + "\\row}";
}

std::string LinesRtf(int lines) {
    std::string rtf = "{\\rtf1\\pard";
    for (int line = 0; line < lines; ++line) rtf += " line " + std::to_string(line) + "\\line";
    return rtf + "\\par}";
}

// Paragraphs, each alone in a table nested Depth deep, then one outside.
std::string NestedRtf(int paragraphs, int depth) {
    std::string rtf = "{\\rtf1";
    for (int i = 0; i < paragraphs; ++i) rtf += "\\pard\\intbl\\itap" + std::to_string(depth) + " x\\par\\pard y\\par";
    return rtf + "}";
}

double ReadAndLayOutMilliseconds(const std::string& rtf) {
    return zk::bench::MedianMilliseconds(3, [&] {
        QTextDocument document;
        zk::dokrano::ReadRtfDocument(rtf, document);
        document.setPageSize(QSizeF(600, 900));
        document.documentLayout()->pageCount();
    });
}

double ReadMilliseconds(const std::string& rtf) {
    return zk::bench::MedianMilliseconds(3, [&] {
        QTextDocument document;
        zk::dokrano::ReadRtfDocument(rtf, document);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const std::string table = TableRtf(5000, 200);
    const double tableMs = ReadMilliseconds(table);
    const double longTableMs = ReadMilliseconds(TableRtf(20000, 50));
    const double wideMs = ReadMilliseconds(WideRowRtf(5000));
    const double linesMs = ReadMilliseconds(LinesRtf(20000));
    std::printf("%zu bytes with a table of 5,000 rows: %.0f ms (median of 3; target < 1000 ms)\n", table.size(),
                tableMs);
    std::printf("a table of 20,000 rows: %.0f ms, one row of 5,000 cells: %.0f ms, "
                "one paragraph of 20,000 lines: %.0f ms (medians of 3; each target < 1000 ms)\n",
                longTableMs, wideMs, linesMs);
    const std::string nested = NestedRtf(1000, 16);
    const double nestedMs = ReadAndLayOutMilliseconds(nested);
    std::printf("%zu bytes of paragraphs in tables nested 16 deep, read and laid out in pages: %.0f ms "
                "(median of 3; target < 1000 ms)\n",
                nested.size(), nestedMs);
    const bool met = tableMs < 1000 && longTableMs < 1000 && wideMs < 1000 && linesMs < 1000 && nestedMs < 1000;
    return met ? 0 : 1;
}
