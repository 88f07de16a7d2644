#include "dokrano/ui/ItemExport.h"

#include "dokrano/DkFile.h"
#include "dokrano/ui/DocumentAssembly.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

void BuildItem(QTextDocument& document) {
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    document.addResource(QTextDocument::ImageResource, QUrl("dot.png"), picture);
    document.setHtml(QString(
        "<p align=center><b>Требования</b> к <i>программе</i> & <span style='color:#ff0000'>цвет</span></p>"
        "<p>" + QString("очень длинное предложение ").repeated(8) + "</p>"
        "<p>" + QString("x").repeated(100) + "</p>"
        "<ul><li>первый</li><li>второй</li></ul><ol><li>номер</li></ol>"
        "<table><tr><td>А</td><td>Б</td></tr><tr><td colspan=2>широкая</td></tr>"
        "<tr><td>В</td><td><table><tr><td>в1</td><td>в2</td></tr></table></td></tr></table>"
        "<p><a href='http://example.org/?a=1&b=2'>ссылка</a> <img src='dot.png' width=16 height=8></p>"));
}

// tidy's complaints, one a line, minus the ones this export may cause by design.
std::string TidyComplaints(const fs::path& file) {
    const std::string command = "tidy -q -e '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pipe ? pclose(pipe) : -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "tidy failed or found errors:\n" << output;
    return output;
}

TEST(ItemExportTest, HtmlIsTidyTitledAndWritesPicturesUnderFreeNumbers) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    BuildItem(document);
    for (const auto& [kind, name] : {std::pair{TExportKind::HtmlCss, "css.html"}, {TExportKind::HtmlInline, "inline.html"}}) {
        SCOPED_TRACE(name);
        ExportDocument(document, kind, dir / name);
        EXPECT_EQ(TidyComplaints(dir / name), "");
        const std::string html = test::ReadFileBytes(dir / name);
        EXPECT_NE(html.find("<title>Файл ДК</title>"), std::string::npos);
        EXPECT_NE(html.find("<a href=\"http://example.org/?a=1&amp;b=2\">"), std::string::npos);
        EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
        const size_t inner = html.find("<table", html.find("<table") + 1);
        EXPECT_LT(html.find("В"), inner) << "a table inside a cell";
        EXPECT_LT(inner, html.find("в2"));
        const size_t bullets = html.find("<ul>"), numbers = html.find("<ol>");
        EXPECT_LT(bullets, html.find("первый")) << "bullets are <ul>";
        EXPECT_LT(html.find("второй"), html.find("</ul>"));
        EXPECT_LT(numbers, html.find("номер")) << "numbers are <ol>";
        EXPECT_LT(html.find("номер"), html.find("</ol>"));
        EXPECT_LT(html.find("</ul>"), numbers);
        // Every table as wide as the text (or its cell), in equal columns, as Dokrano shows it.
        const QString page = QString::fromStdString(html);
        static const QRegularExpression tableTag(R"re(<table (style|class)="([^"]*)")re");
        int tables = 0;
        for (auto match = tableTag.globalMatch(page); match.hasNext(); ++tables) {
            const QRegularExpressionMatch tag = match.next();
            const QString style = tag.captured(1) == "style" ? tag.captured(2)
                                  : QRegularExpression("\\." + tag.captured(2) + " \\{ ([^}]*) \\}").match(page).captured(1);
            EXPECT_TRUE(style.contains("width: 100%") && style.contains("table-layout: fixed")) << style.toStdString();
        }
        EXPECT_EQ(tables, 2);
        EXPECT_EQ(html.find("<style>") != std::string::npos, kind == TExportKind::HtmlCss);
        EXPECT_EQ(html.find("style=\"") != std::string::npos, kind == TExportKind::HtmlInline);
    }
    EXPECT_NE(test::ReadFileBytes(dir / "css.html").find("<img src=\"img1.png\" width=\"16\" height=\"8\""), std::string::npos);
    EXPECT_NE(test::ReadFileBytes(dir / "inline.html").find("<img src=\"img2.png\""), std::string::npos);
    EXPECT_EQ(QImage(QString::fromStdString((dir / "img1.png").string())).size(), QSize(8, 4));
    EXPECT_TRUE(fs::exists(dir / "img2.png"));
    EXPECT_FALSE(fs::exists(dir / "img3.png"));
}

// Text that carries a picture's format, as Qt gives it to text pasted beside a picture, is
// written as text by every export: a picture is only a picture's own object character.
TEST(ItemExportTest, TextInAPicturesFormatIsWrittenAsText) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    document.addResource(QTextDocument::ImageResource, QUrl("dot.png"), picture);
    QTextImageFormat format;
    format.setName("dot.png");
    format.setWidth(8);
    format.setHeight(4);
    QTextCursor cursor(&document);
    cursor.insertText("before ");
    cursor.insertText(QString(QChar::ObjectReplacementCharacter) + "PASTED", format);
    cursor.insertText(" after");
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    struct TCase {
        TExportKind Kind;
        const char* File;
        const char* Picture; // what each picture is written as
    };
    for (const TCase& c : {TCase{TExportKind::Rtf, "out.rtf", "{\\pict"}, TCase{TExportKind::HtmlCss, "css.html", "<img"},
                           TCase{TExportKind::HtmlInline, "inline.html", "<img"}, TCase{TExportKind::Text, "out.txt", ""}}) {
        SCOPED_TRACE(c.File);
        ExportDocument(document, c.Kind, dir / c.File);
        const std::string written = test::ReadFileBytes(dir / c.File);
        if (*c.Picture) {
            EXPECT_EQ(count(written, c.Picture), 1) << written;
        }
        EXPECT_EQ(count(written, "PASTED"), 1) << written;
    }
    QTextDocument back;
    EXPECT_EQ(ReadRtfDocument(test::ReadFileBytes(dir / "out.rtf"), back), 0u);
    EXPECT_EQ(back.toPlainText(), "before " + QString(QChar::ObjectReplacementCharacter) + "PASTED after");
    EXPECT_TRUE(fs::exists(dir / "img1.png"));
    EXPECT_TRUE(fs::exists(dir / "img2.png"));
    EXPECT_FALSE(fs::exists(dir / "img3.png"));
}

