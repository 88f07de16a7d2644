#include "dokrano/ui/RtfDocument.h"

#include "dokrano/RtfReader.h"
#include "dokrano/ui/Pictures.h"
#include "DocumentShape.h"
#include "ShownLines.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace zk::dokrano {
namespace {

std::string Fixture(const char* name) {
    return test::ReadFileBytes(std::filesystem::path(ZK_TEST_SOURCE_DIR) / "fixtures" / name);
}

// The text of every block outside tables, in order.
QStringList BlockTexts(const QTextDocument& document) {
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (!QTextCursor(block).currentTable()) texts << block.text();
    return texts;
}

QTextTable* FirstTable(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextTable* table = QTextCursor(block).currentTable()) return table;
    return nullptr;
}

TEST(RtfDocumentTest, ReadsTextFormatsTablesListsPicturesAndLinks) {
    QTextDocument document;
    const uint32_t problems = ReadRtfDocument(Fixture("features.rtf"), document);
    EXPECT_EQ(problems, uint32_t(rpPicture)) << "the metafile shows as a box";
    EXPECT_EQ(BlockTexts(document),
              (QStringList{"Привет red text", "boxed", "first", "second", "after",
                           QString("new page ") + QChar(QChar::ObjectReplacementCharacter) + "link", "raw При bytes"}));

    const QTextBlock first = document.begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.blockFormat().intProperty(ParagraphStyleProperty), 2);
    EXPECT_EQ(document.property(RtfStylesProperty).toMap().value("s2").toString(), "Heading Two");
    EXPECT_EQ(document.property(RtfStylesProperty).toMap().value("cs7").toString(), "Strong");
    const QTextBlock::iterator run = first.begin();
    EXPECT_EQ(run.fragment().text(), "Привет");
    EXPECT_EQ(run.fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(first.next().blockFormat().boolProperty(BoxedParagraphProperty));

    const QTextBlock item = first.next().next();
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList(), item.next().textList());
    EXPECT_EQ(item.textList()->count(), 2);

    QTextTable* table = FirstTable(document);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().text(), "b");
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 2);

    QTextBlock page;
    for (page = document.begin(); page.isValid() && !page.text().startsWith("new page"); page = page.next()) {}
    ASSERT_TRUE(page.isValid());
    EXPECT_TRUE(page.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    bool linked = false;
    for (QTextBlock::iterator it = page.begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "link") linked = it.fragment().charFormat().anchorHref() == "http://example.org/";
    EXPECT_TRUE(linked);
}

TEST(RtfDocumentTest, ReportsObjectsAndUnknownStyles) {
    const struct {
        const char* rtf;
        uint32_t problems;
    } cases[] = {
        {"{\\rtf1 plain\\par}", 0},
        {"{\\rtf1{\\object\\objemb{\\*\\objdata 0102}{\\result text}}}", rpObject},
        {"{\\rtf1{\\stylesheet{\\s1 One;}}\\s1 a\\par\\s5 b}", rpUnknownStyle},
        {"{\\rtf1{\\pict\\pngblip 00ff}}", rpPicture},
        {"{\\rtf1 cut", rpStructure},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        EXPECT_EQ(ReadRtfDocument(c.rtf, document), c.problems) << c.rtf;
    }
}

TEST(RtfDocumentTest, WritingWhatWasReadIsAFixedPoint) {
    for (const std::string& rtf : {Fixture("features.rtf"), Fixture("libreoffice.rtf")}) {
        QTextDocument once;
        ReadRtfDocument(rtf, once);
        const std::string written = WriteRtfDocument(once);
        QTextDocument twice;
        EXPECT_EQ(ReadRtfDocument(written, twice) & ~uint32_t(rpPicture), 0u);
        EXPECT_EQ(WriteRtfDocument(twice), written);
        EXPECT_EQ(BlockTexts(twice), BlockTexts(once));
        for (unsigned char c : written) ASSERT_LT(c, 0x80);
    }
}

TEST(RtfDocumentTest, APictureGroupReadGoesBackUnchanged) {
    QTextDocument document;
    ReadRtfDocument(Fixture("features.rtf"), document);
    const std::string written = WriteRtfDocument(document);
    EXPECT_NE(written.find("{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750\n0100090000030c"),
              std::string::npos)
        << written;
    QTextDocument binary;
    const std::string withBinary = "{\\rtf1{\\pict\\wmetafile8\\picwgoal300\\pichgoal300\\bin3 ";
    ReadRtfDocument(withBinary + std::string("\x01\x00\xff}}", 5), binary);
    EXPECT_NE(WriteRtfDocument(binary).find("{\\pict\\wmetafile8\\picwgoal300\\pichgoal300\n0100ff}"), std::string::npos);
}

