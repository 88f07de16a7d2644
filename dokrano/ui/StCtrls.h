#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

namespace zk::dokrano {

enum TFrameKind { fkLowered, fkRaised, fkNone };
enum TGlyphPos { gLeft, gRight };
enum TProgressKind { pkHorizontalBar, pkVerticalBar };
enum TBarKind { bkBar, bk3DBar, bkGlyphBar };
// How the status bar places a panel: from the left, from the right, or over the rest.
enum TAlign { alNone, alLeft, alRight, alClient };

// Gray as the form library names it (Qt::gray is lighter).
inline const QColor clGray = QColor(0x80, 0x80, 0x80);

// The bar: a container that places its panels inside a one-pixel margin. It keeps itself along
// the bottom of its parent, at its own height.
class TepStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TepStatusBar(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

    // Places the visible panels inside (1, 1) to (width - 1, height - 1), in creation order.
    void AlignControls();

signals:
    void OnResize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AlignToParent();

    QColor color_;
};

// What both panels share: the fill outside and inside the frame offset, the frame and the
// place in the bar. The text colour is the palette's WindowText.
class TepStatusFramed : public QWidget {
    Q_OBJECT
public:
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QColor PanelColor() const { return panelColor_; }
    void SetPanelColor(const QColor& color);
    int FrameOffset() const { return frameOffset_; }
    void SetFrameOffset(int offset);
    QColor FrameInnerColor() const { return frameInnerColor_; }
    void SetFrameInnerColor(const QColor& color);
    QColor FrameOuterColor() const { return frameOuterColor_; }
    void SetFrameOuterColor(const QColor& color);
    TFrameKind FrameKind() const { return frameKind_; }
    void SetFrameKind(TFrameKind kind);

protected:
    TepStatusFramed(QWidget* parent, const QColor& panelColor, TFrameKind frameKind);
    // Fills the client area with Color and draws the frame ring.
    void PaintFrame(QPainter& painter);
    // Stores Value and repaints when it differs.
    template <typename T>
    void Update(T& field, const T& value) {
        if (field == value) return;
        field = value;
        update();
    }

private:
    TAlign align_ = alNone;
    QColor color_;
    QColor panelColor_;
    int frameOffset_ = 0;
    QColor frameInnerColor_;
    QColor frameOuterColor_;
    TFrameKind frameKind_;
};

// A framed panel with a text and a glyph.
class TepStatusPanel : public TepStatusFramed {
    Q_OBJECT
public:
    explicit TepStatusPanel(QWidget* parent = nullptr);

    TGlyphPos GlyphPos() const { return glyphPos_; }
    void SetGlyphPos(TGlyphPos pos);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count); // kept within 1..2
    QString Text() const { return text_; }
    // A new text repaints the text box at once; the same text paints nothing.
    void SetText(const QString& text);
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& glyph);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);

    // Computed by CalcLayout.
    QRect TextBox() const { return textBox_; }
    int GlyphLeft() const { return glyphLeft_; }
    int GlyphTop() const { return glyphTop_; }
    int TextLeft() const { return textLeft_; }
    int TextTop() const { return textTop_; }

    void CalcLayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DrawText(QPainter& painter);
    void DrawGlyph(QPainter& painter);

    TGlyphPos glyphPos_ = gLeft;
    int numGlyphs_ = 1;
    QString text_;
    QImage glyph_;
    int spacing_ = 0;
    QRect textBox_;
    int glyphLeft_ = 0, glyphTop_ = 0, textLeft_ = 0, textTop_ = 0;
};

// A framed panel with a progress bar and a centred text that changes colour over the bar.
class TepStatusProgressPanel : public TepStatusFramed {
    Q_OBJECT
public:
    explicit TepStatusProgressPanel(QWidget* parent = nullptr);

    const QImage& BarGlyph() const { return barGlyph_; }
    void SetBarGlyph(const QImage& glyph);
    TBarKind BarKind() const { return barKind_; }
    void SetBarKind(TBarKind kind);
    int Progress() const { return progress_; }
    // Clamped to MinValue, then MaxValue; a change repaints the bar at once, none paints nothing.
    void SetProgress(int progress);
    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    bool ShowProgressInfo() const { return showProgressInfo_; }
    void SetShowProgressInfo(bool show);
    QColor BarTextColor() const { return barTextColor_; }
    void SetBarTextColor(const QColor& color);
    QColor BarColor() const { return barColor_; }
    void SetBarColor(const QColor& color);
    QString Text() const { return text_; }
    void SetText(const QString& text);
    TProgressKind Kind() const { return kind_; }
    void SetKind(TProgressKind kind);

    // Computed by CalcPercent and Paint.
    int Percent() const { return percent_; }
    int BarWidth() const { return barWidth_; }
    int BarHeight() const { return barHeight_; }
    int InnerWidth() const { return innerWidth_; }
    int InnerHeight() const { return innerHeight_; }

    // Percent of the range, halves to even; 0 for an empty range.
    void CalcPercent();
    // Where the bar image lies on the control.
    QRect InnerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void CalcInner();
    QImage DrawBar() const;

    QImage barGlyph_;
    TBarKind barKind_ = bkBar;
    int progress_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
    bool showProgressInfo_ = true;
    QColor barTextColor_ = Qt::white;
    QColor barColor_ = QColor(0, 0, 0x80);
    QString text_;
    TProgressKind kind_ = pkHorizontalBar;
    int percent_ = 0;
    int barWidth_ = 0, barHeight_ = 0, innerWidth_ = 0, innerHeight_ = 0;
};

} // namespace zk::dokrano
