#include "EditCommands.h"

#include "HtmlImport.h"
#include "InputBytes.h"
#include "Pictures.h"
#include "RtfDocument.h"
#include "common/CodePage.h"
#include "dokrano/RtfReader.h"

#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace zk::dokrano {

namespace {

// Code page 866 from 0x80 on.
constexpr char16_t Oem866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

QString Utf16(const QByteArray& bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder(bytes);
}

bool StartsWith(const QByteArray& bytes, std::initializer_list<uint8_t> mark) {
    if (bytes.size() < qsizetype(mark.size())) return false;
    return std::equal(mark.begin(), mark.end(), bytes.begin(), [](uint8_t a, char b) { return a == uint8_t(b); });
}

// The selection's first and last paragraph, the caret's when nothing is selected.
template <typename F>
void ForEachBlock(const QTextCursor& cursor, F f) {
    const QTextDocument* document = cursor.document();
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (; block.isValid(); block = block.next()) {
        f(block);
        if (block == last) break;
    }
}

void SetBlock(const QTextBlock& block, const QTextBlockFormat& format) {
    QTextCursor at(block);
    at.setBlockFormat(format);
}

// The rows and columns the command covers: the selected cells, else the caret's cell.
struct TCellRange {
    int Row, Rows, Column, Columns;
};

TCellRange RangeOf(const QTextCursor& cursor, QTextTable& table) {
    TCellRange range{};
    cursor.selectedTableCells(&range.Row, &range.Rows, &range.Column, &range.Columns);
    if (range.Row >= 0) return range;
    const QTextTableCell cell = table.cellAt(cursor);
    return {cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
}

// Every cell starting inside Range.
template <typename F>
void ForEachCell(QTextTable& table, const TCellRange& range, F f) {
    std::vector<std::pair<int, int>> starts;
    for (int row = range.Row; row < range.Row + range.Rows; ++row)
        for (int column = range.Column; column < range.Column + range.Columns; ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.row() == row && cell.column() == column) starts.emplace_back(row, column);
        }
    for (const auto& [row, column] : starts) f(table.cellAt(row, column));
}

// Adds Parts - 1 columns (or rows) after the cell; the other rows' cells there span the new ones.
void SplitCell(QTextTable& table, const QTextTableCell& cell, int parts, bool vertically) {
    const int first = vertically ? cell.row() : cell.column();
    const int count = vertically ? cell.rowSpan() : cell.columnSpan();
    const int end = vertically ? cell.column() + cell.columnSpan() : cell.row() + cell.rowSpan();
    if (vertically) table.insertColumns(end, parts - 1);
    else table.insertRows(end, parts - 1);
    const int lines = vertically ? table.rows() : table.columns();
    for (int line = 0; line < lines; ++line) {
        if (line >= first && line < first + count) continue;
        const QTextTableCell other = vertically ? table.cellAt(line, end - 1) : table.cellAt(end - 1, line);
        if ((vertically ? other.row() : other.column()) != line) continue;
        if (vertically && other.column() + other.columnSpan() == end)
            table.mergeCells(other.row(), other.column(), other.rowSpan(), other.columnSpan() + parts - 1);
        if (!vertically && other.row() + other.rowSpan() == end)
            table.mergeCells(other.row(), other.column(), other.rowSpan() + parts - 1, other.columnSpan());
    }
}

QTextCharFormat TextStyle(const QString& family, int size, bool bold, bool italic, bool underline, const QColor& colour) {
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(size);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    format.setForeground(colour);
    return format;
}

QTextBlockFormat ParagraphStyle(Qt::Alignment alignment, int left = 0, int first = 0, bool framed = false, int spacing = 0,
                                const QColor& background = QColor()) {
    QTextBlockFormat format;
    format.setAlignment(alignment);
    format.setLeftMargin(left);
    format.setRightMargin(framed ? left : 0);
    format.setTextIndent(first);
    // Only the framed styles set a spacing; the others show on paragraphs of any spacing (HTML
    // gives its paragraphs some).
    if (spacing != 0) {
        format.setTopMargin(spacing);
        format.setBottomMargin(spacing);
    }
    format.setProperty(BoxedParagraphProperty, framed);
    if (background.isValid()) format.setBackground(background);
    return format;
}

// Format shows Style when what the style sets reads the same in it.
bool Shows(const QTextCharFormat& format, const QTextCharFormat& style) {
    const QStringList families = format.fontFamilies().toStringList();
    return !families.isEmpty() && families.first() == style.fontFamilies().toStringList().first() &&
           format.fontPointSize() == style.fontPointSize() && (format.fontWeight() >= QFont::Bold) == (style.fontWeight() >= QFont::Bold) &&
           format.fontItalic() == style.fontItalic() && format.fontUnderline() == style.fontUnderline() &&
           format.foreground().color() == style.foreground().color();
}

bool Shows(const QTextBlockFormat& format, const QTextBlockFormat& style) {
    return (format.alignment() & Qt::AlignHorizontal_Mask) == (style.alignment() & Qt::AlignHorizontal_Mask) &&
           format.leftMargin() == style.leftMargin() && format.rightMargin() == style.rightMargin() &&
           format.textIndent() == style.textIndent() &&
           (!style.hasProperty(QTextFormat::BlockTopMargin) || format.topMargin() == style.topMargin()) &&
           format.boolProperty(BoxedParagraphProperty) == style.boolProperty(BoxedParagraphProperty) &&
           format.background() == style.background();
}

void NameStyle(QTextDocument& document, const QString& key, const QString& name) {
    QVariantMap styles = document.property(RtfStylesProperty).toMap();
    styles[key] = name;
    document.setProperty(RtfStylesProperty, styles);
}

QString Decoded(const QByteArray& bytes, TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Automatic:
        if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return Utf16(bytes.mid(3), QStringDecoder::Utf8);
        if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) return Decoded(bytes, TTextEncoding::Unicode);
        {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8(bytes);
            if (!utf8.hasError()) return text;
        }
        return Decoded(bytes, TTextEncoding::Ansi);
    case TTextEncoding::Ansi: return QString::fromStdString(CodePage::ToUtf8(bytes.toStdString()));
    case TTextEncoding::Unicode:
        if (StartsWith(bytes, {0xFE, 0xFF})) return Utf16(bytes.mid(2), QStringDecoder::Utf16BE);
        return Utf16(StartsWith(bytes, {0xFF, 0xFE}) ? bytes.mid(2) : bytes, QStringDecoder::Utf16LE);
    case TTextEncoding::Oem: {
        QString text;
        text.reserve(bytes.size());
        for (const char c : bytes) text += uint8_t(c) < 0x80 ? QChar(uint8_t(c)) : QChar(Oem866[uint8_t(c) - 0x80]);
        return text;
    }
    }
    return {};
}

} // namespace

