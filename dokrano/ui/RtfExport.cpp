// Writes a QTextDocument as RTF through the byte-level writer.
#include "RtfDocument.h"

#include "Pictures.h"
#include "dokrano/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zk::dokrano {

namespace {

// The width of a table in a document that states no page, in twips: readers take pages of
// their own then.
constexpr int UnpagedTableWidth = 9000;

int Twips(qreal pixels) { return static_cast<int>(std::lround(pixels * 15)); }

int TwipsOfMillimetres(qreal millimetres) { return static_cast<int>(std::lround(millimetres * 1440 / 25.4)); }

std::u32string Ucs4(const QString& text) {
    const QList<uint> units = text.toUcs4();
    return std::u32string(units.begin(), units.end());
}

int LevelNumbering(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

class TRtfComposer {
public:
    explicit TRtfComposer(const QTextDocument& document)
        : document_(document), page_(document.property(RtfPageProperty).value<QPageLayout>()) {
        fonts_.push_back(page_.isValid() ? document.defaultFont().family() : BodyTextFont().family());
    }

    std::string Compose() {
        Frame(document_.rootFrame());
        TRtfWriter header;
        header.GroupBegin();
        header.Control("rtf", 1);
        header.Control("ansi");
        header.Control("ansicpg", 1251);
        header.Control("uc", 1);
        header.Control("deff", 0);
        FontTable(header);
        ColourTable(header);
        StyleSheet(header);
        ListTables(header);
        PageSetup(header);
        return header.Rtf() + body_.Rtf() + "}";
    }

private:
    // Blocks are ended by \par, a table by its last row.
    void Frame(QTextFrame* frame) {
        bool first = true;
        bool closing = false; // the last paragraph written follows another
        QTextBlock last;
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (QtsBesideTable(it)) continue;
            if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                if (!first) body_.Control("par");
                // As wide as the text, as Dokrano shows and prints it.
                Table(table, 1, TextWidth());
                first = true;
                continue;
            }
            if (QTextFrame* child = it.currentFrame()) {
                Frame(child);
                first = true;
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (!first) body_.Control("par");
            // The break is the paragraph's own (\pagebb): a \page too would make two breaks for
            // some readers, and LibreOffice drops a \page after a picture.
            Paragraph(block, 0, block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
            closing = !first;
            first = false;
            last = block;
        }
        if (frame != document_.rootFrame() || first || last.length() != 1) return;
        // A reader takes a final \par for the end of the paragraph before it, so an empty last
        // paragraph after another ends with a \par of its own. Other programs end a final table
        // with an empty paragraph, the block Qt keeps after every table, which does not show; an
        // empty line shown after a final table is told from it by the \pard opening another.
        if (closing) body_.Control("par");
        else if (TableBefore(last)) {
            body_.Control("par");
            body_.Control("pard");
        }
    }

    // Qt's own block beside a table, which it does not show, is no paragraph; but a frame or
    // cell ends with one.
    static bool QtsBesideTable(QTextFrame::iterator it) {
        const QTextBlock block = it.currentBlock();
        return HiddenBesideTable(block) && !(++it).atEnd();
    }

    // Depth: of the table the paragraph lies in, 0 outside tables.
    void Paragraph(const QTextBlock& block, int depth, bool pageBreakBefore) {
        body_.Control("pard");
        TableParagraph(depth);
        ParagraphFormat(body_, block.blockFormat(), pageBreakBefore);
        if (QTextList* list = block.textList()) ListItem(list, block);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) Fragment(it.fragment());
    }

    void ParagraphFormat(TRtfWriter& out, const QTextBlockFormat& format, bool pageBreakBefore) {
        if (format.hasProperty(ParagraphStyleProperty)) {
            const int style = format.intProperty(ParagraphStyleProperty);
            usedStyles_[style] = true;
            out.Control("s", style);
        }
        if (pageBreakBefore) out.Control("pagebb");
        const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter) out.Control("qc");
        else if (alignment & Qt::AlignRight) out.Control("qr");
        else if (alignment & Qt::AlignJustify) out.Control("qj");
        const std::pair<const char*, qreal> spacings[] = {{"li", format.leftMargin()}, {"ri", format.rightMargin()},
                                                          {"fi", format.textIndent()}, {"sb", format.topMargin()},
                                                          {"sa", format.bottomMargin()}};
        for (const auto& [word, pixels] : spacings)
            if (Twips(pixels) != 0) out.Control(word, Twips(pixels));
        LineSpacing(out, format);
        if (format.boolProperty(BoxedParagraphProperty)) {
            out.Control("box");
            out.Control("brdrs");
            out.Control("brdrw", 10);
        }
        // A horizontal line is the paragraph's bottom border.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            out.Control("brdrb");
            out.Control("brdrs");
            out.Control("brdrw", 10);
        }
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            out.Control("cbpat", Index(colours_, format.background().color().rgb()) + 1);
    }

    static void LineSpacing(TRtfWriter& out, const QTextBlockFormat& format) {
        const qreal height = format.lineHeight();
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            if (height == 100 || height <= 0) return;
            out.Control("sl", static_cast<int>(std::lround(height * 240 / 100)));
            out.Control("slmult", 1);
            return;
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight:
            if (Twips(height) <= 0) return;
            out.Control("sl", format.lineHeightType() == QTextBlockFormat::FixedHeight ? -Twips(height) : Twips(height));
            out.Control("slmult", 0);
            return;
        default: return;
        }
    }

    void ListItem(QTextList* list, const QTextBlock& block) {
        const auto found = std::find(lists_.begin(), lists_.end(), list);
        const int number = static_cast<int>(found - lists_.begin()) + 1;
        if (found == lists_.end()) lists_.push_back(list);
        body_.Control("ls", number);
        body_.Control("ilvl", std::max(0, list->format().indent() - 1));
        // What readers without lists show.
        const QString marker = LevelNumbering(list->format().style()) == 23 ? QString(QChar(0x2022)) : list->itemText(block);
        body_.GroupBegin();
        body_.Control("listtext");
        body_.Text(Ucs4(marker));
        body_.Control("tab");
        body_.GroupEnd();
    }

    void Fragment(const QTextFragment& fragment) {
        ForEachRun(
            fragment, [this](const QString& text, const QTextCharFormat& format) { Text(text, format); },
            [this](const QTextImageFormat& format) { Picture(format); });
    }

    void Text(QString text, const QTextCharFormat& format) {
        const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
        if (link) {
            body_.GroupBegin();
            body_.Control("field");
            body_.GroupBegin();
            body_.Control("*");
            body_.Control("fldinst");
            // A quote would end the field's argument, and readers differ on backslash escapes.
            QString target = format.anchorHref();
            target.replace('"', "%22").replace('\\', "%5C");
            body_.Text(Ucs4(" HYPERLINK \"" + target + "\" "));
            body_.GroupEnd();
            body_.GroupBegin();
            body_.Control("fldrslt");
        }
        body_.GroupBegin();
        Characters(format);
        text.replace(QChar::LineSeparator, QChar('\n'));
        const QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) body_.Control("line");
            body_.Text(Ucs4(lines[i]));
        }
        body_.GroupEnd();
        if (link) {
            body_.GroupEnd();
            body_.GroupEnd();
        }
    }

    void Characters(const QTextCharFormat& format) {
        if (format.hasProperty(CharacterStyleProperty)) body_.Control("cs", format.intProperty(CharacterStyleProperty));
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty()) body_.Control("f", Index(fonts_, families.first()));
        if (format.hasProperty(QTextFormat::FontPointSize))
            body_.Control("fs", static_cast<int>(std::lround(format.fontPointSize() * 2)));
        if (format.fontWeight() >= QFont::Bold) body_.Control("b");
        if (format.fontItalic()) body_.Control("i");
        if (format.fontUnderline()) body_.Control("ul");
        if (format.fontStrikeOut()) body_.Control("strike");
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) body_.Control("super");
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) body_.Control("sub");
        if (format.hasProperty(QTextFormat::ForegroundBrush))
            body_.Control("cf", Index(colours_, format.foreground().color().rgb()) + 1);
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            body_.Control("highlight", Index(colours_, format.background().color().rgb()) + 1);
    }

    template <typename T>
    static int Index(std::vector<T>& values, const T& value) {
        const auto found = std::find(values.begin(), values.end(), value);
        if (found != values.end()) return static_cast<int>(found - values.begin());
        values.push_back(value);
        return static_cast<int>(values.size()) - 1;
    }

    // A picture read from RTF goes back as it came, a JPEG file as JPEG, others as PNG.
    void Picture(const QTextImageFormat& format) {
        const QByteArray group = format.property(PictureGroupProperty).toByteArray();
        if (!group.isEmpty()) {
            body_.Raw(group.toStdString());
            return;
        }
        const QImage image = PictureImage(document_, format);
        if (image.isNull()) return;
        QByteArray data = format.property(PictureJpegProperty).toByteArray();
        const bool jpeg = !data.isEmpty();
        if (!jpeg) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        const QSizeF shown = PictureSize(document_, format);
        body_.GroupBegin();
        body_.Control("pict");
        body_.Control(jpeg ? "jpegblip" : "pngblip");
        body_.Control("picw", image.width());
        body_.Control("pich", image.height());
        body_.Control("picwgoal", Twips(shown.width()));
        body_.Control("pichgoal", Twips(shown.height()));
        body_.Hex(std::string_view(data.constData(), static_cast<size_t>(data.size())));
        body_.GroupEnd();
    }

    // A table at Depth 1 gives each row's definition first; a table inside a cell gives it
    // after the row's cells, with a paragraph end for readers that do not nest tables. Width:
    // of the table in twips; a table inside a cell is as wide as the cell, its edges counted
    // from the cell's left (LibreOffice shows only the columns that end within the cell's
    // width so counted).
    void Table(QTextTable* table, int depth, int width) {
        const std::vector<int> edges = CellEdges(table->columns(), width);
        for (int row = 0; row < table->rows(); ++row) {
            if (depth == 1) RowDefinition(table, row, edges);
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() == row && cell.column() == column) {
                    Cell(cell, depth, edges[column + cell.columnSpan()] - edges[column]);
                } else {
                    body_.Control("pard");
                    TableParagraph(depth);
                }
                body_.Control(depth == 1 ? "cell" : "nestcell");
            }
            if (depth == 1) {
                body_.Control("row");
                continue;
            }
            body_.GroupBegin();
            body_.Control("*");
            body_.Control("nesttableprops");
            RowDefinition(table, row, edges);
            body_.Control("nestrow");
            body_.GroupEnd();
            body_.GroupBegin();
            body_.Control("nonesttables");
            body_.Control("par");
            body_.GroupEnd();
        }
    }

    // The left edge (0) of Columns equal columns across Width, then the right edge of each.
    static std::vector<int> CellEdges(int columns, int width) {
        std::vector<int> edges;
        for (int column = 0; column <= columns; ++column) edges.push_back(width * column / columns);
        return edges;
    }

    void RowDefinition(QTextTable* table, int row, const std::vector<int>& edges) {
        const int columns = table->columns();
        body_.Control("trowd");
        body_.Control("trgaph", 45);
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row) body_.Control("clvmrg");
            else if (cell.rowSpan() > 1) body_.Control("clvmgf");
            if (cell.column() != column) body_.Control("clmrg");
            else if (cell.columnSpan() > 1) body_.Control("clmgf");
            for (const char* side : {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"}) {
                body_.Control(side);
                body_.Control("brdrs");
                body_.Control("brdrw", 10);
            }
            body_.Control("cellx", edges[column + 1]);
        }
    }

    void TableParagraph(int depth) {
        if (depth > 0) body_.Control("intbl");
        if (depth > 1) body_.Control("itap", depth);
    }

    // The cell's last paragraph is ended by the cell's end; an empty one shown after a table in
    // the cell ends with \par and a \pard opening the cell's closing paragraph, as at the end
    // of the body.
    void Cell(const QTextTableCell& cell, int depth, int width) {
        bool first = true;
        QTextBlock last;
        CellContent(cell.begin(), depth, width, first, last);
        if (first || (last.length() == 1 && !HiddenBesideTable(last) && TableBefore(last))) {
            if (!first) body_.Control("par");
            body_.Control("pard");
            TableParagraph(depth);
        }
    }

    // Whether Block follows Qt's block after a table.
    static bool TableBefore(const QTextBlock& block) {
        return block.previous().isValid() && HiddenBesideTable(block.previous()) && !HiddenBesideTable(block);
    }

    // First: no paragraph of the cell written yet, or a table written last; Last: the paragraph
    // written last.
    void CellContent(QTextFrame::iterator it, int depth, int width, bool& first, QTextBlock& last) {
        for (; !it.atEnd(); ++it) {
            if (QtsBesideTable(it)) continue;
            if (QTextTable* nested = qobject_cast<QTextTable*>(it.currentFrame())) {
                if (!first) body_.Control("par");
                Table(nested, depth + 1, width);
                first = true;
            } else if (QTextFrame* child = it.currentFrame()) {
                CellContent(child->begin(), depth, width, first, last);
            } else {
                if (!first) body_.Control("par");
                Paragraph(it.currentBlock(), depth, false);
                first = false;
                last = it.currentBlock();
            }
        }
    }

    void FontTable(TRtfWriter& out) {
        out.GroupBegin();
        out.Control("fonttbl");
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out.GroupBegin();
            out.Control("f", static_cast<int>(i));
            out.Control("fcharset", 204);
            out.Text(Ucs4(fonts_[i] + ";"));
            out.GroupEnd();
        }
        out.GroupEnd();
    }

    void ColourTable(TRtfWriter& out) {
        if (colours_.empty()) return;
        out.GroupBegin();
        out.Control("colortbl");
        out.Text(U";");
        for (QRgb colour : colours_) {
            out.Control("red", qRed(colour));
            out.Control("green", qGreen(colour));
            out.Control("blue", qBlue(colour));
            out.Text(U";");
        }
        out.GroupEnd();
    }

    // Paragraph styles, then character styles, each by number.
    void StyleSheet(TRtfWriter& out) {
        std::map<std::pair<bool, int>, QString> names{{{false, 0}, QStringLiteral("Normal")}};
        const QVariantMap stored = document_.property(RtfStylesProperty).toMap();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            const bool character = it.key().startsWith("cs");
            names[{character, it.key().mid(character ? 2 : 1).toInt()}] = it.value().toString();
        }
        for (const auto& [style, used] : usedStyles_)
            if (!names.count({false, style})) names[{false, style}] = QString("Style %1").arg(style);
        out.GroupBegin();
        out.Control("stylesheet");
        for (const auto& [style, name] : names) {
            out.GroupBegin();
            if (style.first) out.Control("*");
            out.Control(style.first ? "cs" : "s", style.second);
            out.Text(Ucs4(name + ";"));
            out.GroupEnd();
        }
        out.GroupEnd();
    }

    void PageSetup(TRtfWriter& out) const {
        if (!page_.isValid()) return;
        const QSizeF paper = page_.pageSize().size(QPageSize::Millimeter);
        const QMarginsF margins = page_.margins(QPageLayout::Millimeter);
        out.Control("paperw", TwipsOfMillimetres(paper.width()));
        out.Control("paperh", TwipsOfMillimetres(paper.height()));
        out.Control("margl", TwipsOfMillimetres(margins.left()));
        out.Control("margr", TwipsOfMillimetres(margins.right()));
        out.Control("margt", TwipsOfMillimetres(margins.top()));
        out.Control("margb", TwipsOfMillimetres(margins.bottom()));
    }

    // The width of the text between the margins PageSetup writes, in twips.
    int TextWidth() const {
        if (!page_.isValid()) return UnpagedTableWidth;
        const QMarginsF margins = page_.margins(QPageLayout::Millimeter);
        return TwipsOfMillimetres(page_.pageSize().size(QPageSize::Millimeter).width()) - TwipsOfMillimetres(margins.left()) -
               TwipsOfMillimetres(margins.right());
    }

    void ListTables(TRtfWriter& out) {
        if (lists_.empty()) return;
        out.GroupBegin();
        out.Control("*");
        out.Control("listtable");
        for (size_t i = 0; i < lists_.size(); ++i) {
            const int nfc = LevelNumbering(lists_[i]->format().style());
            out.GroupBegin();
            out.Control("list");
            out.Control("listtemplateid", static_cast<int>(i) + 1);
            for (int level = 0; level < 9; ++level) {
                out.GroupBegin();
                out.Control("listlevel");
                out.Control("levelnfc", nfc);
                out.Control("levelnfcn", nfc);
                out.Control("leveljc", 0);
                out.Control("levelstartat", 1);
                out.GroupBegin();
                out.Control("leveltext");
                if (nfc == 23) {
                    out.Raw("\\'01");
                    out.Text(U"\u2022;");
                } else {
                    // The number of the level, counted from 0, then a point.
                    out.Raw("\\'02\\'0" + std::string(1, char('0' + level)) + ".;");
                }
                out.GroupEnd();
                out.GroupBegin();
                out.Control("levelnumbers");
                out.Raw(nfc == 23 ? ";" : "\\'01;");
                out.GroupEnd();
                out.Control("fi", -360);
                out.Control("li", 720 * (level + 1));
                out.GroupEnd();
            }
            out.Control("listid", static_cast<int>(i) + 1);
            out.GroupEnd();
        }
        out.GroupEnd();
        out.GroupBegin();
        out.Control("*");
        out.Control("listoverridetable");
        for (size_t i = 0; i < lists_.size(); ++i) {
            out.GroupBegin();
            out.Control("listoverride");
            out.Control("listid", static_cast<int>(i) + 1);
            out.Control("listoverridecount", 0);
            out.Control("ls", static_cast<int>(i) + 1);
            out.GroupEnd();
        }
        out.GroupEnd();
    }

    const QTextDocument& document_;
    const QPageLayout page_;
    TRtfWriter body_;
    std::vector<QString> fonts_;
    std::vector<QRgb> colours_;
    std::map<int, bool> usedStyles_;
    std::vector<QTextList*> lists_;
};

} // namespace

std::string WriteRtfDocument(const QTextDocument& document) { return TRtfComposer(document).Compose(); }

// RTF's own default size is 12 points: the font table's first font is all a body names.
QFont BodyTextFont() { return QFont(QStringLiteral("Times New Roman"), 12); }

} // namespace zk::dokrano
