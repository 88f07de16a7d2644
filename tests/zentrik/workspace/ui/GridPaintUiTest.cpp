/*
 * Paints a two-row test table through TQtCanvas into an image and checks the colours region by
 * region: the grey band, the dark red title, green column heads, black cell text and a disabled
 * row in band grey. Text antialiasing is off, so text pixels carry exactly the pen colour and can
 * be counted by equality.
 */
#include "../DataTableFixture.h"

#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/XStr.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zk {
namespace {

// Pixels of Colour inside Box.
int Count(const QImage& image, const QRect& box, const QColor& colour) {
    // The bounds are inclusive, as QRect's right() and bottom() are, so a box 18 high from top 18
    // covers rows 18 to 35.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

TEST(GridPaint, BandTitleHeadsAndCellsInTheirColoursOnScreen) {
    TDB db;
    TXStr scanner(testing::TempDir());
    TExpression expression(scanner);
    TLineClipboard clipboard;
    test::TTestTable table(db, scanner, expression, clipboard);
    db.NewPage(0);
    // The trailing true on the second row gives the disabled "beta" that the checks below expect
    // to be painted in the band colour.
    test::FillBlock(db.CurrentPage()->DataTable, {{0, {"alpha", "$60"}}, {0, {"beta", "", "", "", "", }, true}});
    db.CurrentPage()->DataTable.LocateCell(5, 0, 0);
    table.BindField(1);

    QImage image(600, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    TQtCanvas canvas(painter, image.rect());
    TDefaultColors settings;
    TWPage page(settings);
    page.SetSize(600, 200, canvas);
    table.Redraw(canvas, {page.CellWidth, page.CellHeight, page.XWidth, page.Width}, page.Colors, 0, true);
    painter.end();

    // The boxes assume rows 18 pixels high: title and band in rows 0 to 17, heads from 18, "alpha"
    // from 36 and "beta" from 54.
    const QColor band(192, 192, 192), title(128, 0, 0), heads(0, 128, 0), black(0, 0, 0);
    EXPECT_EQ(image.pixelColor(300, 5), band);
    EXPECT_EQ(image.pixelColor(5, 9), band);
    EXPECT_GT(Count(image, QRect(18, 0, 60, 18), title), 10);
    // No green may show in the top row, so the heads are drawn only in their own row.
    EXPECT_EQ(Count(image, QRect(0, 0, 600, 18), heads), 0);
    EXPECT_GT(Count(image, QRect(4, 18, 58, 18), heads), 10) << "C00";
    EXPECT_GT(Count(image, QRect(68, 18, 58, 18), heads), 10) << "C01";
    EXPECT_GT(Count(image, QRect(4, 36, 58, 18), black), 10) << "alpha";
    EXPECT_GT(Count(image, QRect(4, 54, 58, 18), band), 10) << "the disabled beta";
    // Height 17 stops one pixel short of the next row, so any black found here would come from the
    // disabled text itself.
    EXPECT_EQ(Count(image, QRect(4, 54, 58, 17), black), 0);
}

} // namespace
} // namespace zk
