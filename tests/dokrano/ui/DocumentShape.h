#pragma once
#include <QStringList>
#include <QTextDocument>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace zk::test {

// What two readers of one document should agree on, whatever else they make of it.
struct TDocumentShape {
    QStringList blocks;    // non-empty paragraph texts, in order, cells included
    QStringList bold;      // bold runs
    QStringList listItems; // texts of list paragraphs
    QStringList tables;    // "rows x columns" and each spanned cell as "row,column:rows x columns"

    bool operator==(const TDocumentShape&) const = default;
};

TDocumentShape ShapeOf(const QTextDocument& document);

std::ostream& operator<<(std::ostream& out, const TDocumentShape& shape);

// A JPEG file of a picture of one colour.
QByteArray JpegFile(int width, int height, Qt::GlobalColor colour);
// A PNG file of a picture of one colour.
QByteArray PngFile(int width, int height, Qt::GlobalColor colour);

} // namespace zk::test
