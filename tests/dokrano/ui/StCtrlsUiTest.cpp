/*
 * Google Test cases for the status bar widgets TepStatusBar, TepStatusPanel and
 * TepStatusProgressPanel and for DrawTransparentGlyph. Most tests set a widget up through its
 * setters, render it with QWidget::grab and compare single pixels with known colours, so every
 * probed coordinate depends on the size, frame offset and frame kind set just before it. Layout
 * and percent checks call CalcLayout or CalcPercent before reading derived values. The repaint
 * test counts paint events through an event filter instead of reading pixels.
 */
#include "dokrano/ui/StCtrls.h"

#include "dokrano/ui/GrUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

namespace zk::dokrano {
namespace {

// Four distinct colours, so each probed pixel tells which part painted it: the outer and inner
// frame lines, the margin outside the frame offset (SetColor) and the panel face.
const QColor Outer(0x80, 0x80, 0x80), Inner(0xFF, 0xFF, 0xFF), Outside(0x10, 0x20, 0x30), Face(0xE0, 0xD0, 0xC0);

// Grabs the whole widget again on every call, so a probe made after a setter sees the new state.
QColor At(QWidget& widget, int x, int y) { return widget.grab().toImage().pixelColor(x, y); }

// Sharp text, so that a probe finds the exact colours.
void PlainFont(QWidget& widget) {
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    font.setBold(true);
    // With antialiasing off, every text pixel is exactly the pen colour, which the bar test relies
    // on when it counts exact yellow and black pixels.
    font.setStyleStrategy(QFont::NoAntialias);
    widget.setFont(font);
    QPalette palette = widget.palette();
    // Black is the colour the bar test expects for text beside the bar.
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
}

// Works on both panel classes. With size 65 x 17 and offset 1, the frame lines run from (1,1) to
// (63,15), leaving column 0, row 0, column 64 and row 16 in the Outside colour.
template <typename Panel>
void Frame(Panel& panel, TFrameKind kind) {
    panel.resize(65, 17);
    panel.SetColor(Outside);
    panel.SetPanelColor(Face);
    panel.SetFrameOffset(1);
    panel.SetFrameKind(kind);
    panel.SetFrameOuterColor(Outer);
    panel.SetFrameInnerColor(Inner);
}

TEST(StCtrlsTest, NewWidgetsHaveTheirDefaults) {
    TepStatusBar bar;
    EXPECT_EQ(bar.height(), 19);
    EXPECT_EQ(bar.Color(), bar.palette().color(QPalette::Button));
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));

    TepStatusPanel panel;
    EXPECT_EQ(panel.size(), QSize(65, 17));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(panel.PanelColor(), panel.palette().color(QPalette::Button));
    EXPECT_EQ(panel.Color(), panel.palette().color(QPalette::Button));
    EXPECT_EQ(panel.FrameOffset(), 0);
    EXPECT_EQ(panel.GlyphPos(), gLeft);
    EXPECT_EQ(panel.NumGlyphs(), 1);
    EXPECT_EQ(panel.FrameInnerColor(), panel.palette().color(QPalette::Light));
    EXPECT_EQ(panel.FrameOuterColor(), panel.palette().color(QPalette::Dark));
    EXPECT_EQ(panel.FrameKind(), fkLowered);
    EXPECT_EQ(panel.Text(), "");
    EXPECT_TRUE(panel.Glyph().isNull());
    EXPECT_EQ(panel.Spacing(), 0);

