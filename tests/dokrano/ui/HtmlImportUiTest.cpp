// HTML brought into a body: pasted, or a template's source.
#include "dokrano/ui/HtmlImport.h"

#include "dokrano/DkFile.h"
#include "dokrano/ui/Pictures.h"
#include "dokrano/ui/RtfDocument.h"
#include "dokrano/ui/TemplateSource.h"
#include "DocumentShape.h"
#include "TableDepth.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <functional>

#include <sys/stat.h>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

QByteArray PngFile(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x * y) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

QString DataUri(const char* type, const QByteArray& bytes) {
    return QString("data:%1;base64,").arg(type) + QString::fromLatin1(bytes.toBase64());
}

// Every way HTML comes in: read as pasted, or built into a template's body and read from it.
using TRoute = std::function<void(const QString& html, THtmlDocument& document)>;
const std::vector<std::pair<const char*, TRoute>>& Routes() {
    static const std::vector<std::pair<const char*, TRoute>> routes = {
        {"pasted", [](const QString& html, THtmlDocument& document) { ReadHtmlDocument(html, document); }},
        {"template", [](const QString& html, THtmlDocument& document) {
             const TDocumentTree tree = BuildTemplate("= 1 Item\n" + html.toStdString() + "\n");
             ReadRtfDocument(tree.Item({0}).Body, document);
         }},
    };
    return routes;
}

TEST(HtmlImportTest, AJpegStaysJpegByFileUrlAndDataUri) {
    const fs::path dir = test::FreshTestFolder();
    const QByteArray jpeg = test::JpegFile(40, 30, Qt::darkGreen), png = PngFile(6, 3);
    test::WriteFileBytes(dir / "photo.jpg", jpeg.toStdString());
    const struct {
        const char* name;
        QString source;
        const char* blip;
        QByteArray data; // the file written, when the picture is kept as it came
    } cases[] = {
        {"a path", Q(dir / "photo.jpg"), "\\jpegblip", jpeg},
        {"a file URL", QUrl::fromLocalFile(Q(dir / "photo.jpg")).toString(), "\\jpegblip", jpeg},
        {"a data URI", DataUri("image/jpeg", jpeg), "\\jpegblip", jpeg},
        {"a PNG data URI", DataUri("image/png", png), "\\pngblip", {}},
    };
    for (const auto& [route, read] : Routes())
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route) + ", " + c.name);
            THtmlDocument document;
            read("<p>before <img src=\"" + c.source + "\" width=20 height=15> after</p>", document);
            std::string rtf = WriteRtfDocument(document);
            std::erase_if(rtf, [](char c) { return c == '\r' || c == '\n'; });
            EXPECT_NE(rtf.find(c.blip), std::string::npos) << rtf.substr(0, 300);
            if (!c.data.isEmpty()) {
                EXPECT_NE(rtf.find(c.data.toHex().toStdString()), std::string::npos) << "the same JPEG file";
            }
            EXPECT_NE(rtf.find("\\picwgoal300\\pichgoal225"), std::string::npos) << "the size the page gave";
            EXPECT_EQ(document.toPlainText().trimmed(), QString("before ") + QChar(0xFFFC) + " after");
        }
}

TEST(HtmlImportTest, APictureThatDoesNotDecodeIsLeftOutAndTheTextKept) {
    const fs::path dir = test::FreshTestFolder();
    const QByteArray png = PngFile(60, 40), jpeg = test::JpegFile(60, 40, Qt::red);
    test::WriteFileBytes(dir / "half.png", png.left(png.size() / 2).toStdString());
    test::WriteFileBytes(dir / "half.jpg", jpeg.left(jpeg.size() - 20).toStdString());
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        QString source;
    } cases[] = {
        {"a truncated PNG", Q(dir / "half.png")},
        {"a truncated JPEG", Q(dir / "half.jpg")},
        {"a missing file", Q(dir / "missing.png")},
        {"garbage in a data URI", DataUri("image/png", "garbage, not a picture")},
        {"a picture on the web", "http://example.org/x.png"},
        // Nothing but a regular file is read: a pipe would wait for a writer, a device never end.
        {"a pipe", Q(dir / "pipe")},
        {"an endless device", "/dev/zero"},
        {"an endless device by URL", "file:///dev/zero"},
        {"a folder", Q(dir)},
    };
    for (const auto& [route, read] : Routes())
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route) + ", " + c.name);
            THtmlDocument document;
            read("<p>before <img src=\"" + c.source + "\"> after</p><p>next</p>", document);
            EXPECT_TRUE(Pictures(document).empty());
            EXPECT_EQ(document.toPlainText().trimmed(), "before  after\nnext");
        }
}

