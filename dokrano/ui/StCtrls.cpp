/*
 * Draws a status bar that docks itself to the bottom edge of its parent, and lays out the framed
 * panels placed inside it. The bar filters its parent's resize events to stay docked, and filters
 * its widget children's show and hide events to redo the layout. In that layout, left and right
 * panels take their own widths from each edge and client panels get whatever is left. Text panels
 * and progress panels share the framed base, which paints the background and the bevel. The text
 * panel recomputes its layout on every paint, and the progress panel composes its bar in an
 * off-screen image.
 */
#include "StCtrls.h"

#include "BMPUtils.h"
#include "GrUtils.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zk::dokrano {

namespace {

// Default color for the bar's background and for panels given no panel color.
QColor ButtonFace(const QWidget& widget) { return widget.palette().color(QPalette::Button); }

// Text drawn with its top-left corner at (X, Y).
void DrawTextAt(QPainter& painter, int x, int y, const QString& text) {
    // drawText takes a baseline, so the font ascent is added: with y = 2 and ascent 11, the text
    // is drawn at baseline 13.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

} // namespace

TepStatusBar::TepStatusBar(QWidget* parent) : QWidget(parent), color_(ButtonFace(*this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the height is fixed at 19 here; the width comes from the parent when it is docked.
    resize(width(), 19);
    if (parent) {
        parent->installEventFilter(this);
        AlignToParent();
    }
}

void TepStatusBar::AlignToParent() {
    QWidget* parent = parentWidget();
    // For a 400x300 parent and height 19 this gives (0, 281, 400, 19); without a parent the bar
    // keeps its own geometry.
    const QRect place = parent ? QRect(0, parent->height() - height(), parent->width(), height()) : geometry();
    // resizeEvent calls back here, so comparing first means the bar only moves when it disagrees
    // with the parent.
    if (place != geometry()) setGeometry(place);
}

void TepStatusBar::SetColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void TepStatusBar::AlignControls() {
    // A 1-pixel border is kept on each side. With width 300, the free area starts as x 1..298.
    QRect free(1, 1, width() - 2, height() - 2);
    QList<TepStatusFramed*> rest;
    // Panels are placed in child order, so earlier left panels sit nearer the left edge and
    // earlier right panels nearer the right edge. Hidden panels take no space.
    for (QObject* child : children()) {
        auto* panel = qobject_cast<TepStatusFramed*>(child);
        if (!panel || panel->isHidden()) continue;
        switch (panel->Align()) {
        case alLeft:
            panel->setGeometry(free.left(), free.top(), panel->width(), free.height());
            free.setLeft(free.left() + panel->width());
            break;
        case alRight:
            // QRect::right() is left + width - 1. With free right at 298 and a panel 80 wide, x =
            // 219 and the free right becomes 218.
            panel->setGeometry(free.right() + 1 - panel->width(), free.top(), panel->width(), free.height());
            free.setRight(free.right() - panel->width());
            break;
        // Client panels wait until all edge panels are placed; each one gets the same leftover
        // rectangle, so several of them overlap.
        case alClient: rest << panel; break;
        case alNone: break;
        }
    }
    for (TepStatusFramed* panel : rest) panel->setGeometry(free);
}

void TepStatusBar::paintEvent(QPaintEvent* event) {
    // WA_OpaquePaintEvent means Qt does not clear the background, so the whole event rectangle is
    // filled from a solid image.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(color_);
    QPainter painter(this);
    painter.drawImage(event->rect(), image, event->rect());
}

void TepStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignToParent();
    AlignControls();
    emit OnResize();
}

void TepStatusBar::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Watching every widget child lets eventFilter relayout when a panel is shown or hidden.
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    if (event->added() || event->removed()) AlignControls();
}

bool TepStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // Parent resizes re-dock the bar; for any other watched object only show and hide matter. The
    // base result is returned, so no event is consumed.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) AlignToParent();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        AlignControls();
    }
    return QWidget::eventFilter(watched, event);
}

