#include "common/FileWrite.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileWriteTest, ReplacesTheWholeFile) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path target = dir / "page.alg";
    WriteFileReplacing(target, std::string_view("a longer first content"));
    const std::vector<uint8_t> bytes{0, 1, 0xFF, '\r', '\n'};
    WriteFileReplacing(target, bytes);
    EXPECT_EQ(test::ReadFileBytes(target), std::string("\0\1\xFF\r\n", 5));
    EXPECT_EQ(EntriesIn(dir), 1u) << "no temporary file is left";
    WriteFileReplacing(target, std::string_view());
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST(FileWriteTest, FailureKeepsTheOldFileAndNamesTheTarget) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path target = dir / "kept.ini";
    WriteFileReplacing(target, std::string_view("old"));

    // A folder in place of the temporary file: the write fails, and that folder is not ours to remove.
    fs::path temporary = target;
    temporary += ".tmp~";
    fs::create_directory(temporary);
    try {
        WriteFileReplacing(target, std::string_view("new"));
        ADD_FAILURE() << "written";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1(), target);
    }
    EXPECT_EQ(test::ReadFileBytes(target), "old");
    EXPECT_TRUE(fs::is_directory(temporary));
    fs::remove(temporary);

    // A folder in place of the target: the rename fails and the temporary file goes.
    const fs::path folder = dir / "folder.alg";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(WriteFileReplacing(folder, std::string_view("x")), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(EntriesIn(dir), 2u);

    EXPECT_THROW(WriteFileReplacing(dir / "missing" / "x.alg", std::string_view("x")), fs::filesystem_error);
}

// The second file cannot be written: neither target changes and no temporary file stays.
TEST(FileWriteTest, GroupReplacesItsFilesOnlyOnceAllAreWritten) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path program = dir / "main.hex";
    const fs::path eeprom = dir / "EE_main.hex";
    test::WriteFileBytes(program, "old program");
    test::WriteFileBytes(eeprom, "old eeprom");
    fs::path blocked = eeprom;
    blocked += ".tmp~";
    fs::create_directory(blocked);
    {
        TFileGroup group;
        group.Write(program, "new program");
        EXPECT_THROW(group.Write(eeprom, "new eeprom"), fs::filesystem_error);
    }
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    EXPECT_EQ(test::ReadFileBytes(eeprom), "old eeprom");
    EXPECT_EQ(EntriesIn(dir), 3u);
    fs::remove(blocked);

    {
        TFileGroup group;
        group.Write(program, "new program");   // never committed
    }
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    EXPECT_EQ(EntriesIn(dir), 2u);

    TFileGroup group;
    group.Write(program, "new program");
    group.Write(eeprom, "new eeprom");
    EXPECT_EQ(test::ReadFileBytes(program), "old program");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(program), "new program");
    EXPECT_EQ(test::ReadFileBytes(eeprom), "new eeprom");
    EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(FileWriteTest, GroupRefusesAKeptFileHoweverItIsNamed) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path page = dir / "prog.hex";
    test::WriteFileBytes(page, "page");
    fs::create_hard_link(page, dir / "linked.hex");
    TFileGroup group;
    group.Keep(page);
    for (const fs::path& target : {page, dir / "." / "prog.hex", dir / "linked.hex"}) {
        try {
            group.Write(target, "image");
            ADD_FAILURE() << target << " written";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.path1(), target);
        }
    }
    group.Write(dir / "prog.bin", "image");
    group.Commit();
    EXPECT_EQ(test::ReadFileBytes(page), "page");
    EXPECT_EQ(test::ReadFileBytes(dir / "prog.bin"), "image");
}

} // namespace
} // namespace zk
