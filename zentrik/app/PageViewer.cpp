#include "PageViewer.h"

#include "zentrik/workspace/ui/QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace zk {

TPageViewer::TPageViewer(TDB& db, TWPage& page, QWidget& paintBox) : page_(page), view_(db, page_), paintBox_(paintBox) {}

void TPageViewer::SetSize(int width, int height) {
    // The "X" of the view font is measured on a scratch image.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TQtCanvas measure(painter, scratch.rect());
    page_.SetSize(width, height, measure);
}

void TPageViewer::Paint() { paintBox_.update(); }

void TPageViewer::PaintOn(ICanvas& canvas) {
    view_.Paint(canvas);
    if (Painted) Painted(page_.HighestRow);
}

} // namespace zk
