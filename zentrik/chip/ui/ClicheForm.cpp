#include "ClicheForm.h"

#include "zentrik/chip/ClicheTemplates.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zk {

namespace {

constexpr int kClientWidth = 600;
constexpr int kClientHeight = 376;

// The items' box: white; painting and clicks go to the model.
class TTemplateBox final : public QWidget {
public:
    TTemplateBox(TClicheTemplates& model, std::function<int()> rowHeight)
        : model_(model), rowHeight_(std::move(rowHeight)) {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        TQtCanvas canvas(painter, event->rect());
        model_.Paint(canvas, width(), rowHeight_());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The clicked item comes from the same layout the painting uses.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter painter(&scratch);
        TQtCanvas measure(painter, scratch.rect());
        const QPoint at = event->position().toPoint();
        model_.Click(measure, width(), rowHeight_(), {at.x(), at.y()});
        update();
    }

private:
    TClicheTemplates& model_;
    std::function<int()> rowHeight_;
};

} // namespace

TClicheForm::TClicheForm(TClicheTemplates& templates, std::function<void()> insert, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(templates), tabs_(new QTabBar(this)),
      insert_(new QPushButton(QStringLiteral("Insert"), this)), close_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Cliches"));
    for (const std::string& name : ClicheTabNames()) tabs_->addTab(QString::fromStdString(name));
    tabs_->setExpanding(false);
    // Every tab whole: the window is as wide as the tabs need, down to its own width where the
    // screen is narrower (the tabs then scroll).
    tabs_->setElideMode(Qt::ElideNone);
    paintBox_ = new TTemplateBox(model_, [this] { return RowHeight(); });
    paintBox_->setParent(this);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        model_.SelectTab(tab);
        paintBox_->update();
    });
    connect(insert_, &QPushButton::clicked, this, std::move(insert));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(paintBox_, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    const int width = std::max(kClientWidth, layout->sizeHint().width());
    setMinimumSize(kClientWidth, kClientHeight);
    setMaximumSize(width, kClientHeight);
    resize(width, kClientHeight);
}

int TClicheForm::RowHeight() const {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kClicheFontHeight);
    return QFontMetrics(font).height();
}

void TClicheForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace zk
