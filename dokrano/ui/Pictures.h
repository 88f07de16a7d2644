#pragma once
#include <QImage>
#include <QString>
#include <QTextFormat>

#include <functional>
#include <vector>

class QTextCursor;
class QTextDocument;
class QTextFragment;

namespace zk::dokrano {

// A picture is the object character of an image format, one character each. Text that carries
// a picture's format (Qt gives it to text pasted beside one) is text all the same: the writers,
// the renamers and the page layout take it as text.

// Format without what makes it a picture.
QTextCharFormat TextFormat(const QTextCharFormat& format);

// The fragment in order: its runs of text, each in a text format, and its pictures.
void ForEachRun(const QTextFragment& fragment, const std::function<void(const QString&, const QTextCharFormat&)>& text,
                const std::function<void(const QTextImageFormat&)>& picture);

struct TPicture {
    int Position;
    QTextImageFormat Format;
};
// Every picture of the document, tables' included, in order.
std::vector<TPicture> Pictures(const QTextDocument& document);
// Gives the picture at Position the format.
void SetPictureFormat(QTextDocument& document, int position, const QTextImageFormat& format);

// Gives each character of the paragraphs the cursor's selection touches that carries a
// picture's format without being a picture a text format.
void MendTextFormats(const QTextCursor& range);

// The picture's image: its resource in the document, else what its name gives (ResourceBytes).
QImage PictureImage(const QTextDocument& document, const QTextImageFormat& format);
// A picture from its file's bytes: the image, and the bytes themselves when they are JPEG (kept
// to be written as JPEG again). The image is null unless the whole file decodes: a truncated
// PNG still gives the rows read before its end, a truncated JPEG grey rows.
struct TDecodedPicture {
    QImage Image;
    QByteArray Jpeg;
};
TDecodedPicture DecodePicture(const QByteArray& bytes);

// The pictures content brought into a body left out, by why.
struct TLeftOut {
    int Undecodable = 0;     // data that does not decode whole as a picture
    int Remote = 0;          // named by a URL that is never fetched
    uint32_t PartlyRead = 0; // the rpPartlyRead bits of RTF brought in: notes moved, parts left out
    TLeftOut& operator+=(const TLeftOut& other) {
        Undecodable += other.Undecodable;
        Remote += other.Remote;
        PartlyRead |= other.PartlyRead;
        return *this;
    }
};
// What the status bar says of them: how many pictures and why, and what RTF left out; empty for
// none.
QString LeftOutText(const TLeftOut& leftOut);

// The size the picture is shown at, in pixels: the format's, else the image's; a side the format
// lacks keeps the image's proportions.
QSizeF PictureSize(const QTextDocument& document, const QTextImageFormat& format);

} // namespace zk::dokrano
