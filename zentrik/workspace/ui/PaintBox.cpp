#include "PaintBox.h"

#include "QtCanvas.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/Selector.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace zk {

namespace {

constexpr int kHintMilliseconds = 20000;
constexpr int kNotch = 120;   // eighths of a degree per wheel notch
const QColor kOverlayInk = Qt::white;

QRect ToQRect(const TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

// Text widths of the view font, measured away from the screen.
template <typename Action>
auto Measuring(Action action) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TQtCanvas measure(painter, scratch.rect());
    return action(measure);
}

TMouseButton ButtonOf(Qt::MouseButton button) {
    if (button == Qt::RightButton) return TMouseButton::Right;
    if (button == Qt::MiddleButton) return TMouseButton::Middle;
    return TMouseButton::Left;
}

} // namespace

TPaintBox::TPaintBox(TController& controller, TWPage& page, TGuard guard, QWidget* parent)
    : QWidget(parent), controller_(controller), page_(page), guard_(std::move(guard)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(QFont(QStringLiteral("Courier New")));
    // Placement, the setter hint and the split cursor need moves with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

TShift TPaintBox::ShiftOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    TShift shift = TShift::None;
    if (modifiers & Qt::ShiftModifier) shift = shift | TShift::Shift;
    if (modifiers & Qt::AltModifier) shift = shift | TShift::Alt;
    if (modifiers & Qt::ControlModifier) shift = shift | TShift::Ctrl;
    if (buttons & Qt::LeftButton) shift = shift | TShift::Left;
    if (buttons & Qt::RightButton) shift = shift | TShift::Right;
    return shift;
}

void TPaintBox::TakeSize() {
    Measuring([this](ICanvas& measure) {
        page_.SetSize(width(), height(), measure);
        return 0;
    });
}

QRect TPaintBox::CurrentCaret() {
    return Measuring([this](ICanvas& measure) { return ToQRect(controller_.CurrentView().CaretRect(measure)); });
}

void TPaintBox::InvalidateCaret() {
    QRect caret;
    guard_([&] { caret = CurrentCaret(); });
    const QRect region = paintedCaret_.united(caret);
    if (!region.isEmpty()) update(region);
}

void TPaintBox::Scrolled() {
    if (ScrollBarsChanged) ScrollBarsChanged(controller_.CurrentView().ScrollBars());
    update();
}

void TPaintBox::SetCursorShape(TCursorShape shape) {
    switch (shape) {
    case TCursorShape::Default: unsetCursor(); break;
    case TCursorShape::SizeAll: setCursor(Qt::SizeAllCursor); break;
    case TCursorShape::SplitH: setCursor(Qt::SplitHCursor); break;
    }
}

void TPaintBox::ShowHint(const std::string& text) {
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), FromCore(text), this, {}, kHintMilliseconds);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    guard_([&] {
        TQtCanvas canvas(painter, event->rect());
        controller_.PaintOn(canvas);
        IView& view = controller_.CurrentView();
        const bool shown = controller_.IsOpen() && controller_.Mode != TController::kNoProject;
        paintedCaret_ = shown ? ToQRect(view.CaretRect(canvas)) : QRect();
        const std::optional<TRect> band = shown ? view.Band() : std::nullopt;
        // The overlays invert what lies under them: black on white.
        painter.setClipRect(event->rect());
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        if (!paintedCaret_.isEmpty()) painter.fillRect(paintedCaret_, kOverlayInk);
        if (band) {
            painter.setPen(QPen(ToQColor(TSelector::kBandColor), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(ToQRect(*band));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (shown && ScrollBarsChanged) ScrollBarsChanged(view.ScrollBars());
    });
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    guard_([this] { TakeSize(); });
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const TShift shift = ShiftOf(event->buttons() | event->button(), event->modifiers());
    guard_([&] { controller_.MouseDown(at.x(), at.y(), ButtonOf(event->button()), shift); });
    if (event->button() == Qt::RightButton && RightPressed) RightPressed(event->globalPosition().toPoint());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const TShift shift = ShiftOf(event->buttons(), event->modifiers());
    guard_([&] { controller_.MouseMove(at.x(), at.y(), shift); });
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const TShift shift = ShiftOf(event->buttons(), event->modifiers());
    guard_([&] { controller_.MouseUp(at.x(), at.y(), ButtonOf(event->button()), shift); });
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) guard_([this] { controller_.EditObject(); });
}

void TPaintBox::wheelEvent(QWheelEvent* event) {
    // Half notches add up: two steps of 60 make one row.
    wheelRest_ += event->angleDelta().y();
    const int rows = -(wheelRest_ / kNotch);
    wheelRest_ %= kNotch;
    if (rows != 0 && Wheeled) guard_([&] { Wheeled(rows); });
    event->accept();
}

} // namespace zk
