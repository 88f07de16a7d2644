#include "BodyEditor.h"

#include "DkUi.h"
#include "InputBytes.h"
#include "ParagraphMarks.h"
#include "Pictures.h"
#include "RtfDocument.h"
#include "dokrano/RtfReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>

#include <algorithm>
#include <system_error>

namespace zk::dokrano {

TBodyEditor::TBodyEditor(QWidget* parent) : TRichTextEdit(parent), undoNames_(new TUndoNames(*document())) {
    // Qt gives the widget's font to the document as its default.
    setFont(BodyTextFont());
}

void TBodyEditor::ReportLeftOut(const TLeftOut& leftOut) {
    const QString text = LeftOutText(leftOut);
    if (!text.isEmpty()) emit LeftOut(text);
}

std::optional<QString> TBodyEditor::InsertFile(const QString& path, TLeftOut& leftOut) {
    QByteArray bytes;
    try {
        bytes = ReadInputBytes(path);
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    if (InsertPicture(textCursor(), bytes)) return std::nullopt;
    QBuffer buffer(&bytes);
    if (QImageReader(&buffer).canRead()) return QStringLiteral("картинка не читается целиком");
    if (bytes.startsWith("{\\rtf") || QFileInfo(path).suffix().compare(QStringLiteral("rtf"), Qt::CaseInsensitive) == 0) {
        if (InsertRtf(textCursor(), bytes.toStdString(), leftOut) & rpStructure) return LoadProblemReasons(rpStructure);
        return std::nullopt;
    }
    const std::optional<QString> text = FileText(bytes);
    if (!text) return QStringLiteral("это не картинка, не RTF и не текст");
    textCursor().insertText(*text);
    return std::nullopt;
}

void TBodyEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // A page break or a line belongs to its own paragraph, not to the ones typed after it.
    QTextCursor step = textCursor();
    step.beginEditBlock();
    const bool fromHidden = HiddenBesideTable(step.block());
    // On an empty paragraph Qt's Enter only drops the paragraph's format when it has one; here
    // it makes a line as on any other. An empty list item still leaves its list.
    if (event->matches(QKeySequence::InsertParagraphSeparator) && !isReadOnly() && !step.hasSelection() &&
        step.block().length() == 1 && !step.currentList()) {
        QTextCursor line = textCursor();
        line.insertBlock(line.blockFormat(), line.charFormat());
        setTextCursor(line);
    } else {
        QTextEdit::keyPressEvent(event);
    }
    QTextCursor cursor = textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
        format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        cursor.setBlockFormat(format);
    }
    // The empty paragraph Enter leaves right before or after a table is the user's: it shows
    // and is stored, beside the block Qt hides there.
    if (!fromHidden && HiddenBesideTable(cursor.block()))
        setTextCursor(QTextCursor(ShowBesideTable(cursor.block(), TTableSide::After)));
    else if (!fromHidden && HiddenBesideTable(cursor.block().previous()))
        ShowBesideTable(cursor.block().previous(), TTableSide::Before);
    step.endEditBlock();
}

void TBodyEditor::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    DrawEditorMarks(*this);
}

bool TBodyEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(RtfMimeTypes[0]) || source->hasFormat(RtfMimeTypes[1]) || source->hasUrls() ||
           HasPicture(*source) || QTextEdit::canInsertFromMimeData(source);
}

void TBodyEditor::insertFromMimeData(const QMimeData* source) {
    // Qt reads the first format without asking whether there is one (an empty clipboard, or
    // an owner whose formats it cannot read).
    if (source->formats().isEmpty()) return;
    undoNames_->Name(QStringLiteral("Вставка"));
    QTextCursor step = textCursor();
    step.beginEditBlock();
    const int start = step.selectionStart();
    TLeftOut leftOut;
    QStringList refused;
    InsertMimeData(source, leftOut, refused);
    // Qt gives pasted plain text the format before the caret, a picture's beside one.
    QTextCursor inserted = textCursor();
    inserted.setPosition(start, QTextCursor::KeepAnchor);
    MendTextFormats(inserted);
    step.endEditBlock();
    ReportLeftOut(leftOut);
    if (!refused.isEmpty()) emit Refused(refused.join('\n'));
}

void TBodyEditor::InsertMimeData(const QMimeData* source, TLeftOut& leftOut, QStringList& refused) {
    for (const QString& type : RtfMimeTypes)
        if (source->hasFormat(type)) {
            InsertRtf(textCursor(), source->data(type).toStdString(), leftOut);
            return;
        }
    // A list naming no file (a link dragged from a browser) goes in as its text, the addresses
    // themselves without one; with files, each address is refused, as it is never fetched.
    const QList<QUrl> urls = source->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        for (const QUrl& url : urls) {
            const QString name = url.isLocalFile() ? url.toLocalFile() : url.toString();
            if (const std::optional<QString> why = url.isLocalFile() ? InsertFile(name, leftOut) : RemoteUrlReason())
                refused << QStringLiteral("Ошибка чтения файла ") + name + QStringLiteral("\n") + *why;
        }
        return;
    }
    if (HasPicture(*source) && !source->hasText()) {
        if (!InsertPastedPicture(textCursor(), *source)) ++leftOut.Undecodable;
        return;
    }
    if (source->hasHtml()) {
        leftOut += InsertHtml(textCursor(), source->html());
        return;
    }
    if (source->hasText()) textCursor().insertText(StorableText(source->text()));
}

} // namespace zk::dokrano
