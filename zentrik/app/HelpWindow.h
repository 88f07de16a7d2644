#pragma once
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace zk {

// The help pages of the current language, with Back, Forward and Contents.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // The contents page of 'E' (English) or 'R' (Russian).
    static QString ContentsFile(char language);
    void ShowContents(char language);
    // An open window follows a language switch.
    void SetLanguage(char language);
    QTextBrowser& Browser() { return *browser_; }

private:
    QTextBrowser* browser_;
    QPushButton* contents_;
    char language_ = 'E';
};

} // namespace zk