QString DecodeText(const QByteArray& bytes, TTextEncoding encoding) { return StorableText(Decoded(bytes, encoding)); }

std::optional<QString> FileText(const QByteArray& bytes) {
    const QString text = Decoded(bytes, TTextEncoding::Automatic);
    if (text.contains(QChar(0))) return std::nullopt;
    return StorableText(text);
}

QString StorableText(QString text) {
    text.removeIf([](QChar c) { return (c < QChar(0x20) && c != '\t' && c != '\n' && c != '\r') || c == QChar(0x7F); });
    return text;
}

void ShiftIndent(QTextCursor cursor, int step) {
    cursor.beginEditBlock();
    ForEachBlock(cursor, [&](const QTextBlock& block) {
        QTextBlockFormat format = block.blockFormat();
        format.setLeftMargin(std::clamp<qreal>(format.leftMargin() + step, 0, MaxIndent));
        SetBlock(block, format);
    });
    cursor.endEditBlock();
}

void MergeParagraphs(QTextCursor cursor, const QTextBlockFormat& change) { cursor.mergeBlockFormat(change); }

void ClearParagraphProperty(QTextCursor cursor, int property) {
    cursor.beginEditBlock();
    ForEachBlock(cursor, [&](const QTextBlock& block) {
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(property);
        SetBlock(block, format);
    });
    cursor.endEditBlock();
}

