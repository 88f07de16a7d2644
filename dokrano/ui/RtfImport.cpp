// Builds a QTextDocument from the tokens of the RTF reader.
#include "RtfDocument.h"

#include "Pictures.h"
#include "dokrano/RtfReader.h"
#include "dokrano/RtfWriter.h"

#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace zk::dokrano {

namespace {

enum class TDestination {
    Text, FontTable, ColorTable, StyleSheet, Picture, FieldInstruction, ListTable, ListOverrideTable, Numbering, Ignored,
    Shape,         // \shp: only its picture (its "pib" property) is read, as an inline one
    ShapeProperty, // \sn: the name of a shape property
    Note,          // \footnote: its text goes to the end of the body
};

// The destination a control word in text opens.
std::optional<TDestination> DestinationOf(std::string_view word) {
    static const std::map<std::string_view, TDestination> destinations = {
        {"fonttbl", TDestination::FontTable}, {"colortbl", TDestination::ColorTable},
        {"stylesheet", TDestination::StyleSheet}, {"pict", TDestination::Picture},
        {"fldinst", TDestination::FieldInstruction}, {"listtable", TDestination::ListTable},
        {"listoverridetable", TDestination::ListOverrideTable}, {"pn", TDestination::Numbering},
        {"info", TDestination::Ignored}, {"pntext", TDestination::Ignored}, {"listtext", TDestination::Ignored},
        {"shp", TDestination::Shape}, {"shpgrp", TDestination::Shape},
        {"nonshppict", TDestination::Ignored}, {"objdata", TDestination::Ignored}, {"xe", TDestination::Ignored},
        {"tc", TDestination::Ignored}, {"nonesttables", TDestination::Ignored},
    };
    const auto found = destinations.find(word);
    if (found == destinations.end()) return std::nullopt;
    return found->second;
}

// The number a list or the notes start at, within what word processors offer.
int StartNumber(int value) { return std::clamp(value, 0, 32767); }

// Twips (1/1440 inch) to pixels at 96 per inch.
qreal Pixels(int twips) { return twips / 15.0; }

struct TParagraph {
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 0;       // \slN: at least N twips, exactly -N when negative, 0 single
    bool lineMultiple = false; // \slmult1: \sl in 240ths of a single line
    int style = 0;
    int list = 0; // \lsN
    int level = 0;
    std::optional<QTextListFormat::Style> numbering; // \pn
    int numberingStart = 1;                          // \pnstart
    bool inTable = false;
    int nesting = 0; // \itapN: the depth of the table the paragraph lies in
    bool boxed = false;
    bool ruled = false; // a bottom border only: a horizontal line
    QColor background;  // \cbpat
    bool pageBreakBefore = false;
};

struct TGroup {
    TDestination destination = TDestination::Text;
    QTextCharFormat chars;
    QString link;
    TParagraph paragraph;
    bool nestedRowProperties = false; // inside \*\nesttableprops
    bool field = false;               // a \field group
};

// A level of a \listtable list.
struct TListLevel {
    int numbering = -1; // \levelnfc
    int start = 1;      // \levelstartat
};

// How footnotes or endnotes are numbered.
struct TNoteNumbering {
    QTextListFormat::Style style;
    int start = 1;
    int count = 0;
};

// A footnote or endnote: its number once asked for, and its text.
struct TNote {
    bool endnote = false;
    QString number;
    QString text;
};

struct TCellDefinition {
    int right = 0;
    int column = 0; // first column of the table's grid that the cell covers
    int span = 1;
    bool mergedWithLeft = false;  // \clmrg
    bool mergedWithAbove = false; // \clvmrg
};

// The depth of the table a paragraph lies in, 0 outside tables.
int TableDepth(const TParagraph& paragraph) {
    if (paragraph.nesting > 0) return std::min(paragraph.nesting, MaxTableDepth);
    return paragraph.inTable ? 1 : 0;
}

// What a first reading learns of a table: Qt indexes a whole table again after each row or
// column added, so the second reading makes every table at its full size at once.
struct TTablePlan {
    int rows = 1, columns = 1;
    std::vector<int> edges; // all right cell edges of the table, ascending
};

// One open table: the outermost, or one inside a cell of the table before it.
struct TTableLevel {
    QTextTable* table = nullptr; // none in the first reading
    size_t number = 0;           // of the table in reading order
    int row = 0, column = 0;     // the row, and the cell in it by its number
    int usedColumns = 1;
    int cursorRow = -1, cursorCell = -1; // the cell the cursor is in
    bool rowOpen = false;
    std::vector<TCellDefinition> definition; // of the open row; empty until its \cellx words came
    std::vector<int> edges;                  // right cell edges of the table, ascending
    std::vector<std::vector<TCellDefinition>> rows;
};

// Places Cells on the grid of Edges: each from the column after its left neighbour's edge to
// the column of its own.
void PlaceOnEdges(std::vector<TCellDefinition>& cells, const std::vector<int>& edges) {
    int left = std::numeric_limits<int>::min();
    for (TCellDefinition& cell : cells) {
        cell.column = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), left) - edges.begin());
        const int end = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), cell.right) - edges.begin());
        cell.span = std::max(1, end - cell.column);
        left = cell.right;
    }
}

