#pragma once
#include "Clipboard.h"
#include "EditCommands.h"
#include "Pictures.h"

#include <optional>

namespace zk::dokrano {

// The editor of an item's body: draws page breaks as a dashed line and framed paragraphs in
// a box, and pastes RTF, HTML, pictures and dropped files.
class TBodyEditor final : public TRichTextEdit {
    Q_OBJECT
public:
    explicit TBodyEditor(QWidget* parent);
    TUndoNames& UndoNames() { return *undoNames_; }
    // Tells the pictures content brought in left out (LeftOut), when there are any.
    void ReportLeftOut(const TLeftOut& leftOut);

signals:
    // The status bar's text on pictures left out.
    void LeftOut(const QString& status);
    // The files of a paste or a drop that were not inserted, each with why.
    void Refused(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void InsertMimeData(const QMimeData* source, TLeftOut& leftOut, QStringList& refused);
    // Inserts the content of a dropped or pasted file: a picture that decodes, RTF or text
    // (FileText); else inserts nothing and gives why.
    std::optional<QString> InsertFile(const QString& path, TLeftOut& leftOut);

    TUndoNames* undoNames_;
};

} // namespace zk::dokrano
