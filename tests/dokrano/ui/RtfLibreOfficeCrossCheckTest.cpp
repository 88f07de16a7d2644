// Our RTF against LibreOffice: what it makes of our files, and what we make of its files.
#include "common/DataDir.h"
#include "dokrano/DkFile.h"
#include "dokrano/RtfReader.h"
#include "dokrano/ui/Paginator.h"
#include "dokrano/ui/RtfDocument.h"

#include "DocumentShape.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdlib>
#include <map>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

// One soffice call converts every file given; it starts slowly, so calls are few.
void Convert(const fs::path& profile, const std::string& options, const fs::path& out,
             const std::vector<fs::path>& files) {
    std::string command = "soffice -env:UserInstallation=file://" + profile.string() + " --headless " + options +
                          " --outdir '" + out.string() + "'";
    for (const fs::path& file : files) command += " '" + file.string() + "'";
    command += " >'" + (out / "soffice.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << test::ReadFileBytes(out / "soffice.log");
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Cyrillic, the euro sign, a character outside Windows-1251, bold, lists, a spanned table, a
// link, a picture and a page break.
void BuildFeatureDocument(QTextDocument& document) {
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    document.addResource(QTextDocument::ImageResource, QUrl("p.png"), picture);
    document.setHtml(QString::fromUtf8(
        "<p>Привет, мир € ✓ <b>жирный</b> обычный</p>"
        "<ul><li>пункт один</li><li>пункт два</li></ul><ol><li>первый</li><li>второй</li></ol>"
        "<table border=1><tr><td>А1</td><td>Б1</td></tr><tr><td colspan=2>широкая</td></tr></table>"
        "<p>ссылка <a href=\"http://example.org/\">сайт</a></p>"
        "<p style=\"page-break-before:always\">вторая страница <img src=\"p.png\" width=20 height=10></p>"));
}

// The runs of spans-and-scripts.html: "2" below the line, "3" above, and the paragraph of one and
// a half lines.
void ExpectScriptsAndSpacing(const QTextDocument& document) {
    std::map<QString, QTextCharFormat::VerticalAlignment> alignments;
    qreal spacing = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            alignments[it.fragment().text()] = it.fragment().charFormat().verticalAlignment();
        if (block.text().startsWith(QString::fromUtf8("Полуторный"))) spacing = block.blockFormat().lineHeight();
    }
    EXPECT_EQ(alignments["2"], QTextCharFormat::AlignSubScript);
    EXPECT_EQ(alignments["3"], QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(spacing, 150);
}

TEST(RtfLibreOfficeCrossCheck, LibreOfficeReadsOurRtfAndWeReadItsRtf) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path profile = dir / "profile";
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "theirs");

    QTextDocument feature;
    BuildFeatureDocument(feature);
    test::WriteFileBytes(dir / "ours" / "feature.rtf", WriteRtfDocument(feature));
    const fs::path ours = dir / "ours" / "feature.rtf";
    // A table first, list levels, scripts, line spacing and a link with quotes.
    QTextDocument scripts;
    scripts.setHtml(QString::fromUtf8(
        "<table border=1><tr><td>ячейка</td></tr></table>"
        "<ol><li>раз<ol><li>вложенный</li></ol></li></ol>"
        "<p>H<sub>2</sub>O и x<sup>3</sup> <a href='http://example.org/?q=\"a\"'>кавычки</a></p>"
        "<p style='line-height: 200%'>двойной</p>"));
    const fs::path scriptsRtf = dir / "ours" / "scripts.rtf";
    test::WriteFileBytes(scriptsRtf, WriteRtfDocument(scripts));
    Convert(profile, "--convert-to 'txt:Text (encoded):UTF8'", dir / "ours", {ours, scriptsRtf});
    // A table inside a cell.
    QTextDocument nested;
    nested.setHtml(QString::fromUtf8("<table border=1><tr><td>внешняя</td><td><table border=1><tr><td>в1</td><td>в2</td>"
                                     "</tr></table>хвост</td></tr></table>"));
    const fs::path nestedRtf = dir / "ours" / "nested.rtf";
    test::WriteFileBytes(nestedRtf, WriteRtfDocument(nested));
    // A JPEG picture.
    const QByteArray jpeg = test::JpegFile(40, 30, Qt::darkGreen);
    QTextDocument photo;
    photo.addResource(QTextDocument::ImageResource, QUrl("photo"), QImage::fromData(jpeg));
    QTextImageFormat photoFormat;
    photoFormat.setName("photo");
    photoFormat.setProperty(PictureJpegProperty, jpeg);
    QTextCursor(&photo).insertImage(photoFormat);
    const fs::path photoRtf = dir / "ours" / "photo.rtf";
    test::WriteFileBytes(photoRtf, WriteRtfDocument(photo));
    Convert(profile, "--convert-to html", dir / "ours", {ours, nestedRtf, scriptsRtf, photoRtf});
    Convert(profile, "--convert-to pdf", dir / "ours", {ours});

    EXPECT_EQ(test::ReadFileBytes(dir / "ours" / "feature.txt"),
              "\xEF\xBB\xBF" "Привет, мир € ✓ жирный обычный\n"
              "    • пункт один\n    • пункт два\n    1. первый\n    2. второй\n"
              "А1\nБ1\nширокая\nссылка сайт\nвторая страница \n");
    const std::string html = test::ReadFileBytes(dir / "ours" / "feature.html");
    EXPECT_NE(html.find("<b>жирный</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"http://example.org/\""), std::string::npos);
    EXPECT_NE(html.find("<td colspan=\"2\""), std::string::npos);
    EXPECT_NE(html.find("width=\"20\" height=\"10\""), std::string::npos) << "the picture keeps its size";
    size_t items = 0;
    for (size_t at = html.find("<li"); at != std::string::npos; at = html.find("<li", at + 1)) ++items;
    EXPECT_EQ(items, 4u);
    EXPECT_NE(Output("pdfinfo '" + (dir / "ours" / "feature.pdf").string() + "'").find("Pages:           2"),
              std::string::npos);
    const std::string nestedHtml = test::ReadFileBytes(dir / "ours" / "nested.html");
    const size_t outer = nestedHtml.find("<table"), inner = nestedHtml.find("<table", outer + 1);
    ASSERT_NE(inner, std::string::npos) << nestedHtml;
    EXPECT_LT(nestedHtml.find("внешняя"), inner);
    EXPECT_LT(inner, nestedHtml.find("в1"));
    EXPECT_LT(nestedHtml.find("в2"), nestedHtml.find("</table>"));
    EXPECT_LT(nestedHtml.find("</table>"), nestedHtml.find("хвост")) << "the cell's text follows the inner table";
    std::vector<std::string> photos;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "ours"))
        if (entry.path().filename().string().starts_with("photo_html_"))
            photos.push_back(entry.path().extension().string() + " " + test::ReadFileBytes(entry.path()));
    EXPECT_EQ(photos, std::vector<std::string>{".jpg " + jpeg.toStdString()}) << "the picture is the same JPEG file";
    const std::string scriptsText = test::ReadFileBytes(dir / "ours" / "scripts.txt");
    const std::string scriptsHtml = test::ReadFileBytes(dir / "ours" / "scripts.html");
    EXPECT_EQ(scriptsText, "\xEF\xBB\xBF" "ячейка\n    1. раз\n        1. вложенный\nH2O и x3 кавычки\nдвойной\n")
        << "no paragraph before or after the table (Qt's own, which it does not show); the second level numbers itself";
    EXPECT_LT(scriptsHtml.find("<body"), scriptsHtml.find("<table")) << scriptsHtml;
    EXPECT_EQ(scriptsHtml.find("<p", scriptsHtml.find("<body")), scriptsHtml.find("<p", scriptsHtml.find("<table")));
    EXPECT_NE(scriptsHtml.find("<sub><font face=\"Times New Roman, serif\">2</font></sub>"), std::string::npos) << scriptsHtml;
    EXPECT_NE(scriptsHtml.find("<sup><font face=\"Times New Roman, serif\">3</font></sup>"), std::string::npos);
    EXPECT_NE(scriptsHtml.find("href=\"http://example.org/?q=%22a%22\""), std::string::npos) << "the whole target";
    EXPECT_LT(scriptsHtml.find("line-height: 200%"), scriptsHtml.find("двойной"));

    const std::vector<std::string> fixtures = {"features.html", "lists-and-tables.html", "nested-tables.html",
                                               "spans-and-scripts.html"};
    std::vector<fs::path> sources;
    for (const std::string& name : fixtures) {
        sources.push_back(dir / "theirs" / name);
        fs::copy_file(fs::path(ZK_TEST_SOURCE_DIR) / "fixtures" / name, sources.back());
    }
    Convert(profile, "--infilter='HTML (StarWriter)' --convert-to 'rtf:Rich Text Format'", dir / "theirs", sources);
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        fs::path rtf = source;
        rtf.replace_extension(".rtf");
        QTextDocument theirs;
        EXPECT_EQ(ReadRtfDocument(test::ReadFileBytes(rtf), theirs), 0u);
        QTextDocument qt;
        qt.setHtml(QString::fromStdString(test::ReadFileBytes(source)));
        const test::TDocumentShape ours = test::ShapeOf(theirs), expected = test::ShapeOf(qt);
        if (source.filename() == "spans-and-scripts.html") {
            // The header row spans the columns the next row shows, a character beyond 16 bits
            // is written around a \uc change, scripts as \up and \dn.
            EXPECT_EQ(ours, expected);
            ExpectScriptsAndSpacing(theirs);
            continue;
        }
        if (source.filename() != "nested-tables.html") {
            EXPECT_EQ(ours, expected);
            continue;
        }
        // LibreOffice writes a table inside a cell into the cell before it (its own reader
        // reads it back so), so only the texts and the inner table are compared.
        EXPECT_EQ(ours.blocks, expected.blocks);
        ASSERT_EQ(ours.tables.size(), 3);
        EXPECT_EQ(ours.tables.mid(1), expected.tables.mid(1));
    }
}