// Item N of a list in Style, as Qt numbers its lists; decimal where the style has no such item.
QString ItemNumber(QTextListFormat::Style style, int n) {
    const bool upper = style == QTextListFormat::ListUpperRoman || style == QTextListFormat::ListUpperAlpha;
    QString text;
    if (n > 0 && n < 4000 && (style == QTextListFormat::ListUpperRoman || style == QTextListFormat::ListLowerRoman)) {
        static const std::pair<int, const char*> numerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                               {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                               {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
        for (const auto& [value, numeral] : numerals)
            for (; n >= value; n -= value) text += QLatin1String(numeral);
    } else if (n > 0 && (style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerAlpha)) {
        for (; n > 0; n = (n - 1) / 26) text.prepend(QChar('a' + (n - 1) % 26));
    } else {
        return QString::number(n);
    }
    return upper ? text.toUpper() : text;
}

QTextListFormat::Style ListStyle(int levelNumbering) {
    switch (levelNumbering) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDisc;
    }
}

// Twips of the longest distance kept (22 inches).
constexpr int kMaxTwips = 31680;

struct TFieldArgument {
    QString text;
    bool isSwitch = false; // such as \l, unquoted
};

// The arguments of a field instruction: quoted ones with \" and \\ standing for " and \ inside,
// the others up to a blank.
std::vector<TFieldArgument> FieldArguments(const QString& instruction) {
    std::vector<TFieldArgument> arguments;
    qsizetype at = 0;
    while (at < instruction.size()) {
        if (instruction[at].isSpace()) {
            ++at;
            continue;
        }
        TFieldArgument argument;
        if (instruction[at] == '"') {
            for (++at; at < instruction.size() && instruction[at] != '"'; ++at) {
                if (instruction[at] == '\\' && at + 1 < instruction.size()) ++at;
                argument.text += instruction[at];
            }
            ++at;
        } else {
            argument.isSwitch = instruction[at] == '\\';
            while (at < instruction.size() && !instruction[at].isSpace()) argument.text += instruction[at++];
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// A packed device-independent bitmap made into a BMP file.
QByteArray BmpFile(const QByteArray& dib) {
    if (dib.size() < 40) return {};
    const auto word = [&](int at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<quint8>(dib[at + i]);
        return value;
    };
    const quint32 headerSize = word(0, 4);
    const quint32 bitCount = word(14, 2);
    const quint32 compression = word(16, 4);
    quint32 colours = word(32, 4);
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    const quint64 offset = 14 + quint64(headerSize) + quint64(colours) * 4 + (compression == 3 ? 12 : 0);
    if (headerSize < 40 || offset > quint64(dib.size()) + 14) return {};
    QByteArray file("BM");
    for (quint64 value : {quint64(dib.size()) + 14, quint64(0), offset})
        for (int i = 0; i < 4; ++i) file += char((value >> (8 * i)) & 0xFF);
    return file + dib;
}

// The child of Outer that Inner lies in; none when Inner is Outer.
QTextFrame* ChildOf(const QTextFrame* outer, QTextFrame* inner) {
    while (inner && inner->parentFrame() != outer) inner = inner->parentFrame();
    return inner;
}

// The table right before (Step -1) or after (Step 1) the empty Block, in the same frame.
QTextTable* TableBeside(const QTextBlock& block, int step) {
    const QTextDocument* document = block.document();
    const int at = block.position() + step;
    if (at < 0) return nullptr;
    auto* table = qobject_cast<QTextTable*>(ChildOf(document->frameAt(block.position()), document->frameAt(at)));
    if (!table) return nullptr;
    return (step > 0 ? table->firstPosition() : table->lastPosition()) == at ? table : nullptr;
}

// The first and last position of the frame or table cell Block lies in.
std::pair<int, int> CellOf(const QTextBlock& block) {
    QTextFrame* frame = block.document()->frameAt(block.position());
    if (const auto* table = qobject_cast<QTextTable*>(frame)) {
        const QTextTableCell cell = table->cellAt(block.position());
        return {cell.firstPosition(), cell.lastPosition()};
    }
    return {frame->firstPosition(), frame->lastPosition()};
}

// Survey: the first reading, which only learns the tables' sizes; Plans: what it learnt, for
// the second reading, which builds the document.
class TDocumentBuilder : public IRtfSink {
public:
    TDocumentBuilder(QTextDocument& document, TBrokenPictures broken, bool survey, std::vector<TTablePlan> plans = {})
        : document_(document), cursor_(&document), broken_(broken), surveying_(survey), plans_(std::move(plans)) {
        groups_.emplace_back();
    }

    int PicturesLeftOut() const { return picturesLeftOut_; }

    uint32_t Finish(uint32_t problems) {
        if (TableDepth(current_) > 0) current_ = TParagraph();
        while (!tables_.empty()) EndTable();
        if (surveying_) return problems;
        if (!paragraphPending_) ApplyParagraph(current_);
        else if (reopened_) ShowBesideTable(cursor_.block(), TTableSide::Before);
        PlaceNotes();
        QVariantMap styles;
        for (const auto& [key, name] : styleNames_) styles.insert(key, name);
        document_.setProperty(RtfStylesProperty, styles);
        return problems | problems_;
    }

    std::vector<TTablePlan> Plans() const { return plans_; }

    void GroupBegin() override {
        groups_.push_back(groups_.back());
        TGroup& group = groups_.back();
        if (group.destination == TDestination::FontTable) fontName_.clear();
        group.field = false;
    }

    void GroupEnd() override {
        if (groups_.size() == 1) return;
        const TGroup closed = groups_.back();
        groups_.pop_back();
        TGroup& parent = groups_.back();
        switch (closed.destination) {
        case TDestination::Picture:
            if (parent.destination != TDestination::Picture) InsertPicture();
            break;
        case TDestination::Numbering:
            if (parent.destination != TDestination::Numbering) {
                parent.paragraph.numbering = closed.paragraph.numbering;
                parent.paragraph.numberingStart = closed.paragraph.numberingStart;
            }
            break;
        case TDestination::Note:
            if (parent.destination != TDestination::Note) EndNote();
            break;
        case TDestination::StyleSheet:
            if (parent.destination == TDestination::StyleSheet && !styleKey_.isEmpty() && !styleName_.isEmpty())
                styleNames_[styleKey_] = styleName_.trimmed();
            styleName_.clear();
            styleKey_ = "s0";
            break;
        default: break;
        }
        if (closed.field) {
            const bool result = fieldsWithResult_.back();
            fieldsWithResult_.pop_back();
            if (!result) ShowMacroButton(closed);
        }
    }

    bool WantsDestination(std::string_view word) override {
        static const std::set<std::string_view> wanted = {"listtable", "listoverridetable", "pn", "fldinst",
                                                          "shppict", "cs", "nesttableprops", "shpinst",
                                                          "footnote", "annotation"};
        return wanted.count(word) > 0;
    }

    void Control(std::string_view word, std::optional<int32_t> param) override {
        TGroup& group = groups_.back();
        const int value = param.value_or(1);
        switch (group.destination) {
        case TDestination::FontTable:
            if (word == "f") font_ = value;
            return;
        case TDestination::ColorTable:
            if (word == "red") colour_.setRed(std::clamp(value, 0, 255));
            if (word == "green") colour_.setGreen(std::clamp(value, 0, 255));
            if (word == "blue") colour_.setBlue(std::clamp(value, 0, 255));
            colourGiven_ = colourGiven_ || word == "red" || word == "green" || word == "blue";
            return;
        case TDestination::StyleSheet:
            if (word == "s" || word == "cs") styleKey_ = QString::fromLatin1(word.data(), qsizetype(word.size())) + QString::number(value);
            if (word == "ds" || word == "ts") styleKey_.clear(); // section and table styles are not kept
            return;
        case TDestination::Picture:
            PictureControl(word, param);
            return;
        case TDestination::ListTable:
            if (word == "listlevel") pendingLevels_.emplace_back();
            if (word == "levelnfc" && !pendingLevels_.empty()) pendingLevels_.back().numbering = value;
            if (word == "levelstartat" && !pendingLevels_.empty()) pendingLevels_.back().start = StartNumber(value);
            if (word == "listid") {
                listLevels_[value] = pendingLevels_;
                pendingLevels_.clear();
            }
            return;
        case TDestination::ListOverrideTable:
            if (word == "listid") overrideList_ = value;
            if (word == "ls") overrides_[value] = overrideList_;
            return;
        case TDestination::Numbering:
            NumberingControl(word, value, group.paragraph);
            return;
        case TDestination::Shape:
            ShapeControl(word, group);
            return;
        case TDestination::Note:
            NoteControl(word, group);
            return;
        case TDestination::FieldInstruction:
            // A field inside an instruction stands there for its result.
            if (word == "fldinst") group.destination = TDestination::Ignored;
            return;
        case TDestination::ShapeProperty:
        case TDestination::Ignored: return;
        case TDestination::Text: break;
        }
        TextControl(word, param, value, group);
        current_ = groups_.back().paragraph;
    }

    void Text(std::u32string_view text) override {
        const QString string = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
        TGroup& group = groups_.back();
        switch (group.destination) {
        case TDestination::Text: return Insert(string, group);
        case TDestination::FontTable: return FontText(string);
        case TDestination::ColorTable:
            for (QChar c : string)
                if (c == ';') {
                    colours_.push_back(colourGiven_ ? colour_ : QColor());
                    colour_ = QColor(0, 0, 0);
                    colourGiven_ = false;
                }
            return;
        case TDestination::StyleSheet: styleName_ += QString(string).remove(';'); return;
        case TDestination::Picture: pictureHex_ += string.toLatin1(); return;
        case TDestination::FieldInstruction: instruction_ += string; return;
        case TDestination::ShapeProperty: shapeProperty_ += string; return;
        case TDestination::Note: notes_.back().text += string; return;
        default: return;
        }
    }

    void Binary(std::string_view bytes) override {
        if (groups_.back().destination == TDestination::Picture)
            pictureBinary_ += QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

private:
    void TextControl(std::string_view word, std::optional<int32_t> param, int value, TGroup& group) {
        QTextCharFormat& chars = group.chars;
        TParagraph& paragraph = group.paragraph;
        if (const std::optional<TDestination> destination = DestinationOf(word)) {
            group.destination = *destination;
            if (destination == TDestination::Picture) StartPicture();
            if (destination == TDestination::FieldInstruction) instruction_.clear();
            if (destination == TDestination::Shape) shapePicture_ = false;
            return;
        }
        if (LeaveOut(word, group)) return;
        if (word == "footnote") {
            BeginNote(group);
        } else if (word == "chftn") {
            noteMark_ = chars; // the note that follows gives the number
        } else if (const std::optional<std::pair<bool, QTextListFormat::Style>> style = NoteNumberingWord(word)) {
            (style->first ? endnotes_ : footnotes_).style = style->second;
        } else if (word == "ftnstart" || word == "aftnstart") {
            (word == "aftnstart" ? endnotes_ : footnotes_).start = StartNumber(value);
        } else if (word == "object") {
            problems_ |= rpObject;
            group.destination = TDestination::Ignored;
        } else if (word == "result") {
            group.destination = TDestination::Text;
        } else if (word == "field") {
            instruction_.clear(); // a field without an instruction is no link
            if (!group.field) fieldsWithResult_.push_back(false);
            group.field = true;
        } else if (word == "fldrslt") {
            if (!fieldsWithResult_.empty()) fieldsWithResult_.back() = true;
            group.link = LinkOf(instruction_);
        } else if (word == "plain") {
            chars = QTextCharFormat();
        } else if (word == "b") {
            chars.setFontWeight(value ? QFont::Bold : QFont::Normal);
        } else if (word == "i") {
            chars.setFontItalic(value != 0);
        } else if (word == "ul") {
            chars.setFontUnderline(value != 0);
        } else if (word == "ulnone") {
            chars.setFontUnderline(false);
        } else if (word == "strike") {
            chars.setFontStrikeOut(value != 0);
        } else if (word == "super" || (word == "up" && value != 0)) {
            chars.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        } else if (word == "sub" || (word == "dn" && value != 0)) {
            chars.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        } else if (word == "nosupersub" || word == "up" || word == "dn") {
            chars.setVerticalAlignment(QTextCharFormat::AlignNormal);
        } else if (word == "fs" && param && *param > 0) {
            chars.setFontPointSize(std::min(*param, 3276) / 2.0);
        } else if (word == "cs" && param) {
            chars.setProperty(CharacterStyleProperty, *param);
        } else if (word == "f" && param) {
            if (const auto found = fontNames_.find(*param); found != fontNames_.end())
                chars.setFontFamilies(QStringList{found->second});
        } else if (word == "cf" && param) {
            if (const QColor colour = Colour(*param); colour.isValid()) chars.setForeground(colour);
            else chars.clearForeground();
        } else if ((word == "highlight" || word == "cb" || word == "chcbpat") && param) {
            if (const QColor colour = Colour(*param); colour.isValid()) chars.setBackground(colour);
            else chars.clearBackground();
        } else if (word == "pard") {
            paragraph = TParagraph();
            reopened_ = reopened_ || (paragraphPending_ && InBlockAfterTable());
        } else if (word == "ql") {
            paragraph.alignment = Qt::AlignLeft;
        } else if (word == "qr") {
            paragraph.alignment = Qt::AlignRight;
        } else if (word == "qc") {
            paragraph.alignment = Qt::AlignHCenter;
        } else if (word == "qj") {
            paragraph.alignment = Qt::AlignJustify;
        } else if (word == "li") {
            paragraph.leftIndent = value;
        } else if (word == "ri") {
            paragraph.rightIndent = value;
        } else if (word == "fi") {
            paragraph.firstIndent = value;
        } else if (word == "sb") {
            paragraph.spaceBefore = value;
        } else if (word == "sa") {
            paragraph.spaceAfter = value;
        } else if (word == "sl") {
            paragraph.lineSpacing = param ? std::clamp(*param, -kMaxTwips, kMaxTwips) : 0;
        } else if (word == "slmult") {
            paragraph.lineMultiple = value != 0;
        } else if (word == "s") {
            paragraph.style = value;
            if (value != 0 && !styleNames_.count("s" + QString::number(value))) problems_ |= rpUnknownStyle;
        } else if (word == "ls") {
            paragraph.list = value;
        } else if (word == "ilvl") {
            paragraph.level = std::clamp(value, 0, 8);
        } else if (word == "intbl") {
            paragraph.inTable = true;
        } else if (word == "itap" && param) {
            paragraph.nesting = std::max(0, *param);
        } else if (word == "nesttableprops") {
            group.nestedRowProperties = true;
        } else if (word == "brdrb") {
            if (!cellBorders_) paragraph.ruled = true;
        } else if (word == "box" || word == "brdrt" || word == "brdrl" || word == "brdrr") {
            if (!cellBorders_) paragraph.boxed = true;
        } else if (word == "cbpat" && param) {
            paragraph.background = Colour(*param);
        } else if (word == "pagebb") {
            paragraph.pageBreakBefore = true;
        } else if (word == "par") {
            EndParagraph(paragraph);
        } else if (word == "page") {
            EndParagraph(paragraph);
            pageBreak_ = true;
        } else if (word == "line") {
            Insert(QString(QChar::LineSeparator), group);
        } else if (word == "trowd") {
            definitions_[DefinedDepth(group)].clear();
            cell_ = {};
        } else if (word == "clmrg") {
            cell_.mergedWithLeft = true;
        } else if (word == "clvmrg") {
            cell_.mergedWithAbove = true;
        } else if (word == "clbrdrt" || word == "clbrdrb" || word == "clbrdrl" || word == "clbrdrr") {
            cellBorders_ = true; // the \brdr words after it describe a cell border
        } else if (word == "cellx") {
            cell_.right = value;
            definitions_[DefinedDepth(group)].push_back(cell_);
            cell_ = {};
            cellBorders_ = false;
        } else if (word == "cell" || word == "nestcell") {
            EndCell(paragraph);
        } else if (word == "row") {
            EndRow(1);
        } else if (word == "nestrow") {
            EndRow(static_cast<int>(tables_.size()));
        }
    }

    // What a destination that is left out is reported as; 0 for one that is not.
    static uint32_t LeftOut(std::string_view word) {
        static const std::map<std::string_view, uint32_t> leftOut = {
            {"header", rpHeaders}, {"headerl", rpHeaders}, {"headerr", rpHeaders}, {"headerf", rpHeaders},
            {"footer", rpFooters}, {"footerl", rpFooters}, {"footerr", rpFooters}, {"footerf", rpFooters},
            {"annotation", rpComments},
        };
        const auto found = leftOut.find(word);
        return found == leftOut.end() ? 0 : found->second;
    }

    // A destination left out is named in the problems, and its text is not read.
    bool LeaveOut(std::string_view word, TGroup& group) {
        const uint32_t leftOut = LeftOut(word);
        if (!leftOut) return false;
        problems_ |= leftOut;
        group.destination = TDestination::Ignored;
        return true;
    }

    // The words that say how notes are numbered: whether they are about endnotes, and the style.
    static std::optional<std::pair<bool, QTextListFormat::Style>> NoteNumberingWord(std::string_view word) {
        static const std::map<std::string_view, QTextListFormat::Style> styles = {
            {"nar", QTextListFormat::ListDecimal},     {"nalc", QTextListFormat::ListLowerAlpha},
            {"nauc", QTextListFormat::ListUpperAlpha}, {"nrlc", QTextListFormat::ListLowerRoman},
            {"nruc", QTextListFormat::ListUpperRoman},
        };
        // Document words (\ftnnar, \aftnnar) and section words (\sftnnar, \saftnnar) alike.
        if (word.starts_with("s")) word.remove_prefix(1);
        const bool endnote = word.starts_with("aftnn");
        if (!endnote && !word.starts_with("ftnn")) return std::nullopt;
        const auto found = styles.find(word.substr(endnote ? 4 : 3));
        if (found == styles.end()) return std::nullopt;
        return std::pair{endnote, found->second};
    }

    void BeginNote(TGroup& group) {
        group.destination = TDestination::Note;
        notes_.emplace_back();
        problems_ |= rpNotes;
    }

    // Inside a note: \ftnalt makes it an endnote, \chftn stands for its number; only text is
    // kept, and what the body leaves out is left out here too.
    void NoteControl(std::string_view word, TGroup& group) {
        TNote& note = notes_.back();
        if (LeaveOut(word, group)) return;
        if (DestinationOf(word) || word == "object") group.destination = TDestination::Ignored;
        else if (word == "ftnalt") note.endnote = true;
        else if (word == "chftn") note.text += NoteNumber(note);
        else if (word == "par" || word == "line" || word == "cell" || word == "nestcell") note.text += '\n';
    }

    QString NoteNumber(TNote& note) {
        if (note.number.isEmpty()) {
            TNoteNumbering& numbering = note.endnote ? endnotes_ : footnotes_;
            note.number = ItemNumber(numbering.style, numbering.start + numbering.count++);
        }
        return note.number;
    }

    // The note's mark, where the text had one, in the text's format.
    void EndNote() {
        if (!noteMark_) return;
        TGroup mark = groups_.back();
        mark.chars = *noteMark_;
        noteMark_.reset();
        Insert(NoteNumber(notes_.back()), mark);
    }

    // The notes, each a paragraph of its own at the end of the body.
    void PlaceNotes() {
        for (const TNote& note : notes_) {
            for (const QString& line : note.text.split('\n', Qt::SkipEmptyParts)) {
                const QString text = line.trimmed();
                if (text.isEmpty()) continue;
                cursor_.movePosition(QTextCursor::End);
                if (!document_.isEmpty()) cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
                cursor_.insertText(text);
            }
        }
    }

    // A shape's picture comes in; the result written for readers without shapes, only when
    // the shape has none.
    void ShapeControl(std::string_view word, TGroup& group) {
        if (word == "shp") {
            shapePicture_ = false;
        } else if (word == "sn") {
            group.destination = TDestination::ShapeProperty;
            shapeProperty_.clear();
        } else if (word == "pict" && shapeProperty_ == "pib") {
            group.destination = TDestination::Picture;
            StartPicture();
            shapePicture_ = true;
        } else if (word == "shprslt") {
            group.destination = shapePicture_ ? TDestination::Ignored : TDestination::Text;
        } else if (word == "shptxt") {
            group.destination = TDestination::Ignored;
        }
    }

    // A MACROBUTTON field shows its instruction's text after the macro's name.
    void ShowMacroButton(const TGroup& field) {
        const QString instruction = instruction_.trimmed();
        static const QString macroButton = QStringLiteral("MACROBUTTON");
        if (!instruction.startsWith(macroButton, Qt::CaseInsensitive) || instruction.size() == macroButton.size() ||
            !instruction[macroButton.size()].isSpace())
            return;
        const QString rest = instruction.mid(macroButton.size()).trimmed();
        static const QRegularExpression blank(QStringLiteral("\\s"));
        const qsizetype nameEnd = rest.indexOf(blank);
        if (nameEnd < 0) return;
        const QString shown = rest.mid(nameEnd).trimmed();
        if (shown.isEmpty()) return;
        TGroup text = field;
        text.destination = TDestination::Text;
        Insert(shown, text);
    }

    // Row properties describe the outermost table, or in \nesttableprops the innermost.
    int DefinedDepth(const TGroup& group) const {
        return group.nestedRowProperties ? std::max(2, static_cast<int>(tables_.size())) : 1;
    }

    // The target of a HYPERLINK field: its first argument, or "#" and the bookmark after \l.
    static QString LinkOf(const QString& instruction) {
        const std::vector<TFieldArgument> arguments = FieldArguments(instruction);
        if (arguments.empty() || arguments[0].isSwitch || arguments[0].text.compare("HYPERLINK", Qt::CaseInsensitive) != 0)
            return {};
        for (size_t i = 1; i < arguments.size(); ++i) {
            const TFieldArgument& argument = arguments[i];
            if (!argument.isSwitch) return argument.text;
            const bool withArgument = argument.text == "\\l" || argument.text == "\\o" || argument.text == "\\t";
            if (!withArgument || i + 1 >= arguments.size()) continue;
            if (argument.text == "\\l") return "#" + arguments[i + 1].text;
            ++i;
        }
        return {};
    }

    QColor Colour(int index) const {
        return index >= 0 && index < static_cast<int>(colours_.size()) ? colours_[static_cast<size_t>(index)] : QColor();
    }

    void FontText(const QString& text) {
        for (QChar c : text) {
            if (c == ';') {
                fontNames_[font_] = fontName_.trimmed();
                fontName_.clear();
            } else {
                fontName_ += c;
            }
        }
    }

    void NumberingControl(std::string_view word, int value, TParagraph& paragraph) {
        static const std::map<std::string_view, QTextListFormat::Style> styles = {
            {"pnlvlblt", QTextListFormat::ListDisc},   {"pndec", QTextListFormat::ListDecimal},
            {"pnucrm", QTextListFormat::ListUpperRoman}, {"pnlcrm", QTextListFormat::ListLowerRoman},
            {"pnucltr", QTextListFormat::ListUpperAlpha}, {"pnlcltr", QTextListFormat::ListLowerAlpha},
        };
        if (const auto found = styles.find(word); found != styles.end()) paragraph.numbering = found->second;
        if (word == "pnstart") paragraph.numberingStart = StartNumber(value);
    }

    // Text goes into the current paragraph, or first opens or leaves a table.
    void Insert(const QString& text, const TGroup& group) {
        current_ = group.paragraph;
        PlaceParagraph(group.paragraph);
        if (surveying_) return;
        QTextCharFormat format = group.chars;
        if (!group.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(group.link);
        }
        cursor_.insertText(text, format);
    }

    // Opens and closes tables down to the paragraph's depth and puts the cursor into the
    // current cell of the innermost.
    void PlaceParagraph(const TParagraph& paragraph) {
        if (paragraphPending_) {
            if (!surveying_) {
                // An empty paragraph after a table, with more to come, shows in a block of its own.
                if (InBlockAfterTable())
                    cursor_.setPosition(ShowBesideTable(cursor_.block(), TTableSide::Before).position());
                cursor_.insertBlock(QTextBlockFormat());
            }
            paragraphPending_ = reopened_ = false;
        }
        const size_t depth = static_cast<size_t>(TableDepth(paragraph));
        while (tables_.size() > depth) EndTable();
        for (size_t level = 0; level < depth; ++level) {
            if (level == tables_.size()) {
                OpenTable();
            } else if (!tables_[level].rowOpen) {
                // A new row ends the tables inside the last one.
                while (tables_.size() > level + 1) EndTable();
                TTableLevel& open = tables_[level];
                if (++open.row >= Rows(open)) open.table->appendRows(1);
                StartRow(level);
            } else if (level + 1 < tables_.size()) {
                continue; // the cursor is in a table inside this one's cell
            }
            TTableLevel& open = tables_[level];
            if (open.cursorRow == open.row && open.cursorCell == open.column) continue;
            // Leaving a cell ends the tables inside it.
            while (tables_.size() > level + 1) EndTable();
            open.cursorRow = open.row;
            open.cursorCell = open.column;
            const int column = GridColumn(open);
            open.usedColumns = std::max(open.usedColumns, column + 1);
            if (surveying_) continue;
            if (open.table->columns() <= column) open.table->appendColumns(column + 1 - open.table->columns());
            // The last position: cells that share a column of the grid keep their order.
            cursor_ = open.table->cellAt(open.row, column).lastCursorPosition();
        }
    }

    // The rows the table has been made with; as many as are read in the first reading.
    static int Rows(const TTableLevel& open) {
        return open.table ? open.table->rows() : std::numeric_limits<int>::max();
    }

    void OpenTable() {
        const size_t level = tables_.size();
        TTableLevel open;
        open.number = tablesOpened_++;
        open.usedColumns = std::max<int>(1, static_cast<int>(definitions_[static_cast<int>(level) + 1].size()));
        if (!surveying_) {
            const TTablePlan plan = open.number < plans_.size() ? plans_[open.number] : TTablePlan();
            open.edges = plan.edges;
            // The table follows the paragraph before it, with no empty one between. An empty
            // paragraph joined so would take the format of the one removed. An empty paragraph
            // before it keeps the block Qt hides between them.
            const QTextTable* around = level > 0 ? tables_.back().table : nullptr;
            if (cursor_.block().length() == 1 && cursor_.block().previous().isValid() &&
                cursor_.block().previous().length() > 1 &&
                (!around || around->cellAt(cursor_.position() - 1) == around->cellAt(cursor_))) {
                const QTextBlockFormat format = cursor_.block().previous().blockFormat();
                cursor_.deletePreviousChar();
                cursor_.setBlockFormat(format);
            }
            open.table = cursor_.insertTable(plan.rows, std::max(plan.columns, open.usedColumns));
        }
        tables_.push_back(std::move(open));
        StartRow(level);
    }

    // Places the row's cells on the grid of the table's cell edges: all of them, learnt in the
    // first reading, when the table is built. The rows of a table inside a cell learn their
    // cells only at their end.
    void StartRow(size_t level) {
        TTableLevel& open = tables_[level];
        open.column = 0;
        open.rowOpen = true;
        open.definition = definitions_[static_cast<int>(level) + 1];
        if (level > 0) open.definition.clear();
        PlaceCells(open);
    }

    static void PlaceCells(TTableLevel& open) {
        for (const TCellDefinition& cell : open.definition) {
            const auto at = std::lower_bound(open.edges.begin(), open.edges.end(), cell.right);
            if (at == open.edges.end() || *at != cell.right) open.edges.insert(at, cell.right);
        }
        PlaceOnEdges(open.definition, open.edges);
    }

    static int GridColumn(const TTableLevel& open) {
        const std::vector<TCellDefinition>& definition = open.definition;
        if (definition.empty()) return open.column;
        const size_t last = definition.size() - 1;
        const TCellDefinition& cell = definition[std::min(static_cast<size_t>(open.column), last)];
        return static_cast<size_t>(open.column) <= last ? cell.column
                                                        : cell.column + cell.span + (open.column - static_cast<int>(last)) - 1;
    }

    void EndCell(const TParagraph& paragraph) {
        if (reopened_) {
            // The cell's closing paragraph, opened after an empty line of the cell's own beside
            // a table, holds nothing: the line shows, and nothing more.
            ShowBesideTable(cursor_.block(), TTableSide::Before);
            paragraphPending_ = reopened_ = false;
        } else {
            PlaceParagraph(paragraph);
            if (tables_.empty()) return;
            ApplyParagraph(paragraph);
        }
        if (!tables_.empty()) ++tables_.back().column;
    }

    // Ends the open row of the table at Depth (1 the outermost).
    void EndRow(int depth) {
        if (depth < 1 || static_cast<size_t>(depth) > tables_.size()) return;
        while (tables_.size() > static_cast<size_t>(depth)) EndTable();
        TTableLevel& open = tables_.back();
        if (!open.rowOpen) return;
        if (open.definition.empty()) {
            // Cells merged by this row's definition, now that it came.
            open.definition = definitions_[depth];
            PlaceCells(open);
        }
        open.rows.push_back(open.definition);
        open.rowOpen = false;
    }

    // Merges wide cells and the cells the row definitions mark, then leaves the innermost
    // table. The first reading notes the table's size.
    void EndTable() {
        if (tables_.empty()) return;
        TTableLevel& open = tables_.back();
        const int columns = std::max(open.usedColumns, static_cast<int>(open.edges.size()));
        if (surveying_) {
            if (plans_.size() <= open.number) plans_.resize(open.number + 1);
            plans_[open.number] = {open.row + 1, columns, open.edges};
            tables_.pop_back();
            return;
        }
        QTextTable* table = open.table;
        if (table->rows() > open.row + 1) table->removeRows(open.row + 1, table->rows() - open.row - 1);
        if (table->columns() < columns) table->appendColumns(columns - table->columns());
        if (table->columns() > columns) table->removeColumns(columns, table->columns() - columns);
        ApplyTableLook(*table);
        // Each row's cells by their first column, to find the cell below one.
        std::vector<std::map<int, const TCellDefinition*>> byColumn(open.rows.size());
        for (size_t row = 0; row < open.rows.size(); ++row) {
            PlaceOnEdges(open.rows[row], open.edges);
            for (const TCellDefinition& cell : open.rows[row]) byColumn[row].emplace(cell.column, &cell);
        }
        const auto find = [&](size_t row, int column) -> const TCellDefinition* {
            if (row >= byColumn.size()) return nullptr;
            const auto found = byColumn[row].find(column);
            return found == byColumn[row].end() ? nullptr : found->second;
        };
        for (size_t row = 0; row < open.rows.size() && static_cast<int>(row) < table->rows(); ++row) {
            const std::vector<TCellDefinition>& cells = open.rows[row];
            for (size_t i = 0; i < cells.size(); ++i) {
                const TCellDefinition& cell = cells[i];
                if (cell.mergedWithLeft || cell.mergedWithAbove) continue;
                int spanned = cell.span;
                for (size_t next = i + 1; next < cells.size() && cells[next].mergedWithLeft; ++next) spanned += cells[next].span;
                int rows = 1;
                for (const TCellDefinition* below = find(row + 1, cell.column); below && below->mergedWithAbove;
                     below = find(row + static_cast<size_t>(++rows), cell.column)) {}
                spanned = std::min(spanned, table->columns() - cell.column);
                rows = std::min(rows, table->rows() - static_cast<int>(row));
                if (spanned >= 1 && (rows > 1 || spanned > 1))
                    table->mergeCells(static_cast<int>(row), cell.column, rows, spanned);
            }
        }
        cursor_.setPosition(table->lastPosition() + 1);
        ended_ = table;
        tables_.pop_back();
    }

    // The paragraph a \par opens exists once something goes into it, so a final \par adds none.
    void EndParagraph(const TParagraph& paragraph) {
        PlaceParagraph(paragraph);
        ApplyParagraph(paragraph);
        paragraphPending_ = true;
    }

    // Whether the cursor is in the empty block Qt keeps right after the table ended last.
    bool InBlockAfterTable() {
        return ended_ && cursor_.block().length() == 1 && cursor_.position() == ended_->lastPosition() + 1;
    }

    // The paragraph properties in force at its end go to the current block.
    void ApplyParagraph(const TParagraph& paragraph) {
        if (surveying_) return;
        QTextBlockFormat format;
        format.setAlignment(paragraph.alignment);
        format.setLeftMargin(Pixels(paragraph.leftIndent));
        format.setRightMargin(Pixels(paragraph.rightIndent));
        format.setTextIndent(Pixels(paragraph.firstIndent));
        format.setTopMargin(Pixels(paragraph.spaceBefore));
        format.setBottomMargin(Pixels(paragraph.spaceAfter));
        if (paragraph.lineSpacing > 0 && paragraph.lineMultiple)
            format.setLineHeight(paragraph.lineSpacing * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (paragraph.lineSpacing > 0)
            format.setLineHeight(Pixels(paragraph.lineSpacing), QTextBlockFormat::MinimumHeight);
        else if (paragraph.lineSpacing < 0)
            format.setLineHeight(Pixels(-paragraph.lineSpacing), QTextBlockFormat::FixedHeight);
        if (paragraph.style != 0) format.setProperty(ParagraphStyleProperty, paragraph.style);
        if (paragraph.boxed) format.setProperty(BoxedParagraphProperty, true);
        else if (paragraph.ruled)
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        if (paragraph.background.isValid()) format.setBackground(paragraph.background);
        if (pageBreak_ || paragraph.pageBreakBefore) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        pageBreak_ = false;
        cursor_.setBlockFormat(format);
        ApplyList(paragraph);
    }

    void ApplyList(const TParagraph& paragraph) {
        std::optional<QTextListFormat::Style> style = paragraph.numbering;
        int start = paragraph.numberingStart;
        if (paragraph.list > 0) {
            const auto list = listLevels_.find(overrides_.count(paragraph.list) ? overrides_[paragraph.list] : -1);
            const TListLevel level = list != listLevels_.end() && paragraph.level < static_cast<int>(list->second.size())
                                         ? list->second[static_cast<size_t>(paragraph.level)]
                                         : TListLevel{23, 1};
            style = ListStyle(level.numbering);
            start = level.start;
        }
        if (!style) return;
        const std::pair<int, int> key{paragraph.list > 0 ? paragraph.list : -1 - static_cast<int>(*style), paragraph.level};
        if (start != 1 && *style != QTextListFormat::ListDisc) return NumberAsText(key, *style, start, paragraph.level);
        if (QTextList* list = lists_[key]) {
            list->add(cursor_.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(*style);
        format.setIndent(paragraph.level + 1);
        lists_[key] = cursor_.createList(format);
    }

    // Qt numbers every list from 1: the items of a list that starts elsewhere carry their
    // numbers as text, at the list's indent.
    void NumberAsText(std::pair<int, int> key, QTextListFormat::Style style, int start, int level) {
        QTextBlock block = cursor_.block();
        if (block.blockNumber() == numberedBlock_) return;
        numberedBlock_ = block.blockNumber();
        QTextBlockFormat format = cursor_.blockFormat();
        format.setIndent(level + 1);
        cursor_.setBlockFormat(format);
        QTextCursor at(block);
        // In the format of the item's first text; a picture's without what makes it one.
        const QTextCharFormat chars =
            block.begin().atEnd() ? block.charFormat() : TextFormat(block.begin().fragment().charFormat());
        at.insertText(ItemNumber(style, start + textNumbered_[key]++) + QStringLiteral(".\t"), chars);
    }

    // The empty box that stands for a picture that does not show. A few bytes of a file may ask
    // for a large one, and a file for many: one bit a pixel, and one image for boxes of a size.
    QImage EmptyBox(int width, int height) {
        QImage& box = emptyBoxes_[{width, height}];
        if (!box.isNull()) return box;
        box = QImage(width, height, QImage::Format_Mono);
        box.setColorTable({QColor(Qt::white).rgb(), QColor(Qt::gray).rgb()});
        box.fill(0);
        for (int x = 0; x < width; ++x) {
            box.setPixel(x, 0, 1);
            box.setPixel(x, height - 1, 1);
        }
        for (int y = 0; y < height; ++y) {
            box.setPixel(0, y, 1);
            box.setPixel(width - 1, y, 1);
        }
        return box;
    }

    void StartPicture() {
        pictureControls_.clear();
        pictureHex_.clear();
        pictureBinary_.clear();
    }

    void PictureControl(std::string_view word, std::optional<int32_t> param) {
        pictureControls_.emplace_back(std::string(word), param);
    }

    void InsertPicture() {
        if (surveying_) return PlaceParagraph(groups_.back().paragraph);
        QByteArray data = pictureBinary_.isEmpty() ? QByteArray::fromHex(pictureHex_) : pictureBinary_;
        std::map<std::string, int> values;
        std::string kind;
        TRtfWriter group;
        group.GroupBegin();
        group.Control("pict");
        for (const auto& [word, param] : pictureControls_) {
            if (word == "bin") continue;
            group.Control(word, param);
            values[word] = param.value_or(1);
            if (word == "pngblip" || word == "jpegblip" || word == "dibitmap" || word == "wmetafile" ||
                word == "emfblip" || word == "wbitmap" || word == "macpict")
                kind = word;
        }
        group.Hex(std::string_view(data.constData(), static_cast<size_t>(data.size())));
        group.GroupEnd();

        const bool decodable = kind == "pngblip" || kind == "jpegblip" || kind == "dibitmap";
        const TDecodedPicture decoded = decodable ? DecodePicture(kind == "dibitmap" ? BmpFile(data) : data) : TDecodedPicture();
        if (decodable && decoded.Image.isNull() && broken_ == TBrokenPictures::LeftOut) {
            problems_ |= rpPicture;
            ++picturesLeftOut_;
            return PlaceParagraph(groups_.back().paragraph);
        }
        QImage image = decoded.Image;
        const auto size = [&](const char* goal, const char* plain, int fallback) {
            const int twips = values[goal] > 0 ? values[goal] : 0;
            if (twips > 0) return Pixels(twips);
            return image.isNull() ? qreal(fallback) : qreal(values[plain] > 0 ? values[plain] : fallback);
        };
        qreal width = size("picwgoal", "picw", image.isNull() ? 32 : image.width());
        qreal height = size("pichgoal", "pich", image.isNull() ? 32 : image.height());
        if (values["picscalex"] > 0) width = width * values["picscalex"] / 100;
        if (values["picscaley"] > 0) height = height * values["picscaley"] / 100;
        width = std::clamp<qreal>(width, 1, 4000);
        height = std::clamp<qreal>(height, 1, 4000);
        if (image.isNull()) {
            problems_ |= rpPicture;
            image = EmptyBox(static_cast<int>(width), static_cast<int>(height));
        }
        const QString name = QString("dkpict:%1").arg(++pictures_);
        document_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(width);
        format.setHeight(height);
        format.setProperty(PictureGroupProperty, QByteArray::fromStdString(group.Rtf()));
        if (!decoded.Jpeg.isEmpty()) format.setProperty(PictureJpegProperty, decoded.Jpeg);
        PlaceParagraph(groups_.back().paragraph);
        cursor_.insertImage(format);
    }

    QTextDocument& document_;
    QTextCursor cursor_;
    const TBrokenPictures broken_;
    std::vector<TGroup> groups_;
    uint32_t problems_ = 0;
    TParagraph current_; // the paragraph properties of the text read last
    bool pageBreak_ = false;
    bool paragraphPending_ = false; // a \par ended the last paragraph
    // A \pard opened another paragraph after the one a \par ended in Qt's block after a table:
    // that one is an empty line of its own, even when nothing goes into the next.
    bool reopened_ = false;

    std::map<int, QString> fontNames_;
    int font_ = 0;
    QString fontName_;
    std::vector<QColor> colours_;
    QColor colour_{0, 0, 0};
    bool colourGiven_ = false;
    std::map<QString, QString> styleNames_; // "s1", "cs10": name
    QString styleKey_ = "s0";
    QString styleName_;

    std::vector<TListLevel> pendingLevels_;
    std::map<int, std::vector<TListLevel>> listLevels_; // \listid: its levels
    std::map<std::pair<int, int>, int> textNumbered_;   // items of each list numbered as text
    int numberedBlock_ = -1;
    std::map<int, int> overrides_;               // \ls: \listid
    int overrideList_ = 0;
    std::map<std::pair<int, int>, QTextList*> lists_;

    QString instruction_;
    std::vector<bool> fieldsWithResult_; // of the open fields, innermost last: whether it has a \fldrslt

    QString shapeProperty_; // \sn
    bool shapePicture_ = false; // the shape read last has a picture

    std::vector<TNote> notes_;
    std::optional<QTextCharFormat> noteMark_; // a \chftn for the note that follows
    TNoteNumbering footnotes_{QTextListFormat::ListDecimal};
    TNoteNumbering endnotes_{QTextListFormat::ListLowerRoman};

    std::map<int, std::vector<TCellDefinition>> definitions_; // the last row definition of each depth
    TCellDefinition cell_;
    bool cellBorders_ = false;
    std::vector<TTableLevel> tables_; // the open tables, outermost first
    QTextTable* ended_ = nullptr;     // the table ended last
    const bool surveying_;
    std::vector<TTablePlan> plans_; // of every table in reading order
    size_t tablesOpened_ = 0;

    std::vector<std::pair<std::string, std::optional<int32_t>>> pictureControls_;
    QByteArray pictureHex_;
    QByteArray pictureBinary_;
    int pictures_ = 0;
    int picturesLeftOut_ = 0;
    std::map<std::pair<int, int>, QImage> emptyBoxes_; // by width and height
};

} // namespace

void ApplyTableLook(QTextTable& table) {
    QTextTableFormat format = table.format();
    format.setBackground(Qt::white);
    format.setBorder(1);
    // Qt draws the cells of an outset table inset.
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Outset);
    format.setBorderBrush(QColor(0xC0, 0xC0, 0xC0));
    format.setCellPadding(3);
    format.setCellSpacing(0);
    // Empty cells would otherwise be a few pixels wide.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(
        QList<QTextLength>(table.columns(), QTextLength(QTextLength::PercentageLength, 100.0 / table.columns())));
    table.setFormat(format);
}

bool HiddenBesideTable(const QTextBlock& block) {
    if (!block.isValid() || block.length() != 1) return false;
    const QTextBlockFormat format = block.blockFormat();
    const bool marked = format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
                        format.hasProperty(QTextFormat::BackgroundBrush);
    return (!marked && TableBeside(block, 1)) || TableBeside(block, -1);
}

QTextBlock ShowBesideTable(const QTextBlock& block, TTableSide table) {
    QTextCursor cursor(block);
    cursor.beginEditBlock();
    if (table == TTableSide::After) {
        cursor.insertBlock(QTextBlockFormat());
        cursor.endEditBlock();
        return cursor.block().previous();
    }
    // The block right after the table stays Qt's, plain; the paragraph follows it.
    cursor.insertBlock(block.blockFormat(), block.charFormat());
    QTextCursor(cursor.block().previous()).setBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
    return cursor.block();
}

bool OpensCell(const QTextBlock& block) { return block.position() == CellOf(block).first; }

bool EndsCell(const QTextBlock& block) { return block.position() + block.length() - 1 >= CellOf(block).second; }

uint32_t ReadRtfDocument(std::string_view rtf, QTextDocument& document, TBrokenPictures broken, int* leftOut) {
    // One edit without undo steps: Qt then finds frames and lays the text out once, not after
    // every insertion.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    TDocumentBuilder survey(document, broken, true);
    survey.Finish(ReadRtf(rtf, survey));
    QTextCursor edit(&document);
    edit.beginEditBlock();
    TDocumentBuilder builder(document, broken, false, survey.Plans());
    uint32_t problems = builder.Finish(ReadRtf(rtf, builder));
    if (leftOut) *leftOut = builder.PicturesLeftOut();
    edit.endEditBlock();
    document.setUndoRedoEnabled(undo);
    // Text that is not RTF at all is read as best it can be, and said to be broken.
    const size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && !rtf.substr(start).starts_with("{\\rtf")) problems |= rpStructure;
    return problems;
}

QString LoadProblemReasons(uint32_t problems) {
    QString reasons;
    if (problems & rpPicture) reasons += QStringLiteral("неизвестный формат изображения");
    if (problems & rpObject) reasons += QStringLiteral("Неизвестный контрол");
    if (problems & rpStructure) reasons += QStringLiteral("текст, параграф или стиль не описан");
    if (problems & rpUnknownStyle) reasons += QStringLiteral("неизвестный стиль параграфа");
    // What was read otherwise than meant or left out, each named apart.
    static const std::pair<TRtfProblem, const char*> others[] = {
        {rpCodePage, "неизвестная кодовая страница, текст прочитан как Windows-1252"},
        {rpNotes, "сноски перенесены в конец текста"},
        {rpHeaders, "верхние колонтитулы не загружены"},
        {rpFooters, "нижние колонтитулы не загружены"},
        {rpComments, "примечания не загружены"},
    };
    for (const auto& [problem, text] : others)
        if (problems & problem) reasons += (reasons.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromUtf8(text);
    return reasons;
}

QString LoadProblemText(uint32_t problems) {
    const QString reasons = LoadProblemReasons(problems);
    return reasons.isEmpty() ? QString() : QStringLiteral("\r(") + reasons + QStringLiteral(")");
}

QString PartlyReadNotice(uint32_t problems) {
    if (!(problems & rpPartlyRead)) return {};
    return QStringLiteral("Загружено не всё") + LoadProblemText(problems & rpPartlyRead);
}

} // namespace zk::dokrano
