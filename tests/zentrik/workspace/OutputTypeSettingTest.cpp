/*
 * Checks that ClampOutputType maps a missing stored value to 0 and clamps others to the range 0 to
 * 2, including the extreme long long values.
 */
#include "zentrik/workspace/OutputTypeSetting.h"

#include <gtest/gtest.h>

#include <climits>

namespace zk {
namespace {

TEST(OutputTypeSetting, MissingIsBinaryAndOutOfRangeIsPulledIn) {
    const std::pair<std::optional<long long>, int> cases[] = {
        {std::nullopt, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 0}, {LLONG_MIN, 0}, {LLONG_MAX, 2}};
    for (const auto& [stored, type] : cases) EXPECT_EQ(ClampOutputType(stored), type) << stored.value_or(-99);
}

} // namespace
} // namespace zk