// The blocks that start a page.
int PageBreaks(const QTextDocument& document) {
    int breaks = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        breaks += (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
    return breaks;
}

TEST(RtfDocumentTest, AFinalParOpensNoParagraph) {
    const std::string listTable = "{\\*\\listtable{\\list{\\listlevel\\levelnfc23}\\listid1}}"
                                  "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    const struct {
        std::string rtf;
        QStringList blocks;
        int pageBreaks;
    } cases[] = {
        {"{\\rtf1 a\\par}", {"a"}, 0},
        {"{\\rtf1 a\\par\\pard\\par}", {"a", ""}, 0},
        {"{\\rtf1 a\\page}", {"a"}, 0},
        {"{\\rtf1 a\\page b}", {"a", "b"}, 1},
        {"{\\rtf1\\pard\\pagebb a\\par}", {"a"}, 1},
        {"{\\rtf1" + listTable + "\\pard\\ls1 one\\par\\pard\\ls1 two\\par}", {"one", "two"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        EXPECT_EQ(ReadRtfDocument(c.rtf, document), 0u);
        EXPECT_EQ(BlockTexts(document).join('|').toStdString(), c.blocks.join('|').toStdString());
        EXPECT_EQ(PageBreaks(document), c.pageBreaks);
        if (QTextList* list = document.lastBlock().textList()) { EXPECT_EQ(list->count(), 2); }
    }
}

// Empty paragraphs at the end are written so that they are read back, and nothing more.
TEST(RtfDocumentTest, EmptyParagraphsAtTheEndAreWrittenAndReadBack) {
    for (const QString& text : {QString("Z\n"), QString("Z\n\n"), QString("\n"), QString("Z"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument document;
        document.setPlainText(text);
        const std::string written = WriteRtfDocument(document);
        QTextDocument back;
        EXPECT_EQ(ReadRtfDocument(written, back), 0u);
        EXPECT_EQ(BlockTexts(back), BlockTexts(document)) << written;
        EXPECT_EQ(WriteRtfDocument(back), written);
    }
}

// The vertical alignment of the run holding Text.
QTextCharFormat::VerticalAlignment AlignmentOf(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text) return it.fragment().charFormat().verticalAlignment();
    ADD_FAILURE() << text.toStdString();
    return QTextCharFormat::AlignNormal;
}

TEST(RtfDocumentTest, SubscriptSuperscriptAndLineSpacingAreReadAndWritten) {
    const std::string rtf = "{\\rtf1\\pard H{\\sub 2}O{\\super a}-{\\up6 b}-{\\dn4 c}-{\\super d\\nosupersub e}{\\up6 f\\up0 g}\\par"
                            "\\pard\\sl360\\slmult1 half\\par\\pard\\sl-300\\slmult0 exact\\par\\pard\\sl300 least\\par"
                            "\\pard single\\par}";
    QTextDocument once;
    ReadRtfDocument(rtf, once);
    const std::string written = WriteRtfDocument(once);
    QTextDocument twice;
    ReadRtfDocument(written, twice);
    for (const QTextDocument* document : {&once, &twice}) {
        SCOPED_TRACE(document == &once ? "read" : "written and read again");
        const struct {
            const char* text;
            QTextCharFormat::VerticalAlignment alignment;
        } runs[] = {
            {"H", QTextCharFormat::AlignNormal},      {"2", QTextCharFormat::AlignSubScript},
            {"a", QTextCharFormat::AlignSuperScript}, {"b", QTextCharFormat::AlignSuperScript},
            {"c", QTextCharFormat::AlignSubScript},   {"d", QTextCharFormat::AlignSuperScript},
            {"e", QTextCharFormat::AlignNormal},      {"f", QTextCharFormat::AlignSuperScript},
            {"g", QTextCharFormat::AlignNormal},
        };
        for (const auto& run : runs) EXPECT_EQ(AlignmentOf(*document, run.text), run.alignment) << run.text;
        QTextBlock block = document->begin().next();
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
        EXPECT_EQ(block.blockFormat().lineHeight(), 150);
        block = block.next();
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
        EXPECT_EQ(block.blockFormat().lineHeight(), 20);
        block = block.next();
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::MinimumHeight);
        EXPECT_EQ(block.blockFormat().lineHeight(), 20);
        EXPECT_EQ(block.next().blockFormat().lineHeightType(), QTextBlockFormat::SingleHeight);
    }
    EXPECT_NE(written.find("\\sl360\\slmult1{"), std::string::npos) << written;
}

// The link target of the run holding Text, empty when it has none.
QString LinkOf(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text)) return it.fragment().charFormat().anchorHref();
    ADD_FAILURE() << text.toStdString();
    return {};
}

