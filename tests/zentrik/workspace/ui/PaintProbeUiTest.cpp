#include "../PageFixtures.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zk {
namespace {

using test::SampleObject;

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// Paints the page into a white image the way the window does, antialiasing off.
class PaintProbes : public testing::Test {
protected:
    QImage Paint(const std::vector<test::TSampleObject>& objects, int width = 400, int height = 300) {
        test::PageOf(db_, objects);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        TQtCanvas canvas(painter, image.rect());
        page_.SetSize(width, height, canvas);
        view_.Paint(canvas);
        return image;
    }
    // The width the canvas measures for a text in the page font.
    int TextWidth(const std::string& text, bool bold) {
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter painter(&image);
        TQtCanvas canvas(painter, image.rect());
        canvas.SetFont(FontPixelSize(page_.CellHeight), bold);
        return canvas.TextWidth(text);
    }

    TDefaultColors settings_;
    TDB db_;
    TWPage page_{settings_};
    TAlgorithmView view_{db_, page_};
};

TEST_F(PaintProbes, HexagonCornersInTheAlgorithmColourInsideWhite) {
    const QImage image = Paint({SampleObject('V', 5, 2, ""), SampleObject('C', 5, 3, "-=")});
    for (QPoint corner : {QPoint(63, 54), QPoint(117, 54), QPoint(126, 58), QPoint(126, 67), QPoint(117, 71),
                          QPoint(63, 71), QPoint(54, 67), QPoint(54, 58)})
        EXPECT_EQ(image.pixelColor(corner), kBlack) << corner.x() << "," << corner.y();
    for (QPoint inside : {QPoint(60, 63), QPoint(110, 63), QPoint(120, 62), QPoint(64, 56), QPoint(64, 69)})
        EXPECT_EQ(image.pixelColor(inside), kWhite) << inside.x() << "," << inside.y();
}

TEST_F(PaintProbes, SetterWithShadowAndTheExecutionMark) {
    view_.RecordHook = [](const TPObj& record, TWObj& painter) {
        if (record.Kind() == ObjKind::Setter) painter.Marks = MarkBit::ExePoint | MarkBit::ExeColor;
        return false;
    };
    const QImage image = Paint({SampleObject('V', 5, 2, ""), SampleObject('S', 5, 3, "")});
    EXPECT_EQ(image.pixelColor(40, 60), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(140, 56), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(144, 60), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(100, 71), QColor(128, 128, 128));
    // The mark stands left of the box: blue, with the white tick through it.
    EXPECT_EQ(image.pixelColor(24, 57), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(34, 68), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(28, 68), kWhite);
}

TEST_F(PaintProbes, TextsStayInsideTheirBoxesInTheirColour) {
    view_.RecordHook = [this](const TPObj& record, TWObj& painter) {
        if (record.Text() == "r16->WDTCR") painter.Color = page_.Colors.Edit;
        return false;
    };
    const QImage image = Paint({SampleObject('V', 10, 0, ""), SampleObject('F', 10, 1, "r16->WDTCR"),
                                SampleObject('F', 10, 2, "Inc r17", 1, "", {}, ObjFlag::Macro),
                                SampleObject('F', 10, 3, "Old", 1, "", {}, ObjFlag::Disabled)});
    struct TText {
        std::string Text;
        bool Bold;
        int Row;
        QColor Color;
    };
    const TText texts[] = {{"r16->WDTCR", false, 1, QColor(255, 0, 0)},
                           {"Inc r17", true, 2, kBlack},
                           {"Old", false, 3, QColor(192, 192, 192)}};
    std::vector<QRect> boxes;
    for (const TText& t : texts) {
        const int width = TextWidth(t.Text, t.Bold);
        const int top = TextTopInCell(18);
        const QRect box(180 - width / 2, t.Row * 18 + top, width + 1, 19 - top);
        boxes.push_back(box);
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel == kWhite) continue;
                ++ink;
                EXPECT_EQ(pixel, t.Color) << t.Text << " at " << x << "," << y;
            }
        EXPECT_GT(ink, 3 * static_cast<int>(t.Text.size())) << t.Text;
    }
    // No ink outside the boxes below the vertex line (row 0, down to the top of row 1).
    for (int y = 19; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == kWhite) continue;
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QRect& b) { return b.contains(x, y); }))
                << "ink at " << x << "," << y;
        }
}

// The first row of a page is drawn whole: capitals with accents (Й, Ё) keep their tops, and
// the rule above a text block crosses none of its ink. The same line one row lower shows
// the same ink.
TEST_F(PaintProbes, TheFirstRowsTextIsDrawnWhole) {
    const std::string line = "\xC9\xA8(|[ Blink";
    const QImage image = Paint({SampleObject('Y', 1, 0, line), SampleObject('T', 0, 0, line)});
    const QColor rule(128, 128, 128);
    const auto ink = [&](int row, int& top) {
        int count = 0;
        top = INT32_MAX;
        for (int y = row * 18; y < row * 18 + 18; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); pixel != kWhite && pixel != rule) {
                    ++count;
                    top = std::min(top, y - row * 18);
                }
        return count;
    };
    int firstTop = 0, secondTop = 0;
    const int first = ink(0, firstTop), second = ink(1, secondTop);
    EXPECT_GT(first, 10 * static_cast<int>(line.size()));
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstTop, secondTop);
    EXPECT_GT(firstTop, 0) << "ink on the rule's row";
}

TEST_F(PaintProbes, StopTickAndErrorMarkInTheirColours) {
    view_.RecordHook = [](const TPObj& record, TWObj& painter) {
        if (record.Text() == "B") painter.Marks = MarkBit::ExePoint | MarkBit::ExeColor | MarkBit::ErrorColor;
        return false;
    };
    const QImage image = Paint({SampleObject('V', 10, 0, ""), SampleObject('F', 10, 1, "A", 1, "", {}, ObjFlag::StopPoint),
                                SampleObject('F', 10, 2, "B")});
    const int marks = 180 - TextWidth("A", false) / 2 - 2;  // 2 pixels left of the text
    EXPECT_EQ(image.pixelColor(marks - 6, 18 + 14), QColor(255, 0, 255)) << "the tick's lowest point";
    EXPECT_EQ(image.pixelColor(marks - 10, 36 + 3), QColor(255, 0, 0)) << "the error mark";
    EXPECT_EQ(image.pixelColor(marks - 6, 36 + 14), kWhite) << "its white tick";
}

TEST_F(PaintProbes, TextsAreWindows1251) {
    // The canvas's picture of the code page's bytes is Qt's picture of the Unicode letters.
    auto picture = [](auto draw) {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(painter);
        return image;
    };
    const QImage canvasText = picture([](QPainter& painter) {
        TQtCanvas canvas(painter, QRect(0, 0, 60, 20));
        canvas.SetFont(12, false);
        canvas.TextOut({0, 0}, "\xCF\xF3\xF1\xEA");
    });
    const QImage qtText = picture([](QPainter& painter) {
        QFont font("Courier New");
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(0, QFontMetrics(font).ascent(), QString::fromUtf8("\u041f\u0443\u0441\u043a"));
    });
    EXPECT_EQ(canvasText, qtText);
}

TEST_F(PaintProbes, ConverterPutsRedInTheLowByte) {
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0x804020), QColor(0x20, 0x40, 0x80));
}

} // namespace
} // namespace zk
