#pragma once
#include <QStringList>
#include <QTextEdit>

class QMimeData;
class QTextCursor;

namespace zk::dokrano {

// The clipboard formats of RTF; the first is the one written.
inline const QStringList RtfMimeTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};

// What a copy of the cursor's selection offers, each format named from the start: plain text,
// HTML holding its pictures (data: URIs, which other programs read) and RTF.
QMimeData* CopiedData(const QTextCursor& selection);

// Whether Source holds a picture: an image, or a picture file ("image/...").
bool HasPicture(const QMimeData& source);
// Inserts Source's picture: the first of its picture files, in the order offered, that decodes
// whole (a JPEG one kept as JPEG); without such files its image. False when none does. Other
// programs offer a picture in many types, made from the one they hold, their own first.
bool InsertPastedPicture(QTextCursor cursor, const QMimeData& source);

// A text editor whose copies offer CopiedData, and whose text loads what it names and does not
// hold (such as a background pasted HTML gave) as ResourceBytes gives it.
class TRichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace zk::dokrano
