#include "common/DataDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

// Of several names that differ from the one asked for only in case, the lowest in byte order
// is found, whatever order the folder lists them in.
TEST_F(DataDirTest, OfNamesDifferingInCaseTheLowestIsFound) {
    std::vector<std::string> names{"lib.ALG", "LIB.alg", "Lib.alg", "lIb.alg"};
    std::sort(names.begin(), names.end());
    int order = 0;
    do {
        const fs::path folder = dir_ / ("order" + std::to_string(order++));
        fs::create_directory(folder);
        for (const std::string& name : names) std::ofstream(folder / name) << name;
        EXPECT_EQ(FindFileNoCase(folder, "lib.alg"), folder / "LIB.alg") << order;
    } while (std::next_permutation(names.begin(), names.end()));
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
