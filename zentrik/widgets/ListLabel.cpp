#include "ListLabel.h"

#include "ListForm.h"
#include "ValueDialogs.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QCursor>
#include <QLabel>

namespace zk {

TListLabel::TListLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel,
                       const std::string& name, TOnChange onChange, int32_t tag)
    : TActiveLabel(dialogs, valueLabel, captionLabel, commentLabel, name, std::move(onChange), tag) {}

void TListLabel::SetCount(int count) {
    Texts.resize(static_cast<size_t>(std::max(count, 0)));
    Comments.resize(Texts.size());
    if (Value >= count) Value = 0;
}

void TListLabel::SetValue(int64_t value) {
    if (value < 0 || value >= Count()) return;
    TActiveLabel::SetValue(value);
    UpdateTexts();
}

void TListLabel::SetName(const std::string& name) {
    TActiveLabel::SetName(name);
    SetHint(HintText());
}

QString TListLabel::HintText() const {
    return Name.empty() ? QString() : FromCore(Name + " = " + std::to_string(Value));
}

void TListLabel::UpdateTexts() {
    if (Count() == 0) return;
    const auto i = static_cast<size_t>(Value);
    if (ValueLabel) {
        ValueLabel->setText(FromCore(Texts[i]));
        ValueLabel->adjustSize();
    }
    if (CommentLabel) {
        CommentLabel->setText(FromCore(Comments[i]));
        CommentLabel->adjustSize();
    }
    SetHint(HintText());
}

void TListLabel::Activate() {
    TListForm& chooser = dialogs_.Chooser();
    chooser.SetCount(Count());
    for (int i = 0; i < Count(); ++i) {
        const auto k = static_cast<size_t>(i);
        chooser.SetItem(i, Comments[k].empty() ? Texts[k] : Texts[k] + "\r\n" + Comments[k]);
    }
    chooser.Selected = static_cast<int>(Value);
    if (!chooser.Execute()) return;
    SetValue(chooser.Selected);
    Changed();
}

TBoolLabel::TBoolLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, const std::string& name,
                       const std::string& falseText, const std::string& trueText, TOnChange onChange, int32_t tag)
    : TListLabel(dialogs, valueLabel, captionLabel, nullptr, name, std::move(onChange), tag) {
    Texts = {falseText, trueText};
    Comments = {{}, {}};
}

void TBoolLabel::SetValue(int64_t value) {
    Checked = value != 0;
    TListLabel::SetValue(Checked ? 1 : 0);
}

} // namespace zk
