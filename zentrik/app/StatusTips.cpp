#include "StatusTips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWidget>

namespace zk {

TStatusTips::TStatusTips(QStatusBar& bar) : QObject(&bar), bar_(bar) { QApplication::instance()->installEventFilter(this); }

TStatusTips::~TStatusTips() {
    if (QCoreApplication* application = QApplication::instance()) application->removeEventFilter(this);
}

bool TStatusTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // A tip passes up from its widget to the main window: the first to see it showed it.
        const bool passingUp = widget && source_ && tip == tip_ && widget->isAncestorOf(source_);
        if (widget && !passingUp) {
            source_ = tip.isEmpty() ? nullptr : widget;
            tip_ = tip;
        }
        return false;
    }
    if (event->type() != QEvent::MouseMove || !source_) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (source_->rect().contains(source_->mapFromGlobal(at))) return false;
    if (bar_.currentMessage() == tip_) bar_.clearMessage();
    source_ = nullptr;
    return false;
}

} // namespace zk