    TepStatusProgressPanel progress;
    EXPECT_EQ(progress.size(), QSize(65, 17));
    EXPECT_TRUE(progress.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(progress.BarGlyph().isNull());
    EXPECT_EQ(progress.BarKind(), bkBar);
    EXPECT_EQ(progress.Progress(), 0);
    EXPECT_EQ(progress.MinValue(), 0);
    EXPECT_EQ(progress.MaxValue(), 100);
    EXPECT_TRUE(progress.ShowProgressInfo());
    EXPECT_EQ(progress.BarTextColor(), QColor(Qt::white));
    EXPECT_EQ(progress.BarColor(), QColor(0, 0, 0x80));
    EXPECT_EQ(progress.PanelColor(), QColor(Qt::white));
    EXPECT_EQ(progress.FrameOffset(), 0);
    EXPECT_EQ(progress.FrameKind(), fkNone);
    EXPECT_EQ(progress.Text(), "");
    EXPECT_EQ(progress.Kind(), pkHorizontalBar);
    // clGray must equal the Outer colour used above.
    EXPECT_EQ(clGray, QColor(0x80, 0x80, 0x80));

    // QImage is implicitly shared, so filling the local image after SetGlyph detaches it; the red
    // check shows the panel does not draw from the caller's pixels.
    QImage glyph(4, 4, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    panel.SetGlyph(glyph);
    glyph.fill(Qt::blue);
    EXPECT_EQ(panel.Glyph().pixelColor(0, 0), QColor(Qt::red)) << "the panel keeps its own copy";
}

TEST(StCtrlsTest, FramesHaveTheirColoursOnEachEdge) {
    for (const TFrameKind kind : {fkLowered, fkRaised, fkNone}) {
        SCOPED_TRACE(kind);
        TepStatusPanel panel;
        Frame(panel, kind);
        // Lowered puts the outer colour on the top and left edges and the inner colour on the
        // bottom and right; raised swaps them, and fkNone draws no lines, so the face shows. The
        // corner probes fix which line wins: top-left takes the top-left colour, while top-right
        // and bottom-left take the bottom-right colour.
        const QColor topLeft = kind == fkLowered ? Outer : kind == fkRaised ? Inner : Face;
        const QColor bottomRight = kind == fkLowered ? Inner : kind == fkRaised ? Outer : Face;
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0), Outside) << "outside the frame offset";
        EXPECT_EQ(image.pixelColor(64, 16), Outside);
        EXPECT_EQ(image.pixelColor(1, 8), topLeft) << "left";
        EXPECT_EQ(image.pixelColor(30, 1), topLeft) << "top";
        EXPECT_EQ(image.pixelColor(1, 1), topLeft) << "top-left corner";
        EXPECT_EQ(image.pixelColor(63, 8), bottomRight) << "right";
        EXPECT_EQ(image.pixelColor(30, 15), bottomRight) << "bottom";
        EXPECT_EQ(image.pixelColor(63, 1), bottomRight) << "top-right corner";
        EXPECT_EQ(image.pixelColor(1, 15), bottomRight) << "bottom-left corner";
        EXPECT_EQ(image.pixelColor(60, 12), Face) << "inside";
    }
}

// Worked numbers: width 200, height 27, offset 1 and spacing 3 with no glyph put the text at x 7,
// in the box (7,2) to (197,24).
TEST(StCtrlsTest, PanelLayoutPlacesTextAndGlyph) {
    TepStatusPanel panel;
    panel.resize(200, 27);
    panel.SetFrameOffset(1);
    panel.SetNumGlyphs(2);
    panel.SetSpacing(3);
    panel.CalcLayout();
    EXPECT_EQ(panel.TextLeft(), 7) << "the main window's second panel";
    EXPECT_EQ(panel.TextBox(), QRect(QPoint(7, 2), QPoint(197, 24)));

    // A 20 x 10 glyph split into 2 cells gives 10-pixel cells. GlyphTop is written as 13 - 5: half
    // the 27-pixel height, rounded down, less half the 10-pixel glyph height. The text then starts
    // at 10 + 1 + 3 + 3 = 17.
    panel.SetGlyph(QImage(20, 10, QImage::Format_RGB32));
    panel.CalcLayout();
    EXPECT_EQ(panel.GlyphLeft(), 4);
    EXPECT_EQ(panel.GlyphTop(), 13 - 5);
    EXPECT_EQ(panel.TextLeft(), 10 + 1 + 3 + 3);
    panel.SetGlyphPos(gRight);
    panel.CalcLayout();
    EXPECT_EQ(panel.TextLeft(), 4);
    // On the right, the glyph starts at 200 - 1 - 10 - 3 = 186, and the text box ends at 186 - 3 -
    // 1 = 182.
    EXPECT_EQ(panel.GlyphLeft(), 200 - 1 - 10 - 3);
    EXPECT_EQ(panel.TextBox().right(), panel.GlyphLeft() - 3 - 1);
    // Requests of 7 and 0 glyphs read back as 2 and 1.
    panel.SetNumGlyphs(7);
    EXPECT_EQ(panel.NumGlyphs(), 2);
    panel.SetNumGlyphs(0);
    EXPECT_EQ(panel.NumGlyphs(), 1);
}

