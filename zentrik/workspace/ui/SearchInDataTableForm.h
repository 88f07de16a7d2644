#pragma once
#include "zentrik/workspace/DataTableView.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zk {

// The data table's search dialog: a text and the case flag. It opens centred over its
// parent window with the text selected.
class TSearchInDataTableForm final : public QDialog, public ITableSearchDialog {
    Q_OBJECT
public:
    explicit TSearchInDataTableForm(QWidget* parent = nullptr);

    // 'E' or 'R'; any other letter leaves the captions as they are.
    void SetLanguage(char letter);

    bool Execute(std::string& text, bool& caseSensitive) override;
    bool Cancelled() const { return cancelled_; }

    QLineEdit& TextEdit() { return *text_; }
    QCheckBox& CaseBox() { return *case_; }
    QPushButton& SearchButton() { return *search_; }
    QPushButton& CancelButton() { return *cancel_; }
    QLabel& TextLabel() { return *label_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* label_;
    QLineEdit* text_;
    QCheckBox* case_;
    QPushButton* search_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

} // namespace zk
