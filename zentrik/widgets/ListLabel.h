#pragma once
#include "ActiveLabel.h"

#include <vector>

namespace zk {

// One of Count values, each with a text and a comment; a click opens the list chooser.
class TListLabel : public TActiveLabel {
    Q_OBJECT
public:
    TListLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel,
               const std::string& name, TOnChange onChange, int32_t tag);

    int Count() const { return static_cast<int>(Texts.size()); }
    // A value that no longer fits becomes 0.
    void SetCount(int count);
    std::vector<std::string> Texts;
    std::vector<std::string> Comments;

    void Activate() override;
    // Ignored for a value outside 0..Count - 1.
    void SetValue(int64_t value) override;
    void SetName(const std::string& name) override;
    void UpdateTexts();
    QString HintText() const;
};

// A list label of two values, false and true.
class TBoolLabel : public TListLabel {
    Q_OBJECT
public:
    TBoolLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, const std::string& name,
               const std::string& falseText, const std::string& trueText, TOnChange onChange, int32_t tag);

    bool Checked = false;
    void SetChecked(bool checked) { SetValue(checked ? 1 : 0); }
    void SetValue(int64_t value) override;
};

} // namespace zk
