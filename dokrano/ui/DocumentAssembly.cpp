#include "DocumentAssembly.h"

#include "AssemblyStyles.h"
#include "Paginator.h"
#include "Pictures.h"
#include "RtfDocument.h"
#include "common/CodePage.h"
#include "dokrano/RtfReader.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QUrl>

#include <vector>

namespace zk::dokrano {

namespace {

struct THeading {
    QString text;
    TAssemblyStyle style;
};

// Every item's numbered title and heading style, in tree order.
void Headings(const std::vector<TDocumentItem>& items, TItemPath& path, std::vector<THeading>& out,
              std::vector<const TDocumentItem*>& records) {
    for (size_t i = 0; i < items.size(); ++i) {
        path.push_back(i);
        out.push_back({QString::fromStdString(CodePage::ToUtf8(ItemNumberTitle(path, items[i].Title))),
                       HeadingStyle(path.size() - 1)});
        records.push_back(&items[i]);
        Headings(items[i].Children, path, out, records);
        path.pop_back();
    }
}

QTextCharFormat NormalText() {
    QTextCharFormat format;
    format.setFont(NormalTextFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}

// Each body names its pictures from 1; in the finished document every picture gets a name of
// its own.
class TPictureNames {
public:
    explicit TPictureNames(QTextDocument& target) : target_(target) {}

    void Rename(QTextDocument& body) {
        for (TPicture& picture : Pictures(body)) {
            const QString name = QStringLiteral("dkpict:a%1").arg(++count_);
            target_.addResource(QTextDocument::ImageResource, QUrl(name),
                                body.resource(QTextDocument::ImageResource, QUrl(picture.Format.name())));
            picture.Format.setName(name);
            SetPictureFormat(body, picture.Position, picture.Format);
        }
    }

private:
    QTextDocument& target_;
    int count_ = 0;
};

// Sets Body in after the blank line the cursor ends. A table the body starts with follows
// that line, which keeps a block of its own so that it shows. Otherwise the body goes into a
// new paragraph, which Qt gives its first paragraph's text but not its format (or puts a list
// the body starts with after it); the first paragraph takes its place here, with its own
// format and list.
void InsertBody(QTextCursor& cursor, const QTextDocument& body, const QTextCharFormat& normal) {
    if (HiddenBesideTable(body.begin())) {
        const int blank = cursor.block().position();
        cursor.insertFragment(QTextDocumentFragment(&body));
        ShowBesideTable(cursor.document()->findBlock(blank), TTableSide::After);
        return;
    }
    cursor.insertBlock(QTextBlockFormat(), normal);
    const int start = cursor.position();
    const int blocks = cursor.document()->blockCount();
    cursor.insertFragment(QTextDocumentFragment(&body));
    QTextCursor first(cursor.document());
    first.setPosition(start);
    if (cursor.document()->blockCount() - blocks == body.blockCount()) first.deleteChar();
    const QTextBlock source = body.begin();
    QTextBlockFormat format = source.blockFormat();
    format.clearProperty(QTextFormat::ObjectIndex);
    first.setBlockFormat(format);
    first.setBlockCharFormat(source.charFormat());
    const QTextList* list = source.textList();
    if (!list) return;
    // The list's other items went in as a list of their own (the body's text lies from Start
    // on), which the first joins.
    if (list->count() > 1) {
        if (QTextList* copied = cursor.document()->findBlock(start + list->item(1).position()).textList()) {
            copied->add(first.block());
            return;
        }
    }
    first.createList(list->format());
}

QPageLayout AssembledPage() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(LeftMarginMm, TopMarginMm, RightMarginMm, BottomMarginMm), QPageLayout::Millimeter);
}

} // namespace

QString LoadFailure(const QString& heading) { return QStringLiteral("Ошибка загрузки: ") + heading; }

QString AssembledName(const QString& file) { return QFileInfo(file).completeBaseName(); }

QString AssembledTitle(const QString& name) {
    return QStringLiteral("Техническое задание на разработку программы \"") + name + QStringLiteral("\"");
}

QStringList AssembleDocument(const TDocumentTree& tree, const QString& name, QTextDocument& target,
                             IAssemblyProgress* progress) {
    std::vector<THeading> headings;
    std::vector<const TDocumentItem*> records;
    TItemPath path;
    Headings(tree.Items(), path, headings, records);
    if (progress) {
        progress->Start(int(2 * headings.size()));
        progress->Stage(BodiesStage);
    }
    const bool undo = target.isUndoRedoEnabled();
    target.setUndoRedoEnabled(false);
    target.clear();
    target.setDefaultFont(NormalTextFont());
    QVariantMap styles;
    QStringList failures;
    TPictureNames pictures(target);
    const QTextCharFormat normal = NormalText();
    // The first block stays empty for the title and the contents, written in the second pass.
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (size_t i = 0; i < headings.size(); ++i) {
        if (progress) progress->Step(headings[i].text);
        const QTextCharFormat heading = AssemblyTextStyle(headings[i].style);
        cursor.insertBlock(QTextBlockFormat(), heading);
        cursor.insertText(headings[i].text, heading);
        cursor.insertBlock(QTextBlockFormat(), normal);
        if (records[i]->Body.empty()) {
            cursor.insertBlock(QTextBlockFormat(), normal);
        } else {
            QTextDocument body;
            body.setUndoRedoEnabled(false);
            if (ReadRtfDocument(records[i]->Body, body) & rpStructure) failures << LoadFailure(headings[i].text);
            pictures.Rename(body);
            const QVariantMap bodyStyles = body.property(RtfStylesProperty).toMap();
            for (auto it = bodyStyles.begin(); it != bodyStyles.end(); ++it)
                if (!styles.contains(it.key())) styles.insert(it.key(), it.value());
            InsertBody(cursor, body, normal);
        }
        cursor.insertBlock(QTextBlockFormat(), normal);
    }
    if (progress) progress->Stage(ContentsStage);
    const QTextCharFormat header2 = AssemblyTextStyle(HeaderStyle2);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setPosition(0);
    cursor.setBlockFormat(centred);
    cursor.setBlockCharFormat(header2);
    cursor.insertText(AssembledTitle(name), header2);
    const auto line = [&](const QString& text, const QTextCharFormat& format) {
        cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(text, format);
    };
    for (int i = 0; i < 3; ++i) line(QString(), header2);
    line(QStringLiteral("Содержание"), header2);
    line(QString(), header2);
    const QTextCharFormat contents = AssemblyTextStyle(SmallHeaderStyle);
    for (const THeading& heading : headings) {
        if (progress) progress->Step(heading.text);
        line(heading.text, contents);
    }
    for (int i = 0; i < 3; ++i) line(QString(), header2);
    cursor.endEditBlock();
    target.setProperty(RtfStylesProperty, styles);
    target.setProperty(RtfPageProperty, QVariant::fromValue(AssembledPage()));
    target.setUndoRedoEnabled(undo);
    target.setModified(false);
    return failures;
}

} // namespace zk::dokrano
