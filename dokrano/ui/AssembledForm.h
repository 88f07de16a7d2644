#pragma once
#include "DkUi.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPageSize;
class QTextDocument;
class QTextEdit;
class QToolButton;

namespace zk::dokrano {

class TPaginator;

// The assembled specification in a window of its own: export, print and preview.
class TFrmRtf final : public QWidget {
    Q_OBJECT
public:
    // Shows Document, assembled from the file Source (empty for a document never saved),
    // under Caption, the document's file name.
    TFrmRtf(IDkUi& ui, const QString& caption, const QString& source, std::unique_ptr<QTextDocument> document,
            QWidget* parent = nullptr);

    QTextEdit& Editor() { return *RichViewEdit1; }
    // The file types of the export, in the order of TExportKind.
    static const QStringList ExportTypes;

    // "Экспорт": the save dialog, then the document in the chosen form.
    void ExportClick();
    // "Печать": the printer set-up dialog, then every page once.
    void PrintClick();
    // "Предварительный просмотр": the pages in the preview dialog.
    void PreviewClick();

    QToolButton* ExportButton;
    QToolButton* PrintButton;
    QToolButton* PreviewButton;

private:
    void Guard(const std::function<void()>& command);
    std::unique_ptr<TPaginator> Pages(const QPageSize& paper) const;

    IDkUi& ui_;
    QString source_;
    QTextEdit* RichViewEdit1;
};

} // namespace zk::dokrano
