#include "TitledWindows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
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

TTitledDialogs::TTitledDialogs() { QApplication::instance()->installEventFilter(this); }

TTitledDialogs::~TTitledDialogs() {
    if (QCoreApplication* application = QApplication::instance()) application->removeEventFilter(this);
}

bool TTitledDialogs::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::WindowTitleChange) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow() || window->windowType() != Qt::Dialog) return false;
    if (type == QEvent::Show || window->isVisible()) FitTitle(*window);
    return false;
}

} // namespace zk
