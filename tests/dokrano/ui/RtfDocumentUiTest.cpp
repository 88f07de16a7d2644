#include "dokrano/ui/RtfDocument.h"

#include "dokrano/RtfReader.h"
#include "DocumentShape.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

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
                           QString("new page ") + QChar(QChar::ObjectReplacementCharacter) + "link", "raw При bytes", ""}));

    const QTextBlock first = document.begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.blockFormat().intProperty(ParagraphStyleProperty), 2);
    EXPECT_EQ(document.property(RtfStylesProperty).toMap().value("2").toString(), "Heading Two");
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

} // namespace
} // namespace zk::dokrano
