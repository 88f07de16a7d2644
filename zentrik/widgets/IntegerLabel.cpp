#include "IntegerLabel.h"

#include "IntegerEditorForm.h"
#include "ValueDialogs.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/Arithmetic.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace zk {

TIntegerLabel::TIntegerLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel,
                             uint64_t max, const std::string& name, TOnChange onChange, int32_t tag)
    : TActiveLabel(dialogs, valueLabel, captionLabel, commentLabel, name, std::move(onChange), tag), Max(max) {
    ShowValue();
}

void TIntegerLabel::SetValue(int64_t value) {
    TActiveLabel::SetValue(value);
    ShowValue();
}

void TIntegerLabel::ShowValue() {
    if (!ValueLabel) return;
    ValueLabel->setText(Available ? FromCore(Arithmetic::ValueToText(DisplayCode, Signed, Max, static_cast<uint64_t>(Value)))
                                  : QString());
    ValueLabel->adjustSize();
    const QString hint = FromCore(Name + " (" + std::string(Arithmetic::RadixNames[std::min<uint8_t>(DisplayCode, 4)]) + ")");
    ValueLabel->setToolTip(hint);
    if (CaptionLabel) CaptionLabel->setToolTip(hint);
}

void TIntegerLabel::Activate() {
    if (!Available) return;
    TIntegerEditorForm& editor = dialogs_.Editor();
    editor.Editor.Open(static_cast<uint64_t>(Value), DisplayCode, Signed, FixedSign, Max);
    editor.Execute(CaptionLabel ? ToCore(CaptionLabel->text()) : std::string());
    DisplayCode = editor.Editor.DisplayCode;
    Signed = editor.Editor.Signed;
    SetValue(static_cast<int64_t>(editor.Editor.Result()));
    Changed();
}

TTableOfIntegerLabel::TTableOfIntegerLabel(TValueDialogs& dialogs, QWidget& owner, TActiveLabel::TOnChange onChange)
    : dialogs_(dialogs), owner_(owner), onChange_(std::move(onChange)), minWidth_(owner.width()) {}

TIntegerLabel& TTableOfIntegerLabel::Add(QLabel* valueLabel, QLabel* captionLabel, uint64_t max, const std::string& name,
                                         int32_t tag) {
    Labels.push_back(std::make_unique<TIntegerLabel>(dialogs_, valueLabel, captionLabel, nullptr, max, name, onChange_, tag));
    if (Labels.size() == 1) Top = Labels.front()->Top();
    return *Labels.back();
}

void TTableOfIntegerLabel::SetEnabled(bool enabled) {
    for (auto& label : Labels) label->SetEnabled(enabled);
}

void TTableOfIntegerLabel::SetTop(int y) {
    Top = y;
    Arrange();
}

int TTableOfIntegerLabel::RowHeight() const { return owner_.logicalDpiY() / 6; }

int TTableOfIntegerLabel::Arrange() {
    int y = Top;
    for (auto& label : Labels) {
        if (!label->Visible) continue;
        label->SetTop(y);
        y += RowHeight();
    }
    return y;
}

void TTableOfIntegerLabel::FitOwner() {
    const int bottom = Arrange();
    int right = 0;
    for (auto& label : Labels)
        if (label->Visible) right = std::max(right, label->RightEdge());
    owner_.setFixedSize(std::max(right + RowHeight() / 4, minWidth_), bottom + RowHeight() / 4);
}

} // namespace zk
