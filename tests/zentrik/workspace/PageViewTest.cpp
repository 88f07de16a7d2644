#include "PageFixtures.h"
#include "RecordingCanvas.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/PageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace zk {
namespace {

using test::SampleObject;
using test::TRecordingCanvas;
using Log = std::vector<std::string>;

class TMapSettings final : public IColorSettings {
public:
    std::optional<std::string> Read(const std::string& name) override {
        auto found = Values.find(name);
        return found == Values.end() ? std::nullopt : std::optional(found->second);
    }
    void Write(const std::string& name, TColor value) override { Values[name] = std::to_string(value); }
    std::map<std::string, std::string> Values;
};

// The texts of a log, each with the colour it was written in.
Log Texts(const Log& log) {
    Log texts;
    for (const std::string& line : log)
        if (line.starts_with("text ")) {
            const size_t quote = line.find('"');
            const size_t end = line.find('"', quote + 1);
            texts.push_back(line.substr(quote + 1, end - quote - 1) + " " + line.substr(line.find("font ") + 5, 6));
        }
    return texts;
}

class PageWalk : public testing::Test {
protected:
    TMapSettings settings;
    TDB db;
    TWPage page{settings};
    TAlgorithmView view{db, page};
};

TEST_F(PageWalk, ColoursByTheDisabledFlagAndTheStoredAlgorithmColour) {
    settings.Values["Algorithm"] = std::to_string(0x112233);
    page.ReadColors();
    test::PageOf(db, {SampleObject('V', 2, 0, ""), SampleObject('F', 2, 1, "A", 1, "", {}, ObjFlag::Disabled),
                      SampleObject('F', 2, 2, "B")});
    TRecordingCanvas canvas;
    view.PaintPage(canvas, {});
    EXPECT_EQ(Texts(canvas.Log), (Log{"A C0C0C0", "B 112233"}));

    // The options dialog may reread the colours at any time; the next paint uses them.
    settings.Values["Disabled"] = "255";
    page.ReadColors();
    TRecordingCanvas again;
    view.PaintPage(again, {});
    EXPECT_EQ(Texts(again.Log), (Log{"A 0000FF", "B 112233"}));
}

TEST_F(PageWalk, HookSetsMarksOrDrawsTheRecordItself) {
    test::PageOf(db, {SampleObject('V', 2, 0, ""), SampleObject('F', 2, 1, "A"), SampleObject('F', 2, 2, "B"),
                      SampleObject('F', 2, 3, "C")});
    TRecordingCanvas canvas;
    std::vector<std::string> seen;
    view.RecordHook = [&](const TPObj& record, TWObj& painter) {
        EXPECT_EQ(painter.Marks, 0);
        const std::string text = record.Text();
        seen.push_back(text);
        if (text == "B") {
            painter.Color = page.Colors.Selected;
            painter.Marks = MarkBit::ExePoint | MarkBit::ExeColor;
        }
        return text == "C";
    };
    view.PaintPage(canvas, {});
    EXPECT_EQ(seen, (Log{"", "A", "B", "C"}));
    EXPECT_EQ(Texts(canvas.Log), (Log{"A 000000", "B 0000FF"}));
    EXPECT_EQ(std::count_if(canvas.Log.begin(), canvas.Log.end(),
                            [](const std::string& line) { return line.starts_with("rect ") && line.ends_with("FF0000"); }),
              1);
}

TEST_F(PageWalk, SkipsRowsOffTheCanvasButCountsThemForTheHighestRow) {
    test::PageOf(db, {SampleObject('V', 2, 0, ""), SampleObject('F', 2, 1, "Top"),
                      SampleObject('V', 10, 2, ""), SampleObject('J', 10, 3, "", 1, "Top", {0, 50}),
                      SampleObject('V', 2, 40, ""), SampleObject('F', 2, 41, "Far")});
    struct TCase {
        int Bottom, TopRow;
        Log Texts;
    };
    const TCase cases[] = {
        {180, 0, {"Top 000000"}},                            // ten rows: "Far" and the jump's end stay off
        {1000, 0, {"Top 000000", "Top 000000", "Far 000000"}},  // a sheet of 55 rows shows it
        {180, 45, {"Top 000000"}},                           // only the long jump reaches down here
    };
    for (const TCase& c : cases) {
        TRecordingCanvas canvas({0, 0, 400, c.Bottom});
        EXPECT_EQ(view.PaintPage(canvas, {18, 18, 0, c.TopRow}), 53);
        EXPECT_EQ(Texts(canvas.Log), c.Texts) << c.Bottom << " " << c.TopRow;
    }
}

TEST_F(PageWalk, PaintTakesTheScreenCellsAndThePagesScrollOrigin) {
    TPg& pg = test::PageOf(db, {SampleObject('V', 4, 2, ""), SampleObject('F', 4, 3, "NOP"),
                                SampleObject('F', 4, 4, "NOP", 1, "", {}, ObjFlag::Disabled)});
    pg.Algorithm.ScrollColumn = 1;
    pg.Algorithm.ScrollRow = 2;
    TRecordingCanvas canvas({0, 0, 400, 300});
    page.SetSize(400, 300, canvas);
    EXPECT_EQ(page.VisibleRows, 15);
    EXPECT_EQ(page.VisibleColumns, 21);
    EXPECT_EQ(page.XWidth, 7);
    EXPECT_EQ(page.HalfXWidth, 3);
    view.Paint(canvas);
    EXPECT_EQ(page.HighestRow, 4);
    ASSERT_GE(canvas.Log.size(), 2u);
    EXPECT_EQ(canvas.Log[1], "text 44,20 \"NOP\" font 000000 12 plain brush FFFFFF");
}

TEST_F(PageWalk, EmptyPageOrNoPagePaintsNothing) {
    TRecordingCanvas canvas;
    view.Paint(canvas);
    EXPECT_EQ(page.HighestRow, 0);
    db.NewPage(0);
    view.Paint(canvas);
    EXPECT_TRUE(canvas.Log.empty());
}

} // namespace
} // namespace zk
