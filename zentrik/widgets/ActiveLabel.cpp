#include "ActiveLabel.h"

#include "LabelStyle.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

namespace zk {

TActiveLabel::TActiveLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel,
                           const std::string& name, TOnChange onChange, int32_t tag)
    : ValueLabel(valueLabel), CaptionLabel(captionLabel), CommentLabel(commentLabel), Name(name), OnChange(std::move(onChange)), Tag(tag),
      dialogs_(dialogs) {
    if (ValueLabel) {
        SetTextColor(ValueLabel, QColor(0x00, 0x00, 0xFF));
        ValueLabel->setCursor(Qt::PointingHandCursor);
        ValueLabel->installEventFilter(this);
    }
    if (CommentLabel) {
        SetTextColor(CommentLabel, QColor(0x80, 0x80, 0x00));
        CommentLabel->setCursor(Qt::PointingHandCursor);
        CommentLabel->installEventFilter(this);
    }
    MeasureOffsets();
}

void TActiveLabel::ForEachLabel(const std::function<void(QLabel&, int offset)>& f) const {
    if (ValueLabel) f(*ValueLabel, valueOffset_);
    if (CaptionLabel) f(*CaptionLabel, captionOffset_);
    if (CommentLabel) f(*CommentLabel, commentOffset_);
}

void TActiveLabel::MeasureOffsets() {
    const int top = Top();
    if (ValueLabel) valueOffset_ = ValueLabel->y() - top;
    if (CaptionLabel) captionOffset_ = CaptionLabel->y() - top;
    if (CommentLabel) commentOffset_ = CommentLabel->y() - top;
}

int TActiveLabel::Top() const {
    int top = INT_MAX;
    for (QLabel* label : {ValueLabel, CaptionLabel, CommentLabel})
        if (label) top = std::min(top, label->y());
    return top == INT_MAX ? 0 : top;
}

void TActiveLabel::SetCaption(const std::string& text) {
    if (CaptionLabel) CaptionLabel->setText(FromCore(text));
}

void TActiveLabel::SetComment(const std::string& text) {
    if (CommentLabel) CommentLabel->setText(FromCore(text));
}

void TActiveLabel::SetEnabled(bool enabled) {
    ForEachLabel([enabled](QLabel& label, int) { label.setEnabled(enabled); });
}

void TActiveLabel::SetVisible(bool visible) {
    Visible = visible;
    ForEachLabel([visible](QLabel& label, int) { label.setVisible(visible); });
}

void TActiveLabel::SetHint(const QString& text) {
    ForEachLabel([&text](QLabel& label, int) { label.setToolTip(text); });
}

void TActiveLabel::SetTop(int y) {
    ForEachLabel([y](QLabel& label, int offset) { label.move(label.x(), y + offset); });
}

int TActiveLabel::RightEdge() const {
    int right = 0;
    ForEachLabel([&right](QLabel& label, int) { right = std::max(right, label.x() + label.width()); });
    return right;
}

bool TActiveLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ValueLabel && watched != CommentLabel) return false;
    switch (event->type()) {
    case QEvent::Enter:
        SetUnderline(ValueLabel, true);
        SetUnderline(CommentLabel, true);
        break;
    case QEvent::Leave:
        SetUnderline(ValueLabel, false);
        SetUnderline(CommentLabel, false);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            Activate();
            return true;
        }
        break;
    default: break;
    }
    return false;
}

} // namespace zk
