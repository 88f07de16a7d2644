#pragma once
#include "zentrik/workspace/Search.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zk {

// The object search dialog over the search's query: the text, case and the kind of objects.
class TSearchForm final : public QDialog, public ISearchDialog {
    Q_OBJECT
public:
    explicit TSearchForm(TObjectSearch& search, QWidget* parent = nullptr);

    void SetLanguage(char letter);
    bool Execute() override;

    QLineEdit& TextEdit() { return *text_; }
    QCheckBox& CaseBox() { return *case_; }
    QRadioButton& KindButton(int index) { return *kinds_[static_cast<size_t>(index)]; }
    QPushButton& SearchButton() { return *search_; }
    QPushButton& CancelButton() { return *cancel_; }
    QLabel& TextLabel() { return *label_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SearchClicked();

    TObjectSearch& model_;
    QLabel* label_;
    QLineEdit* text_;
    QCheckBox* case_;
    QGroupBox* group_;
    std::array<QRadioButton*, kSearchKinds.size()> kinds_{};
    QPushButton* search_;
    QPushButton* cancel_;
};

} // namespace zk
