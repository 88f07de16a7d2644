#include "HelpWindow.h"

#include "common/DataDir.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zk {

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

QString THelpWindow::ContentsFile(char language) {
    const auto folder = DataDirectory() / "help" / (language == 'R' ? "ru" : "en");
    return QString::fromStdString((folder / "index.html").string());
}

void THelpWindow::ShowContents(char language) {
    language_ = language;
    contents_->setText(language == 'R' ? QStringLiteral("Содержание") : QStringLiteral("Contents"));
    browser_->setSource(QUrl::fromLocalFile(ContentsFile(language)));
    browser_->clearHistory();
}

void THelpWindow::SetLanguage(char language) {
    if (language != language_ && isVisible()) ShowContents(language);
    language_ = language;
}

} // namespace zk