void ClearTextProperty(QTextEdit& editor, int property) {
    QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat format = editor.currentCharFormat();
        format.clearProperty(property);
        editor.setCurrentCharFormat(format);
        return;
    }
    // Each run keeps its other properties.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (int at = start; at < end;) {
        QTextCursor run(editor.document());
        run.setPosition(at);
        const QTextBlock block = run.block();
        QTextBlock::iterator it = block.begin();
        for (; !it.atEnd(); ++it)
            if (it.fragment().contains(at)) break;
        const int runEnd = it.atEnd() ? std::min(end, block.position() + block.length())
                                      : std::min(end, it.fragment().position() + it.fragment().length());
        if (!it.atEnd()) {
            QTextCharFormat format = it.fragment().charFormat();
            format.clearProperty(property);
            run.setPosition(runEnd, QTextCursor::KeepAnchor);
            run.setCharFormat(format);
        }
        at = std::max(runEnd, at + 1);
    }
    cursor.endEditBlock();
}

namespace {

// The ranges a selection's text format changes: the selection, or each cell of a selection of
// cells.
std::vector<std::pair<int, int>> SelectedRanges(const QTextCursor& cursor) {
    if (!cursor.hasComplexSelection()) return {{cursor.selectionStart(), cursor.selectionEnd()}};
    int firstRow = 0, rows = 0, firstColumn = 0, columns = 0;
    cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    std::vector<std::pair<int, int>> ranges;
    for (int row = firstRow; row < firstRow + rows; ++row)
        for (int column = firstColumn; column < firstColumn + columns; ++column) {
            const QTextTableCell cell = cursor.currentTable()->cellAt(row, column);
            ranges.emplace_back(cell.firstPosition(), cell.lastPosition());
        }
    return ranges;
}

} // namespace

void MergeSelectedText(QTextEdit& editor, const QTextCharFormat& change) {
    editor.mergeCurrentCharFormat(change);
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) return;
    // Qt changes the paragraphs' own formats (an empty line's height, a list mark) but the first
    // one's of each range.
    for (const auto& [start, end] : SelectedRanges(cursor)) {
        QTextCursor first(editor.document());
        first.setPosition(start);
        if (first.atBlockStart()) first.mergeBlockCharFormat(change);
    }
}

bool TextHas(const QTextEdit& editor, const QTextCharFormat& change) {
    const QMap<int, QVariant> properties = change.properties();
    const auto has = [&](const QTextCharFormat& format) {
        for (auto it = properties.begin(); it != properties.end(); ++it)
            if (format.property(it.key()) != it.value()) return false;
        return true;
    };
    const QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) return has(editor.currentCharFormat());
    for (const auto& [start, end] : SelectedRanges(cursor))
        for (QTextBlock block = editor.document()->findBlock(start); block.isValid() && block.position() <= end;
             block = block.next()) {
            if (block.position() >= start && !has(block.charFormat())) return false;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() < end && fragment.position() + fragment.length() > start &&
                    !has(fragment.charFormat()))
                    return false;
            }
        }
    return true;
}

qreal SizeOfText(const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    return ok && size > 0 ? size : 10;
}

void InsertPageBreak(QTextCursor cursor) {
    cursor.beginEditBlock();
    cursor.insertBlock();
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
}

void RemovePageBreak(QTextCursor cursor) {
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor.setBlockFormat(format);
}

void InsertLine(QTextCursor cursor) {
    cursor.beginEditBlock();
    if (!cursor.atBlockStart()) cursor.insertBlock();
    // The empty paragraph left before the caret carries the line.
    cursor.insertBlock();
    QTextCursor line(cursor.block().previous());
    QTextBlockFormat format = line.blockFormat();
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    line.setBlockFormat(format);
    cursor.endEditBlock();
}

void ApplyDefaultList(QTextCursor cursor) {
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(1);
    cursor.createList(bullets);
}