TEST(StCtrlsTest, GlyphsComeFromTheStripWithTheirBottomLeftColourTransparent) {
    // Two 4 x 4 cells: red and green, each with a magenta bottom row and one magenta pixel.
    QImage strip(8, 4, QImage::Format_RGB32);
    // Each 4 x 4 cell has a magenta bottom row and a magenta pixel at (1,1), so magenta, the
    // bottom-left colour, is the one probed as transparent.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) strip.setPixelColor(x, y, y == 3 || (x % 4 == 1 && y == 1) ? Qt::magenta : x < 4 ? Qt::red : Qt::green);
    TepStatusPanel panel;
    Frame(panel, fkNone);
    panel.SetGlyph(strip);
    panel.SetNumGlyphs(2);
    panel.CalcLayout();
    const int x = panel.GlyphLeft(), y = panel.GlyphTop();
    EXPECT_EQ(At(panel, x, y), QColor(Qt::red));
    EXPECT_EQ(At(panel, x + 1, y + 1), Face) << "a transparent pixel shows the panel";
    EXPECT_EQ(At(panel, x, y + 3), Face);
    EXPECT_EQ(At(panel, x + 4, y), Face) << "one cell only";
    // A disabled panel draws the second cell; with one glyph, the full 8-pixel strip is drawn as a
    // single glyph.
    panel.setEnabled(false);
    EXPECT_EQ(At(panel, x, y), QColor(Qt::green)) << "the disabled glyph";
    panel.SetNumGlyphs(1);
    EXPECT_EQ(At(panel, x, y), QColor(Qt::red));
    EXPECT_EQ(At(panel, x + 4, y), QColor(Qt::green)) << "the whole strip is one glyph";

    QImage target(8, 4, QImage::Format_RGB32);
    target.fill(Qt::blue);
    QPainter painter(&target);
    // Without a transparent colour the cell is drawn opaque, and the last two arguments stretch it
    // into 2 x 2, so x 2 stays blue. The second call names green as transparent, so green pixels
    // leave the blue and the magenta row stays.
    DrawTransparentGlyph(painter, 0, 0, std::nullopt, strip, QRect(4, 0, 4, 4), 2, 2);
    DrawTransparentGlyph(painter, 4, 0, QColor(Qt::green), strip, QRect(4, 0, 4, 4));
    // Ends painting before the image is read, as Qt expects for an image that a QPainter draws on.
    painter.end();
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::green)) << "opaque, stretched to 2 x 2";
    EXPECT_EQ(target.pixelColor(2, 0), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(4, 0), QColor(Qt::blue)) << "green is transparent here";
    EXPECT_EQ(target.pixelColor(4, 3), QColor(Qt::magenta));
}

// One row per case: the range, the requested value, and the expected clamped progress and percent.
struct TProgressCase {
    int min, max, set, progress, percent;
};

TEST(StCtrlsTest, ProgressIsClampedAndItsPercentRoundedHalfToEven) {
    // Worked halves: 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, 5/8 = 62.5 gives 62. 0 in -10..10
    // is 50. The empty ranges 0..0 and 7..7 give 0. In the inverted range 20..10, 15 becomes 10
    // with 100 percent.
    const TProgressCase cases[] = {
        {0, 100, 45, 45, 45}, {0, 100, -5, 0, 0},  {0, 100, 150, 100, 100}, {0, 8, 1, 1, 12},
        {0, 8, 3, 3, 38},     {0, 8, 5, 5, 62},    {-10, 10, 0, 0, 50},     {0, 0, 5, 0, 0},
        {7, 7, 7, 7, 0},      {20, 10, 15, 10, 100},
    };
    for (const TProgressCase& c : cases) {
        TepStatusProgressPanel panel;
        panel.SetMinValue(c.min);
        panel.SetMaxValue(c.max);
        panel.SetProgress(c.set);
        panel.CalcPercent();
        EXPECT_EQ(panel.Progress(), c.progress) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_EQ(panel.Percent(), c.percent) << c.min << ".." << c.max << " set " << c.set;
    }
    // Clamping also runs when a bound changes after the value. 60 drops to the new maximum 50, and
    // a minimum of 55 then raises it to 55, above the maximum, so the minimum wins.
    TepStatusProgressPanel panel;
    panel.SetProgress(60);
    panel.SetMaxValue(50);
    EXPECT_EQ(panel.Progress(), 50) << "a lower maximum lowers the progress";
    panel.SetMinValue(55);
    EXPECT_EQ(panel.Progress(), 55) << "a higher minimum raises it";
}