TEST(RtfDocumentTest, LinkTargetsAreQuotedArgumentsOfTheirOwnField) {
    const std::string rtf =
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://a.example/?q=\\\\\"x\\\\\" y\" \\\\o \"tip\"}{\\fldrslt one}}"
        " {\\field{\\fldrslt two}} {\\field{\\*\\fldinst HYPERLINK \\\\l \"mark\"}{\\fldrslt three}}"
        " {\\field{\\*\\fldinst HYPERLINK http://b.example/ }{\\fldrslt four}}}";
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    EXPECT_EQ(LinkOf(document, "one").toStdString(), "http://a.example/?q=\"x\" y");
    EXPECT_EQ(LinkOf(document, "two").toStdString(), "") << "a field without an instruction is no link";
    EXPECT_EQ(LinkOf(document, "three").toStdString(), "#mark");
    EXPECT_EQ(LinkOf(document, "four").toStdString(), "http://b.example/");

    // Written, quotes and backslashes are escaped as in URLs: readers differ on \" in fields.
    QTextDocument again;
    const std::string written = WriteRtfDocument(document);
    EXPECT_NE(written.find("HYPERLINK \"http://a.example/?q=%22x%22 y\""), std::string::npos) << written;
    ReadRtfDocument(written, again);
    EXPECT_EQ(LinkOf(again, "one").toStdString(), "http://a.example/?q=%22x%22 y");
}

TEST(RtfDocumentTest, ListLevelsNumberThemselvesAndALeadingTableHasNoParagraphBefore) {
    QTextDocument document;
    document.setHtml("<table><tr><td>cell</td></tr></table><ol><li>one<ol><li>two</li></ol></li></ol>");
    const std::string written = WriteRtfDocument(document);
    EXPECT_NE(written.find("}\\trowd"), std::string::npos) << "the table opens the body: " << written;
    for (int level = 0; level < 9; ++level)
        EXPECT_NE(written.find("{\\leveltext\\'02\\'0" + std::to_string(level) + ".;}"), std::string::npos) << level;
    QTextDocument again;
    ReadRtfDocument(written, again);
    EXPECT_EQ(WriteRtfDocument(again), written);
}

// The table follows the paragraph before it with no empty one between, and that paragraph,
// empty or not, in a list or in a cell, keeps its format.
TEST(RtfDocumentTest, TheParagraphBeforeATableKeepsItsFormat) {
    const std::string table = "\\trowd\\cellx9000\\pard\\intbl cell\\cell\\row";
    const std::string listTable = "{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}}"
                                  "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    const struct {
        std::string rtf;
        std::string written; // what the writer says of the paragraph before the table
    } cases[] = {
        {"{\\rtf1\\pard\\li900 line\\par\\pard\\li900\\sb180\\sa180\\par" + table + "\\pard after\\par}",
         "\\pard\\li900\\sb180\\sa180\\par\\trowd"},
        {"{\\rtf1\\pard\\li900\\sb180\\sa180\\par" + table + "}", "\\pard\\li900\\sb180\\sa180\\par\\trowd"},
        {"{\\rtf1\\pard\\qc\\sb180 centred\\par" + table + "}", "\\pard\\qc\\sb180{centred}\\par\\trowd"},
        {"{\\rtf1" + listTable + "\\pard\\ls1 one\\par" + table + "}", "\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}{one}\\par\\trowd"},
        {"{\\rtf1" + listTable + "\\pard\\ls1 one\\par\\pard\\ls1\\par" + table + "}",
         "{one}\\par\\pard\\ls1\\ilvl0{\\listtext 2.\\tab}\\par\\trowd"},
        {"{\\rtf1\\trowd\\cellx9000\\pard\\intbl\\ri300 before\\par\\pard\\intbl\\itap2 in\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row}",
         "\\pard\\intbl\\ri300{before}\\par\\pard\\intbl\\itap2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument once;
        EXPECT_EQ(ReadRtfDocument(c.rtf, once), 0u);
        const std::string written = WriteRtfDocument(once);
        EXPECT_NE(written.find(c.written), std::string::npos) << written;
        QTextDocument twice;
        ReadRtfDocument(written, twice);
        EXPECT_EQ(WriteRtfDocument(twice), written);
    }
}

