#pragma once
#include <QWidget>

#include <functional>

class QPushButton;
class QTabBar;

namespace zk {

class TClicheTemplates;

// The "Cliches" window: the statement forms of the loaded chip and the macro forms on seven
// tabs; Insert hands the clicked form on (the owner sends it to the editor). Not modal; Esc
// closes it.
class TClicheForm final : public QWidget {
    Q_OBJECT
public:
    TClicheForm(TClicheTemplates& templates, std::function<void()> insert, QWidget* parent = nullptr);

    QTabBar& Tabs() { return *tabs_; }
    QWidget& PaintBox() { return *paintBox_; }
    QPushButton& InsertButton() { return *insert_; }
    QPushButton& CloseButton() { return *close_; }
    // The height of an item row: the font's height of "H".
    int RowHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TClicheTemplates& model_;
    QTabBar* tabs_;
    QWidget* paintBox_;
    QPushButton* insert_;
    QPushButton* close_;
};

} // namespace zk
