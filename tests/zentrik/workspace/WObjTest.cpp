/*
 * Checks the painter TWObj by recording the primitives it sends to a canvas. Draw builds a page
 * from sample objects, walks it with a TPObj record from the first object's place, and hands each
 * decoded record to the painter; the canvas log is the result. The expected logs fix coordinates,
 * pens, fonts and brushes for each object kind the cases cover. They also fix scaling with cell
 * size, clipping of text rules and marks, the mark colour bits, and scroll origins whose pixel
 * positions would not fit an int.
 */
#include "PageFixtures.h"
#include "RecordingCanvas.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/WObj.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

using test::TRecordingCanvas;
using test::TSampleObject;
using test::SampleObject;
using Log = std::vector<std::string>;

// Caption source for setters that returns an empty title for every page.
std::string None(uint16_t) { return {}; }

// Draws the records one after the other as the page walk places them, the first at its
// own column and row, in black without painter marks.
Log Draw(const std::vector<TSampleObject>& objects, int cell = 18, TRect clip = {0, 0, 1000, 1000},
         TSetterCaption caption = None) {
    // objects must not be empty, because the walk starts at objects[0]'s row and column.
    TDB db;
    test::PageOf(db, objects);
    TRecordingCanvas canvas(clip);
    const TPageColors colors;
    // The geometry is the cell width and height followed by the scroll origin column and row, here
    // 0 and 0.
    TWObj painter(canvas, {cell, cell, 0, 0}, colors, std::move(caption));
    TPObj record(db.CurrentPageVar());
    record.SetPosition(0, objects[0].Row, objects[0].Column);
    record.Decode();
    // The record is decoded before the first draw. NextObject then advances it and decodes the
    // next record until it reports the end of the page.
    do {
        painter.Draw(record);
    } while (record.NextObject());
    return canvas.Log;
}

// The condition box for an object at (5, 3) with 18-pixel cells. It spans x 54..126, which is two
// cells either side of the point's 90, and y 54..71. Its ends are pointed, cut 9 pixels across and
// 4 down.
const std::string kHexagon =
    "polygon 63,54 117,54 126,58 126,67 117,71 63,71 54,67 54,58 pen 000000 1 solid brush none";

// One painted page: the test name, the objects in walk order, and the primitives expected in
// drawing order.
struct TPaintCase {
    const char* Name;
    std::vector<TSampleObject> Objects;
    Log Expected;
};

// Parameterised over kPaintCases. Each case is drawn with the default 18-pixel cells and a
// 1000-pixel clip.
class EveryKind : public testing::TestWithParam<TPaintCase> {};