TEST(StCtrlsTest, BarCoversItsShareAndTheTextChangesColourOverIt) {
    TepStatusProgressPanel panel;
    Frame(panel, fkLowered);
    PlainFont(panel);
    panel.resize(240, 20);
    panel.SetBarColor(Qt::blue);
    panel.SetBarTextColor(Qt::yellow);
    panel.SetPanelColor(Qt::white);
    panel.SetText("Progress ");
    panel.SetProgress(45);
    const QImage image = panel.grab().toImage();
    // A lowered frame at offset 1 takes 2 pixels per side, so the inner width is 240 - 4 = 236.
    // The bar starts at x 2 and is 236 * 45 / 100 = 106 wide in integer division, so it ends
    // before x 108.
    EXPECT_EQ(panel.InnerWidth(), 236);
    EXPECT_EQ(panel.BarWidth(), 236 * 45 / 100);
    const int barEnd = 2 + panel.BarWidth();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(barEnd - 1, 2), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(barEnd, 2), QColor(Qt::white));
    int yellowInBar = 0, blackInBar = 0, yellowBeside = 0, blackBeside = 0;
    // Scans only the inner area. Text must be yellow only over the bar and black only beside it,
    // so the text colour switches exactly at the bar edge.
    for (int x = 2; x < 238; ++x)
        for (int y = 2; y < 18; ++y) {
            const QColor c = image.pixelColor(x, y);
            (x < barEnd ? yellowInBar : yellowBeside) += c == QColor(Qt::yellow);
            (x < barEnd ? blackInBar : blackBeside) += c == QColor(Qt::black);
        }
    EXPECT_GT(yellowInBar, 0);
    EXPECT_GT(blackBeside, 0);
    EXPECT_EQ(yellowBeside, 0);
    EXPECT_EQ(blackInBar, 0);

    // The same picture in a second panel without the number: "Progress " alone is narrower.
    panel.SetShowProgressInfo(false);
    const QImage plain = panel.grab().toImage();
    // Only a difference is required, not where it lies.
    EXPECT_NE(plain, image);
}

// In a 100-pixel frameless panel, progress counts as pixels. A 3-pixel 3D bar is flat blue; from 4
// pixels, white top-left and black bottom-right lines ring a blue inside. At 0 the white panel
// colour shows.
TEST(StCtrlsTest, RaisedRingOnlyAboveThreePixelsAndVerticalAndGlyphBars) {
    TepStatusProgressPanel panel;
    panel.resize(100, 20);
    panel.SetShowProgressInfo(false);
    panel.SetBarKind(bk3DBar);
    panel.SetBarColor(Qt::blue);
    panel.SetFrameInnerColor(Qt::white);
    panel.SetFrameOuterColor(Qt::black);
    panel.SetProgress(3);
    EXPECT_EQ(At(panel, 0, 0), QColor(Qt::blue)) << "three pixels: no ring";
    panel.SetProgress(4);
    EXPECT_EQ(At(panel, 0, 0), QColor(Qt::white));
    EXPECT_EQ(At(panel, 3, 19), QColor(Qt::black));
    EXPECT_EQ(At(panel, 1, 1), QColor(Qt::blue));
    panel.SetProgress(0);
    EXPECT_EQ(At(panel, 0, 0), QColor(Qt::white)) << "no bar at 0";

    panel.SetBarKind(bkBar);
    // A vertical bar grows from the bottom: at 50 percent of 20 rows, rows 10 to 19 are blue and
    // row 9 is the red panel.
    panel.SetKind(pkVerticalBar);
    panel.SetPanelColor(Qt::red);
    panel.SetProgress(50);
    EXPECT_EQ(At(panel, 50, 19), QColor(Qt::blue)) << "from the bottom";
    EXPECT_EQ(At(panel, 50, 10), QColor(Qt::blue));
    EXPECT_EQ(At(panel, 50, 9), QColor(Qt::red));

    // The black corner pixel repeats every 4 pixels both ways from the panel origin, as at (4,8).
    // x 52 lies past the 50-pixel bar.
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::green);
    tile.setPixelColor(0, 0, Qt::black);
    panel.SetKind(pkHorizontalBar);
    panel.SetBarGlyph(tile);
    panel.SetBarKind(bkGlyphBar);
    EXPECT_EQ(At(panel, 0, 0), QColor(Qt::black));
    EXPECT_EQ(At(panel, 4, 8), QColor(Qt::black));
    EXPECT_EQ(At(panel, 5, 9), QColor(Qt::green));
    EXPECT_EQ(At(panel, 52, 0), QColor(Qt::red)) << "tiles stay inside the bar";

    // Setting both bounds to 0 leaves no bar even with the progress text on, so the panel colour
    // shows.
    panel.SetMinValue(0);
    panel.SetMaxValue(0);
    panel.SetShowProgressInfo(true);
    EXPECT_EQ(At(panel, 0, 10), QColor(Qt::red)) << "an empty range shows no bar";
}

