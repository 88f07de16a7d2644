#pragma once
#include "zentrik/workspace/Views.h"

#include <QWidget>

#include <functional>

namespace zk {

class TController;
class TWPage;

// The one canvas of every page: it paints the controller's current view (white, the view,
// then the caret and rubber band inverted over it) and hands it the mouse. Both views reach
// it as their host.
class TPaintBox final : public QWidget, public IViewHost {
public:
    // Runs a handler so that no exception leaves it.
    using TGuard = std::function<void(const std::function<void()>&)>;

    // Page holds the view's geometry; it follows the widget's size.
    TPaintBox(TController& controller, TWPage& page, TGuard guard, QWidget* parent = nullptr);

    // After each painting, the scroll bars the view wants.
    std::function<void(const TScrollBars&)> ScrollBarsChanged;
    // The wheel turned by whole rows, positive downwards.
    std::function<void(int rows)> Wheeled;
    // A right press after the view had it, at its global position (the pop-up menu).
    std::function<void(const QPoint&)> RightPressed;

    // The view's geometry measured on the view font.
    void TakeSize();

    // IViewHost
    void Invalidate() override { update(); }
    void InvalidateCaret() override;
    void Scrolled() override;
    void SetCursorShape(TCursorShape shape) override;
    void ShowHint(const std::string& text) override;

    // The mouse buttons and keys of an event, as the views take them.
    static TShift ShiftOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The caret where the current view has it now, in widget pixels.
    QRect CurrentCaret();

    TController& controller_;
    TWPage& page_;
    TGuard guard_;
    QRect paintedCaret_;   // where the last painting drew the caret
    int wheelRest_ = 0;    // eighths of a degree not yet worth a row
};

} // namespace zk
