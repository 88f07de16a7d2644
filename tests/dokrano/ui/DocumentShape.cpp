#include "DocumentShape.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

#include <set>

namespace zk::test {

TDocumentShape ShapeOf(const QTextDocument& document) {
    TDocumentShape shape;
    std::set<QTextTable*> tables;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().trimmed();
        if (!text.isEmpty()) shape.blocks << text;
        if (block.textList() && !text.isEmpty()) shape.listItems << text;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold && !it.fragment().text().trimmed().isEmpty())
                shape.bold << it.fragment().text().trimmed();
        QTextTable* table = QTextCursor(block).currentTable();
        if (!table || !tables.insert(table).second) continue;
        shape.tables << QString("%1 x %2").arg(table->rows()).arg(table->columns());
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() == row && cell.column() == column && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                    shape.tables << QString("%1,%2:%3 x %4").arg(row).arg(column).arg(cell.rowSpan()).arg(cell.columnSpan());
            }
    }
    return shape;
}

std::ostream& operator<<(std::ostream& out, const TDocumentShape& shape) {
    const auto list = [&](const char* name, const QStringList& items) {
        out << name << ": [" << items.join(" | ").toStdString() << "]\n";
    };
    list("blocks", shape.blocks);
    list("bold", shape.bold);
    list("list items", shape.listItems);
    list("tables", shape.tables);
    return out;
}

namespace {

QByteArray PictureFile(int width, int height, Qt::GlobalColor colour, const char* format) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

} // namespace

QByteArray JpegFile(int width, int height, Qt::GlobalColor colour) { return PictureFile(width, height, colour, "JPEG"); }

QByteArray PngFile(int width, int height, Qt::GlobalColor colour) { return PictureFile(width, height, colour, "PNG"); }

} // namespace zk::test
