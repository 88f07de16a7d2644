#include "ChipTestSupport.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

TEST(ChipFiles, SuppliedChipsLoadWithoutWarnings) {
    for (const std::string& name : kChipNames) {
        SCOPED_TRACE(name);
        TLoadedChip loaded;
        ParseInto(loaded, GenerateChip(ReadTextFile(ChipDescriptionPath(name))), name);
        EXPECT_TRUE(loaded.Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded.Diagnostics.Warnings);
    }
}

} // namespace
} // namespace zk::test