// LibreOffice shows every column of a table inside a cell, beside the cells of the outer row,
// and Dokrano reads the file as it was.
TEST(RtfLibreOfficeCrossCheck, ATableInsideACellShowsEveryColumn) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument nested;
    nested.setHtml("<table><tr><td>left</td><td><table><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td>b2</td></tr>"
                   "</table>tail</td><td>right</td></tr></table>");
    const std::string rtf = WriteRtfDocument(nested);
    test::WriteFileBytes(dir / "nested.rtf", rtf);
    Convert(dir / "profile", "--convert-to pdf", dir, {dir / "nested.rtf"});
    const std::string text = Output("pdftotext -layout '" + (dir / "nested.pdf").string() + "' -");
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        std::erase(line, ' ');
        if (!line.empty() && line != "\f") lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"lefta1a2right", "b1b2", "tail"})) << text;
    QTextDocument again;
    EXPECT_EQ(ReadRtfDocument(rtf, again), 0u);
    EXPECT_EQ(test::ShapeOf(again), test::ShapeOf(nested));
}

// The words of a text: runs between blanks; a picture's box and a byte-order mark are none.
QStringList Words(QString text) {
    text.remove(QChar::ObjectReplacementCharacter);
    text.remove(QChar(0xFEFF));
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A letter as LibreOffice keeps it, with what its RTF carries beside plain text: a picture
// anchored to its paragraph, a placeholder (a MACROBUTTON field in RTF), a footnote, an
// endnote, a comment, a header and a footer, a list that starts at 5, Greek and Polish text.
std::string LetterDocument() {
    const QByteArray png = test::PngFile(20, 10, Qt::red);
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="G" style:family="text"><style:text-properties fo:language="el" fo:country="GR"/></style:style>
<style:page-layout style:name="P"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/>
<style:header-style/><style:footer-style/></style:page-layout>
<text:list-style style:name="L"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."
 text:start-value="5"/></text:list-style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="P">
<style:header><text:p>Header words</text:p></style:header><style:footer><text:p>Footer words</text:p></style:footer>
</style:master-page></office:master-styles>
<office:body><office:text>
<text:p>Before the picture <draw:frame draw:name="Picture" text:anchor-type="paragraph" svg:width="2cm" svg:height="1cm">
<draw:image><office:binary-data>)" + png.toBase64().toStdString() + R"(</office:binary-data></draw:image></draw:frame>after it</text:p>
<text:p>Dear <text:placeholder text:placeholder-type="text">&lt;Sender name&gt;</text:placeholder>, thank you</text:p>
<text:p>A note<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>
<text:note-body><text:p>Footnote words</text:p></text:note-body></text:note> and another<text:note text:id="n2"
 text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>Endnote words</text:p>
</text:note-body></text:note> here</text:p>
<text:p>Commented<office:annotation><dc:creator>Reader</dc:creator><text:p>Comment words</text:p></office:annotation> text</text:p>
<text:list text:style-name="L"><text:list-item><text:p>fifth</text:p></text:list-item>
<text:list-item><text:p>sixth</text:p></text:list-item></text:list>
<text:p>Greek <text:span text:style-name="G">café αβγ</text:span> and Polish zażółć</text:p>
</office:text></office:body></office:document>
)";
}