TepStatusFramed::TepStatusFramed(QWidget* parent, const QColor& panelColor, TFrameKind frameKind)
    : QWidget(parent),
      color_(ButtonFace(*this)),
      panelColor_(panelColor.isValid() ? panelColor : ButtonFace(*this)),
      frameInnerColor_(palette().color(QPalette::Light)),
      frameOuterColor_(palette().color(QPalette::Dark)),
      frameKind_(frameKind) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default height of 17 equals the bar's 19 minus its two border pixels.
    resize(65, 17);
}

void TepStatusFramed::SetAlign(TAlign align) {
    align_ = align;
    // Re-runs the bar's layout at once, but only when the parent really is a TepStatusBar.
    if (auto* bar = qobject_cast<TepStatusBar*>(parentWidget())) bar->AlignControls();
}

void TepStatusFramed::SetColor(const QColor& color) { Update(color_, color); }
void TepStatusFramed::SetPanelColor(const QColor& color) { Update(panelColor_, color); }
void TepStatusFramed::SetFrameOffset(int offset) { Update(frameOffset_, std::clamp(offset, 0, 255)); }
void TepStatusFramed::SetFrameInnerColor(const QColor& color) { Update(frameInnerColor_, color); }
void TepStatusFramed::SetFrameOuterColor(const QColor& color) { Update(frameOuterColor_, color); }
void TepStatusFramed::SetFrameKind(TFrameKind kind) { Update(frameKind_, kind); }

void TepStatusFramed::PaintFrame(QPainter& painter) {
    // The whole panel is filled with color_ first, then the frame is inset by frameOffset_ on
    // every side. Lowered and raised swap the inner and outer colors, and fkNone draws no frame.
    painter.fillRect(rect(), color_);
    const QRect inside = rect().adjusted(frameOffset_, frameOffset_, -frameOffset_, -frameOffset_);
    if (frameKind_ == fkLowered) DrawBevelFrame(painter, inside, frameOuterColor_, 1, frameInnerColor_);
    if (frameKind_ == fkRaised) DrawBevelFrame(painter, inside, frameInnerColor_, 1, frameOuterColor_);
}

TepStatusPanel::TepStatusPanel(QWidget* parent) : TepStatusFramed(parent, QColor(), fkLowered) {}

void TepStatusPanel::SetGlyphPos(TGlyphPos pos) { Update(glyphPos_, pos); }
// The glyph image is a horizontal strip of one or two equal cells.
void TepStatusPanel::SetNumGlyphs(int count) { Update(numGlyphs_, std::clamp(count, 1, 2)); }
void TepStatusPanel::SetSpacing(int spacing) { Update(spacing_, std::clamp(spacing, 0, 255)); }

void TepStatusPanel::SetGlyph(const QImage& glyph) {
    // copy() gives the panel its own pixels, separate from the caller's image.
    glyph_ = glyph.copy();
    update();
}

void TepStatusPanel::SetText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    CalcLayout();
    // Only the text box is repainted, and at once rather than queued.
    repaint(textBox_);
}

void TepStatusPanel::CalcLayout() {
    const int offset = FrameOffset();
    // Vertical centering: with height 17 and a 16-pixel glyph, glyphTop_ = 8 - 8 = 0.
    glyphTop_ = height() / 2 - glyph_.height() / 2;
    textTop_ = height() / 2 - fontMetrics().height() / 2;
    // Cell width is the strip width over the cell count: a 32-wide strip with 2 glyphs gives 16;
    // no glyph gives 0.
    const int cell = glyph_.isNull() ? 0 : glyph_.width() / numGlyphs_;
    if (glyphPos_ == gLeft) {
        glyphLeft_ = offset + 3;
        // With offset 0, cell 16 and spacing 2, the text starts at x = 21.
        textLeft_ = cell + offset + spacing_ + 3;
        textBox_ = QRect(QPoint(textLeft_, offset + 1), QPoint(width() - offset - 2, height() - offset - 2));
    } else {
        textLeft_ = offset + 3;
        glyphLeft_ = width() - offset - cell - 3;
        // With the glyph on the right, the text box ends spacing_ + 1 pixels before the glyph.
        textBox_ = QRect(QPoint(textLeft_, offset + 1), QPoint(glyphLeft_ - spacing_ - 1, height() - offset - 2));
    }
}

void TepStatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    PaintFrame(painter);
    const QRect inside = rect().adjusted(FrameOffset(), FrameOffset(), -FrameOffset(), -FrameOffset());
    if (FrameKind() == fkNone) painter.fillRect(inside, PanelColor());
    else painter.fillRect(inside.adjusted(1, 1, -1, -1), PanelColor());
    // Done on every paint so size, font and glyph changes apply without a separate layout call.
    CalcLayout();
    DrawText(painter);
    DrawGlyph(painter);
}

void TepStatusPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Font changes move textTop_, and enabled changes pick a different glyph cell.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}

void TepStatusPanel::DrawText(QPainter& painter) {
    painter.fillRect(textBox_, PanelColor());
    painter.save();
    // Clipping keeps long text off the glyph and the frame.
    painter.setClipRect(textBox_);
    painter.setPen(palette().color(QPalette::WindowText));
    DrawTextAt(painter, textLeft_, textTop_, text_);
    painter.restore();
}

void TepStatusPanel::DrawGlyph(QPainter& painter) {
    // Cell numbers start at 1; a disabled panel with two cells shows the second.
    const int number = !isEnabled() && numGlyphs_ >= 2 ? 2 : 1;
    DrawGlyphFromStrip(painter, glyphLeft_, glyphTop_, numGlyphs_, number, glyph_);
}

TepStatusProgressPanel::TepStatusProgressPanel(QWidget* parent) : TepStatusFramed(parent, Qt::white, fkNone) {}

void TepStatusProgressPanel::SetBarGlyph(const QImage& glyph) {
    barGlyph_ = glyph.copy();
    update();
}

void TepStatusProgressPanel::SetBarKind(TBarKind kind) { Update(barKind_, kind); }
void TepStatusProgressPanel::SetShowProgressInfo(bool show) { Update(showProgressInfo_, show); }
void TepStatusProgressPanel::SetBarTextColor(const QColor& color) { Update(barTextColor_, color); }
void TepStatusProgressPanel::SetBarColor(const QColor& color) { Update(barColor_, color); }
void TepStatusProgressPanel::SetText(const QString& text) { Update(text_, text); }
void TepStatusProgressPanel::SetKind(TProgressKind kind) { Update(kind_, kind); }

void TepStatusProgressPanel::SetProgress(int progress) {
    // Clamps into [minValue_, maxValue_]; if min exceeds max, the result is maxValue_.
    progress = std::min(std::max(progress, minValue_), maxValue_);
    if (progress == progress_) return;
    progress_ = progress;
    // CalcInner must come first because the bar size is scaled from the inner size.
    CalcInner();
    CalcPercent();
    repaint(InnerRect());
}

void TepStatusProgressPanel::SetMinValue(int value) {
    if (value == minValue_) return;
    minValue_ = value;
    // Percent and bar size are left stale here; paintEvent recomputes them.
    progress_ = std::max(progress_, minValue_);
    update();
}

void TepStatusProgressPanel::SetMaxValue(int value) {
    if (value == maxValue_) return;
    maxValue_ = value;
    progress_ = std::min(progress_, maxValue_);
    update();
}

