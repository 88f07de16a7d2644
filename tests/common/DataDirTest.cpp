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

// Something else of the name is found too, for its reader to refuse with the reason; a
// regular file of another case goes first.
TEST_F(DataDirTest, FindsWhatElseBearsTheNameAfterARegularFile) {
    fs::create_directory(dir_ / "Folder.Chp");
    EXPECT_EQ(FindFileNoCase(dir_, "folder.chp"), dir_ / "Folder.Chp");
    fs::create_directory(dir_ / "at90S2313.chp");
    EXPECT_EQ(FindFileNoCase(dir_, "at90S2313.chp"), dir_ / "AT90S2313.Chp");
    fs::create_symlink("nowhere", dir_ / "dangling.chp");
    EXPECT_FALSE(FindFileNoCase(dir_, "dangling.chp"));
}

TEST_F(DataDirTest, RefusesNamesThatLeaveTheFolder) {
    const std::string climbing = "../" + dir_.filename().string() + "/AT90S2313.Chp";
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("sub/inner.dcd"),
                                    climbing, std::string("sub\\inner.dcd")})
        EXPECT_FALSE(FindFileNoCase(dir_, name)) << name;
}

TEST_F(DataDirTest, EnvironmentVariableWins) {
    ::setenv("ZENTRIK_DATA_DIR", dir_.c_str(), 1);
    EXPECT_EQ(DataDirectory(), dir_);
}

} // namespace
} // namespace zk
