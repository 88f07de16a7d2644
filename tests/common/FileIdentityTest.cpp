#include "common/FileIdentity.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(FileIdentityTest, IsSameTargetSeesThroughSpellings) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "x.prg", "x");
    EXPECT_TRUE(IsSameTarget(dir / "x.prg", dir / "." / "x.prg"));
    EXPECT_TRUE(IsSameTarget(dir / "new.prg", dir / "new.prg"));
    EXPECT_FALSE(IsSameTarget(dir / "x.prg", dir / "x.hex"));
    fs::create_hard_link(dir / "x.prg", dir / "x.hex");
    EXPECT_TRUE(IsSameTarget(dir / "x.prg", dir / "x.hex"));
    EXPECT_TRUE(IsSameFile(dir / "x.hex", dir / "x.prg"));
    EXPECT_FALSE(IsSameFile(dir / "new.prg", dir / "new.prg")) << "no file is there";
}

} // namespace
} // namespace zk
