#include "ItemExport.h"

#include "Pictures.h"
#include "RtfDocument.h"
#include "common/CodePage.h"
#include "common/FileWrite.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>
#include <map>

namespace zk::dokrano {

namespace {

namespace fs = std::filesystem;

bool Bulleted(const QTextList& list) {
    const QTextListFormat::Style style = list.format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

QString ListMarker(const QTextBlock& block) {
    QTextList* list = block.textList();
    if (!list) return {};
    return (Bulleted(*list) ? QString(QChar(0x2022)) : list->itemText(block)) + ' ';
}

QString PlainBlockText(const QTextBlock& block) {
    QString text = ListMarker(block) + block.text();
    text.remove(QChar::ObjectReplacementCharacter);
    return text.replace(QChar::LineSeparator, QChar('\n'));
}

// A cell on one line: its paragraphs, and the cells of a table inside it, between blanks.
QString CellText(const QTextTableCell& cell) {
    QStringList parts;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextTable* nested = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int row = 0; row < nested->rows(); ++row)
                for (int column = 0; column < nested->columns(); ++column) {
                    const QTextTableCell inner = nested->cellAt(row, column);
                    if (inner.row() == row && inner.column() == column) parts << CellText(inner);
                }
        } else if (it.currentBlock().isValid()) {
            parts << PlainBlockText(it.currentBlock()).replace('\n', ' ');
        }
    }
    parts.removeAll(QString());
    return parts.join(' ');
}

void FrameText(QTextFrame* frame, QStringList& lines) {
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int row = 0; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    cells << (cell.row() == row && cell.column() == column ? CellText(cell) : QString());
                }
                lines << cells.join('\t');
            }
        } else if (QTextFrame* child = it.currentFrame()) {
            FrameText(child, lines);
        } else if (!HiddenBesideTable(it.currentBlock())) {
            lines << PlainBlockText(it.currentBlock()).split('\n');
        }
    }
}

// Width counts characters, not UTF-16 units, so a pair of surrogates is never split. Where no
// blank lies within the width, the line is cut at the width.
void Wrap(const QString& line, int width, QStringList& out) {
    const QList<uint> characters = line.toUcs4();
    const auto text = [&](qsizetype from, qsizetype count) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()) + from, count);
    };
    qsizetype at = 0;
    while (characters.size() - at > width) {
        const qsizetype blank = characters.lastIndexOf(uint(' '), at + width);
        if (blank <= at) {
            out << text(at, width);
            at += width;
        } else {
            out << text(at, blank - at);
            at = blank + 1;
        }
    }
    out << text(at, characters.size() - at);
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

bool AsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SchemeCharacter(QChar c) { return AsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Whether a link to Target may stay live in a page: one that fetches or mails, or one without
// a scheme (relative, "#mark"); a script or data link becomes plain text. The scheme is read
// as a browser reads it, after the blanks and control characters it drops before the target
// and the tabs and line breaks it drops inside, so " java\tscript:" counts as a script.
bool Followable(const QString& target) {
    QString url = target;
    url.remove('\t').remove('\n').remove('\r');
    qsizetype start = 0;
    while (start < url.size() && url[start].unicode() <= 0x20) ++start;
    if (start == url.size() || !AsciiLetter(url[start])) return true;
    qsizetype end = start + 1;
    while (end < url.size() && SchemeCharacter(url[end])) ++end;
    if (end == url.size() || url[end] != ':') return true;
    static const QStringList followed = {"http", "https", "mailto", "ftp", "file"};
    return followed.contains(url.sliced(start, end - start), Qt::CaseInsensitive);
}

QString ColourName(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Text as a quoted CSS string in which every character but letters, digits, blanks, hyphens
// and underscores is a CSS escape: a font name can then end neither the string, nor the
// attribute, nor the style element it stands in.
QString CssString(const QString& text) {
    QString out = "'";
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == ' ' || c == '-' || c == '_') out += QString::fromUcs4(&c, 1);
        else out += QString("\\%1 ").arg(uint(c), 0, 16);
    }
    return out + "'";
}

// "img<n>" and Extension with the first number from Number on that no file in Folder has and
// that is not the page's own name; Number is then the one after it, so pictures staged but not
// yet written get names of their own.
fs::path NextPictureName(const fs::path& folder, const fs::path& page, const char* extension, int& number) {
    for (;; ++number) {
        const fs::path path = folder / ("img" + std::to_string(number) + extension);
        // A dangling link is taken too.
        if (path.filename() != page && !fs::exists(fs::symlink_status(path))) {
            ++number;
            return path;
        }
    }
}

// Where a picture goes: given its file and whether that is JPEG, the page's name for it.
using TPicturePlacer = std::function<QString(const QByteArray&, bool)>;

