#include "TitledWindows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace zk {

int TitledWidth(const QWidget& window) {
    // Room for the window icon and three buttons, as the common themes draw them.
    constexpr int kFrameButtons = 120;
    QFont title = QApplication::font();
    title.setBold(true);
    const int width = QFontMetrics(title).horizontalAdvance(window.windowTitle()) + kFrameButtons;
    const QScreen* screen = window.screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

void FitTitle(QWidget& window) {
    const int need = TitledWidth(window);
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        // A message box fixes its own size from its layout whenever it shows or changes: the
        // row of its buttons, as wide as the box, carries the width. A minimum set below the
        // row's own would squeeze every button's text under its icon.
        auto* buttons = box->findChild<QDialogButtonBox*>();
        if (!buttons || !box->layout()) return;
        const QMargins margins = box->layout()->contentsMargins();
        buttons->setMinimumWidth(std::max(buttons->minimumSizeHint().width(), need - margins.left() - margins.right()));
        return;
    }
    if (window.minimumWidth() < need) window.setMinimumWidth(need);
    if (window.maximumWidth() < need) window.setMaximumWidth(need);
    if (window.width() < need) window.resize(need, window.height());
}

void FitScreen(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (!label || label->isHidden() || !grid || grid->indexOf(label) < 0 || !screen) return;
    const QRect room = screen->availableGeometry();
    // As wide as the box would wrap its text, and half the screen's height.
    const int width = std::min(label->fontMetrics().boundingRect(QRect(0, 0, room.width(), room.height()),
                                                                  Qt::TextExpandTabs, label->text()).width(),
                               room.width() / 2);
    const int height = room.height() / 2;
    const bool wraps = label->wordWrap();
    label->setWordWrap(true);
    const int tall = label->heightForWidth(width);
    label->setWordWrap(wraps);
    if (tall <= height) return;
    // The box sizes its own label to the text whenever it shows: a copy scrolls in its place.
    auto* text = new QLabel(label->text());
    text->setTextFormat(label->textFormat());
    text->setTextInteractionFlags(label->textInteractionFlags());
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setWordWrap(true);
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(text);
    // A letter's room between the text and the scroll bar.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    scroll->setMinimumSize(width + text->fontMetrics().averageCharWidth() + bar, height);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    label->hide();
    grid->removeWidget(label);
    grid->addWidget(scroll, row, column, rows, columns);
    // Shown now, not later as a widget added to a shown window is: the box takes its size
    // from the shown widgets right after this.
    scroll->show();
}

TTitledDialogs::TTitledDialogs() { QApplication::instance()->installEventFilter(this); }

TTitledDialogs::~TTitledDialogs() {
    if (QCoreApplication* application = QApplication::instance()) application->removeEventFilter(this);
}

bool TTitledDialogs::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::WindowTitleChange) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow() || window->windowType() != Qt::Dialog) return false;
    if (type == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(window)) FitScreen(*box);
    if (type == QEvent::Show || window->isVisible()) FitTitle(*window);
    return false;
}

} // namespace zk
