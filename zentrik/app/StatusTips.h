#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QStatusBar;
class QWidget;

namespace zk {

// Takes a status tip back once the pointer has left the widget that showed it. A widget under
// the pointer when a modal dialog closes is entered again, but never told when the pointer
// leaves it, and its tip would hide the status bar's panels for good.
class TStatusTips final : public QObject {
public:
    explicit TStatusTips(QStatusBar& bar);
    ~TStatusTips() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar& bar_;
    QPointer<QWidget> source_;
    QString tip_;
};

} // namespace zk