class THtmlComposer {
public:
    THtmlComposer(const QTextDocument& document, bool styleSheet, TPicturePlacer place)
        : document_(document), styleSheet_(styleSheet), place_(std::move(place)) {}

    QString Compose(const QString& title) {
        Frame(document_.rootFrame());
        CloseList();
        QString html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) +
                       "</title>\n";
        if (styleSheet_) {
            html += "<style>\n";
            for (const auto& [style, name] : classes_) html += "." + name + " { " + style + " }\n";
            html += "</style>\n";
        }
        return html + "</head>\n<body>\n" + body_ + "</body>\n</html>\n";
    }

private:
    // The element's formats: a class when there is a style sheet, else a style attribute.
    QString Attribute(const QString& style, const char* prefix) {
        if (style.isEmpty()) return {};
        if (!styleSheet_) return " style=\"" + style + "\"";
        QString& name = classes_[style];
        if (name.isEmpty()) name = prefix + QString::number(++classCount_);
        return " class=\"" + name + "\"";
    }

    void Frame(QTextFrame* frame) {
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                CloseList();
                Table(table);
            } else if (QTextFrame* child = it.currentFrame()) {
                Frame(child);
            } else if (!HiddenBesideTable(it.currentBlock())) {
                Block(it.currentBlock(), "p");
            }
        }
    }

    void CloseList() {
        if (list_) body_ += Bulleted(*list_) ? "</ul>\n" : "</ol>\n";
        list_ = nullptr;
    }

    void Block(const QTextBlock& block, const char* element) {
        QTextList* list = block.textList();
        if (list != list_) {
            CloseList();
            if (list) body_ += Bulleted(*list) ? "<ul>\n" : "<ol>\n";
            list_ = list;
        }
        const QString tag = list ? "li" : element;
        body_ += "<" + tag + Attribute(BlockStyle(block.blockFormat()), "p") + ">" + Runs(block) + "</" + tag + ">\n";
    }

    static QString BlockStyle(const QTextBlockFormat& format) {
        QStringList style;
        const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter) style << "text-align: center";
        else if (alignment & Qt::AlignRight) style << "text-align: right";
        else if (alignment & Qt::AlignJustify) style << "text-align: justify";
        if (format.leftMargin() > 0) style << QString("margin-left: %1px").arg(qRound(format.leftMargin()));
        if (format.textIndent() != 0) style << QString("text-indent: %1px").arg(qRound(format.textIndent()));
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) style << "page-break-before: always";
        if (format.boolProperty(BoxedParagraphProperty)) style << "border: 1px solid #000000";
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            style << "background-color: " + ColourName(format.background().color());
        return style.join("; ");
    }

    static QString CharStyle(const QTextCharFormat& format) {
        QStringList style;
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty()) style << "font-family: " + CssString(families.first());
        if (format.hasProperty(QTextFormat::FontPointSize)) style << QString("font-size: %1pt").arg(format.fontPointSize());
        if (format.fontWeight() >= QFont::Bold) style << "font-weight: bold";
        if (format.fontItalic()) style << "font-style: italic";
        if (format.fontUnderline()) style << "text-decoration: underline";
        else if (format.fontStrikeOut()) style << "text-decoration: line-through";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) style << "vertical-align: super";
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) style << "vertical-align: sub";
        if (format.hasProperty(QTextFormat::ForegroundBrush)) style << "color: " + ColourName(format.foreground().color());
        if (format.hasProperty(QTextFormat::BackgroundBrush))
            style << "background-color: " + ColourName(format.background().color());
        return style.join("; ");
    }

    QString Runs(const QTextBlock& block) {
        QString html;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            ForEachRun(
                it.fragment(), [&](const QString& text, const QTextCharFormat& format) { html += Run(text, format); },
                [&](const QTextImageFormat& format) { html += Picture(format); });
        return html.isEmpty() ? "<br>" : html;
    }

    QString Run(const QString& characters, const QTextCharFormat& format) {
        QString text = Escaped(characters);
        text.replace(QChar::LineSeparator, "<br>");
        const QString attribute = Attribute(CharStyle(format), "c");
        if (!attribute.isEmpty()) text = "<span" + attribute + ">" + text + "</span>";
        if (format.isAnchor() && !format.anchorHref().isEmpty() && Followable(format.anchorHref()))
            text = "<a href=\"" + Escaped(format.anchorHref()) + "\">" + text + "</a>";
        return text;
    }

    // A JPEG file stays JPEG; other pictures become PNG.
    QString Picture(const QTextImageFormat& format) {
        const QImage image = PictureImage(document_, format);
        if (image.isNull()) return {};
        QByteArray data = format.property(PictureJpegProperty).toByteArray();
        const bool jpeg = !data.isEmpty();
        if (!jpeg) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                throw fs::filesystem_error("cannot write the picture", std::make_error_code(std::errc::io_error));
        }
        const QSizeF shown = PictureSize(document_, format);
        return QString("<img src=\"%1\" width=\"%2\" height=\"%3\" alt=\"\">")
            .arg(Escaped(place_(data, jpeg)))
            .arg(qRound(shown.width()))
            .arg(qRound(shown.height()));
    }

    void Table(QTextTable* table) {
        // As wide as the text (or the cell), in equal columns, as Dokrano shows it.
        body_ += "<table" + Attribute("border-collapse: collapse; width: 100%; table-layout: fixed", "t") + ">\n";
        const QString cellAttribute = Attribute("border: 1px solid #000000; padding: 3px; vertical-align: top", "t");
        for (int row = 0; row < table->rows(); ++row) {
            body_ += "<tr>\n";
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column) continue;
                QString spans;
                if (cell.rowSpan() > 1) spans += QString(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1) spans += QString(" colspan=\"%1\"").arg(cell.columnSpan());
                body_ += "<td" + spans + cellAttribute + ">\n";
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (QTextTable* nested = qobject_cast<QTextTable*>(it.currentFrame())) {
                        CloseList();
                        Table(nested);
                    } else if (it.currentBlock().isValid() && !HiddenBesideTable(it.currentBlock())) {
                        Block(it.currentBlock(), "p");
                    }
                }
                CloseList();
                body_ += "</td>\n";
            }
            body_ += "</tr>\n";
        }
        body_ += "</table>\n";
    }

    const QTextDocument& document_;
    bool styleSheet_;
    TPicturePlacer place_;
    QString body_;
    QTextList* list_ = nullptr;
    std::map<QString, QString> classes_; // style: class name
    int classCount_ = 0;
};

} // namespace

