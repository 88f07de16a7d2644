#include "DocumentAssembly.h"

#include "AssemblyStyles.h"
#include "RtfDocument.h"
#include "common/CodePage.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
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
        struct TPicture {
            int position;
            QTextImageFormat format;
        };
        std::vector<TPicture> pictures;
        for (QTextBlock block = body.begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat()) continue;
                for (int i = 0; i < fragment.length(); ++i)
                    pictures.push_back({fragment.position() + i, fragment.charFormat().toImageFormat()});
            }
        QTextCursor cursor(&body);
        for (TPicture& picture : pictures) {
            const QString name = QStringLiteral("dkpict:a%1").arg(++count_);
            target_.addResource(QTextDocument::ImageResource, QUrl(name),
                                body.resource(QTextDocument::ImageResource, QUrl(picture.format.name())));
            picture.format.setName(name);
            cursor.setPosition(picture.position);
            cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture.format);
        }
    }

private:
    QTextDocument& target_;
    int count_ = 0;
};

} // namespace

QString AssembledName(const QString& file) { return QFileInfo(file).completeBaseName(); }

QString AssembledTitle(const QString& name) {
    return QStringLiteral("Техническое задание на разработку программы \"") + name + QStringLiteral("\"");
}

void AssembleDocument(const TDocumentTree& tree, const QString& name, QTextDocument& target, IAssemblyProgress* progress) {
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
        cursor.insertBlock(QTextBlockFormat(), normal);
        if (!records[i]->Body.empty()) {
            QTextDocument body;
            body.setUndoRedoEnabled(false);
            ReadRtfDocument(records[i]->Body, body);
            pictures.Rename(body);
            const QVariantMap bodyStyles = body.property(RtfStylesProperty).toMap();
            for (auto it = bodyStyles.begin(); it != bodyStyles.end(); ++it)
                if (!styles.contains(it.key())) styles.insert(it.key(), it.value());
            cursor.insertFragment(QTextDocumentFragment(&body));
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
    target.setUndoRedoEnabled(undo);
    target.setModified(false);
}

} // namespace zk::dokrano
