#pragma once
#include <QObject>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

class QImage;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTextTable;

namespace zk::dokrano {

struct TLeftOut;

// How the text of an inserted or imported file is encoded.
enum class TTextEncoding {
    Automatic, // a byte-order mark, else valid UTF-8, else Windows-1251
    Ansi,      // Windows-1251
    Unicode,   // UTF-16LE (a byte-order mark of either order is honoured)
    Oem,       // code page 866
};
// Without StorableText's control characters.
QString DecodeText(const QByteArray& bytes, TTextEncoding encoding);
// The text of a file brought in whole (pasted or dropped), read as TTextEncoding::Automatic
// reads it (without StorableText's control characters); none when its bytes are no text: read
// so, they hold a zero character, as pictures and other binary data do and text never does.
std::optional<QString> FileText(const QByteArray& bytes);
// Text without the control characters a body cannot store (those below a blank but tab, line
// feed and carriage return, and DEL), which the editor would show as boxes.
QString StorableText(QString text);

// Indents are pixels, moved by 20 and kept within 0..200.
inline constexpr int IndentStep = 20;
inline constexpr int MaxIndent = 200;
void ShiftIndent(QTextCursor cursor, int step);

// Merges Change into every paragraph of the selection (the caret's without one).
void MergeParagraphs(QTextCursor cursor, const QTextBlockFormat& change);
// Removes a paragraph property from every paragraph of the selection.
void ClearParagraphProperty(QTextCursor cursor, int property);
// Removes a character property from the selected text, or from the format typed next.
void ClearTextProperty(QTextEdit& editor, int property);

// Merges Change into the selected text, its paragraphs' own formats (an empty line's height, a
// list mark) among it, or into the format typed next.
void MergeSelectedText(QTextEdit& editor, const QTextCharFormat& change);
// Whether every part of the selected text that MergeSelectedText changes (without a selection,
// the format typed next) has each property of Change already.
bool TextHas(const QTextEdit& editor, const QTextCharFormat& change);

// The size box's text as a size: its number, else 10.
qreal SizeOfText(const QString& text);

// A page break starts the caret's paragraph anew, on a new page.
void InsertPageBreak(QTextCursor cursor);
void RemovePageBreak(QTextCursor cursor);
// A paragraph holding a horizontal line, the caret after it.
void InsertLine(QTextCursor cursor);
// The list style "Bullets" on the selected paragraphs.
void ApplyDefaultList(QTextCursor cursor);
void RemoveLists(QTextCursor cursor);

// Inserts and splits refuse tables of more cells: a big one takes minutes to lay out.
inline constexpr qint64 MaxTableCells = 100000;
QTextTable* InsertTable(QTextCursor cursor, int rows, int columns);

// The table commands, numbered as the menu's items.
enum class TCellOperation {
    RowAbove = 1,
    RowBelow,
    ColumnLeft,
    ColumnRight,
    DeleteRows,
    DeleteColumns,
    Merge,
    UnmergeRows,
    UnmergeColumns,
    UnmergeBoth,
    SplitVertically,
    SplitHorizontally,
};
// The cells of a Rows x Columns table after the operation.
qint64 CellsAfter(TCellOperation operation, int rows, int columns, int parts);
enum class TCellResult { Done, NotInTable, TooManyCells };
// Parts: of a split (from 2). The caret keeps its place; the change is one undo step.
TCellResult OperateOnCells(QTextCursor cursor, TCellOperation operation, int parts = 2);

// Reads RTF brought into a body into Document, leaving out the pictures whose data does not
// decode and adding them to LeftOut; the TRtfProblem bits met.
uint32_t ReadBroughtRtf(std::string_view rtf, QTextDocument& document, TLeftOut& leftOut);
// Reads Rtf (as ReadBroughtRtf) and inserts it at the cursor; the TRtfProblem bits met. A
// broken structure inserts nothing.
uint32_t InsertRtf(QTextCursor cursor, std::string_view rtf, TLeftOut& leftOut);
// Reads Html (as ReadHtmlDocument) and inserts it at the cursor; the pictures left out.
TLeftOut InsertHtml(QTextCursor cursor, const QString& html);
// Jpeg: the picture's JPEG file, kept to be written as JPEG again. False for a null image.
bool InsertImage(QTextCursor cursor, const QImage& image, const QByteArray& jpeg = {});
// False when Bytes hold no picture Qt reads whole (WMF and EMF among them). A JPEG stays JPEG.
bool InsertPicture(QTextCursor cursor, const QByteArray& bytes);

// The named text and paragraph styles of a body.
struct TNamedTextStyle {
    QString Name;
    QTextCharFormat Format;
};
struct TNamedParagraphStyle {
    QString Name;
    QTextBlockFormat Format;
};
const std::vector<TNamedTextStyle>& NamedTextStyles();
const std::vector<TNamedParagraphStyle>& NamedParagraphStyles();
// The index of the named style Format shows, -1 for none.
int TextStyleOf(const QTextCharFormat& format);
int ParagraphStyleOf(const QTextBlockFormat& format);
void ApplyTextStyle(QTextEdit& editor, int style);
void ApplyParagraphStyle(QTextCursor cursor, int style);

// Qt's undo steps have no names: each command names its step, typing is "Ввод" and
// deleting "Удаление".
class TUndoNames final : public QObject {
    Q_OBJECT
public:
    explicit TUndoNames(QTextDocument& document);
    // Names the next undo step (the edit block that follows).
    void Name(const QString& name) { pending_ = name; }
    QString UndoName() const;
    QString RedoName() const;
    void Clear();

signals:
    void Changed();

private:
    QTextDocument& document_;
    // The undo position after a step -> its name. Qt counts the parts of a step, so a step
    // of several parts ends more than one position after the step before it.
    std::map<int, QString> names_;
    QString pending_;
    int typedStep_ = -1; // a typed step waiting for its name
    int settled_ = 0;    // the undo position between steps, where the next step starts
};

} // namespace zk::dokrano
