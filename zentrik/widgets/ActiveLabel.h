#pragma once
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;

namespace zk {

class TValueDialogs;

// A clickable value made of up to three labels of a window: the value (blue, pointing
// hand), its caption and a comment (olive, pointing hand). The value and the comment
// are underlined under the mouse and a click on either activates the value.
class TActiveLabel : public QObject {
    Q_OBJECT
public:
    using TOnChange = std::function<void(TActiveLabel&)>;

    TActiveLabel(TValueDialogs& dialogs, QLabel* valueLabel, QLabel* captionLabel, QLabel* commentLabel,
                 const std::string& name, TOnChange onChange, int32_t tag);

    QLabel* ValueLabel;
    QLabel* CaptionLabel;
    QLabel* CommentLabel;
    int64_t Value = 0;
    std::string Name;
    TOnChange OnChange;
    int32_t Tag;
    bool Visible = true;

    virtual void Activate() {}
    virtual void SetValue(int64_t value) { Value = value; }
    virtual void SetName(const std::string& name) { Name = name; }
    void SetCaption(const std::string& text);
    void SetComment(const std::string& text);
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    void SetHint(const QString& text);
    // Each label keeps its place relative to the topmost of them.
    void SetTop(int y);
    int Top() const;
    int RightEdge() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Changed() {
        if (OnChange) OnChange(*this);
    }

    TValueDialogs& dialogs_;

private:
    void MeasureOffsets();
    void ForEachLabel(const std::function<void(QLabel&, int offset)>& f) const;

    int valueOffset_ = 0;
    int captionOffset_ = 0;
    int commentOffset_ = 0;
};

} // namespace zk
