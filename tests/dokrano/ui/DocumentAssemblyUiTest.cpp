#include "dokrano/ui/DocumentAssembly.h"

#include "common/CodePage.h"
#include "dokrano/ui/ItemExport.h"
#include "dokrano/ui/Paginator.h"
#include "dokrano/ui/RtfDocument.h"

#include "DocumentShape.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace zk::dokrano {
namespace {

std::string Cp(const char* utf8) { return CodePage::FromUtf8(utf8); }

TDocumentItem Item(const char* title, std::string body = {}) {
    TDocumentItem item;
    item.Title = Cp(title);
    item.Body = std::move(body);
    return item;
}

std::string BodyRtf(const QString& html, const QImage& picture = {}) {
    QTextDocument document;
    if (!picture.isNull()) document.addResource(QTextDocument::ImageResource, QUrl("p.png"), picture);
    document.setHtml(html);
    return WriteRtfDocument(document);
}

// Each paragraph outside tables as "text|size[b][c]" (no size where the body gives none), a table as "[rows x columns]", one a line.
QString Blocks(const QTextDocument& document) {
    QStringList blocks;
    const QTextTable* last = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (const QTextTable* table = QTextCursor(block).currentTable()) {
            if (table != last) blocks << QString("[%1 x %2]").arg(table->rows()).arg(table->columns());
            last = table;
            continue;
        }
        const QTextCharFormat format = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
        QString tag = format.fontPointSize() > 0 ? QString::number(format.fontPointSize()) : QString();
        if (format.fontWeight() >= QFont::Bold) tag += "b";
        if (block.blockFormat().alignment() & Qt::AlignHCenter) tag += "c";
        blocks << block.text() + "|" + tag;
    }
    return blocks.join(QChar(10));
}

QString Lines(const QStringList& lines) { return lines.join('\n'); }

class TRecorder final : public IAssemblyProgress {
public:
    void Start(int steps) override { log << QString("start %1").arg(steps); }
    void Stage(const QString& text) override { log << text; }
    void Step(const QString& heading) override { log << "step " + heading; }
    QStringList log;
};

TEST(DocumentAssemblyTest, OneItemWithoutBodyGivesTitleContentsAndHeading) {
    TDocumentTree tree;
    tree.Items().push_back(Item("Введение"));
    QTextDocument document;
    TRecorder progress;
    AssembleDocument(tree, AssembledName("/home/u/Проект.dk"), document, &progress);
    EXPECT_EQ(Blocks(document), Lines({
                                    "Техническое задание на разработку программы \"Проект\"|18bc",
                                    "|18b", "|18b", "|18b", "Содержание|18b", "|18b",
                                    "1. Введение|12",
                                    "|18b", "|18b", "|18b",
                                    "1. Введение|24b", "|12", "|12", "|12",
                                }));
    EXPECT_EQ(progress.log, (QStringList{"start 2", "Создание ДК...", "step 1. Введение", "Создание содержания...",
                                         "step 1. Введение"}));
}

