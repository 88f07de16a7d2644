#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace zk::dokrano {

// What the find dialog's options ask for.
struct TFindOptions {
    bool MatchCase = false;
    bool WholeWord = false;
    bool Down = true;
};

// The find dialog: the text, "Найти далее" and the options. The search for an item's title
// hides whole word and direction; the body search offers them all.
class TFindDialog final : public QDialog {
    Q_OBJECT
public:
    enum class TKind { Title, Body };
    TFindDialog(TKind kind, QWidget* parent);
    QLineEdit& Text() { return *text_; }
    QCheckBox& MatchCase() { return *matchCase_; }
    QCheckBox& WholeWord() { return *wholeWord_; }
    QRadioButton& Up() { return *up_; }
    QRadioButton& Down() { return *down_; }
    TFindOptions Options() const;

signals:
    void Find(const QString& text, const TFindOptions& options);

private:
    bool body_;
    QLineEdit* text_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QGroupBox* direction_;
    QRadioButton* up_;
    QRadioButton* down_;
};

} // namespace zk::dokrano
