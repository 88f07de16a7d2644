#pragma once
#include "zentrik/workspace/Placement.h"

#include <QRect>

class QWidget;

namespace zk {

TPlacement ToPlacement(const QRect& rect);

// The frame round Window: its own once the window system framed it; before that Sibling's,
// when it shows, as one window manager frames both alike; else none.
TFrameMargins WindowFrame(const QWidget& window, const QWidget* sibling);

} // namespace zk