// What LibreOffice shows of RTF it wrote and of RTF in other code pages, word for word, is what
// Dokrano reads; the notes come at the end. What Dokrano writes of it LibreOffice reads alike.
TEST(RtfLibreOfficeCrossCheck, WeReadTheWordsLibreOfficeShowsOfRtfFromOtherPrograms) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path profile = dir / "profile";
    fs::create_directories(dir / "theirs");
    fs::create_directories(dir / "back");
    test::WriteFileBytes(dir / "theirs" / "letter.fodt", LetterDocument());
    Convert(profile, "--convert-to 'rtf:Rich Text Format'", dir / "theirs", {dir / "theirs" / "letter.fodt"});
    // Text in a font of each character set, and a document in Greek with Central European and
    // Western fonts.
    test::WriteFileBytes(dir / "theirs" / "charsets.rtf",
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fcharset161 Arial;}"
        "{\\f2\\fcharset128 MS Mincho;}{\\f3\\fcharset204 Arial;}{\\f4\\fcharset162 Arial;}{\\f5\\fcharset177 Arial;}"
        "{\\f6\\fcharset186 Arial;}{\\f7\\fcharset222 Tahoma;}{\\f8\\fcharset163 Arial;}{\\f9\\fcharset178 Arial;}"
        "{\\f10\\fcharset134 SimSun;}{\\f11\\fcharset129 Gulim;}{\\f12\\fcharset136 MingLiU;}}"
        "\\f0 Polish za\\'bf\\'f3\\'b3\\'e6 {\\f1 Greek \\'e1\\'e2\\'e3} {\\f2 Japanese \\'93\\'fa\\'96\\'7b} "
        "{\\f3 Russian \\'cf\\'f0\\'e8} {\\f4 Turkish \\'f0\\'fe} {\\f5 Hebrew \\'f9\\'ec\\'e5\\'ed} {\\f6 Baltic \\'e0\\'e8} "
        "{\\f7 Thai \\'a1\\'a2} {\\f8 Vietnamese \\'d0} {\\f9 Arabic \\'c7\\'e1} {\\f10 Chinese \\'d6\\'d0} "
        "{\\f11 Korean \\'c7\\'d1} {\\f12 Big5 \\'a4\\'a4}\\par}");
    test::WriteFileBytes(dir / "theirs" / "greek.rtf",
        "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial;}{\\f2\\fcharset0 Arial;}}"
        "\\f0 \\'e1\\'e2\\'e3 {\\f1 \\'bf\\'f3\\'b3\\'e6} {\\f2 caf\\'e9}\\par}");
    const struct {
        const char* name;
        uint32_t problems;
        QStringList notes; // the words of the notes, which LibreOffice does not show as text
    } cases[] = {
        {"letter.rtf", rpNotes | rpHeaders | rpFooters | rpComments, {"1", "Footnote", "words", "i", "Endnote", "words"}},
        {"charsets.rtf", 0, {}},
        {"greek.rtf", 0, {}},
    };
    std::vector<fs::path> theirs, back;
    for (const auto& c : cases) theirs.push_back(dir / "theirs" / c.name);
    Convert(profile, "--convert-to 'txt:Text (encoded):UTF8'", dir / "theirs", theirs);
    std::vector<QTextDocument> ours(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ReadRtfDocument(test::ReadFileBytes(theirs[i]), ours[i]), cases[i].problems);
        const QString shown = QString::fromStdString(test::ReadFileBytes(fs::path(theirs[i]).replace_extension(".txt")));
        EXPECT_EQ(Words(ours[i].toPlainText()), Words(shown) + cases[i].notes);
        back.push_back(dir / "back" / cases[i].name);
        test::WriteFileBytes(back.back(), WriteRtfDocument(ours[i]));
    }
    EXPECT_EQ(ours[0].toPlainText().count(QChar::ObjectReplacementCharacter), 1) << "the picture";
    EXPECT_TRUE(Words(ours[0].toPlainText()).contains("5.")) << "the list's first number";
    Convert(profile, "--convert-to 'txt:Text (encoded):UTF8'", dir / "back", back);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString shown = QString::fromStdString(test::ReadFileBytes(fs::path(back[i]).replace_extension(".txt")));
        EXPECT_EQ(Words(shown), Words(ours[i].toPlainText()));
    }
}