void TepStatusProgressPanel::CalcPercent() {
    // An empty range has no percentage: it shows 0% and no bar.
    const double range = double(maxValue_) - double(minValue_);
    // With min 0, max 200 and progress 50, this gives 25.
    percent_ = range == 0 ? 0 : static_cast<int>(std::nearbyint((double(progress_) - minValue_) / range * 100));
    // With inner width 98 and 25%, 2450 / 100 truncates to 24 pixels.
    barWidth_ = static_cast<int>(int64_t(innerWidth_) * percent_ / 100);
    barHeight_ = static_cast<int>(int64_t(innerHeight_) * percent_ / 100);
}

void TepStatusProgressPanel::CalcInner() {
    // Frame offset on both sides plus a 1-pixel bevel on each: with offset 1, a width of 100 gives
    // 96.
    const int frame = FrameKind() == fkNone ? 0 : 2 * FrameOffset() + 2;
    innerWidth_ = std::max(0, width() - frame);
    innerHeight_ = std::max(0, height() - frame);
}

QRect TepStatusProgressPanel::InnerRect() const {
    const int at = FrameKind() == fkNone ? 0 : FrameOffset() + 1;
    return QRect(at, at, innerWidth_, innerHeight_);
}

void TepStatusProgressPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    PaintFrame(painter);
    CalcInner();
    CalcPercent();
    // A zero-sized inner area draws nothing.
    if (innerWidth_ > 0 && innerHeight_ > 0) painter.drawImage(InnerRect().topLeft(), DrawBar());
}

// Composed off screen, so the bar is copied in one step.
QImage TepStatusProgressPanel::DrawBar() const {
    QImage image(innerWidth_, innerHeight_, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    // The text is followed by the percentage, as in "Saving 25%".
    const QString text = text_ + (showProgressInfo_ ? QString::number(percent_) + "%" : QString());
    QRect bar, rest;
    if (kind_ == pkHorizontalBar) {
        bar = QRect(0, 0, barWidth_, innerHeight_);
        rest = QRect(barWidth_, 0, innerWidth_ - barWidth_, innerHeight_);
    } else {
        // A vertical bar grows up from the bottom: with inner height 13 and bar height 3, it
        // starts at y = 10.
        bar = QRect(0, innerHeight_ - barHeight_, innerWidth_, barHeight_);
        rest = QRect(0, 0, innerWidth_, innerHeight_ - barHeight_);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = innerWidth_ / 2 - metrics.horizontalAdvance(text) / 2;
    const int y = innerHeight_ / 2 - metrics.height() / 2;

    painter.fillRect(rest, PanelColor());
    // The text is drawn twice, once clipped to the unfilled part and once clipped to the bar, so
    // it changes color where the bar crosses it.
    painter.setClipRect(rest);
    painter.setPen(palette().color(QPalette::WindowText));
    DrawTextAt(painter, x, y, text);

    painter.setClipRect(bar);
    if (barKind_ == bkGlyphBar && !barGlyph_.isNull()) {
        // Tiles start at the bar's top-left. The loop bounds come from the widget size over the
        // glyph size, and the clip keeps the tiles inside the bar.
        for (int column = 0; column <= width() / barGlyph_.width(); ++column)
            for (int row = 0; row <= height() / barGlyph_.height(); ++row)
                painter.drawImage(bar.left() + column * barGlyph_.width(), bar.top() + row * barGlyph_.height(), barGlyph_);
    } else {
        painter.fillRect(bar, barColor_);
    }
    painter.setPen(barTextColor_);
    if (barKind_ == bk3DBar) {
        // The 3D style shifts the text 1 pixel up and left, and bevels the bar only once it is
        // longer than 3 pixels.
        DrawTextAt(painter, x - 1, y - 1, text);
        const int length = kind_ == pkHorizontalBar ? bar.width() : bar.height();
        if (length > 3) DrawBevelFrame(painter, bar, FrameInnerColor(), 1, FrameOuterColor());
    } else {
        DrawTextAt(painter, x, y, text);
    }
    return image;
}

} // namespace zk::dokrano