// Every paragraph stored beside a table shows, empty or not, and is written back; Qt's own
// blocks beside a table neither show nor are written.
TEST(RtfDocumentTest, EmptyParagraphsBesideATableShowAsStored) {
    const std::string table = "\\trowd\\cellx9000\\pard\\intbl cell\\cell\\row";
    const struct {
        std::string body;
        QStringList shown;
    } cases[] = {
        {"\\pard A\\par\\pard\\par" + table + "\\pard\\par\\pard B\\par", {"A", "", "[table]", "", "B"}},
        {"\\pard\\par" + table + "\\pard B\\par", {"", "[table]", "B"}},
        {"\\pard\\s6\\qc\\li900\\ri300\\sb75\\sa75\\box\\brdrs\\brdrw10\\par" + table, {"", "[table]"}},
        {table + "\\pard\\par" + table, {"[table]", "", "[table]"}},
        {"\\pard A\\par" + table + "\\pard B\\par", {"A", "[table]", "B"}},
        {table + "\\pard B\\par", {"[table]", "B"}},
        // Other programs end a final table with an empty paragraph, which does not show; an
        // empty line after it is followed by a \pard.
        {"\\pard A\\par" + table + "\\pard\\par", {"A", "[table]"}},
        {"\\pard A\\par" + table + "\\pard", {"A", "[table]"}},
        {"\\pard A\\par" + table + "\\pard\\qc\\par\\pard", {"A", "[table]", ""}},
        {"\\pard A\\par" + table + "\\pard\\par\\pard\\par", {"A", "[table]", "", ""}},
    };
    for (const auto& c : cases) {
        const std::string rtf = "{\\rtf1" + c.body + "}";
        SCOPED_TRACE(rtf);
        QTextDocument once;
        ReadRtfDocument(rtf, once);
        once.setTextWidth(400);
        EXPECT_EQ(test::ShownLines(once), c.shown);
        const std::string written = WriteRtfDocument(once);
        QTextDocument twice;
        ReadRtfDocument(written, twice);
        twice.setTextWidth(400);
        EXPECT_EQ(test::ShownLines(twice), c.shown) << written;
        EXPECT_EQ(WriteRtfDocument(twice), written);
    }
    // In a cell alike: the empty paragraph before a table inside it is kept.
    const std::string cell = "{\\rtf1\\trowd\\cellx9000\\pard\\intbl A\\par\\pard\\intbl\\par\\pard\\intbl\\itap2 in\\nestcell"
                             "{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row}";
    QTextDocument nested;
    ReadRtfDocument(cell, nested);
    const std::string written = WriteRtfDocument(nested);
    EXPECT_NE(written.find("{A}\\par\\pard\\intbl\\par\\pard\\intbl\\itap2"), std::string::npos) << written;
}

// The first picture of the document and the size it is shown at.
std::pair<QImage, QSizeF> FirstPicture(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                return {document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>(),
                        QSizeF(format.width(), format.height())};
            }
    return {};
}