// A link planted under a picture's name, even one leading nowhere yet, is passed over.
TEST(ItemExportTest, PicturesAreNeverWrittenThroughAPlantedLink) {
    const fs::path dir = test::FreshTestFolder();
    fs::create_directory(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere" / "created.png", dir / "img1.png");
    QTextDocument document;
    BuildItem(document);
    ExportDocument(document, TExportKind::HtmlCss, dir / "page.html");
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_NE(test::ReadFileBytes(dir / "page.html").find("<img src=\"img2.png\""), std::string::npos);
    EXPECT_EQ(QImage(QString::fromStdString((dir / "img2.png").string())).size(), QSize(8, 4));
}

// A page written to a FIFO, a device or a descriptor has no folder beside it: its pictures go
// inside it, and no file is written anywhere else (/dev/fd/N's pictures went to /dev/fd,
// which refused them with the page).
TEST(ItemExportTest, APageToAStreamCarriesItsPictures) {
    const fs::path dir = test::FreshTestFolder();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeEnds[0], F_SETPIPE_SZ, 1 << 20);
    QTextDocument document;
    BuildItem(document);
    for (const auto& [kind, name] : {std::pair{TExportKind::HtmlCss, "fifo"}, {TExportKind::HtmlInline, ""}}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const fs::path target = *name ? dir / name : fs::path("/dev/fd/" + std::to_string(pipeEnds[1]));
        test::TFifoReader reader(dir / "fifo");
        std::string html;
        try {
            ExportDocument(document, kind, target);
        } catch (const fs::filesystem_error& e) {
            ADD_FAILURE() << e.what();
        }
        if (*name) {
            html = reader.Take();
        } else {
            char buffer[65536];
            for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) html.append(buffer, static_cast<size_t>(got));
        }
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("<img src=\"data:image/png;base64,"), std::string::npos);
        EXPECT_EQ(html.find("img1.png"), std::string::npos);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A page named like the picture it would get: the picture takes the next name, never the page's.
TEST(ItemExportTest, APageNamedLikeItsPictureKeepsBoth) {
    for (const TExportKind kind : {TExportKind::HtmlCss, TExportKind::HtmlInline}) {
        const fs::path dir = test::FreshTestFolder();
        QTextDocument document;
        BuildItem(document);
        ExportDocument(document, kind, dir / "img1.png");
        const std::string html = test::ReadFileBytes(dir / "img1.png");
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("<img src=\"img2.png\""), std::string::npos) << html;
        EXPECT_EQ(QImage(QString::fromStdString((dir / "img2.png").string())).size(), QSize(8, 4));
    }
}

