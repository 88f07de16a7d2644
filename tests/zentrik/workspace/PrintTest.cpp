#include "RecordingCanvas.h"

#include "zentrik/workspace/Print.h"

#include <gtest/gtest.h>

#include <deque>

namespace zk {
namespace {

using test::TRecordingCanvas;

// A view of a page whose highest row is Highest; notes the origin of every paint.
class TRowsView final : public IPrintableView {
public:
    explicit TRowsView(int highest) : highest_(highest) {}
    int PaintPage(ICanvas& canvas, const TCellGeometry& cells) override {
        Paints.push_back({cells.CellWidth, cells.CellHeight, cells.LeftColumn, cells.TopRow});
        Clips.push_back(canvas.ClipRect());
        return highest_;
    }
    std::vector<std::vector<int>> Paints;
    std::vector<TRect> Clips;

private:
    int highest_;
};

class TSheets final : public ISheetPrinter {
public:
    int SheetWidth() const override { return 5000; }
    int SheetHeight() const override { return 1000; }
    ICanvas& NextSheet(const TRect& clip) override {
        Sheets.emplace_back(clip);
        return Sheets.back();
    }
    std::deque<TRecordingCanvas> Sheets;
};

TEST(Print, CellsScaleByThePrintersResolution) {
    EXPECT_EQ(ScaleCell(18, 600, 96), 112);
    EXPECT_EQ(ScaleCell(18, 96, 96), 18);
    EXPECT_EQ(ScaleCell(18, 300, 0), 18);
}

TEST(Print, SheetsFromRowZeroToTheHighestRowCutAtRows) {
    struct TCase {
        int Highest;
        std::vector<int> TopRows;
    };
    // 1000 pixels hold 8 rows of 112: rows 0-7 on the first sheet, 8-15 on the second...
    const TCase cases[] = {{0, {0}}, {7, {0}}, {8, {0, 8}}, {20, {0, 8, 16}}};
    for (const TCase& c : cases) {
        TRowsView view(c.Highest);
        TSheets sheets;
        PrintPage(view, sheets, 112, 112);
        std::vector<int> tops;
        for (const auto& paint : view.Paints) {
            EXPECT_EQ(paint, (std::vector<int>{112, 112, 0, paint[3]}));
            tops.push_back(paint[3]);
        }
        EXPECT_EQ(tops, c.TopRows) << "highest row " << c.Highest;
        for (const TRect& clip : view.Clips) EXPECT_EQ(clip, (TRect{0, 0, 5000, 896}));
        EXPECT_EQ(sheets.Sheets.size(), c.TopRows.size());
    }
}

} // namespace
} // namespace zk