std::string HexOf(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

TEST(RtfDocumentTest, PngJpegAndDeviceIndependentBitmapsShow) {
    const QByteArray png = test::PngFile(3, 2, Qt::red), jpeg = test::JpegFile(3, 2, Qt::red);
    // A 1 x 1 bitmap of 24 bits: its header, then one blue pixel padded to four bytes.
    const QByteArray dib = QByteArray::fromHex("28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                                               "ff000000");
    const struct {
        const char* kind;
        std::string data;
        QSize size;
        QColor colour;
    } cases[] = {
        {"pngblip", HexOf(png), {3, 2}, Qt::red},
        {"jpegblip", HexOf(jpeg), {3, 2}, QColor()},
        {"dibitmap0", HexOf(dib), {1, 1}, Qt::blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QTextDocument document;
        const std::string rtf = "{\\rtf1{\\pict\\" + std::string(c.kind) + "\\picwgoal600\\pichgoal300 " + c.data + "}}";
        EXPECT_EQ(ReadRtfDocument(rtf, document), 0u);
        const auto [image, shown] = FirstPicture(document);
        EXPECT_EQ(image.size(), c.size);
        if (c.colour.isValid()) {
            EXPECT_EQ(image.pixelColor(0, 0), c.colour);
        }
        EXPECT_EQ(shown, QSizeF(40, 20)) << "the goal size in twips";
    }
}

// Text other programs write around the body's own: a floating picture comes in as an inline one,
// a MACROBUTTON field shows its text, notes go to the end after their marks, and what is left
// out is named.
TEST(RtfDocumentTest, WhatOtherProgramsWriteAroundTheTextComesInOrIsNamed) {
    const std::string pict = "{\\pict\\pngblip\\picwgoal600\\pichgoal300 " + HexOf(test::PngFile(3, 2, Qt::red)) + "}";
    const QString box(QChar::ObjectReplacementCharacter);
    const struct {
        const char* name;
        std::string rtf;
        QStringList blocks;
        uint32_t problems;
    } cases[] = {
        {"floating picture",
         "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fillBlip}{\\sv " + pict +
             "}}{\\sp{\\sn pib}{\\sv " + pict + "}}}}b}",
         {"a" + box + "b"}, 0},
        {"the shape's picture, not its result's",
         "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict + "}}}{\\shprslt " + pict + " copy}}}", {box}, 0},
        {"a shape without a picture shows its result, not its text box",
         "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt box}}{\\shprslt result}}}",
         {"result"}, 0},
        {"picture group of shapes", "{\\rtf1{\\shpgrp{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv " + pict + "}}}}}}", {box}, 0},
        {"macro button", "{\\rtf1 Dear {\\field{\\*\\fldinst MACROBUTTON  None Sender name}} end}", {"Dear Sender name end"}, 0},
        {"macro button with a result",
         "{\\rtf1{\\field{\\*\\fldinst MACROBUTTON Go click}{\\fldrslt shown}}}", {"shown"}, 0},
        {"other fields show only their result",
         "{\\rtf1 a{\\field{\\*\\fldinst PAGE}}{\\field{\\*\\fldinst MACROBUTTONS x y}}b}", {"ab"}, 0},
        {"footnote and endnote",
         "{\\rtf1\\aftnnrlc Note{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain{\\tab Foot {\\b words}}\\par second}}}"
         " and{{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn\\pard\\plain{\\tab End{\\pict\\pngblip 00}"
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}}}}"
         " more{\\super \\chftn{\\*\\footnote \\chftn\\tab Two}}\\par}",
         {"Note1 andi more2", "1\tFoot words", "second", "i\tEnd7", "2\tTwo"}, rpNotes},
        {"notes numbered otherwise",
         "{\\rtf1\\sftnnauc\\ftnstart3\\aftnnar x{\\chftn{\\footnote\\ftnalt\\chftn a}}{\\chftn{\\footnote\\chftn b}}}",
         {"x1C", "1a", "Cb"}, rpNotes},
        {"a note with a mark of its own", "{\\rtf1 x{\\super *}{\\*\\footnote {\\super *} note}}", {"x*", "* note"}, rpNotes},
        {"headers, footers and comments",
         "{\\rtf1{\\header h}{\\headerf hf}{\\footerl f}x{\\*\\atnid A}{\\*\\atnauthor B}\\chatn{\\*\\annotation c}y}",
         {"xy"}, rpHeaders | rpFooters | rpComments},
        {"only headers", "{\\rtf1{\\headerr h}x}", {"x"}, rpHeaders},
        {"a table inside a table in a note",
         "{\\rtf1 x{\\chftn{\\footnote\\chftn\\intbl\\itap2 a\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx900"
         "\\nestrow}{\\nonesttables\\par}\\itap1 c\\cell\\row}}}",
         {"x1", "1a", "b", "c"}, rpNotes},
        {"a comment in a note", "{\\rtf1 x{\\chftn{\\footnote\\chftn a{\\*\\atnid A}\\chatn{\\*\\annotation c} b}}}",
         {"x1", "1a b"}, rpNotes | rpComments},
        {"a field inside a macro button's text shows its result",
         "{\\rtf1 x{\\field{\\*\\fldinst MACROBUTTON m {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} of {\\field{\\*\\fldinst NUMPAGES}}}} y}",
         {"x3 of y"}, 0},
        {"a macro button inside another field's result shows once",
         "{\\rtf1 x{\\field{\\*\\fldinst MACROBUTTON m a}{\\fldrslt {\\field{\\*\\fldinst MACROBUTTON n b}}}} y}", {"xb y"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        EXPECT_EQ(ReadRtfDocument(c.rtf, document), c.problems);
        EXPECT_EQ(BlockTexts(document), c.blocks);
    }

    QTextDocument floating;
    ReadRtfDocument(cases[0].rtf, floating);
    const auto [image, shown] = FirstPicture(floating);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown, QSizeF(40, 20));
    QTextDocument notes;
    ReadRtfDocument(cases[7].rtf, notes);
    const QTextBlock first = notes.begin();
    for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it)
        EXPECT_EQ(it.fragment().charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript,
                  it.fragment().text() == "1" || it.fragment().text() == "i" || it.fragment().text() == "2")
            << it.fragment().text().toStdString();
}

