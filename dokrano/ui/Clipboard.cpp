#include "Clipboard.h"

#include "EditCommands.h"
#include "ItemExport.h"
#include "InputBytes.h"
#include "Pictures.h"
#include "RtfDocument.h"

#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace zk::dokrano {

namespace {

QStringList PictureFileTypes(const QMimeData& source) {
    QStringList types;
    for (const QString& type : source.formats())
        if (type.startsWith(QStringLiteral("image/"))) types << type;
    return types;
}

} // namespace

QMimeData* CopiedData(const QTextCursor& selection) {
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    // The copy's pictures name the source's resources.
    for (const TPicture& picture : Pictures(copy)) {
        const QUrl name(picture.Format.name());
        copy.addResource(QTextDocument::ImageResource, name, selection.document()->resource(QTextDocument::ImageResource, name));
    }
    auto* data = new QMimeData;
    data->setText(TextOf(copy));
    data->setHtml(HtmlWithPicturesInside(copy));
    data->setData(RtfMimeTypes.first(), QByteArray::fromStdString(WriteRtfDocument(copy)));
    return data;
}

bool HasPicture(const QMimeData& source) { return source.hasImage() || !PictureFileTypes(source).isEmpty(); }

bool InsertPastedPicture(QTextCursor cursor, const QMimeData& source) {
    const QStringList types = PictureFileTypes(source);
    // Qt makes the image of the same files, and a truncated one into rows that stop half-way.
    if (types.isEmpty()) return InsertImage(cursor, qvariant_cast<QImage>(source.imageData()));
    for (const QString& type : types) {
        const TDecodedPicture picture = DecodePicture(source.data(type));
        if (InsertImage(cursor, picture.Image, picture.Jpeg)) return true;
    }
    return false;
}

QMimeData* TRichTextEdit::createMimeDataFromSelection() const { return CopiedData(textCursor()); }

QVariant TRichTextEdit::loadResource(int, const QUrl& name) { return ResourceBytes(name.toString()); }

} // namespace zk::dokrano
