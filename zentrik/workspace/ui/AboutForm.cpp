#include "AboutForm.h"

#include "InputPicture.h"
#include "QtCanvas.h"
#include "zentrik/workspace/Ui.h"
#include "zentrik/workspace/Version.h"
#include "common/DataDir.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace zk {

namespace {

constexpr TColor kLinkColor = 0xFF0000;     // blue
constexpr TColor kVisitedColor = 0x000080;  // maroon
constexpr int kLineMargin = 10;

void SetTextColor(QLabel& label, TColor color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    label.setPalette(palette);
}

// A label that opens its link when clicked.
class TLinkLabel final : public QLabel {
public:
    TLinkLabel(const QString& text, std::function<void(TLinkLabel&)> clicked) : QLabel(text), clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
        SetTextColor(*this, kLinkColor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) clicked_(*this);
    }

private:
    std::function<void(TLinkLabel&)> clicked_;
};

// The picture at the top left of its box.
class TPictureBox final : public QWidget {
public:
    explicit TPictureBox(const QImage& image) : image_(image) { setFixedSize(image.isNull() ? QSize(96, 96) : image.size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image_);
    }

private:
    const QImage& image_;
};

// The e-mail address and the home page, kept as plain resources.
QStringList Contacts() {
    QFile file(QStringLiteral(":/about/contacts"));
    if (!file.open(QIODevice::ReadOnly)) return {QString(), QString()};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (lines.size() < 2) lines << QString();
    return lines;
}

} // namespace

TAboutForm::TAboutForm(const std::string& programTitle, IUi& ui, QWidget* parent)
    : QDialog(parent), ui_(ui),
      image_(ReadInputPicture(DataDirectory() / "BMP" / "ZK.bmp")) {
    const QString title = QString::fromStdString(programTitle);
    setWindowTitle(title);
    const QStringList contacts = Contacts();

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    picture_ = new TPictureBox(image_);
    panelLayout->addWidget(picture_);

    auto* caption = new QLabel(title, this);
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    caption->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(VersionText), this);
    email_ = new TLinkLabel(contacts[0], [this](TLinkLabel& label) {
        SetTextColor(label, kVisitedColor);
        ui_.OpenUrl("mailto:" + label.text().toStdString());
    });
    homePage_ = new TLinkLabel(contacts[1], [this](TLinkLabel& label) { ui_.OpenUrl(label.text().toStdString()); });
    auto* texts = new QGridLayout;
    texts->addWidget(caption, 0, 0, 1, 2);
    texts->addWidget(version, 1, 0, 1, 2);
    texts->addWidget(new QLabel(QStringLiteral("e-mail:"), this), 2, 0);
    texts->addWidget(email_, 2, 1);
    texts->addWidget(new QLabel(QStringLiteral("home page:"), this), 3, 0);
    texts->addWidget(homePage_, 3, 1);
    texts->setRowStretch(4, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(panel, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    // Every key reaches the form, which closes on any of them.
    ok_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kLineMargin, kLineMargin, kLineMargin, kLineMargin);
    layout->addLayout(top);
    // Room for the etched line above the button.
    layout->addSpacing(2 * kLineMargin);
    layout->addLayout(buttons);
    setModal(true);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFocus();
}

void TAboutForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    const int y = ok_->geometry().top() - kLineMargin;
    const int right = width() - kLineMargin;
    painter.setPen(ToQColor(Colors::Gray));
    painter.drawLine(kLineMargin, y, right - 1, y);
    painter.setPen(ToQColor(Colors::White));
    painter.drawLine(kLineMargin, y + 1, right - 1, y + 1);
}

void TAboutForm::keyPressEvent(QKeyEvent*) { accept(); }

void TAboutForm::mousePressEvent(QMouseEvent*) { accept(); }

} // namespace zk
