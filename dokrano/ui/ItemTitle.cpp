#include "ItemTitle.h"

#include "RtfDocument.h"

#include <QTextDocument>

namespace zk::dokrano {

std::string TitleRtf(const QString& numberTitle) {
    QTextDocument document;
    document.setPlainText(numberTitle);
    return WriteRtfDocument(document);
}

} // namespace zk::dokrano