void RemoveLists(QTextCursor cursor) {
    cursor.beginEditBlock();
    ForEachBlock(cursor, [&](const QTextBlock& block) {
        if (QTextList* list = block.textList()) {
            list->remove(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            SetBlock(block, format);
        }
    });
    cursor.endEditBlock();
}

QTextTable* InsertTable(QTextCursor cursor, int rows, int columns) {
    if (qint64(rows) * columns > MaxTableCells) return nullptr;
    cursor.beginEditBlock();
    const bool emptyLine = cursor.block().length() == 1;
    QTextTable* table = cursor.insertTable(rows, columns);
    ApplyTableLook(*table);
    // Put on an empty line, the table stands between two that show, unless it opens or ends
    // the text or cell.
    if (emptyLine) {
        const QTextBlock before = cursor.document()->findBlock(table->firstPosition() - 1);
        if (!OpensCell(before)) ShowBesideTable(before, TTableSide::After);
        const QTextBlock after = cursor.document()->findBlock(table->lastPosition() + 1);
        if (!EndsCell(after)) ShowBesideTable(after, TTableSide::Before);
    }
    cursor.endEditBlock();
    return table;
}

qint64 CellsAfter(TCellOperation operation, int rows, int columns, int parts) {
    switch (operation) {
    case TCellOperation::RowAbove:
    case TCellOperation::RowBelow: return qint64(rows + 1) * columns;
    case TCellOperation::ColumnLeft:
    case TCellOperation::ColumnRight: return qint64(rows) * (columns + 1);
    case TCellOperation::SplitVertically: return qint64(rows) * (columns + parts - 1);
    case TCellOperation::SplitHorizontally: return qint64(rows + parts - 1) * columns;
    default: return qint64(rows) * columns;
    }
}

TCellResult OperateOnCells(QTextCursor cursor, TCellOperation operation, int parts) {
    QTextTable* table = cursor.currentTable();
    if (!table) return TCellResult::NotInTable;
    const TCellRange range = RangeOf(cursor, *table);
    if (CellsAfter(operation, table->rows(), table->columns(), parts) > MaxTableCells) return TCellResult::TooManyCells;
    cursor.beginEditBlock();
    switch (operation) {
    case TCellOperation::RowAbove: table->insertRows(range.Row, 1); break;
    case TCellOperation::RowBelow: table->insertRows(range.Row + range.Rows, 1); break;
    case TCellOperation::ColumnLeft: table->insertColumns(range.Column, 1); break;
    case TCellOperation::ColumnRight: table->insertColumns(range.Column + range.Columns, 1); break;
    // Removing every row or column removes the table.
    case TCellOperation::DeleteRows: table->removeRows(range.Row, range.Rows); break;
    case TCellOperation::DeleteColumns: table->removeColumns(range.Column, range.Columns); break;
    case TCellOperation::Merge: table->mergeCells(range.Row, range.Column, range.Rows, range.Columns); break;
    case TCellOperation::UnmergeRows:
        ForEachCell(*table, range, [&](const QTextTableCell& cell) { table->splitCell(cell.row(), cell.column(), 1, cell.columnSpan()); });
        break;
    case TCellOperation::UnmergeColumns:
        ForEachCell(*table, range, [&](const QTextTableCell& cell) { table->splitCell(cell.row(), cell.column(), cell.rowSpan(), 1); });
        break;
    case TCellOperation::UnmergeBoth:
        ForEachCell(*table, range, [&](const QTextTableCell& cell) { table->splitCell(cell.row(), cell.column(), 1, 1); });
        break;
    case TCellOperation::SplitVertically:
    case TCellOperation::SplitHorizontally:
        if (parts > 1) SplitCell(*table, table->cellAt(range.Row, range.Column), parts, operation == TCellOperation::SplitVertically);
        break;
    }
    // Removing every row or column removed the table.
    if (QTextTable* changed = cursor.currentTable()) ApplyTableLook(*changed);
    cursor.endEditBlock();
    return TCellResult::Done;
}

namespace {

// Inserts Source at the cursor; its pictures take names of their own in the target, whose
// resources they join.
void InsertDocument(QTextCursor cursor, QTextDocument& source) {
    QTextDocument& target = *cursor.document();
    static int inserted = 0;
    for (TPicture& picture : Pictures(source)) {
        const QVariant image = source.resource(QTextDocument::ImageResource, QUrl(picture.Format.name()));
        picture.Format.setName(QStringLiteral("dkinsert:%1").arg(++inserted));
        target.addResource(QTextDocument::ImageResource, QUrl(picture.Format.name()), image);
        SetPictureFormat(source, picture.Position, picture.Format);
    }
    cursor.insertFragment(QTextDocumentFragment(&source));
}

} // namespace

uint32_t ReadBroughtRtf(std::string_view rtf, QTextDocument& document, TLeftOut& leftOut) {
    int pictures = 0;
    const uint32_t problems = ReadRtfDocument(rtf, document, TBrokenPictures::LeftOut, &pictures);
    leftOut.PartlyRead |= problems & rpPartlyRead;
    leftOut.Undecodable += pictures;
    return problems;
}

uint32_t InsertRtf(QTextCursor cursor, std::string_view rtf, TLeftOut& leftOut) {
    QTextDocument source;
    TLeftOut read;
    const uint32_t problems = ReadBroughtRtf(rtf, source, read);
    if (problems & rpStructure) return problems;
    InsertDocument(cursor, source);
    leftOut += read;
    return problems;
}

TLeftOut InsertHtml(QTextCursor cursor, const QString& html) {
    THtmlDocument source;
    const TLeftOut leftOut = ReadHtmlDocument(html, source);
    InsertDocument(cursor, source);
    return leftOut;
}

bool InsertImage(QTextCursor cursor, const QImage& image, const QByteArray& jpeg) {
    if (image.isNull()) return false;
    static int inserted = 0;
    const QString name = QStringLiteral("dkimage:%1").arg(++inserted);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(image.width());
    format.setHeight(image.height());
    if (!jpeg.isEmpty()) format.setProperty(PictureJpegProperty, jpeg);
    cursor.insertImage(format);
    return true;
}

bool InsertPicture(QTextCursor cursor, const QByteArray& bytes) {
    const TDecodedPicture picture = DecodePicture(bytes);
    return InsertImage(cursor, picture.Image, picture.Jpeg);
}

const std::vector<TNamedTextStyle>& NamedTextStyles() {
    static const std::vector<TNamedTextStyle> styles = [] {
        std::vector<TNamedTextStyle> list = {
            {QStringLiteral("Normal text"), TextStyle(BodyTextFont().family(), BodyTextFont().pointSize(), false, false, false, Qt::black)},
            {QStringLiteral("Heading"), TextStyle(QStringLiteral("Arial"), 10, true, false, false, Qt::blue)},
            {QStringLiteral("Subheading"), TextStyle(QStringLiteral("Arial"), 10, true, false, false, QColor(0, 0, 0x80))},
            {QStringLiteral("Keywords"), TextStyle(QStringLiteral("Arial"), 10, false, true, false, QColor(0x80, 0, 0))},
            {QStringLiteral("Jump 1"), TextStyle(QStringLiteral("Arial"), 10, false, false, true, QColor(0, 0x80, 0))},
            {QStringLiteral("Jump 2"), TextStyle(QStringLiteral("Arial"), 10, false, false, true, QColor(0, 0x80, 0))},
        };
        for (size_t i = 0; i < list.size(); ++i) list[i].Format.setProperty(CharacterStyleProperty, int(i) + 1);
        return list;
    }();
    return styles;
}

const std::vector<TNamedParagraphStyle>& NamedParagraphStyles() {
    static const std::vector<TNamedParagraphStyle> styles = [] {
        std::vector<TNamedParagraphStyle> list = {
            {QStringLiteral("Left"), ParagraphStyle(Qt::AlignLeft)},
            {QStringLiteral("Left Indent"), ParagraphStyle(Qt::AlignLeft, 50)},
            {QStringLiteral("Centered"), ParagraphStyle(Qt::AlignHCenter)},
            {QStringLiteral("Right"), ParagraphStyle(Qt::AlignRight)},
            {QStringLiteral("Justify"), ParagraphStyle(Qt::AlignJustify, 0, 30)},
            {QStringLiteral("Framed"), ParagraphStyle(Qt::AlignHCenter, 20, 0, true, 5)},
            {QStringLiteral("Window Caption"), ParagraphStyle(Qt::AlignHCenter, 20, 0, true, 5, QColor(0, 0, 0x80))},
            {QStringLiteral("Window Workspace"), ParagraphStyle(Qt::AlignHCenter, 20, 0, true, 5, QColor(0xC0, 0xC0, 0xC0))},
        };
        // Style 0 is the default paragraph of the writer's style sheet.
        for (size_t i = 0; i < list.size(); ++i) list[i].Format.setProperty(ParagraphStyleProperty, int(i) + 1);
        return list;
    }();
    return styles;
}

int TextStyleOf(const QTextCharFormat& format) {
    const std::vector<TNamedTextStyle>& styles = NamedTextStyles();
    for (size_t i = 0; i < styles.size(); ++i)
        if (Shows(format, styles[i].Format)) return int(i);
    return -1;
}

int ParagraphStyleOf(const QTextBlockFormat& format) {
    const std::vector<TNamedParagraphStyle>& styles = NamedParagraphStyles();
    for (size_t i = 0; i < styles.size(); ++i)
        if (Shows(format, styles[i].Format)) return int(i);
    return -1;
}

void ApplyTextStyle(QTextEdit& editor, int style) {
    const TNamedTextStyle& named = NamedTextStyles().at(size_t(style));
    NameStyle(*editor.document(), QStringLiteral("cs%1").arg(named.Format.intProperty(CharacterStyleProperty)), named.Name);
    QTextCursor cursor = editor.textCursor();
    if (cursor.hasSelection()) cursor.setCharFormat(named.Format);
    editor.setCurrentCharFormat(named.Format);
}

void ApplyParagraphStyle(QTextCursor cursor, int style) {
    const TNamedParagraphStyle& named = NamedParagraphStyles().at(size_t(style));
    NameStyle(*cursor.document(), QStringLiteral("s%1").arg(named.Format.intProperty(ParagraphStyleProperty)), named.Name);
    cursor.beginEditBlock();
    ForEachBlock(cursor, [&](const QTextBlock& block) {
        QTextBlockFormat format = named.Format;
        format.setPageBreakPolicy(block.blockFormat().pageBreakPolicy());
        format.setIndent(block.blockFormat().indent());
        SetBlock(block, format);
    });
    cursor.endEditBlock();
}

TUndoNames::TUndoNames(QTextDocument& document) : QObject(&document), document_(document) {
    // A typed step is added before its change is told: it is named by that change.
    // The new step drops the steps it replaces: all that could have been redone from where it
    // started.
    connect(&document, &QTextDocument::undoCommandAdded, this, [this] {
        const int at = document_.availableUndoSteps();
        names_.erase(names_.upper_bound(settled_), names_.end());
        names_[at] = pending_;
        settled_ = at;
        typedStep_ = pending_.isEmpty() ? at : -1;
        pending_.clear();
        emit Changed();
    });
    // An undo or redo between two others changes neither availability: its change tells it.
    // Qt tells a change once the whole step is done or undone, never in its middle.
    connect(&document, &QTextDocument::contentsChange, this, [this](int, int, int added) {
        if (typedStep_ >= 0) names_[typedStep_] = added > 0 ? QStringLiteral("Ввод") : QStringLiteral("Удаление");
        typedStep_ = -1;
        settled_ = document_.availableUndoSteps();
        emit Changed();
    });
    connect(&document, &QTextDocument::undoAvailable, this, &TUndoNames::Changed);
    connect(&document, &QTextDocument::redoAvailable, this, &TUndoNames::Changed);
}

QString TUndoNames::UndoName() const {
    const int at = document_.availableUndoSteps();
    if (at == 0) return {};
    const auto found = names_.upper_bound(at);
    return found == names_.begin() ? QString() : std::prev(found)->second;
}

QString TUndoNames::RedoName() const {
    // Qt counts one redo step less than there are.
    if (!document_.isRedoAvailable()) return {};
    const auto found = names_.upper_bound(document_.availableUndoSteps());
    return found == names_.end() ? QString() : found->second;
}

void TUndoNames::Clear() {
    names_.clear();
    pending_.clear();
    typedStep_ = -1;
    settled_ = document_.availableUndoSteps();
    emit Changed();
}

} // namespace zk::dokrano