// 18-pixel cells unless a case says otherwise: an object at (5, 3) has its point at (90, 54);
// texts are 7 pixels a character in a 12-pixel font; shapes use a 1-pixel pen, marks 2.
const TPaintCase kPaintCases[] = {
    {"Field", {SampleObject('F', 5, 3, "NOP")}, {"text 80,56 \"NOP\" font 000000 12 plain brush FFFFFF"}},
    {"FieldAsMacroWithStopPoint",
     {SampleObject('F', 5, 3, "NOP", 1, "", {}, 0xA0)},
     {"text 80,56 \"NOP\" font 000000 12 bold brush FFFFFF", "polyline 78,58 72,68 69,63 pen FF00FF 2 solid"}},
    {"ConditionWithVector",
     {SampleObject('C', 5, 3, "-=", 1, "L1", {4, 2})},
     {"text 83,56 \"-=\" font 000000 12 plain brush FFFFFF", "text 166,92 \"L1\" font 000000 12 plain brush FFFFFF",
      kHexagon, "polyline 126,63 156,63 162,69 162,99 pen 000000 1 solid", "line 162,99 159,90 pen 000000 1 solid",
      "line 162,99 165,90 pen 000000 1 solid"}},
    {"ConditionLeftLongBranchMacro",
     {SampleObject('C', 5, 3, "-=", -1, "L1", {-4}, 0x30)},
     {"text 83,56 \"-=\" font 000000 12 bold brush FFFFFF", "text 0,56 \"L1\" font 000000 12 plain brush FFFFFF",
      kHexagon, "polygon 130,54 139,57 130,60 pen 000000 1 solid brush none",
      "polyline 54,63 18,63 pen 000000 1 solid", "line 18,63 27,60 pen 000000 1 solid",
      "line 18,63 27,66 pen 000000 1 solid"}},
    {"ConditionFirstMoveWithinItsBox",
     {SampleObject('C', 5, 3, "-=", 1, "L1", {2, 1})},
     {"text 83,56 \"-=\" font 000000 12 plain brush FFFFFF", "text 130,74 \"L1\" font 000000 12 plain brush FFFFFF",
      kHexagon}},
    {"ConditionWithoutMovesExitsBySide",
     {SampleObject('C', 5, 3, "-=", -1, "L1")},
     {"text 83,56 \"-=\" font 000000 12 plain brush FFFFFF", "text 36,56 \"L1\" font 000000 12 plain brush FFFFFF",
      kHexagon}},
    {"JumpWithoutMoves",
     {SampleObject('J', 5, 3, "", 1, "Start")},
     {"line 90,54 90,57 pen 000000 1 solid", "line 90,63 87,54 pen 000000 1 solid",
      "line 90,63 93,54 pen 000000 1 solid", "text 94,56 \"Start\" font 000000 12 plain brush FFFFFF"}},
    {"JumpLeftWithStopPoint",
     {SampleObject('J', 5, 3, "", -1, "Start", {-4, 2}, 0x80)},
     {"polyline 90,54 90,57 84,63 24,63 18,69 18,99 pen 000000 1 solid", "line 18,99 15,90 pen 000000 1 solid",
      "line 18,99 21,90 pen 000000 1 solid", "polyline 104,58 98,68 95,63 pen FF00FF 2 solid",
      "text -21,92 \"Start\" font 000000 12 plain brush FFFFFF"}},
    {"JumpThroughAZeroMove",
     {SampleObject('J', 5, 3, "", 1, "A", {0, 2, 3})},
     {"polyline 90,54 90,93 96,99 144,99 pen 000000 1 solid", "line 144,99 135,96 pen 000000 1 solid",
      "line 144,99 135,102 pen 000000 1 solid", "text 148,92 \"A\" font 000000 12 plain brush FFFFFF"}},
    {"LabelLeft",
     {SampleObject('L', 5, 3, "Loop", -1)},
     {"line 90,55 90,73 pen 000000 1 solid", "text 58,56 \"Loop\" font 000000 12 plain brush FFFFFF"}},
    {"LabelRightAsMacroWithStopPoint",
     {SampleObject('L', 5, 3, "Loop", 1, "", {}, 0xA0)},
     {"line 90,55 90,73 pen 000000 1 solid", "text 94,56 \"Loop\" font 000000 12 bold brush FFFFFF",
      "polyline 92,58 86,68 83,63 pen FF00FF 2 solid"}},
    {"VertexWithStopPoint",
     {SampleObject('V', 5, 3, "Start", 1, "", {}, 0x80)},
     {"line 90,63 90,72 pen 000000 1 solid", "polyline 84,58 78,68 75,63 pen FF00FF 2 solid",
      "text 94,56 \"Start\" font 000000 12 plain brush FFFFFF"}},
    {"VertexLeftAsMacro",
     {SampleObject('V', 5, 3, "Start", -1, "", {}, 0x20)},
     {"line 90,63 90,72 pen 000000 1 solid", "text 51,56 \"Start\" font 000000 12 bold brush FFFFFF"}},
    {"SetterWithStopPoint",
     {SampleObject('S', 5, 3, "", 1, "", {}, 0x80)},
     {"rect 36,54 144,72 pen C0C0C0 1 solid brush C0C0C0", "polyline 144,54 144,71 36,71 pen 808080 1 solid",
      "polyline 34,58 28,68 25,63 pen FF00FF 2 solid"}},
    {"TextBlockRulesAboveFirstAndBelowLast",
     {SampleObject('Y', 1, 3, ".equ X = 1"), SampleObject('T', 1, 4, "; more"), SampleObject('T', 1, 5, "; last")},
     {"text 4,56 \".equ X = 1\" font 000000 12 plain brush FFFFFF", "line 0,54 1000,54 pen 808080 1 dot",
      "text 4,74 \"; more\" font 000000 12 plain brush FFFFFF",
      "text 4,92 \"; last\" font 000000 12 plain brush FFFFFF", "line 0,107 1000,107 pen 808080 1 dot"}},
    {"OneLineTextBlockHasBothRules",
     {SampleObject('Y', 1, 3, "; one")},
     {"text 4,56 \"; one\" font 000000 12 plain brush FFFFFF", "line 0,54 1000,54 pen 808080 1 dot",
      "line 0,71 1000,71 pen 808080 1 dot"}},
};

// The case name becomes the test name, so every name must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Painter, EveryKind, testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_P(EveryKind, DrawsThePrimitivesOfItsFormulas) { EXPECT_EQ(Draw(GetParam().Objects), GetParam().Expected); }