TEST(DocumentAssemblyTest, HeadingsFollowTheLevelsAndBodiesKeepTablesAndPictures) {
    QImage red(6, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(5, 5, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    TDocumentItem top = Item("Верх", BodyRtf("<p>первый</p><p>второй</p>"));
    TDocumentItem second = Item("Второй", BodyRtf("<table><tr><td>a</td><td>b</td></tr></table><p>после</p>", red));
    TDocumentItem third = Item("Третий", BodyRtf("<p><img src='p.png' width=6 height=3> с рисунком</p>", red));
    TDocumentItem deep = Item("Глубже");
    TDocumentItem fifth = Item("Пятый", BodyRtf("<p><img src='p.png'></p>", blue));
    deep.Children.push_back(fifth);
    third.Children.push_back(deep);
    second.Children.push_back(third);
    top.Children.push_back(second);
    TDocumentTree tree;
    tree.Items().push_back(top);
    tree.Items().push_back(Item("Конец", BodyRtf("<p>конец</p>")));

    QTextDocument document;
    AssembleDocument(tree, "N", document);
    const QString picture(QChar::ObjectReplacementCharacter);
    // The blank line before a table has a block of its own beside the one Qt keeps there.
    EXPECT_EQ(Blocks(document),
              Lines({"Техническое задание на разработку программы \"N\"|18bc", "|18b", "|18b", "|18b",
                           "Содержание|18b", "|18b", "1. Верх|12", "1.1. Второй|12", "1.1.1. Третий|12",
                           "1.1.1.1. Глубже|12", "1.1.1.1.1. Пятый|12", "2. Конец|12", "|18b", "|18b", "|18b",
                           "1. Верх|24b", "|12", "первый|", "второй|", "|12",
                           "1.1. Второй|18b", "|12", "|12", "[1 x 2]", "после|", "|12",
                           "1.1.1. Третий|13b", "|12", picture + " с рисунком|", "|12",
                           "1.1.1.1. Глубже|10b", "|12", "|12", "|12",
                           "1.1.1.1.1. Пятый|12", "|12", picture + "|", "|12",
                           "2. Конец|24b", "|12", "конец|", "|12"}));

    // Both bodies called their picture dkpict:1; each keeps its own.
    QList<QSize> sizes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                sizes << document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size();
            }
    EXPECT_EQ(sizes, (QList<QSize>{QSize(6, 3), QSize(5, 5)}));
    EXPECT_FALSE(document.isUndoAvailable());
}

TEST(DocumentAssemblyTest, AJpegPictureStaysJpegInEveryExport) {
    const QByteArray jpeg = test::JpegFile(12, 9, Qt::darkCyan);
    TDocumentTree tree;
    tree.Items().push_back(Item("Фото", "{\\rtf1{\\pict\\jpegblip\\picw12\\pich9\\picwgoal180\\pichgoal135 " +
                                            jpeg.toHex().toStdString() + "}}"));
    QTextDocument document;
    AssembleDocument(tree, "N", document);
    const std::filesystem::path dir = test::FreshTestFolder();
    ExportDocument(document, TExportKind::Rtf, dir / "out.rtf");
    ExportDocument(document, TExportKind::HtmlCss, dir / "out.html");
    std::string rtf = test::ReadFileBytes(dir / "out.rtf");
    std::erase(rtf, '\n');
    EXPECT_NE(rtf.find("{\\pict\\jpegblip\\picw12\\pich9\\picwgoal180\\pichgoal135" + jpeg.toHex().toStdString() + "}"),
              std::string::npos);
    EXPECT_NE(test::ReadFileBytes(dir / "out.html").find("<img src=\"img1.jpg\" width=\"12\" height=\"9\""),
              std::string::npos);
    EXPECT_TRUE(test::ReadFileBytes(dir / "img1.jpg") == jpeg.toStdString());
}

// What the assembled RTF says from a body's heading to the end, for one item with that body.
std::string AssembledBody(const std::string& body, QStringList* failures = nullptr) {
    TDocumentTree tree;
    tree.Items().push_back(Item("Item", body));
    QTextDocument document;
    const QStringList failed = AssembleDocument(tree, "N", document);
    if (failures) *failures = failed;
    const std::string rtf = WriteRtfDocument(document);
    const std::string heading = "{\\f0\\fs48\\b\\cf1 1. Item}";
    const size_t at = rtf.rfind(heading);
    return at == std::string::npos ? rtf : rtf.substr(at + heading.size());
}

// A body's first paragraph keeps its format; a table or list it starts with follows the
// blank line after the heading directly; a body that does not load is told by its item.
TEST(DocumentAssemblyTest, BodiesKeepTheFormatOfTheirFirstParagraph) {
    const std::string fonts = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}";
    const std::string listTable = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
                                  "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    const struct {
        const char* name;
        std::string body;
        std::string assembled; // after the heading
    } cases[] = {
        {"centred", fonts + "\\pard\\qc Centre\\par\\pard plain\\par}", "\\par\\pard\\par\\pard\\qc{Centre}\\par\\pard{plain}\\par\\pard\\par}"},
        {"indented", fonts + "\\pard\\li1440\\ri4000\\fi720 Indented\\par}", "\\par\\pard\\par\\pard\\li1440\\ri4000\\fi720{Indented}\\par\\pard\\par}"},
        {"spaced", fonts + "\\pard\\sb240\\sa1440 Spaced\\par}", "\\par\\pard\\par\\pard\\sb240\\sa1440{Spaced}\\par\\pard\\par}"},
        {"table", fonts + "\\trowd\\cellx3000\\pard\\intbl cell\\cell\\row\\pard after\\par}",
         "\\par\\pard\\par\\trowd\\trgaph45\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr"
         "\\brdrs\\brdrw10\\cellx10205\\pard\\intbl{cell}\\cell\\row\\pard{after}\\par\\pard\\par}"},
        {"list", fonts + listTable + "\\pard\\ls1 one\\par\\pard\\ls1 two\\par}",
         "\\par\\pard\\par\\pard\\ls1\\ilvl0{\\listtext\\'95\\tab}{one}\\par\\pard\\ls1\\ilvl0{\\listtext\\'95\\tab}{two}\\par\\pard\\par}"},
        {"list around a paragraph", fonts + listTable + "\\pard\\ls1 one\\par\\pard mid\\par\\pard\\ls1 two\\par}",
         "\\par\\pard\\par\\pard\\ls1\\ilvl0{\\listtext\\'95\\tab}{one}\\par\\pard{mid}\\par\\pard\\ls1\\ilvl0{\\listtext\\'95\\tab}{two}"
         "\\par\\pard\\par}"},
        {"unmarked font", fonts + "unmarked\\par}", "\\par\\pard\\par\\pard{unmarked}\\par\\pard\\par}"},
        {"empty framed paragraph before a table",
         fonts + "{\\stylesheet{\\s6 Framed;}}\\pard\\s6\\qc\\li900\\ri300\\sb75\\sa75\\box\\brdrs\\brdrw10\\par"
                 "\\trowd\\cellx3000\\pard\\intbl cell\\cell\\row}",
         "\\par\\pard\\par\\pard\\s6\\qc\\li900\\ri300\\sb75\\sa75\\box\\brdrs\\brdrw10\\par\\trowd\\trgaph45\\clbrdrt\\brdrs"
         "\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx10205\\pard\\intbl{cell}\\cell\\row\\pard\\par\\pard}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList failures;
        EXPECT_EQ(AssembledBody(c.body, &failures), c.assembled);
        EXPECT_EQ(failures, QStringList());
    }

    // Unmarked text is the target's "Normal text", the page A4 with the print margins.
    const std::string rtf = [] {
        TDocumentTree tree;
        QTextDocument document;
        AssembleDocument(tree, "N", document);
        return WriteRtfDocument(document);
    }();
    EXPECT_NE(rtf.find("\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl1134\\margr567\\margt567\\margb1134"), std::string::npos) << rtf;

    for (const std::string& broken : {std::string("\xcf\xf0\xe8\xe2\xe5\xf2 plain text"), fonts + "{cut\\par"}) {
        QStringList failures;
        AssembledBody(broken, &failures);
        EXPECT_EQ(failures, QStringList{"Ошибка загрузки: 1. Item"}) << broken;
    }
}

} // namespace
} // namespace zk::dokrano
