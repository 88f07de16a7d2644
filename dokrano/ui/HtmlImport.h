#pragma once
#include "Pictures.h"
#include "RtfDocument.h"

#include <QString>
#include <QTextDocument>

namespace zk::dokrano {

// Html whose tables nested deeper than Limit are blocks instead: each row and cell of theirs a
// block of its own in the cell of the deepest table kept.
QString LimitTableDepth(const QString& html, int limit = MaxTableDepth);

// A document that loads what its HTML names (style sheets, pictures) as ResourceBytes gives it.
class THtmlDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Replaces Document's content with the HTML, its tables held to MaxTableDepth. A picture is
// a file (a relative name from the working folder, as Qt takes it) or a data: URI; each that
// decodes becomes an image of the document (a JPEG file kept as one, to be written as JPEG
// again), any other is left out; gives those left out.
TLeftOut ReadHtmlDocument(const QString& html, THtmlDocument& document);

} // namespace zk::dokrano
