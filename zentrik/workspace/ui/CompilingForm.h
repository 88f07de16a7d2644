#pragma once
#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;

namespace zk {

// The compiling window: not modal, "Compiling..." over a bar from 0 to 100, centred over
// the page view. It pumps the waiting events without user input, so that it paints while
// the compiler works and nothing can start a second command meanwhile.
class TCompilingForm final : public QWidget {
    Q_OBJECT
public:
    // Over is the widget it centres on.
    TCompilingForm(QWidget* parent, QWidget* over);

    // 0 shows it, 50 marks the second pass, 100 closes it.
    void Progress(int percent, const std::string& title);
    QProgressBar& Bar() { return *bar_; }

private:
    void Pump();

    QWidget* over_;
    QLabel* label_;
    QProgressBar* bar_;
};

} // namespace zk
