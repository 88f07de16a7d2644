#pragma once
#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

class QPainter;

namespace zk::dokrano {

// The colour of the bitmap's pixel (0, height - 1).
QColor BottomLeftPixel(const QImage& bitmap);

// Draws Source of Bitmap (all of it when Source has no width or height) at (X, Y), stretched
// to StretchWidth x StretchHeight when both are given. Pixels of the Transparent colour
// leave the destination as it was; an invalid colour stands for the bitmap's bottom-left
// pixel, no colour at all draws the bitmap opaque.
void DrawTransparentGlyph(QPainter& painter, int x, int y, std::optional<QColor> transparent, const QImage& bitmap,
                          QRect source = {}, int stretchHeight = 0, int stretchWidth = 0);

// The bitmap at (X, Y) with its bottom-left pixel's colour transparent.
void DrawGlyph(QPainter& painter, int x, int y, const QImage& bitmap);

// Glyph K (from 1) of the Count equal glyphs that lie side by side in Bitmap.
void DrawGlyphFromStrip(QPainter& painter, int x, int y, int count, int k, const QImage& bitmap);

} // namespace zk::dokrano
