#pragma once
#include <QFont>
#include <QString>
#include <QTextBlock>
#include <QTextFormat>

#include <cstdint>
#include <string>
#include <string_view>

class QTextDocument;
class QTextTable;

namespace zk::dokrano {

// What QTextDocument cannot hold itself, kept in formats so that RTF written back says it again.
enum TRtfFormatProperty {
    // QByteArray: a picture group as read ({\pict ...}), written back unchanged.
    PictureGroupProperty = QTextFormat::UserProperty + 1,
    // int: the paragraph's style number (\sN); the names are the document's "rtfStyles".
    ParagraphStyleProperty,
    // bool: a paragraph drawn in a box (\box, \brdr*).
    BoxedParagraphProperty,
    // int: the text's character style number (\csN), named in "rtfStyles" too.
    CharacterStyleProperty,
    // QByteArray: the JPEG file of a picture that came as one; it is written as JPEG again.
    PictureJpegProperty,
};

// Dynamic property of the document: QVariantMap from "s<number>" (paragraph styles) and
// "cs<number>" (character styles) to the style's name.
inline constexpr char RtfStylesProperty[] = "rtfStyles";

// Dynamic property of a document printed as a whole (the assembled one): QPageLayout, the
// paper and margins its RTF states. Its RTF's default font is then the document's default font.
inline constexpr char RtfPageProperty[] = "rtfPage";

// The look of every table of a body: white, a raised outer border, lowered cell borders,
// padding 3, no spacing, and the text's width in equal columns. Set again whenever the table
// gains or loses columns.
void ApplyTableLook(QTextTable& table);

// Qt keeps an empty block before a table that opens a frame or cell and one after every table,
// and does not show an empty block right before a table (unless it has a line or a background)
// or right after one. Such a block is no paragraph of a body; an empty paragraph stored beside
// a table has a block of its own next to Qt's. Asks Qt's frames, which it knows of a new table
// only once the edit that made it has ended.
bool HiddenBesideTable(const QTextBlock& block);
// Where a table lies from a paragraph.
enum class TTableSide { Before, After };
// Puts a plain block between the empty paragraph Block and the table right before or after it,
// for Qt to hide; gives the paragraph's block, which keeps Block's format and shows. Works
// inside an edit, where Qt does not know the new table's frame yet.
QTextBlock ShowBesideTable(const QTextBlock& block, TTableSide table);
// Whether Block opens (or ends) the frame or table cell it lies in.
bool OpensCell(const QTextBlock& block);
bool EndsCell(const QTextBlock& block);

// The font of body text that names none: the body editor's "Normal text", Times New Roman 12.
QFont BodyTextFont();

// Tables nest at most this deep; deeper ones are read into the deepest (RTF and HTML alike). Qt
// lays a table inside a cell out twice each time the cell is laid out (to measure it, then to
// place it), so its work doubles with every level; at this depth it stays a small multiple of
// the text's.
inline constexpr int MaxTableDepth = 4;

// What becomes of a PNG, JPEG or bitmap picture whose data does not decode: a stored body keeps
// it, shown as an empty box and written back as it came; content brought into a body leaves it
// out (its text comes in).
enum class TBrokenPictures { Kept, LeftOut };

// Replaces Document's content with the RTF; returns the TRtfProblem bits met. LeftOut, when
// given, is set to the number of pictures TBrokenPictures::LeftOut left out.
uint32_t ReadRtfDocument(std::string_view rtf, QTextDocument& document, TBrokenPictures broken = TBrokenPictures::Kept,
                         int* leftOut = nullptr);
// The reasons the TRtfProblem bits name, as the editor tells them; empty without any.
QString LoadProblemReasons(uint32_t problems);
// The text of the editor's load problems: "\r(" + reasons + ")", empty without any.
QString LoadProblemText(uint32_t problems);
// What to tell of RTF read with the problems that leave it partly read; empty without any.
QString PartlyReadNotice(uint32_t problems);

// The document as ASCII RTF: Windows-1251 text, fonts with \fcharset204, style sheet, tables,
// lists, links, page breaks and pictures (as hex), and no time stamps.
std::string WriteRtfDocument(const QTextDocument& document);

} // namespace zk::dokrano
