#pragma once
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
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
    // Shows Page ("running.html", "dialogs.html#search"; empty: the contents) of the language
    // and brings the window up.
    void Open(char language, const QString& page);
    // An open window follows a language switch on the page it shows.
    void SetLanguage(char language);
    QTextBrowser& Browser() { return *browser_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPage(char language, const QString& page);

    QTextBrowser* browser_;
    QPushButton* contents_;
    char language_ = 'E';
};

// F1 in a window of its own (a dialog, a debug window) opens the help page that tells of it.
class THelpKey final : public QObject {
public:
    explicit THelpKey(std::function<void(const QString&)> show) : show_(std::move(show)) {}

    void Add(const QWidget* window, QString page) { pages_.emplace_back(window, std::move(page)); }
    // The page of Window: its own, or that of its kind; empty when none tells of it.
    QString PageOf(const QWidget& window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> show_;
    std::vector<std::pair<const QWidget*, QString>> pages_;
};

} // namespace zk
