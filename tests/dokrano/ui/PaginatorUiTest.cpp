#include "dokrano/DocumentItem.h"
#include "dokrano/ui/DocumentAssembly.h"
#include "dokrano/ui/Paginator.h"
#include "dokrano/ui/Pictures.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextList>
#include <QTextTable>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace zk::dokrano {
namespace {

TEST(PaginatorTest, TextAreaIsThePaperMinusTheMarginsAndAnEmptyDocumentHasNoPage) {
    QTextDocument document;
    document.setPlainText(QString("x\n").repeated(400));
    const TPaginator pages(document, QPageSize(QPageSize::A4));
    ASSERT_GT(pages.PageCount(), 1);
    const qreal mm = PageUnitsPerInch / 25.4;
    EXPECT_NEAR(pages.TextArea().left(), 20 * mm, 1);
    EXPECT_NEAR(pages.TextArea().top(), 10 * mm, 1);
    EXPECT_NEAR(pages.TextArea().right(), (210 - 10) * mm, 1);
    EXPECT_NEAR(pages.TextArea().bottom(), (297 - 20) * mm, 1);

    QTextDocument empty;
    EXPECT_EQ(TPaginator(empty, QPageSize(QPageSize::A4)).PageCount(), 0);
    EXPECT_TRUE(TPaginator(empty, QPageSize(QPageSize::A4)).Pdf("none").isEmpty());
}

// Empty paragraphs at the end that draw nothing add no page; one with a line or a box does.
TEST(PaginatorTest, BlankParagraphsAtTheEndAddNoPage) {
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextBlockFormat ruled = pageBreak;
    ruled.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    QTextBlockFormat boxed = pageBreak;
    boxed.setProperty(BoxedParagraphProperty, true);
    const struct {
        const char* name;
        QString text;
        QTextBlockFormat last;
        int pages;
    } cases[] = {
        {"many empty lines", "x" + QString("\n").repeated(300), {}, 1},
        {"a page break", "x", pageBreak, 1},
        {"a page break with a line", "x", ruled, 2},
        {"a page break with a box", "x", boxed, 2},
        {"nothing but empty lines", QString("\n").repeated(300), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setPlainText(c.text);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(c.last);
        EXPECT_EQ(TPaginator(document, QPageSize(QPageSize::A4)).PageCount(), c.pages);
    }
}

// Page Number (from 0) drawn at 96 dots per inch.
QImage DrawnPage(const TPaginator& pages, int number = 0) {
    QImage page(794, 1123, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    QPainter painter(&page);
    pages.DrawPage(painter, number);
    return page;
}

// The rows of the page above its number crossed by a dark run longer than half the text's width.
QList<int> LongRunRows(const QImage& page) {
    QList<int> rows;
    for (int y = 0; y < (297 - 20) / 25.4 * 96 + PageNumberGap * 96 / PageUnitsPerInch; ++y) {
        int run = 0;
        for (int x = 0; x < page.width() && (rows.isEmpty() || rows.last() != y); ++x) {
            run = page.pixelColor(x, y).lightness() < 128 ? run + 1 : 0;
            if (run > 300) rows << y;
        }
    }
    return rows;
}

// A framed paragraph is printed in the box the editor draws around its lines, within its
// indents.
TEST(PaginatorTest, AFramedParagraphIsPrintedInItsBox) {
    for (const bool framed : {true, false}) {
        SCOPED_TRACE(framed);
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextBlockFormat format;
        format.setLeftMargin(40);
        format.setRightMargin(40);
        format.setTopMargin(5);
        format.setBottomMargin(5);
        format.setProperty(BoxedParagraphProperty, framed);
        cursor.setBlockFormat(format);
        cursor.insertText("Framed");
        const QImage page = DrawnPage(TPaginator(document, QPageSize(QPageSize::A4)));
        // The rows crossed by a dark run longer than half the text's width, where it runs, and
        // what is dark at all.
        QList<int> rows;
        QRect box;
        QRect text;
        // Above the page number.
        for (int y = 0; y < (297 - 20) / 25.4 * 96; ++y) {
            int run = 0;
            for (int x = 0; x < page.width(); ++x) {
                const bool dark = page.pixelColor(x, y).lightness() < 128;
                run = dark ? run + 1 : 0;
                if (dark) text |= QRect(x, y, 1, 1);
                if (run > 300) {
                    if (rows.isEmpty() || rows.last() != y) rows << y;
                    box |= QRect(x - run + 1, y, run, 1);
                }
            }
        }
        if (!framed) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 2) << "the top and the bottom edge";
        const qreal left = 20 / 25.4 * 96 + 40, right = (210 - 10) / 25.4 * 96 - 40;
        EXPECT_NEAR(box.left(), left - 2, 1.5);
        EXPECT_NEAR(box.right(), right + 2, 1.5);
        EXPECT_EQ(text.top(), rows.first()) << "nothing dark above the box";
        EXPECT_EQ(text.bottom(), rows.last()) << "nor below it";
        EXPECT_GT(rows.last() - rows.first(), 15) << "around the line";
    }
}

// A box is printed on the pages its paragraph's lines lie on: one that opens a page, drawn whole
// there, leaves no edge at the foot of the page before (Qt moves the paragraph's lines to the
// next page but starts its block on the page of the table before it).
TEST(PaginatorTest, ABoxIsPrintedOnlyOnThePagesOfItsLines) {
    QTextDocument document;
    ReadRtfDocument("{\\rtf1\\trowd\\cellx9000\\pard\\intbl cell\\cell\\row"
                    "\\pard\\pagebb\\sb75\\sa75\\box\\brdrs\\brdrw10 Framed\\par}",
                    document);
    const TPaginator pages(document, QPageSize(QPageSize::A4));
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(LongRunRows(DrawnPage(pages, 0)).size(), 0) << "the table's edges are shorter";
    EXPECT_EQ(LongRunRows(DrawnPage(pages, 1)).size(), 2) << "the top and the bottom edge";
}

// A picture wider or taller than the text area is drawn whole, scaled down to fit it with its
// proportions, on one page also after text, where the descent of its line's text would make the
// line taller than a page; the document keeps its size.
TEST(PaginatorTest, APictureBeyondTheTextAreaIsScaledDownToFitIt) {
    for (const QString& before : {QString(), QString("Text before the picture "), QString("A paragraph before\nand text before the picture ")})
        for (const QSize size : {QSize(800, 600), QSize(300, 2000)}) {
            SCOPED_TRACE(before.toStdString() + std::to_string(size.width()));
            // Red, with a blue band along the right and the bottom edge.
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QPainter(&picture).fillRect(QRect(size.width() - 40, 0, 40, size.height()), Qt::blue);
            QPainter(&picture).fillRect(QRect(0, size.height() - 40, size.width(), 40), Qt::blue);
            QTextDocument document;
            document.addResource(QTextDocument::ImageResource, QUrl("p.png"), picture);
            QTextImageFormat format;
            format.setName("p.png");
            format.setWidth(size.width());
            format.setHeight(size.height());
            QTextCursor cursor(&document);
            cursor.insertText(before);
            cursor.insertImage(format);
            const TPaginator pages(document, QPageSize(QPageSize::A4));
            QRect drawn, blue;
            int pagesDrawn = 0;
            for (int number = 0; number < pages.PageCount(); ++number) {
                const QImage page = DrawnPage(pages, number);
                QRect onPage;
                for (int y = 0; y < page.height(); ++y)
                    for (int x = 0; x < page.width(); ++x) {
                        const QColor colour = page.pixelColor(x, y);
                        if (colour.red() > 200 && colour.green() < 60) onPage |= QRect(x, y, 1, 1);
                        if (colour.blue() > 200 && colour.green() < 60) {
                            onPage |= QRect(x, y, 1, 1);
                            blue |= QRect(x, y, 1, 1);
                        }
                    }
                if (onPage.isEmpty()) continue;
                ++pagesDrawn;
                drawn = onPage;
            }
            EXPECT_EQ(pagesDrawn, 1) << "one page shows the picture";
            const QRectF area(20 / 25.4 * 96, 10 / 25.4 * 96, 180 / 25.4 * 96, 267 / 25.4 * 96);
            EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
            EXPECT_EQ(blue.bottomRight(), drawn.bottomRight()) << "the right and bottom edges are shown";
            EXPECT_NEAR(qreal(drawn.width()) / drawn.height(), qreal(size.width()) / size.height(), 0.02);
            EXPECT_GE(std::max(drawn.width() / area.width(), drawn.height() / area.height()), 0.98) << "as big as fits";
            EXPECT_EQ(Pictures(document).front().Format.width(), size.width());
        }
}

// Each of the words "w1x" to "w<Words>x" is in the text of Pdf once.
void ExpectEachWordOnce(const std::filesystem::path& pdf, int words) {
    const test::TCommandRun run = test::RunCommandStatus("pdftotext '" + pdf.string() + "' -");
    ASSERT_EQ(run.Status, 0);
    std::map<int, int> seen;
    static const QRegularExpression word("w(\\d+)x");
    for (auto match = word.globalMatch(QString::fromStdString(run.Output)); match.hasNext();)
        ++seen[match.next().captured(1).toInt()];
    EXPECT_EQ(int(seen.size()), words);
    for (const auto& [number, times] : seen) EXPECT_EQ(times, 1) << "w" << number << "x";
}

// Every line is drawn on the page it shows on alone: a paragraph that a page ends goes on on
// the next, and pdftotext (so search and copy) finds each of its words once, in the PDF and in
// a print to a file. Paragraphs of the body, of a list and of a table cell cross pages, after a
// picture that had to shrink to its page.
TEST(PaginatorTest, ALineIsWrittenOnlyOnThePageItShowsOn) {
    QTextDocument document;
    QTextCursor cursor(&document);
    int words = 0;
    const auto paragraph = [&] {
        QStringList text;
        for (int i = 0; i < 120; ++i) text << QString("w%1x").arg(++words);
        cursor.insertText(text.join(' '));
    };
    paragraph();
    cursor.insertBlock();
    cursor.insertText(QString("w%1x ").arg(++words));
    QImage picture(300, 2000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    document.addResource(QTextDocument::ImageResource, QUrl("p.png"), picture);
    QTextImageFormat format;
    format.setName("p.png");
    cursor.insertImage(format);
    cursor.insertBlock();
    for (int i = 0; i < 12; ++i) {
        paragraph();
        cursor.insertBlock();
    }
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDecimal);
    cursor.createList(list);
    for (int i = 0; i < 10; ++i) {
        paragraph();
        cursor.insertBlock();
    }
    QTextBlockFormat plain;
    cursor.setBlockFormat(plain);
    QTextTable* table = cursor.insertTable(1, 1);
    for (int i = 0; i < 10; ++i) {
        if (i > 0) table->cellAt(0, 0).lastCursorPosition().insertBlock();
        cursor = table->cellAt(0, 0).lastCursorPosition();
        paragraph();
    }
    const TPaginator pages(document, QPageSize(QPageSize::A4));
    ASSERT_GE(pages.PageCount(), 5);

    const std::filesystem::path folder = test::FreshTestFolder();
    const std::filesystem::path pdf = folder / "pages.pdf", printed = folder / "printed.pdf";
    const QByteArray bytes = pages.Pdf("pages");
    test::WriteFileBytes(pdf, bytes.toStdString());
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed.string()));
        ASSERT_TRUE(pages.Print(printer));
    }
    for (const std::filesystem::path& file : {pdf, printed}) {
        SCOPED_TRACE(file.filename().string());
        ExpectEachWordOnce(file, words);
    }
}

