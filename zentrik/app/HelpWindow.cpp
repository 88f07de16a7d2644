#include "HelpWindow.h"

#include "common/DataDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zk {

namespace {

QString HelpFolder(char language) {
    return QString::fromStdString((DataDirectory() / "help" / (language == 'R' ? "ru" : "en")).string());
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)), contents_(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Zentrik"));
    auto* back = new QPushButton(QStringLiteral("<"), this);
    auto* forward = new QPushButton(QStringLiteral(">"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents_, &QPushButton::clicked, this, [this] { ShowContents(language_); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(contents_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(640, 520);
}

QString THelpWindow::ContentsFile(char language) { return HelpFolder(language) + QStringLiteral("/index.html"); }

void THelpWindow::ShowContents(char language) { ShowPage(language, {}); }

void THelpWindow::ShowPage(char language, const QString& page) {
    language_ = language;
    contents_->setText(language == 'R' ? QStringLiteral("Содержание") : QStringLiteral("Contents"));
    // "dialogs.html#search": the page, scrolled to that section.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString name = page.left(hash);
    QUrl url = QUrl::fromLocalFile(name.isEmpty() ? ContentsFile(language) : HelpFolder(language) + QLatin1Char('/') + name);
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    browser_->setSource(url);
    browser_->clearHistory();
}

void THelpWindow::Open(char language, const QString& page) {
    // A modal dialog blocks every other window: over one, the help is modal itself.
    const QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (modality != windowModality()) {
        hide();
        setWindowModality(modality);
    }
    ShowPage(language, page);
    show();
    raise();
    activateWindow();
}

void THelpWindow::SetLanguage(char language) {
    if (language != language_ && isVisible()) {
        const QUrl source = browser_->source();
        QString page = QFileInfo(source.toLocalFile()).fileName();
        if (source.hasFragment()) page += QLatin1Char('#') + source.fragment();
        ShowPage(language, page);
    }
    language_ = language;
}

// Escape closes it, as it closes the other windows of their own.
void THelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

QString THelpKey::PageOf(const QWidget& window) const {
    for (const auto& [known, page] : pages_)
        if (known == &window) return page;
    // The windows of which several exist, or which the main window makes itself.
    static const std::pair<const char*, const char*> kClasses[] = {
        {"zk::TCustomDbgForm", "debugwindows.html"},
        {"zk::TEnviromentOptionsForm", "dialogs.html#options"},
        {"zk::TSearchForm", "dialogs.html#search"},
        {"zk::TSearchInDataTableForm", "datatable.html#search"},
        {"zk::TClicheForm", "dialogs.html#cliches"}};
    for (const auto& [name, page] : kClasses)
        if (window.inherits(name)) return QString::fromLatin1(page);
    return {};
}

bool THelpKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !widget) return false;
    const QString page = PageOf(*widget->window());
    if (page.isEmpty()) return false;
    // Taken from the main window's F1, which tool windows share.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        show_(page);
    return true;
}

} // namespace zk