// A font name read from a body's font table is text, never markup, in either kind of page.
TEST(ItemExportTest, FontNamesCannotEndTheStyleTheyStandIn) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    ReadRtfDocument("{\\rtf1{\\fonttbl{\\f1 X\"><img src=x onerror=alert(1)></style><script>alert(2)</script>;}"
                    "{\\f2 O'Brien Sans;}}\\f1 one \\f2 two\\par}",
                    document);
    for (const auto& [kind, name] : {std::pair{TExportKind::HtmlCss, "css.html"}, {TExportKind::HtmlInline, "inline.html"}}) {
        SCOPED_TRACE(name);
        ExportDocument(document, kind, dir / name);
        EXPECT_EQ(TidyComplaints(dir / name), "");
        const std::string html = test::ReadFileBytes(dir / name);
        for (const char* markup : {"<img", "<script", "onerror=alert", "O'Brien"})
            EXPECT_EQ(html.find(markup), std::string::npos) << markup << "\n" << html;
        EXPECT_EQ(html.find("</style>"), html.rfind("</style>")) << html;
        EXPECT_NE(html.find("font-family: 'X\\22 \\3e \\3c img src\\3d x"), std::string::npos) << html;
        EXPECT_NE(html.find("font-family: 'O\\27 Brien Sans'"), std::string::npos) << html;
    }
}

// A body's link (an RTF field's target) becomes live only for schemes that fetch or mail, or
// without a scheme; any other keeps its text unlinked, the scheme read as a browser reads it.
TEST(ItemExportTest, OnlyLinksThatFetchOrMailStayLive) {
    const fs::path dir = test::FreshTestFolder();
    struct TCase {
        const char* target;
        bool live;
    };
    const TCase cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/", true},
        {"mailto:someone@example.org", true},
        {"Ftp://example.org/file", true},
        {"file:///home/file.txt", true},
        {" http://example.org/", true},
        {"docs/page.html", true},
        {"../a/b:c", true},
        {"1x:y", true},
        {"#x", true},
        {"javascript:alert(3)", false},
        {"JavaScript:alert(3)", false},
        {" javascript:alert(3)", false},
        {"\x01\x1f javascript:alert(3)", false},
        {"java\tscript:alert(3)", false},
        {"java\r\nscript:alert(3)", false},
        {"data:text/html,<b>x</b>", false},
        {"vbscript:msgbox(3)", false},
        {"x-unknown+b.c:thing", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target);
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText("before ", bold);
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(QString::fromUtf8(c.target));
        cursor.insertText("the text", link);
        cursor.insertText(" after", QTextCharFormat());
        for (const auto& [kind, name] : {std::pair{TExportKind::HtmlCss, "css.html"}, {TExportKind::HtmlInline, "inline.html"}}) {
            SCOPED_TRACE(name);
            ExportDocument(document, kind, dir / name);
            EXPECT_EQ(TidyComplaints(dir / name), "");
            const std::string html = test::ReadFileBytes(dir / name);
            EXPECT_EQ(html.find("<a href") != std::string::npos, c.live) << html;
            EXPECT_NE(html.find("the text"), std::string::npos) << html;
            EXPECT_NE(html.find("after"), std::string::npos) << html;
        }
    }

    // The field as a body holds it.
    QTextDocument body;
    ReadRtfDocument("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(3)\"}{\\fldrslt run it}}\\par}", body);
    ExportDocument(body, TExportKind::HtmlInline, dir / "body.html");
    const std::string html = test::ReadFileBytes(dir / "body.html");
    EXPECT_EQ(html.find("<a href"), std::string::npos) << html;
    EXPECT_NE(html.find("run it"), std::string::npos) << html;
}