// At 112-pixel cells the point of (5, 3) is (560, 336), and the box spans 560 ± 224. The pen grows
// from 1 to 7 pixels and the font from 12 to 74.
TEST(Painter, PrinterCellsScaleShapesPenAndFont) {
    EXPECT_EQ(Draw({SampleObject('C', 5, 3, "-=", 1, "L1")}, 112),
              (Log{"text 553,349 \"-=\" font 000000 74 plain brush FFFFFF",
                   "text 812,349 \"L1\" font 000000 74 plain brush FFFFFF",
                   "polygon 392,336 728,336 784,364 784,420 728,447 392,447 336,420 336,364 pen 000000 7 solid brush "
                   "none"}));
}

// The caption function receives the setter's page, 7 here. Its title is the third primitive, after
// the box and its shadow line.
TEST(Painter, SetterTitleComesFromTheCaptionAndIsBoldOnSilver) {
    TSampleObject setter = SampleObject('S', 5, 3, "");
    setter.SetterPage = 7;
    const Log log = Draw({setter}, 18, {0, 0, 1000, 1000},
                         [](uint16_t page) { return page == 7 ? std::string("TIMER0") : std::string(); });
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "text 69,56 \"TIMER0\" font 000000 12 bold brush C0C0C0");
}

// The text's line starts at row 54. With the clip top at 60 both rules are dropped, even the one
// at 71 that lies inside the clip. With the clip bottom at 55 both rules are drawn, cut to the
// clip's 300-pixel width.
TEST(Painter, TextRulesOnlyForLinesWhoseTopIsInsideTheClip) {
    EXPECT_EQ(Draw({SampleObject('Y', 1, 3, "; one")}, 18, {0, 60, 1000, 1000}),
              Log{"text 4,56 \"; one\" font 000000 12 plain brush FFFFFF"});
    EXPECT_EQ(Draw({SampleObject('Y', 1, 3, "; one")}, 18, {0, 0, 300, 55}),
              (Log{"text 4,56 \"; one\" font 000000 12 plain brush FFFFFF", "line 0,54 300,54 pen 808080 1 dot",
                   "line 0,71 300,71 pen 808080 1 dot"}));
}

// A text stands in the middle of its cell, the font's line (seven sixths of its size) with
// room above it for accents: on the first row too it lies inside the canvas.
TEST(Painter, TextsStandInTheMiddleOfTheirCells) {
    struct TCase {
        int Cell, Font, Top;
    };
    // For cell 18: font 12, top 2, line height 12 * 7 / 6 = 14, and 2 + 14 = 16 = 18 - 2. For cell
    // 3: font 2, top 0, and 0 + 2 <= 3. The text's x is cell / 4.
    for (const TCase& c : {TCase{18, 12, 2}, TCase{24, 16, 3}, TCase{112, 74, 13}, TCase{3, 2, 0}}) {
        // Row 0 with a clip exactly one cell high shows that the first row's text stays inside the
        // canvas.
        const Log log = Draw({SampleObject('Y', 1, 0, "NOP")}, c.Cell, {0, 0, 1000, c.Cell});
        ASSERT_FALSE(log.empty()) << c.Cell;
        EXPECT_EQ(log[0], "text " + std::to_string(c.Cell / 4) + "," + std::to_string(c.Top) +
                              " \"NOP\" font 000000 " + std::to_string(c.Font) + " plain brush FFFFFF");
        EXPECT_EQ(TextTopInCell(c.Cell), c.Top);
        // The font's line plus the top gap fits above an equal gap at the cell's bottom.
        EXPECT_LE(c.Top + c.Font * 7 / 6, c.Cell - c.Top) << c.Cell;
    }
}

struct TMarksCase {
    uint8_t Marks;
    Log Expected;
};

// The tick and the execution box that DrawMarks draws for a mark at (100, 50).
const std::string kTickAt100 = "polyline 100,54 94,64 91,59";
const std::string kExeRect = "rect 89,52 102,66";

