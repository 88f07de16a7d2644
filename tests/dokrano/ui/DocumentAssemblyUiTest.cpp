#include "dokrano/ui/DocumentAssembly.h"

#include "common/CodePage.h"
#include "dokrano/ui/RtfDocument.h"

#include "DocumentShape.h"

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
    EXPECT_EQ(Blocks(document),
              Lines({"Техническое задание на разработку программы \"N\"|18bc", "|18b", "|18b", "|18b",
                           "Содержание|18b", "|18b", "1. Верх|12", "1.1. Второй|12", "1.1.1. Третий|12",
                           "1.1.1.1. Глубже|12", "1.1.1.1.1. Пятый|12", "2. Конец|12", "|18b", "|18b", "|18b",
                           "1. Верх|24b", "|12", "первый|", "второй|", "|12",
                           "1.1. Второй|18b", "|12", "|12", "[1 x 2]", "|", "после|", "|12",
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

} // namespace
} // namespace zk::dokrano