QStringList WrappedTextLines(const QTextDocument& document, int width) {
    QStringList lines;
    FrameText(document.rootFrame(), lines);
    QStringList wrapped;
    for (const QString& line : lines) Wrap(line, width, wrapped);
    return wrapped;
}

QString TextOf(const QTextDocument& document) {
    QStringList lines;
    FrameText(document.rootFrame(), lines);
    return lines.join('\n');
}

QString HtmlOf(const QTextDocument& document, const QString& title, bool styleSheet, const fs::path& target,
               TFileGroup& files) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    int number = 1;
    const auto place = [&](const QByteArray& data, bool jpeg) {
        const fs::path path = NextPictureName(folder, target.filename(), jpeg ? ".jpg" : ".png", number);
        files.Write(path, std::string_view(data.constData(), static_cast<size_t>(data.size())));
        return QString::fromStdString(path.filename().string());
    };
    return THtmlComposer(document, styleSheet, place).Compose(title);
}

QString HtmlWithPicturesInside(const QTextDocument& document, const QString& title, bool styleSheet) {
    const auto place = [](const QByteArray& data, bool jpeg) {
        return QString(jpeg ? "data:image/jpeg;base64," : "data:image/png;base64,") + QString::fromLatin1(data.toBase64());
    };
    return THtmlComposer(document, styleSheet, place).Compose(title);
}

void ExportDocument(const QTextDocument& document, TExportKind kind, const fs::path& target, const QString& title,
                    TFileGroup& files) {
    TTemporaryFile& page = files.Stage(target);
    std::string bytes;
    switch (kind) {
    case TExportKind::Rtf: bytes = WriteRtfDocument(document); break;
    case TExportKind::Text:
        bytes = CodePage::FromUtf8(WrappedTextLines(document).join("\r\n").toStdString());
        break;
    case TExportKind::UnicodeText: {
        const QString text = QChar(QChar::ByteOrderMark) + WrappedTextLines(document).join("\r\n");
        for (QChar c : text) {
            bytes += static_cast<char>(c.unicode() & 0xFF);
            bytes += static_cast<char>(c.unicode() >> 8);
        }
        break;
    }
    case TExportKind::HtmlCss:
    case TExportKind::HtmlInline: {
        // A page that goes to a device, a FIFO or a descriptor has no folder beside it.
        const bool styleSheet = kind == TExportKind::HtmlCss;
        bytes = (page.InPlace() ? HtmlWithPicturesInside(document, title, styleSheet)
                                : HtmlOf(document, title, styleSheet, target, files))
                    .toStdString();
        break;
    }
    }
    page.Write(bytes);
    files.Commit();
}

void ExportDocument(const QTextDocument& document, TExportKind kind, const fs::path& target, const QString& title) {
    TFileGroup files;
    ExportDocument(document, kind, target, title, files);
}

} // namespace zk::dokrano