// A length of LibreOffice's flat XML ("7.0868in", "18cm") in inches.
double Inches(const QString& length) {
    const double value = length.chopped(2).toDouble();
    if (length.endsWith("in")) return value;
    if (length.endsWith("cm")) return value / 2.54;
    if (length.endsWith("mm")) return value / 25.4;
    ADD_FAILURE() << length.toStdString();
    return 0;
}

// The tables of a document that states its page (as the assembled one does) are as wide as
// the text between its margins in LibreOffice, as in Dokrano's preview and PDF.
TEST(RtfLibreOfficeCrossCheck, ATableIsAsWideAsTheTextOfThePage) {
    const fs::path dir = test::FreshTestFolder();
    QTextDocument document;
    document.setHtml("<p>before</p><table><tr><td>a</td><td>b</td><td>c</td></tr></table><p>between</p>"
                     "<table><tr><td>one</td><td><table><tr><td>x</td><td>y</td></tr></table></td></tr></table>");
    document.setProperty(RtfPageProperty, QVariant::fromValue(QPageLayout(
                                              QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(LeftMarginMm, TopMarginMm, RightMarginMm, BottomMarginMm),
                                              QPageLayout::Millimeter)));
    test::WriteFileBytes(dir / "paged.rtf", WriteRtfDocument(document));
    Convert(dir / "profile", "--convert-to fodt", dir, {dir / "paged.rtf"});
    const QString xml = QString::fromStdString(test::ReadFileBytes(dir / "paged.fodt"));
    const QRegularExpressionMatch page = QRegularExpression(
        R"re(<style:page-layout-properties[^>]*fo:page-width="([^"]+)"[^>]*fo:margin-left="([^"]+)"[^>]*fo:margin-right="([^"]+)")re")
                                             .match(xml);
    ASSERT_TRUE(page.hasMatch());
    const double text = Inches(page.captured(1)) - Inches(page.captured(2)) - Inches(page.captured(3));
    EXPECT_NEAR(text, (210 - LeftMarginMm - RightMarginMm) / 25.4, 0.002);
    // The two tables of the body, then the one inside a cell, in the order they open.
    std::map<QString, double> styles;
    static const QRegularExpression style(R"re(<style:style style:name="([^"]+)" style:family="table">\s*<style:table-properties style:width="([^"]+)")re");
    for (auto match = style.globalMatch(xml); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        styles[found.captured(1)] = Inches(found.captured(2));
    }
    std::vector<double> widths;
    static const QRegularExpression table(R"re(<table:table table:name="[^"]*" table:style-name="([^"]+)")re");
    for (auto match = table.globalMatch(xml); match.hasNext();) widths.push_back(styles[match.next().captured(1)]);
    ASSERT_EQ(widths.size(), 3u) << xml.toStdString();
    EXPECT_NEAR(widths[0], text, 0.002);
    EXPECT_NEAR(widths[1], text, 0.002);
    EXPECT_NEAR(widths[2], text / 2, 0.01) << "a table inside a cell is as wide as the cell";
}

void CollectBodies(const std::vector<TDocumentItem>& items, std::vector<std::string>& bodies) {
    for (const TDocumentItem& item : items) {
        bodies.push_back(item.Body);
        CollectBodies(item.Children, bodies);
    }
}

// LibreOffice reads every body as Cyrillic text, and what it writes of a body reads as the
// same text as the body.
TEST(RtfLibreOfficeCrossCheck, EveryTemplateBodyReadsAsCyrillicTextAndComesBackTheSame) {
    const fs::path dir = test::FreshTestFolder();
    std::vector<std::string> bodies;
    for (const char* name : {"data_dk.dk", "data_site.dk"}) CollectBodies(LoadFromFile(DataDirectory() / name).Items(), bodies);
    ASSERT_EQ(bodies.size(), 56u);
    std::vector<fs::path> files;
    for (size_t i = 0; i < bodies.size(); ++i) {
        files.push_back(dir / ("body" + std::to_string(i) + ".rtf"));
        test::WriteFileBytes(files.back(), bodies[i]);
    }
    Convert(dir / "profile", "--convert-to 'txt:Text (encoded):UTF8'", dir, files);
    fs::create_directories(dir / "back");
    Convert(dir / "profile", "--convert-to 'rtf:Rich Text Format'", dir / "back", files);
    for (size_t i = 0; i < files.size(); ++i) {
        fs::path file = files[i];
        SCOPED_TRACE(file.string());
        const std::string text = test::ReadFileBytes(fs::path(file).replace_extension(".txt"));
        const QString unicode = QString::fromStdString(text);
        const bool cyrillic = std::any_of(unicode.begin(), unicode.end(), [](QChar c) { return c >= QChar(0x410) && c <= QChar(0x44F); });
        EXPECT_TRUE(cyrillic) << text;
        QTextDocument body, back;
        ReadRtfDocument(bodies[i], body);
        EXPECT_EQ(ReadRtfDocument(test::ReadFileBytes(dir / "back" / file.filename()), back), 0u);
        EXPECT_EQ(back.toPlainText().toStdString(), body.toPlainText().toStdString());
    }
}

} // namespace
} // namespace zk::dokrano
