#include "WindowFrame.h"

#include <QWidget>

namespace zk {

TPlacement ToPlacement(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

TFrameMargins WindowFrame(const QWidget& window, const QWidget* sibling) {
    const QWidget* framed = &window;
    if (window.frameGeometry() == window.geometry()) framed = sibling && sibling->isVisible() ? sibling : nullptr;
    if (!framed) return {};
    const QRect frame = framed->frameGeometry();
    const QRect client = framed->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace zk