// Records the rectangle of every paint event.
class TPaintRecorder : public QObject {
public:
    // Returns false so the widget still gets and handles the paint event after it is recorded.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
    QList<QRect> rects;
};

TEST(StCtrlsTest, TextAndProgressRepaintOnlyWhatChangedAndOnlyWhenItChanged) {
    QWidget window;
    window.resize(400, 30);
    auto* panel = new TepStatusPanel(&window);
    panel->resize(200, 27);
    auto* progress = new TepStatusProgressPanel(&window);
    progress->setGeometry(200, 0, 100, 20);
    progress->SetFrameKind(fkLowered);
    progress->SetFrameOffset(1);
    // The first paints are flushed before the recorder is installed, so they are not counted.
    window.show();
    QApplication::processEvents();
    TPaintRecorder recorder;
    panel->installEventFilter(&recorder);
    progress->installEventFilter(&recorder);

    panel->SetText("Главное меню");
    // No events are processed between a setter and its check, so counts rise only if the setters
    // paint at once. Only the text box is repainted.
    ASSERT_EQ(recorder.rects.size(), 1);
    EXPECT_EQ(recorder.rects[0], panel->TextBox());
    panel->SetText("Главное меню");
    // The progress is already 0, and -4 clamps to 0, so neither call repaints.
    progress->SetProgress(0);
    progress->SetProgress(-4);
    EXPECT_EQ(recorder.rects.size(), 1) << "nothing changed, nothing painted";
    progress->SetProgress(30);
    ASSERT_EQ(recorder.rects.size(), 2);
    // The repainted area is the inside of a 100 x 20 panel within its lowered frame at offset 1.
    EXPECT_EQ(recorder.rects[1], QRect(2, 2, 96, 16));
}

TEST(StCtrlsTest, BarPlacesPanelsInsideItsMarginAndSignalsResizes) {
    TepStatusBar bar;
    EXPECT_EQ(bar.height(), 19);
    int resized = 0;
    QObject::connect(&bar, &TepStatusBar::OnResize, [&] { ++resized; });
    auto* glyph = new TepStatusPanel(&bar);
    glyph->resize(29, 17);
    glyph->SetAlign(alLeft);
    auto* text = new TepStatusPanel(&bar);
    text->resize(200, 17);
    text->SetAlign(alLeft);
    auto* progress = new TepStatusProgressPanel(&bar);
    progress->resize(240, 17);
    progress->SetAlign(alLeft);
    progress->hide();
    auto* rest = new TepStatusPanel(&bar);
    rest->SetAlign(alClient);
    bar.resize(600, 27);
    bar.show();
    QApplication::processEvents();
    EXPECT_GE(resized, 1);
    // The bar keeps a 1-pixel margin: height 27 - 2 = 25, and the left-aligned panels follow in
    // child order. The hidden progress panel takes no space, so the alClient panel takes 600 - 1 -
    // 230 = 369.
    EXPECT_EQ(glyph->geometry(), QRect(1, 1, 29, 25));
    EXPECT_EQ(text->geometry(), QRect(30, 1, 200, 25));
    EXPECT_EQ(rest->geometry(), QRect(230, 1, 369, 25));
    progress->show();
    QApplication::processEvents();
    // Once shown, the progress panel goes in its child-order place after the text panel, and the
    // client panel shrinks to 600 - 1 - 470 = 129.
    EXPECT_EQ(progress->geometry(), QRect(230, 1, 240, 25));
    EXPECT_EQ(rest->geometry(), QRect(470, 1, 129, 25));
    bar.SetColor(Qt::cyan);
    EXPECT_EQ(bar.grab().toImage().pixelColor(0, 0), QColor(Qt::cyan));

    QWidget window;
    window.resize(300, 200);
    TepStatusBar bottom(&window);
    bottom.resize(bottom.width(), 27);
    window.show();
    window.resize(400, 250);
    QApplication::processEvents();
    // After the parent grows to 400 x 250, the bar takes the full width and sits at y 250 - 27 =
    // 223.
    EXPECT_EQ(bottom.geometry(), QRect(0, 223, 400, 27)) << "along the bottom of its parent";
}

} // namespace
} // namespace zk::dokrano
