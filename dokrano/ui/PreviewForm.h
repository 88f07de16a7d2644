#pragma once
#include "DkUi.h"

#include <QDialog>
#include <QPrinter>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPushButton;

namespace zk::dokrano {

class TPaginator;

// The preview dialog "Предпросмотр": the pages of a paginator, page buttons and the zoom box.
class TfrmPreview final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(IDkUi& ui, QWidget* parent = nullptr);

    // Shows Pages (kept by the caller while the dialog lives) from the first page.
    void Bind(const TPaginator& pages);
    // Applies the zoom box's trimmed text: a fit mode or a percent from 10 to 500.
    void ApplyZoom();
    void GoTo(int page);

    QPrintPreviewWidget& Preview() { return *rvpp; }
    QComboBox& Zoom() { return *cmb; }
    QLabel& PageLabel() { return *label_; }
    QPushButton* FirstButton;
    QPushButton* PreviousButton;
    QPushButton* NextButton;
    QPushButton* LastButton;

private:
    void ShowState();

    IDkUi& ui_;
    QPrinter printer_;
    QPrintPreviewWidget* rvpp;
    QComboBox* cmb;
    QLabel* label_;
    const TPaginator* pages_ = nullptr;
};

} // namespace zk::dokrano
