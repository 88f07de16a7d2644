// Window places: stored numbers brought onto the screen, and first places that overlap nothing.
#include "zentrik/workspace/Placement.h"

#include <gtest/gtest.h>

#include <limits>

namespace zk {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
const TPlacement kArea{0, 0, 1280, 1024};

TEST(Placement, StoredNumbersOfAnySizeLandWithTheTitleBarOnTheArea) {
    struct Case {
        TPlacement stored, expected;
    };
    const Case cases[] = {
        {{100, 200, 300, 150}, {100, 200, 300, 150}},
        {{kMax, kMax, 300, 150}, {1280 - 40, 1024 - 40, 300, 150}},
        {{kMin, kMin, 300, 150}, {40 - 300, 0, 300, 150}},
        {{-20, -1, 300, 150}, {-20, 0, 300, 150}},
        {{10, 10, kMax, kMax}, {10, 10, 1280, 1024}},
        {{10, 10, kMin, -5}, {10, 10, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepReachable(c.stored, kArea, 40), c.expected) << c.stored.Left << "," << c.stored.Top;
        const TPlacement inside = ClampToArea(c.stored, kArea);
        EXPECT_GE(inside.Left, 0);
        EXPECT_LE(int64_t{inside.Left} + inside.Width, 1280);
    }
    // An area away from the origin.
    EXPECT_EQ(KeepReachable({kMin, 0, 100, 100}, {1280, 0, 1024, 768}, 40), (TPlacement{1280 + 40 - 100, 0, 100, 100}));
}

// A place kept on a larger screen, brought onto a smaller one: the whole frame, title bar
// and borders, stays on the work area, with the client inside it.
TEST(Placement, TheFrameAroundTheClientStaysInsideTheArea) {
    const TPlacement small{0, 0, 1024, 768};
    struct Case {
        TPlacement client;
        TFrameMargins frame;
        TPlacement area, expected;
    };
    const Case cases[] = {
        {{160, 128, 960, 768}, {}, small, {64, 0, 960, 768}},
        {{160, 128, 960, 768}, {4, 30, 4, 4}, small, {60, 30, 960, 734}},
        {{-50, -60, 3000, 2000}, {4, 30, 4, 4}, small, {4, 30, 1016, 734}},
        {{950, 740, 100, 50}, {1, 23, 1, 1}, small, {923, 717, 100, 50}},
        {{200, 40, 300, 200}, {2, 20, 2, 2}, {1024, 32, 1280, 992}, {1026, 52, 300, 200}},
        {{kMax, kMin, kMax, 100}, {4, 30, 4, 4}, small, {4, 30, 1016, 100}},
    };
    for (const Case& c : cases) {
        const TPlacement p = ClampToArea(c.client, c.area, c.frame);
        EXPECT_EQ(p, c.expected) << c.client.Left << "," << c.client.Top << " frame " << c.frame.Top;
        EXPECT_GE(int64_t{p.Left} - c.frame.Left, c.area.Left);
        EXPECT_GE(int64_t{p.Top} - c.frame.Top, c.area.Top);
        EXPECT_LE(int64_t{p.Left} + p.Width + c.frame.Right, int64_t{c.area.Left} + c.area.Width);
        EXPECT_LE(int64_t{p.Top} + p.Height + c.frame.Bottom, int64_t{c.area.Top} + c.area.Height);
    }
}

TEST(Placement, FirstPlacesOverlapNothingAndStayInside) {
    const TPlacement anchor{160, 128, 960, 768};
    std::vector<TPlacement> taken{{0, 0, 100, 100}};
    for (int i = 0; i < 12; ++i) {
        const TPlacement p = FreePlace(250, 180, anchor, taken, kArea, 8);
        for (const TPlacement& t : taken) EXPECT_FALSE(p.Overlaps(t)) << i;
        EXPECT_TRUE(ClampToArea(p, kArea) == p) << i;
        EXPECT_GE(p.Top, anchor.Top);
        taken.push_back(p);
    }
    EXPECT_EQ(taken[1].Left, anchor.Left);
    EXPECT_EQ(taken[1].Top, anchor.Top);
    EXPECT_EQ(taken[2].Top, anchor.Top);
    // No room left: the anchor's corner, pulled into the area.
    EXPECT_EQ(FreePlace(250, 180, {1200, 1000, 10, 10}, {kArea}, kArea, 8), (TPlacement{1280 - 250, 1024 - 180, 250, 180}));
}

} // namespace
} // namespace zk