// A stop tick needs both StopPoint and StopColor. An execution box needs both ExePoint and
// ExeColor, and is filled FF0000, or 0000FF when ErrorColor is also set, with an FFFFFF tick over
// it. When both marks apply, the box and its tick come before the FF00FF stop tick.
TEST(Painter, MarksDrawOnlyWhatTheirColourBitsAsk) {
    const TMarksCase cases[] = {
        {0, {}},
        {MarkBit::StopPoint, {}},
        {MarkBit::StopColor, {}},
        {MarkBit::StopPoint | MarkBit::StopColor, {kTickAt100 + " pen FF00FF 2 solid"}},
        {MarkBit::ExePoint, {}},
        {MarkBit::ExePoint | MarkBit::ErrorColor, {}},
        {MarkBit::ExePoint | MarkBit::ExeColor,
         {kExeRect + " pen FF0000 2 solid brush FF0000", kTickAt100 + " pen FFFFFF 2 solid"}},
        {MarkBit::ExePoint | MarkBit::ExeColor | MarkBit::ErrorColor,
         {kExeRect + " pen 0000FF 2 solid brush 0000FF", kTickAt100 + " pen FFFFFF 2 solid"}},
        {MarkBit::ExePoint | MarkBit::ExeColor | MarkBit::StopPoint | MarkBit::StopColor,
         {kExeRect + " pen FF0000 2 solid brush FF0000", kTickAt100 + " pen FFFFFF 2 solid",
          kTickAt100 + " pen FF00FF 2 solid"}},
    };
    for (const TMarksCase& c : cases) {
        TRecordingCanvas canvas;
        const TPageColors colors;
        // DrawMarks takes pixel positions, so the cell geometry is left default.
        TWObj painter(canvas, {}, colors, None);
        painter.DrawMarks(100, 50, c.Marks);
        EXPECT_EQ(canvas.Log, c.Expected) << "marks " << int{c.Marks};
    }
}

// Cells far from the scroll origin lie beyond an int in pixels: they stay far off the
// canvas, and every kind painted there draws off it.
TEST(Painter, CellsFarFromTheOriginStayFarOff) {
    struct TOrigin {
        int Column, Row;
        TPoint Point;  // of cell (5, 3)
    };
    // An origin of INT32_MAX on one axis maps cell (5, 3) to -kFarCoordinate on that axis.
    const int far = static_cast<int>(kFarCoordinate);
    // At the largest allowed scroll origin the pixel position is still exact: (5 -
    // kMaxScrollColumn) * 18.
    const TOrigin origins[] = {{0, 0, {90, 54}}, {INT32_MAX, 0, {-far, 54}}, {0, INT32_MAX, {90, -far}},
                               {kMaxScrollColumn, kMaxScrollRow, {(5 - kMaxScrollColumn) * 18, (3 - kMaxScrollRow) * 18}}};
    TDB db;
    for (const TOrigin& origin : origins) {
        TRecordingCanvas canvas({0, 0, 1000, 1000});
        const TPageColors colors;
        TWObj painter(canvas, {18, 18, origin.Column, origin.Row}, colors, None);
        EXPECT_EQ(painter.Point(5, 3), origin.Point) << origin.Column << "," << origin.Row;
        // RowsCanShow(INT32_MAX, INT32_MAX) is true only for the origin whose row is INT32_MAX.
        EXPECT_EQ(painter.RowsCanShow(INT32_MAX, INT32_MAX), origin.Row == INT32_MAX);
        // The unscrolled origin checks only the point, since painting there would land on the
        // canvas.
        if (origin.Column == 0 && origin.Row == 0) continue;
        for (const TPaintCase& c : kPaintCases) {
            // Each case's objects are placed into the same database and walked from the first
            // object, as Draw does.
            test::PageOf(db, c.Objects);
            TPObj record(db.CurrentPageVar());
            record.SetPosition(0, c.Objects[0].Row, c.Objects[0].Column);
            record.Decode();
            do {
                painter.Draw(record);
            } while (record.NextObject());
        }
        // Only the rules of texts cross the canvas; everything else lies beyond its left edge.
        for (const std::string& line : canvas.Log) {
            // Dotted rules span the clip whatever the row, so they are skipped. Every other
            // primitive must have a first coordinate that starts with '-'.
            if (line.find(" dot") != std::string::npos) continue;
            EXPECT_EQ(line.find(" -"), line.find(' ')) << line;
        }
    }
}

// With the clip at 100..300 by 100..200, marks are drawn for x 100..320 and y 82..200. The
// allowance reaches 20 pixels past the right edge and 18 above the top, but none to the left or
// below.
TEST(Painter, MarksOnlyNearTheClip) {
    struct TPlace {
        int X, Y;
        bool Drawn;
    };
    const TPlace places[] = {{99, 150, false}, {100, 150, true},  {320, 150, true}, {321, 150, false},
                             {150, 81, false}, {150, 82, true}, {150, 200, true}, {150, 201, false}};
    for (const TPlace& p : places) {
        TRecordingCanvas canvas({100, 100, 300, 200});
        const TPageColors colors;
        TWObj painter(canvas, {}, colors, None);
        painter.DrawMarks(p.X, p.Y, MarkBit::StopPoint | MarkBit::StopColor);
        EXPECT_EQ(canvas.Log.size(), p.Drawn ? 1u : 0u) << p.X << "," << p.Y;
    }
}

} // namespace
} // namespace zk
