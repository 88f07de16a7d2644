#pragma once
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
};

// Dynamic property of the document: QVariantMap from "s<number>" (paragraph styles) and
// "cs<number>" (character styles) to the style's name.
inline constexpr char RtfStylesProperty[] = "rtfStyles";

// Dynamic property of a document printed as a whole (the assembled one): QPageLayout, the
// paper and margins its RTF states. Its RTF's default font is then the document's default font.
inline constexpr char RtfPageProperty[] = "rtfPage";

// The look of every table of a body: white, a raised outer border, lowered cell borders,
// padding 3 and no spacing.
void ApplyTableLook(QTextTable& table);

// Replaces Document's content with the RTF; returns the TRtfProblem bits met.
uint32_t ReadRtfDocument(std::string_view rtf, QTextDocument& document);

// The document as ASCII RTF: Windows-1251 text, fonts with \fcharset204, style sheet, tables,
// lists, links, page breaks and pictures (as hex), and no time stamps.
std::string WriteRtfDocument(const QTextDocument& document);

} // namespace zk::dokrano