// Qt lays a long document out in steps; where a step resumed at a paragraph that a page ends,
// its first line stayed across the page's end, half on each page and written on both. An
// assembled document of paragraphs of many sizes, spacings, breaks and boxes holds every word
// once.
TEST(PaginatorTest, NoLineIsLeftAcrossAPageEnd) {
    const std::filesystem::path folder = test::FreshTestFolder();
    // Documents that Qt's steps laid out so.
    for (const quint32 document : {74u, 88u, 160u}) {
        SCOPED_TRACE(document);
        quint32 seed = document;
        const auto next = [&](int below) {
            seed = seed * 1103515245 + 12345;
            return int((seed >> 16) % quint32(below));
        };
        int words = 0;
        const auto text = [&](int count) {
            std::string line;
            for (; count > 0; --count) line += "w" + std::to_string(++words) + "x ";
            return line;
        };
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red230\\green230\\blue250;}";
        for (int paragraph = 0; paragraph < 60; ++paragraph) {
            const char* const sizes[] = {"14", "18", "20", "24", "28", "40", "56"};
            const char* const spacings[] = {"", "\\sb120", "\\sa240", "\\sb480\\sa480"};
            const std::string size = sizes[next(7)], spacing = spacings[next(4)];
            switch (next(20)) {
            case 0:
            case 1:
            case 2: rtf += "\\pard\\qj\\fi400" + spacing + "\\fs" + size + " " + text(20 + next(280)); break;
            case 3:
            case 4: rtf += "\\pard\\fs" + size + " " + text(5) + "\\line " + text(30) + "\\line " + text(7); break;
            case 5:
            case 6:
            case 7: rtf += "\\pard\\box\\brdrs\\brdrw10\\brsp80\\cbpat1\\fs" + size + " " + text(30 + next(220)); break;
            default: rtf += "\\pard" + spacing + "\\fs" + size + " " + text(1 + next(200));
            }
            rtf += "\\par ";
        }
        TDocumentTree tree;
        TDocumentItem item;
        item.Title = "x";
        item.Body = rtf + "}";
        tree.Items().push_back(item);
        QTextDocument assembled;
        ASSERT_TRUE(AssembleDocument(tree, "long", assembled).isEmpty());
        const std::filesystem::path pdf = folder / ("long" + std::to_string(document) + ".pdf");
        test::WriteFileBytes(pdf, TPaginator(assembled, QPageSize(QPageSize::A4)).Pdf("long").toStdString());
        ExpectEachWordOnce(pdf, words);
    }
}

} // namespace
} // namespace zk::dokrano
