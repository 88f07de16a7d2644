#include "GrUtils.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace zk::dokrano {

QColor BottomLeftPixel(const QImage& bitmap) {
    return bitmap.isNull() ? QColor() : bitmap.pixelColor(0, bitmap.height() - 1);
}

void DrawTransparentGlyph(QPainter& painter, int x, int y, std::optional<QColor> transparent, const QImage& bitmap,
                          QRect source, int stretchHeight, int stretchWidth) {
    if (bitmap.isNull()) return;
    // The part copied: the source rectangle as far as the bitmap reaches, else all of it.
    QRect part(0, 0, bitmap.width(), bitmap.height());
    if (source.width() > 0 && source.height() > 0) {
        const QSize size(std::min(source.width(), bitmap.width() - source.x()),
                         std::min(source.height(), bitmap.height() - source.y()));
        if (size.width() > 0 && size.height() > 0) part = QRect(source.topLeft(), size);
    }
    const bool stretched = stretchWidth != 0 && stretchHeight != 0;
    const QRect target(x, y, stretched ? stretchWidth : part.width(), stretched ? stretchHeight : part.height());
    QPixmap pixmap = QPixmap::fromImage(bitmap.copy(part));
    if (transparent) {
        const QColor colour = transparent->isValid() ? *transparent : BottomLeftPixel(bitmap);
        const QImage rgb = bitmap.copy(part).convertToFormat(QImage::Format_RGB32);
        pixmap.setMask(QBitmap::fromImage(rgb.createMaskFromColor(colour.rgb() | 0xFF000000u, Qt::MaskInColor)));
    }
    painter.drawPixmap(target, pixmap);
}

void DrawGlyph(QPainter& painter, int x, int y, const QImage& bitmap) {
    DrawTransparentGlyph(painter, x, y, QColor(), bitmap);
}

void DrawGlyphFromStrip(QPainter& painter, int x, int y, int count, int k, const QImage& bitmap) {
    if (bitmap.isNull() || count < 1) return;
    const int width = bitmap.width() / count;
    if (width == 0) return;
    DrawGlyph(painter, x, y, bitmap.copy(width * (k - 1), 0, width, bitmap.height()));
}

} // namespace zk::dokrano
