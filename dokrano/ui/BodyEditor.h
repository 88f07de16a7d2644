#pragma once
#include "Clipboard.h"
#include "EditCommands.h"

namespace zk::dokrano {

// The editor of an item's body: draws page breaks as a dashed line and framed paragraphs in
// a box, and pastes RTF, HTML, pictures and dropped files.
class TBodyEditor final : public TRichTextEdit {
    Q_OBJECT
public:
    explicit TBodyEditor(QWidget* parent);
    TUndoNames& UndoNames() { return *undoNames_; }
    // Inserts the content of a dropped or pasted file: a picture, RTF or text; false when
    // it cannot be read.
    bool InsertFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void InsertMimeData(const QMimeData* source);

    TUndoNames* undoNames_;
};

} // namespace zk::dokrano
