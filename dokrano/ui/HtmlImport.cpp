#include "HtmlImport.h"

#include "NamedFiles.h"
#include "Pictures.h"
#include "RtfDocument.h"

#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace zk::dokrano {

namespace {

// Where the tag starting at Open ends (after its '>'); a quoted attribute value may hold '>'.
qsizetype TagEnd(const QString& html, qsizetype open) {
    for (qsizetype at = open + 1; at < html.size(); ++at) {
        if (html[at] == '>') return at + 1;
        if (html[at] != '=') continue;
        while (at + 1 < html.size() && html[at + 1].isSpace()) ++at;
        if (at + 1 < html.size() && (html[at + 1] == '"' || html[at + 1] == '\'')) {
            const qsizetype close = html.indexOf(html[at + 1], at + 2);
            if (close < 0) return html.size();
            at = close;
        }
    }
    return html.size();
}

} // namespace

QString LimitTableDepth(const QString& html) {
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
        if (QStringView(html).sliced(open).startsWith(u"<!--")) {
            const qsizetype close = html.indexOf(QStringLiteral("-->"), open + 4);
            at = close < 0 ? html.size() : close + 3;
            out += QStringView(html).sliced(open, at - open);
            continue;
        }
        const bool closing = open + 1 < html.size() && html[open + 1] == '/';
        qsizetype nameEnd = open + (closing ? 2 : 1);
        while (nameEnd < html.size() && html[nameEnd].isLetterOrNumber()) ++nameEnd;
        const QString name = html.sliced(open + (closing ? 2 : 1), nameEnd - open - (closing ? 2 : 1)).toLower();
        if (name.isEmpty()) {
            out += '<';
            at = open + 1;
            continue;
        }
        at = TagEnd(html, open);
        // The text of a script or style is no markup.
        if (!closing && rawText.contains(name)) {
            const qsizetype close = html.indexOf("</" + name, at, Qt::CaseInsensitive);
            at = close < 0 ? html.size() : close;
            out += QStringView(html).sliced(open, at - open);
            continue;
        }
        const bool deep = depth + (name == "table" && !closing ? 1 : 0) > MaxTableDepth;
        if (name == "table") depth = closing ? std::max(0, depth - 1) : depth + 1;
        if (deep && (name == "table" || cellBlocks.contains(name))) out += closing ? "</div>" : "<div>";
        else if (!deep || !dropped.contains(name)) out += QStringView(html).sliced(open, at - open);
    }
    out += QStringView(html).sliced(std::min(at, html.size()));
    return out;
}

QVariant THtmlDocument::loadResource(int, const QUrl& name) { return ResourceBytes(name.toString()); }

void ReadHtmlDocument(const QString& html, THtmlDocument& document) {
    document.setHtml(LimitTableDepth(html));
    const std::vector<TPicture> pictures = Pictures(document);
    // From the last, so that leaving one out moves none still to come.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) {
        const TDecodedPicture decoded = DecodePicture(ResourceBytes(picture->Format.name()));
        if (decoded.Image.isNull()) {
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
}

} // namespace zk::dokrano
