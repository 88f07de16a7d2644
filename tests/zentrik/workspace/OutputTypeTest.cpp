/*
 * Checks that ReadOutputType, given a TStoredOutputType holding the stored value, reads a missing
 * value as 0. Values below 0 become 0 and values above 2 become 2, down to the extreme int64_t
 * values.
 */
#include "tests/zentrik/workspace/StoredOutputType.h"

#include "zentrik/workspace/OutputType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zk {
namespace {

TEST(OutputType, MissingIsBinaryAndOutOfRangeIsPulledIn) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    const std::pair<std::optional<int64_t>, int32_t> cases[] = {
        {std::nullopt, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 0}, {kMin, 0}, {kMax, 2}};
    for (const auto& [stored, type] : cases) {
        test::TStoredOutputType settings(stored);
        EXPECT_EQ(ReadOutputType(settings), type) << stored.value_or(-99);
    }
}

} // namespace
} // namespace zk
