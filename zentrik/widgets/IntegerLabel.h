#pragma once
#include "ActiveLabel.h"

#include <memory>
#include <vector>

class QWidget;

namespace zk {

// An integer shown in its radix and sign; a click opens the integer editor, which may
// also change the radix and sign the label keeps.
class TIntegerLabel : public TActiveLabel {
    Q_OBJECT
public:
    TIntegerLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel, uint64_t max,
                  const std::string& name, TOnChange onChange, int32_t tag);

    uint64_t Max;
    uint8_t DisplayCode = 3;
    bool Signed = false;
    bool FixedSign = true;
    bool Available = true;

    void Activate() override;
    void SetValue(int64_t value) override;
    void ShowValue();
};

// Integer labels one under the other in a window that fits them.
class TTableOfIntegerLabel {
public:
    TTableOfIntegerLabel(TValueDialogs& dialogs, QWidget& owner, TActiveLabel::TOnChange onChange);

    TIntegerLabel& Add(QLabel* valueLabel, QLabel* captionLabel, uint64_t max, const std::string& name, int32_t tag);
    void SetEnabled(bool enabled);
    void SetTop(int y);
    // Places the visible labels a row apart from Top on; the y below the last.
    int Arrange();
    // Arrange, then the owner takes the height of the rows and the width of the widest.
    void FitOwner();

    std::vector<std::unique_ptr<TIntegerLabel>> Labels;
    int Top = 0;

private:
    int RowHeight() const;

    TValueDialogs& dialogs_;
    QWidget& owner_;
    TActiveLabel::TOnChange onChange_;
    int minWidth_;
};

} // namespace zk
