#include "common/DataDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace zk {
namespace {

namespace fs = std::filesystem;

class DataDirTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder();
        fs::create_directories(dir_ / "sub");
        std::ofstream(dir_ / "AT90S2313.Chp") << "x";
        std::ofstream(dir_ / "sub" / "inner.dcd") << "x";
    }
    fs::path dir_;
};

TEST_F(DataDirTest, FindsNamesWithoutRegardToCase) {
    EXPECT_EQ(FindFileNoCase(dir_, "AT90S2313.Chp"), dir_ / "AT90S2313.Chp");
    EXPECT_EQ(FindFileNoCase(dir_, "at90s2313.chp"), dir_ / "AT90S2313.Chp");
    EXPECT_FALSE(FindFileNoCase(dir_, "missing.chp"));
}

TEST_F(DataDirTest, RefusesNamesThatLeaveTheFolder) {
    const std::string climbing = "../" + dir_.filename().string() + "/AT90S2313.Chp";
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("sub/inner.dcd"),
                                    climbing, std::string("sub\\inner.dcd"), std::string("sub")})
        EXPECT_FALSE(FindFileNoCase(dir_, name)) << name;
}

TEST_F(DataDirTest, EnvironmentVariableWins) {
    ::setenv("ZENTRIK_DATA_DIR", dir_.c_str(), 1);
    EXPECT_EQ(DataDirectory(), dir_);
}

} // namespace
} // namespace zk
