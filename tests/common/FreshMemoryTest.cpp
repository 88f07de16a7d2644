#include "common/FreshMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zk {
namespace {

// The pages around the range hold other data: none of it may change.
TEST(FreshMemoryTest, PopulatingChangesNoByte) {
    std::vector<uint8_t> bytes(5 * 4096 + 123);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::vector<uint8_t> before = bytes;
    for (const auto& [offset, size] : {std::pair<std::size_t, std::size_t>{0, 0}, {1, 1}, {4095, 2}, {100, 3 * 4096 + 7},
                                       {0, bytes.size()}})
        PopulateForWriting(bytes.data() + offset, size);
    EXPECT_EQ(bytes, before);
}

TEST(FreshMemoryTest, GrowingKeepsTheItemsAndAssigningReplacesThem) {
    std::vector<int32_t> items{7, 8, 9};
    ReserveFresh(items, 50000);
    EXPECT_EQ(items, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_GE(items.capacity(), 50000u);
    ResizeFresh(items, 50000);
    ASSERT_EQ(items.size(), 50000u);
    EXPECT_EQ(items[2], 9);
    EXPECT_EQ(std::vector<int32_t>(items.begin() + 3, items.end()), std::vector<int32_t>(49997, 0));
    AssignFresh(items, 4, int32_t{-1});
    EXPECT_EQ(items, (std::vector<int32_t>{-1, -1, -1, -1}));

    std::string text = "ab";
    ResizeFresh(text, 70000);
    EXPECT_EQ(text.size(), 70000u);
    EXPECT_EQ(text.substr(0, 3), std::string("ab\0", 3));
}

} // namespace
} // namespace zk
