#include "DbgScrolledForm.h"

#include "zentrik/workspace/ui/QtCanvas.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

namespace zk {

TDbgScrolledForm::TDbgScrolledForm(TDbgFormContext& context, const QString& caption)
    : TCustomDbgForm(context, caption), screen_(PaintScreen()) {
    Resizable = true;
    PaintBox = new QWidget(this);
    PaintBox->setMouseTracking(true);
    PaintBox->installEventFilter(this);
    PaintBox->setAutoFillBackground(true);
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setCursor(Qt::PointingHandCursor);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        SetFirstRow(value);
        PaintBox->update();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(PaintBox, 1);
    layout->addWidget(ScrollBar);
    PopupMenu = new QMenu(this);
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { BeforePopup(); });
}

void TDbgScrolledForm::AddPopupKey(QAction* item, QKeyCombination key, bool shown) {
    if (shown) {
        item->setShortcut(key);
        // Only this window's key handling may act on it, after the items were set.
        item->setShortcutContext(Qt::WidgetShortcut);
    }
    popupKeys_.emplace_back(key, item);
}

void TDbgScrolledForm::keyPressEvent(QKeyEvent* event) {
    const QKeyCombination key(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    for (const auto& [itemKey, item] : popupKeys_) {
        if (itemKey != key) continue;
        BeforePopup();
        item->trigger();  // a disabled item ignores it
        return;
    }
    TCustomDbgForm::keyPressEvent(event);
}

void TDbgScrolledForm::UpdateScrollBar() {
    const int32_t max = ScrollMax();
    ScrollBar->setVisible(max > 0);
    ScrollBar->setMaximum(max);
    ScrollBar->setPageStep(std::max(VisibleRows() - 1, 1));
}

void TDbgScrolledForm::Redraw() {
    UpdateScrollBar();
    PaintBox->update();
}

bool TDbgScrolledForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PaintBox) return TCustomDbgForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(PaintBox);
        TQtCanvas canvas(painter, PaintBox->rect());
        Paint(canvas);
        return true;
    }
    case QEvent::Resize: UpdateScrollBar(); return false;
    case QEvent::ContextMenu:
        PopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default: return PaintBoxEvent(event);
    }
}

} // namespace zk
