#include "HtmlImport.h"

#include "InputBytes.h"
#include "Pictures.h"
#include "RtfDocument.h"

#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace zk::dokrano {

namespace {

// Whether a word of a tag, as Qt's reader takes it, ends at At: at a blank, '>', "/>", '<' or '='.
bool WordEnds(const QString& html, qsizetype at) {
    const QChar c = html[at];
    return c == '>' || c == '<' || c == '=' || c.isSpace() || (c == '/' && at + 1 < html.size() && html[at + 1] == '>');
}

// Where a word of a tag from At ends: a quoted one after its closing quote (a single quote
// after a backslash does not close), any other as WordEnds says.
qsizetype WordEnd(const QString& html, qsizetype at) {
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        const QChar quote = html[at];
        for (++at; at < html.size(); ++at)
            if (html[at] == quote && (quote == '"' || html[at - 1] != '\\')) return at + 1;
        return html.size();
    }
    while (at < html.size() && !WordEnds(html, at)) ++at;
    return at;
}

qsizetype SkipBlanks(const QString& html, qsizetype at) {
    while (at < html.size() && html[at].isSpace()) ++at;
    return at;
}

// Where the tag whose name ends at From ends (after its '>'), as Qt's reader finds it: the
// attributes of an opening tag (after a blank) may hold a quoted '>'; where they stop, and in a
// closing tag, the tag runs to the next '>'.
qsizetype TagEnd(const QString& html, qsizetype from, bool closing) {
    qsizetype at = from;
    if (!closing && at < html.size() && html[at].isSpace()) {
        for (;;) {
            at = SkipBlanks(html, at);
            if (at >= html.size() || html[at] == '>' || html[at] == '/') break;
            const qsizetype key = at;
            at = WordEnd(html, at);
            if (at == key) break;
            at = SkipBlanks(html, at);
            if (at < html.size() && html[at] == '=') at = WordEnd(html, SkipBlanks(html, at + 1));
        }
    }
    const qsizetype close = html.indexOf('>', at);
    return close < 0 ? html.size() : close + 1;
}

// The tag name from From as Qt's reader takes it, up to where WordEnds, with its numeric
// character references decoded; in lower case. End: where it ends.
QString TagName(const QString& html, qsizetype from, qsizetype& end) {
    QString name;
    qsizetype& at = end;
    at = from;
    while (at < html.size() && !WordEnds(html, at)) {
        const QChar c = html[at];
        // Qt reads a reference of at most nine characters after the '&', its ';' included.
        const qsizetype semicolon = c == '&' ? html.indexOf(';', at) : -1;
        if (semicolon > at + 2 && semicolon - at <= 9 && html[at + 1] == '#') {
            const QStringView number = QStringView(html).sliced(at + 2, semicolon - at - 2);
            const bool hex = number.startsWith(u'x', Qt::CaseInsensitive);
            const bool blank = std::any_of(number.begin(), number.end(), [](QChar digit) { return digit.isSpace(); });
            bool ok = false;
            const char32_t code = (hex ? number.sliced(1) : number).toUInt(&ok, hex ? 16 : 10);
            if (ok && !blank) {
                name += QString::fromUcs4(&code, 1);
                at = semicolon + 1;
                continue;
            }
        }
        name += c;
        ++at;
    }
    return name.toLower();
}

// How deep the tables inside Frame nest: 0 without tables.
int TableDepth(const QTextFrame& frame) {
    int depth = 0;
    for (const QTextFrame* child : frame.childFrames())
        depth = std::max(depth, TableDepth(*child) + (qobject_cast<const QTextTable*>(child) ? 1 : 0));
    return depth;
}

} // namespace

QString LimitTableDepth(const QString& html, int limit) {
    static const QSet<QString> cellBlocks = {"tr", "td", "th", "caption"};
    static const QSet<QString> dropped = {"thead", "tbody", "tfoot", "col", "colgroup"};
    static const QSet<QString> rawText = {"script", "style"};
    QString out;
    out.reserve(html.size());
    int depth = 0;
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf('<', at);
        if (open < 0) break;
        out += QStringView(html).sliced(at, open - at);
        // Tags are read as Qt reads them: after blanks, a comment runs to "-->", any other
        // declaration to '>'; a closing tag's name follows its '/' at once.
        qsizetype start = open + 1;
        while (start < html.size() && html[start].isSpace() && html[start] != QChar::ParagraphSeparator) ++start;
        if (start < html.size() && html[start] == '!') {
            const bool comment = QStringView(html).sliced(start).startsWith(u"!--");
            const qsizetype close = comment ? html.indexOf(QStringLiteral("-->"), start + 3) : html.indexOf('>', start);
            at = close < 0 ? html.size() : close + (comment ? 3 : 1);
            out += QStringView(html).sliced(open, at - open);
            continue;
        }
        const bool closing = start < html.size() && html[start] == '/';
        qsizetype nameEnd = 0;
        const QString name = TagName(html, closing ? start + 1 : start, nameEnd);
        if (name.isEmpty()) {
            out += '<';
            at = open + 1;
            continue;
        }
        at = TagEnd(html, nameEnd, closing);
        // The text of a script or style is no markup.
        if (!closing && rawText.contains(name)) {
            const qsizetype close = html.indexOf("</" + name, at, Qt::CaseInsensitive);
            at = close < 0 ? html.size() : close;
            out += QStringView(html).sliced(open, at - open);
            continue;
        }
        const bool deep = depth + (name == "table" && !closing ? 1 : 0) > limit;
        if (name == "table") depth = closing ? std::max(0, depth - 1) : depth + 1;
        if (deep && (name == "table" || cellBlocks.contains(name))) out += closing ? "</div>" : "<div>";
        else if (!deep || !dropped.contains(name)) out += QStringView(html).sliced(open, at - open);
    }
    out += QStringView(html).sliced(std::min(at, html.size()));
    return out;
}

QVariant THtmlDocument::loadResource(int, const QUrl& name) { return ResourceBytes(name.toString()); }

TLeftOut ReadHtmlDocument(const QString& html, THtmlDocument& document) {
    // Qt's reader makes a table of its own around a cell outside a row, which the tags alone do
    // not always tell: HTML whose tables still nest too deep is read again with a lower limit.
    for (int limit = MaxTableDepth;; --limit) {
        document.setHtml(LimitTableDepth(html, limit));
        if (limit == 0 || TableDepth(*document.rootFrame()) <= MaxTableDepth) break;
    }
    TLeftOut leftOut;
    const std::vector<TPicture> pictures = Pictures(document);
    // From the last, so that leaving one out moves none still to come.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) {
        const TDecodedPicture decoded = DecodePicture(ResourceBytes(picture->Format.name()));
        if (decoded.Image.isNull()) {
            ++(IsLocalResource(picture->Format.name()) ? leftOut.Undecodable : leftOut.Remote);
            QTextCursor cursor(&document);
            cursor.setPosition(picture->Position);
            cursor.deleteChar();
            continue;
        }
        QTextImageFormat format = picture->Format;
        format.setName(QStringLiteral("dkhtml:%1").arg(picture->Position));
        if (!decoded.Jpeg.isEmpty()) format.setProperty(PictureJpegProperty, decoded.Jpeg);
        document.addResource(QTextDocument::ImageResource, QUrl(format.name()), decoded.Image);
        SetPictureFormat(document, picture->Position, format);
    }
    return leftOut;
}

} // namespace zk::dokrano