// A style sheet the HTML names is read as a picture is: a regular file's rules apply, a pipe or
// a device is not read.
TEST(HtmlImportTest, AStyleSheetIsReadFromARegularFileOnly) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "red.css", "p { color: #ff0000 }");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const auto link = [](const QString& href) { return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + href + "\">"; };
    const auto import = [](const QString& href) { return "<style>@import url(" + href + ");</style>"; };
    const struct {
        const char* name;
        QString head;
        bool red;
    } cases[] = {
        {"a linked file", link(Q(dir / "red.css")), true},
        {"an imported file", import(Q(dir / "red.css")), true},
        {"a linked pipe", link(Q(dir / "pipe")), false},
        {"an imported pipe", import(Q(dir / "pipe")), false},
        {"a linked device", link("/dev/zero"), false},
        {"an imported device", import("file:///dev/zero"), false},
    };
    for (const auto& [route, read] : Routes())
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route) + ", " + c.name);
            THtmlDocument document;
            read("<html><head>" + c.head + "</head><body><p>text</p></body></html>", document);
            EXPECT_EQ(document.toPlainText().trimmed(), "text");
            QTextCursor cursor(&document);
            cursor.movePosition(QTextCursor::NextCharacter);
            EXPECT_EQ(cursor.charFormat().foreground().color() == Qt::red, c.red);
        }
}

TEST(HtmlImportTest, TablesNestDeeperThanTheLimitNeverAndKeepTheirText) {
    for (const auto& [route, read] : Routes()) {
        SCOPED_TRACE(route);
        THtmlDocument document;
        read(test::NestedTablesHtml(12), document);
        EXPECT_EQ(test::TableDepth(document), MaxTableDepth);
        const QString text = document.toPlainText();
        for (int level = 1; level <= 12; ++level) EXPECT_TRUE(text.contains(QString("d%1").arg(level))) << level;
        EXPECT_TRUE(text.trimmed().endsWith("after"));
    }
    QTextDocument shallow;
    THtmlDocument limited;
    shallow.setHtml(test::NestedTablesHtml(MaxTableDepth));
    ReadHtmlDocument(test::NestedTablesHtml(MaxTableDepth), limited);
    EXPECT_EQ(test::ShapeOf(limited), test::ShapeOf(shallow)) << "tables as deep as the limit stay as they are";
}

// Only markup counts: tables named in a comment, a script or an attribute make a table after
// them no deeper, and a lone "<" is text.
TEST(HtmlImportTest, TheDepthIsCountedOnTagsAlone) {
    const QString tables = QString("<table>").repeated(MaxTableDepth);
    const QString table = "<table><tr><td>x</td></tr></table>";
    for (const QString& before : {"<!-- " + tables + " -->", "<script>t = '" + tables + "'</script>",
                                  "<p title='" + tables + "'>t</p>", QString("<style>td > p { }</style>"), QString("a < b")})
        EXPECT_EQ(LimitTableDepth(before + table), before + table) << before.toStdString();
    const QString deep = test::NestedTablesHtml(MaxTableDepth);
    const QString innermost = deep.left(deep.indexOf("</td></tr></table>"));
    EXPECT_EQ(LimitTableDepth(innermost + "<TABLE class='a>b'><TBODY><tr><TD>in</td></tr></TBODY></table>"),
              innermost + "<div><div><div>in</div></div></div>")
        << "one level too deep: its rows and cells are blocks";
    // Tags spelt as Qt still reads them count as well: blanks after '<', character references.
    // A quote holds a '>' only where Qt reads an attribute's value. The tables Qt makes around a
    // row outside a table and a cell outside a row count too, also where a "</table>" closes such
    // a table and not the one the tags name.
    const QString nested = test::NestedTablesHtml(12);
    for (const QString& spelt : {QString(nested).replace("<table", "< table"), QString(nested).replace("<table", "<\ntable"),
                                 QString(nested).replace("<table", "<tab&#108;e"), QString(nested).replace("<table", "<&#x54;ABLE"),
                                 "<b /x=\">" + nested, "<td>a" + nested, "<tr><td>a" + nested, "<table><td>a</table><td>b" + nested}) {
        SCOPED_TRACE(spelt.left(60).toStdString());
        THtmlDocument document;
        ReadHtmlDocument(spelt, document);
        EXPECT_EQ(test::TableDepth(document), MaxTableDepth);
        EXPECT_TRUE(document.toPlainText().contains("d12"));
    }
}

} // namespace
} // namespace zk::dokrano
