#include "Pictures.h"

#include "InputBytes.h"
#include "RtfDocument.h"

#include <QBuffer>
#include <QImageReader>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <system_error>

namespace zk::dokrano {

namespace {

bool ImageProperty(int property) {
    return (property >= QTextFormat::ImageName && property < QTextFormat::FullWidthSelection) ||
           property == QTextFormat::ObjectType || property == QTextFormat::ObjectIndex || property == PictureGroupProperty ||
           property == PictureJpegProperty;
}

} // namespace

QTextCharFormat TextFormat(const QTextCharFormat& format) {
    QTextCharFormat text;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (!ImageProperty(it.key())) text.setProperty(it.key(), it.value());
    return text;
}

void ForEachRun(const QTextFragment& fragment, const std::function<void(const QString&, const QTextCharFormat&)>& text,
                const std::function<void(const QTextImageFormat&)>& picture) {
    const QTextCharFormat format = fragment.charFormat();
    const QString characters = fragment.text();
    if (!format.isImageFormat()) {
        text(characters, format);
        return;
    }
    const QTextCharFormat textFormat = TextFormat(format);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= characters.size(); ++i) {
        if (i < characters.size() && characters[i] != QChar::ObjectReplacementCharacter) continue;
        if (i > start) text(characters.sliced(start, i - start), textFormat);
        if (i < characters.size()) picture(format.toImageFormat());
        start = i + 1;
    }
}

std::vector<TPicture> Pictures(const QTextDocument& document) {
    std::vector<TPicture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            const QString characters = fragment.text();
            for (qsizetype i = 0; i < characters.size(); ++i)
                if (characters[i] == QChar::ObjectReplacementCharacter)
                    pictures.push_back({fragment.position() + int(i), fragment.charFormat().toImageFormat()});
        }
    return pictures;
}

void SetPictureFormat(QTextDocument& document, int position, const QTextImageFormat& format) {
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

void MendTextFormats(const QTextCursor& range) {
    QTextDocument& document = *range.document();
    const int end = range.selectionEnd();
    struct TText {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<TText> texts;
    for (QTextBlock block = document.findBlock(range.selectionStart()); block.isValid() && block.position() < end;
         block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            int at = fragment.position();
            ForEachRun(
                fragment,
                [&](const QString& text, const QTextCharFormat& format) {
                    texts.push_back({at, int(text.size()), format});
                    at += int(text.size());
                },
                [&](const QTextImageFormat&) { ++at; });
        }
    QTextCursor mend(&document);
    for (const TText& text : texts) {
        mend.setPosition(text.position);
        mend.setPosition(text.position + text.length, QTextCursor::KeepAnchor);
        mend.setCharFormat(text.format);
    }
}

QImage PictureImage(const QTextDocument& document, const QTextImageFormat& format) {
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull()) image = resource.value<QPixmap>().toImage();
    if (image.isNull() && resource.typeId() == QMetaType::QByteArray) image = QImage::fromData(resource.toByteArray());
    if (image.isNull()) image = QImage::fromData(ResourceBytes(format.name()));
    return image;
}

TDecodedPicture DecodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const bool jpeg = reader.format() == "jpeg";
    QImage image;
    // The JPEG decoder fills what is missing and only warns: a whole file has its end marker
    // after its last scan's start (the scans' data never holds either).
    if (!reader.read(&image) || (jpeg && bytes.lastIndexOf("\xFF\xD9") < bytes.lastIndexOf("\xFF\xDA"))) return {};
    return {image, jpeg ? bytes : QByteArray()};
}

QString LeftOutText(const TLeftOut& leftOut) {
    QStringList parts;
    if (const int count = leftOut.Undecodable + leftOut.Remote; count > 0) {
        const QString undecodable = QStringLiteral("данные не читаются как картинка");
        const QString remote = RemoteUrlReason();
        QString why;
        if (leftOut.Remote == 0) why = undecodable;
        else if (leftOut.Undecodable == 0) why = remote;
        else why = QStringLiteral("%1: %2; %3: %4").arg(undecodable).arg(leftOut.Undecodable).arg(remote).arg(leftOut.Remote);
        parts << QStringLiteral("Не вставлено картинок: %1 (%2)").arg(count).arg(why);
    }
    // The status bar has one line.
    if (QString notice = PartlyReadNotice(leftOut.PartlyRead); !notice.isEmpty()) parts << notice.replace('\r', ' ');
    return parts.join(QStringLiteral("; "));
}

QSizeF PictureSize(const QTextDocument& document, const QTextImageFormat& format) {
    const bool width = format.width() > 0, height = format.height() > 0;
    if (width && height) return {format.width(), format.height()};
    const QImage image = PictureImage(document, format);
    if (image.isNull()) return {format.width(), format.height()};
    if (width) return {format.width(), format.width() * image.height() / image.width()};
    if (height) return {format.height() * image.width() / image.height(), format.height()};
    return image.size();
}

} // namespace zk::dokrano
