// The document assembly and the paginator on 500 items of about 5 KB of RTF each: a few
// paragraphs of Cyrillic text with bold runs and a small table. Target: both within 3 s.
#include "BenchTiming.h"

#include "dokrano/DocumentItem.h"
#include "dokrano/ui/DocumentAssembly.h"
#include "dokrano/ui/Paginator.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QTextDocument>

#include <cstdio>
#include <string>

namespace {

std::string Body(int item) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs20 ";
    // "Требования" in Windows-1251, escaped as RTF writers do.
    const std::string word = "\\'d2\\'f0\\'e5\\'e1\\'ee\\'e2\\'e0\\'ed\\'e8\\'ff ";
    for (int paragraph = 0; rtf.size() < 4200; ++paragraph) {
        rtf += "\\pard\\sa120 {\\b " + std::to_string(item) + "." + std::to_string(paragraph) + "} ";
        for (int i = 0; i < 12; ++i) rtf += word + "text ";
        rtf += "\\par\n";
    }
    rtf += "\\trowd\\trgaph45\\cellx4500\\cellx9000";
    for (int row = 0; row < 3; ++row) rtf += "\\pard\\intbl a" + std::to_string(row) + "\\cell\\pard\\intbl b\\cell\\row\n";
    return rtf + "\\pard end\\par}";
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    zk::dokrano::TDocumentTree tree;
    size_t bytes = 0;
    for (int i = 0; i < 500; ++i) {
        zk::dokrano::TDocumentItem item;
        item.Title = "Item " + std::to_string(i);
        item.Body = Body(i);
        bytes += item.Body.size();
        if (i % 5 == 0) tree.Items().push_back(item);
        else tree.Items().back().Children.push_back(item);
    }
    int pages = 0;
    double assembleMs = 0, paginateMs = 0;
    const double totalMs = zk::bench::MedianMilliseconds(3, [&] {
        QTextDocument document;
        assembleMs = zk::bench::MedianMilliseconds(1, [&] { zk::dokrano::AssembleDocument(tree, "bench", document); });
        paginateMs = zk::bench::MedianMilliseconds(1, [&] {
            pages = zk::dokrano::TPaginator(document, QPageSize(QPageSize::A4)).PageCount();
        });
    });
    std::printf("500 items, %zu bytes of RTF: assembled and paginated into %d pages in %.0f ms "
                "(assembly %.0f ms, pages %.0f ms; median of 3; target <= 3000 ms)\n",
                bytes, pages, totalMs, assembleMs, paginateMs);
    return totalMs <= 3000 ? 0 : 1;
}