// Qt numbers every list from 1: a list that starts elsewhere shows its numbers, and writes them
// back.
TEST(RtfDocumentTest, AListKeepsTheNumberItStartsAt) {
    const std::string listTable =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat5{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc2\\levelstartat3{\\leveltext \\'02\\'01.;}}\\listid7}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat1\\listid8}}}"
        "{\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}";
    const struct {
        const char* name;
        std::string rtf;
        QStringList blocks;
    } cases[] = {
        {"list table",
         "{\\rtf1" + listTable + "{\\listtext 5.\\tab}\\ls1 fifth\\par\\ls1 {\\b sixth}\\par\\ls1\\ilvl1 nested\\par"
         "\\pard\\ls2 one\\par}",
         {"5.\tfifth", "6.\tsixth", "iii.\tnested", "one"}},
        {"old numbering", "{\\rtf1{\\pn\\pnlvlbody\\pnucltr\\pnstart3}c\\par{\\pn\\pnlvlbody\\pnucltr\\pnstart3}d\\par}",
         {"C.\tc", "D.\td"}},
        {"bullets have no number", "{\\rtf1{\\pn\\pnlvlblt\\pnstart4}dot\\par}", {"dot"}},
        {"the largest start", "{\\rtf1{\\pn\\pndec\\pnstart2147483647}a\\par{\\pn\\pndec\\pnstart2147483647}b\\par}",
         {"32767.\ta", "32768.\tb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        EXPECT_EQ(ReadRtfDocument(c.rtf, document), 0u);
        EXPECT_EQ(BlockTexts(document), c.blocks);
        QTextDocument again;
        ReadRtfDocument(WriteRtfDocument(document), again);
        EXPECT_EQ(BlockTexts(again), c.blocks);
    }
    QTextDocument document;
    ReadRtfDocument(cases[0].rtf, document);
    const QTextBlock fifth = document.begin();
    EXPECT_EQ(fifth.textList(), nullptr);
    EXPECT_EQ(fifth.blockFormat().indent(), 1);
    EXPECT_EQ(fifth.next().next().blockFormat().indent(), 2);
    ASSERT_NE(fifth.next().next().next().textList(), nullptr) << "a list from 1 is Qt's";
    EXPECT_EQ(fifth.next().begin().fragment().charFormat().fontWeight(), QFont::Bold) << "the number in the item's format";
    QTextDocument pictured;
    ReadRtfDocument("{\\rtf1" + listTable + "\\ls1 {\\pict\\wmetafile8 00} x\\par}", pictured);
    const QTextFragment number = pictured.begin().begin().fragment();
    EXPECT_EQ(number.text(), "5.\t");
    EXPECT_FALSE(number.charFormat().isImageFormat()) << "the number of an item that starts with a picture is text";
}

// PNG, JPEG or bitmap data that does not decode: a stored body keeps the picture as an empty
// box and writes its group back as it came; content brought in leaves it out and keeps its
// text. A metafile, which is never decoded, comes in either way.
TEST(RtfDocumentTest, APictureThatDoesNotDecodeIsKeptInABodyAndLeftOutOfContentBroughtIn) {
    const QByteArray png = test::PngFile(60, 40, Qt::red);
    const std::string garbage = HexOf(QByteArray("garbage, no picture at all, garbage, no picture at all"));
    const struct {
        const char* name;
        std::string group;
        bool decodes;
    } cases[] = {
        {"a truncated PNG", "\\pngblip " + HexOf(png.left(png.size() / 2)), false},
        {"garbage as PNG", "\\pngblip " + garbage, false},
        {"garbage as JPEG", "\\jpegblip " + garbage, false},
        {"garbage as a bitmap", "\\dibitmap0 " + garbage, false},
        {"a metafile", "\\wmetafile8 " + garbage, true},
    };
    for (const auto& c : cases)
        for (const TBrokenPictures broken : {TBrokenPictures::Kept, TBrokenPictures::LeftOut}) {
            SCOPED_TRACE(std::string(c.name) + (broken == TBrokenPictures::Kept ? ", kept" : ", left out"));
            const bool shown = c.decodes || broken == TBrokenPictures::Kept;
            QTextDocument document;
            EXPECT_EQ(ReadRtfDocument("{\\rtf1 before {\\pict" + c.group + "} after\\par}", document, broken), uint32_t(rpPicture));
            EXPECT_EQ(document.toPlainText(), shown ? QString("before ") + QChar(0xFFFC) + " after" : "before  after");
            std::string written = WriteRtfDocument(document);
            std::erase_if(written, [](char character) { return character == '\r' || character == '\n'; });
            EXPECT_EQ(written.find(c.group.substr(c.group.find(' ') + 1)) != std::string::npos, shown) << "the data as it came";
        }
}

// A picture that does not show is an empty box of its size. A few bytes ask for a large box and
// a file for many: boxes take a bit a pixel, and those of a size share one image.
TEST(RtfDocumentTest, EmptyBoxesOfASizeShareOneImage) {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 3; ++i) rtf += "{\\pict\\wmetafile8\\picwgoal60000\\pichgoal30000 00}";
    rtf += "{\\pict\\wmetafile8\\picwgoal45\\pichgoal30 00}}";
    QTextDocument document;
    EXPECT_EQ(ReadRtfDocument(rtf, document), uint32_t(rpPicture));
    std::vector<QImage> images;
    for (const TPicture& picture : Pictures(document)) images.push_back(PictureImage(document, picture.Format));
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].size(), QSize(4000, 2000));
    EXPECT_EQ(images[0].depth(), 1);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(images[i].constBits(), images[0].constBits()) << i;
    const QImage& small = images[3];
    ASSERT_EQ(small.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(small.pixelColor(x, y), QColor(Qt::gray)) << x << "," << y << ": the border";
    EXPECT_EQ(images[0].pixelColor(2000, 1000), QColor(Qt::white));
    EXPECT_EQ(images[0].pixelColor(3999, 1999), QColor(Qt::gray));
}

