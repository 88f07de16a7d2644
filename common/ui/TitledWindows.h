#pragma once
#include <QObject>

class QMessageBox;
class QWidget;

namespace zk {

// The width a window needs for a window manager's title bar to show its title whole beside
// the frame's icon and buttons, within the screen's width.
int TitledWidth(const QWidget& window);

// Makes a window at least as wide as its title needs.
void FitTitle(QWidget& window);

// Keeps a message box whose text is taller than most of the screen within it: the text
// scrolls in place, and the buttons stay in reach.
void FitScreen(QMessageBox& box);

// Fits the title of every dialog and message box of the application as it shows or its
// title changes, and a message box's text to the screen as it shows: the boxes Qt makes
// itself included.
class TTitledDialogs final : public QObject {
public:
    TTitledDialogs();
    ~TTitledDialogs() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zk
