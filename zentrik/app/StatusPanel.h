#pragma once
#include <QWidget>

namespace zk {

// Status panel 3, the message line: bold red, 3 pixels in from its left edge; the whole text
// is its tool tip, since a long message does not fit.
class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace zk