// The table inside a cell, and the text of that cell after it.
QTextTable* NestedTable(const QTextTableCell& cell) {
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
        if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) return table;
    return nullptr;
}

QString CellText(const QTextTableCell& cell) {
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// A table inside a cell as word processors write it: the inner rows' definitions come
// after their cells, and a fallback group for readers without nesting.
TEST(RtfDocumentTest, ATableInsideACellIsATableAgainAndWritesBackTheSame) {
    const std::string rtf =
        "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl outer\\cell"
        "\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap2 in3\\nestcell\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx500\\clmrg\\cellx900\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap1 tail\\cell\\row\\pard after\\par}";
    QTextDocument document;
    EXPECT_EQ(ReadRtfDocument(rtf, document), 0u);
    QTextTable* table = FirstTable(document);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(CellText(table->cellAt(0, 0)), "outer");
    QTextTable* inner = NestedTable(table->cellAt(0, 1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->rows(), 2);
    EXPECT_EQ(inner->columns(), 2);
    EXPECT_EQ(CellText(inner->cellAt(0, 0)), "in1");
    EXPECT_EQ(CellText(inner->cellAt(0, 1)), "in2");
    EXPECT_EQ(CellText(inner->cellAt(1, 0)), "in3");
    EXPECT_EQ(inner->cellAt(1, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 1).lastCursorPosition().block().text(), "tail");
    EXPECT_EQ(BlockTexts(document), (QStringList{"", "after"})) << "the table opens the document";

    const std::string written = WriteRtfDocument(document);
    QTextDocument again;
    EXPECT_EQ(ReadRtfDocument(written, again), 0u);
    EXPECT_EQ(test::ShapeOf(again), test::ShapeOf(document));
    EXPECT_EQ(WriteRtfDocument(again), written);
}

// The cell edges of RTF, each row's ended by "nestrow" or "row".
std::string CellEdges(const std::string& rtf) {
    std::string edges;
    for (size_t at = rtf.find('\\'); at != std::string::npos; at = rtf.find('\\', at + 1)) {
        if (rtf.compare(at, 6, "\\cellx") == 0) edges += std::to_string(std::stoi(rtf.substr(at + 6))) + " ";
        if (rtf.compare(at, 8, "\\nestrow") == 0) edges += "nestrow ";
        if (rtf.compare(at, 4, "\\row") == 0 && !std::isalpha(static_cast<unsigned char>(rtf[at + 4]))) edges += "row ";
    }
    return edges;
}

// A table inside a cell is as wide as the cell, its edges counted from the cell's left, as
// LibreOffice reads them.
TEST(RtfDocumentTest, ATableInsideACellSpansTheCellsWidth) {
    const struct {
        const char* name;
        QString html;
        std::string edges;
    } cases[] = {
        {"a 2 x 2 table in the middle of three cells",
         "<table><tr><td>left</td><td><table><tr><td>a1</td><td>a2</td></tr><tr><td>b1</td><td>b2</td></tr></table>"
         "tail</td><td>right</td></tr></table>",
         "3000 6000 9000 1500 3000 nestrow 1500 3000 nestrow row "},
        {"a table in a cell wider than one column",
         "<table><tr><td colspan=2><table><tr><td>in</td><td>in</td><td>in</td></tr></table></td><td>x</td></tr>"
         "<tr><td>1</td><td>2</td><td>3</td></tr></table>",
         "3000 6000 9000 2000 4000 6000 nestrow row 3000 6000 9000 row "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setHtml(c.html);
        const std::string written = WriteRtfDocument(document);
        EXPECT_EQ(CellEdges(written), c.edges);
        QTextDocument again;
        EXPECT_EQ(ReadRtfDocument(written, again), 0u);
        EXPECT_EQ(test::ShapeOf(again), test::ShapeOf(document));
        EXPECT_EQ(WriteRtfDocument(again), written);
    }
}

// Rows that span columns before the row that shows the inner edges, as LibreOffice writes
// spanned header rows.
TEST(RtfDocumentTest, CellsArePlacedOnAllTheTablesEdges) {
    const std::string rtf =
        "{\\rtf1\\trowd\\cellx4000\\pard\\intbl head\\cell\\row"
        "\\trowd\\cellx3000\\cellx4000\\pard\\intbl x\\cell y\\cell\\row"
        "\\trowd\\cellx1000\\cellx3000\\cellx4000\\pard\\intbl p\\cell q\\cell r\\cell\\row\\pard after\\par}";
    QTextDocument document;
    EXPECT_EQ(ReadRtfDocument(rtf, document), 0u);
    EXPECT_EQ(test::ShapeOf(document).tables, (QStringList{"3 x 3", "0,0:1 x 3", "1,0:1 x 2"}));
    ASSERT_NE(FirstTable(document), nullptr);
    const struct {
        int row, column;
        const char* text;
    } cells[] = {{0, 0, "head"}, {1, 0, "x"}, {1, 2, "y"}, {2, 0, "p"}, {2, 1, "q"}, {2, 2, "r"}};
    for (const auto& c : cells) EXPECT_EQ(CellText(FirstTable(document)->cellAt(c.row, c.column)).toStdString(), c.text);
    EXPECT_EQ(BlockTexts(document), (QStringList{"", "after"}));
}

// Qt lays a table at nesting depth d out 2^d times: the sum over a body's tables, its layout's
// work, stays within the body's size however deep the RTF nests them.
int TableLayoutWork(QTextFrame* frame, int depth) {
    int work = 0;
    for (QTextFrame* child : frame->childFrames()) {
        const bool table = qobject_cast<QTextTable*>(child);
        work += (table ? 1 << (depth + 1) : 0) + TableLayoutWork(child, depth + (table ? 1 : 0));
    }
    return work;
}

TEST(RtfDocumentTest, TheLayoutOfNestedTablesCostsInProportionToTheBody) {
    std::string rtf = "{\\rtf1";
    for (int i = 0; i < 10; ++i) rtf += "\\pard\\intbl\\itap16 x\\par\\pard y\\par";
    rtf += "}";
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    EXPECT_EQ(document.toPlainText().count('x'), 10);
    EXPECT_EQ(document.toPlainText().count('y'), 10);
    EXPECT_LE(TableLayoutWork(document.rootFrame(), 0), int(rtf.size()));
}

// Depth is bounded: deeper tables fill the cells of the deepest one.
TEST(RtfDocumentTest, TablesNestedBeyondTheLimitStayInTheDeepest) {
    std::string rtf = "{\\rtf1";
    for (int depth = 1; depth <= 40; ++depth)
        rtf += "\\pard\\intbl\\itap" + std::to_string(depth) + " d" + std::to_string(depth) + (depth == 1 ? "\\cell" : "\\nestcell");
    rtf += "\\pard\\itap1000000000 x\\nestcell\\pard end\\par}";
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    int depth = 0;
    for (QTextTable* table = FirstTable(document); table; ++depth) {
        QTextTable* inner = nullptr;
        for (int column = 0; column < table->columns() && !inner; ++column) inner = NestedTable(table->cellAt(0, column));
        table = inner;
    }
    EXPECT_EQ(depth, 4);
    EXPECT_TRUE(BlockTexts(document).contains("end"));
}

} // namespace
} // namespace zk::dokrano