// A paragraph's background ("Фон ¶") and its text's are both written, by the item's export and
// the assembled document's, in either kind of page.
TEST(ItemExportTest, HtmlKeepsAParagraphsBackground) {
    const fs::path dir = test::FreshTestFolder();
    const std::string body = "{\\rtf1{\\colortbl;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}"
                             "\\pard\\cbpat1 green {\\highlight2 yellow}\\par\\pard plain\\par}";
    QTextDocument item, assembled;
    ReadRtfDocument(body, item);
    TDocumentTree tree;
    TDocumentItem one;
    one.Title = "One";
    one.Body = body;
    tree.Insert({}, 0, one);
    AssembleDocument(tree, "N", assembled);
    for (const auto& [name, document] : {std::pair<const char*, QTextDocument*>{"item", &item}, {"assembled", &assembled}})
        for (const TExportKind kind : {TExportKind::HtmlCss, TExportKind::HtmlInline}) {
            SCOPED_TRACE(std::string(name) + (kind == TExportKind::HtmlCss ? ", style sheet" : ", inline"));
            ExportDocument(*document, kind, dir / "page.html");
            const std::string html = test::ReadFileBytes(dir / "page.html");
            const size_t green = html.find("background-color: #00ff00"), text = html.find("green");
            ASSERT_NE(green, std::string::npos) << html;
            EXPECT_NE(html.find("background-color: #ffff00"), std::string::npos) << "the text's own";
            // The paragraph of "green" carries it: in its style, or as the rule its class names.
            const size_t paragraph = html.rfind("<p", text);
            const std::string tag = html.substr(paragraph, html.find('>', paragraph) - paragraph);
            const size_t rule = html.rfind('.', green) + 1;
            const std::string expected = kind == TExportKind::HtmlCss ? "class=\"" + html.substr(rule, html.find(' ', rule) - rule) + "\""
                                                                      : "background-color: #00ff00";
            EXPECT_NE(tag.find(expected), std::string::npos) << tag << " lacks " << expected;
            EXPECT_EQ(html.find("background-color: #00ff00", green + 1), std::string::npos) << "not the plain paragraph";
        }
}

// The exports hold the paragraphs the editor shows beside a table, stored empty ones too, and
// not the blocks Qt keeps there unseen.
TEST(ItemExportTest, ParagraphsBesideATableAreExportedAsShown) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument body;
    ReadRtfDocument("{\\rtf1\\trowd\\cellx9000\\pard\\intbl one\\cell\\row\\pard\\par\\trowd\\cellx9000\\pard\\intbl two\\cell\\row"
                    "\\pard B\\par}",
                    body);
    EXPECT_EQ(WrappedTextLines(body), QStringList({"one", "", "two", "B"}));
    ExportDocument(body, TExportKind::HtmlInline, dir / "body.html");
    const std::string html = test::ReadFileBytes(dir / "body.html");
    size_t paragraphs = 0;
    for (size_t at = html.find("<p"); at != std::string::npos; at = html.find("<p", at + 1)) ++paragraphs;
    EXPECT_EQ(paragraphs, 4u) << html; // the two cells, the empty paragraph and B
}

TEST(ItemExportTest, TextIsWrappedAtEightyColumnsWithTabsBetweenCells) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    BuildItem(document);
    const QStringList lines = WrappedTextLines(document);
    for (const QString& line : lines) EXPECT_LE(line.size(), 80) << line.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf8("А\tБ")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("широкая\t")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("В\tв1 в2"))) << "a table inside a cell";
    EXPECT_TRUE(lines.contains(QString::fromUtf8("• первый")));
    EXPECT_TRUE(lines.contains(QString("x").repeated(80))) << "a word longer than a line is cut";
    EXPECT_TRUE(lines.contains(QString("x").repeated(20)));

    // Characters outside the Basic Multilingual Plane count once and are never cut in two.
    QTextDocument wide;
    wide.setPlainText(QString::fromUtf8("😀").repeated(100));
    const QString smiles = QString::fromUtf8("😀");
    EXPECT_EQ(WrappedTextLines(wide).join('|').toStdString(), (smiles.repeated(80) + '|' + smiles.repeated(20)).toStdString());

    ExportDocument(document, TExportKind::Text, dir / "ansi.txt");
    ExportDocument(document, TExportKind::UnicodeText, dir / "unicode.txt");
    const std::string ansi = test::ReadFileBytes(dir / "ansi.txt");
    EXPECT_EQ(ansi.substr(0, 11), "\xD2\xF0\xE5\xE1\xEE\xE2\xE0\xED\xE8\xFF ") << "Windows-1251";
    const std::string unicode = test::ReadFileBytes(dir / "unicode.txt");
    EXPECT_EQ(unicode.substr(0, 4), std::string("\xFF\xFE\x22\x04", 4)) << "byte-order mark, then UTF-16LE";
    EXPECT_EQ(unicode.size(), 2 + 2 * (ansi.size()));
}

TEST(ItemExportTest, RtfExportIsTheWriterAndAFailedWriteKeepsTheOldFile) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    BuildItem(document);
    ExportDocument(document, TExportKind::Rtf, dir / "item.rtf");
    EXPECT_EQ(test::ReadFileBytes(dir / "item.rtf"), WriteRtfDocument(document));
    {
        const test::TFileSizeLimit limit(8);
        EXPECT_THROW(ExportDocument(QTextDocument(), TExportKind::Rtf, dir / "item.rtf"), fs::filesystem_error);
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "item.rtf"), WriteRtfDocument(document));
}

} // namespace
} // namespace zk::dokrano
