#include "ScannerTesting.h"
#include "common/DataDir.h"
#include "zentrik/workspace/StringDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace zk {
namespace {

namespace fs = std::filesystem;
using scanner_testing::ReadFileBytes;
using scanner_testing::RunTool;
using scanner_testing::ToolAvailable;

// Every table shipped in the data folder and the code page iconv knows it by; empty
// for a character generator iconv does not know (its letters are checked elsewhere).
const std::map<std::string, std::string> kShippedTables = {
    {"ascii.dcd", "ASCII"},
    {"cp866.dcd", "CP866"},
    {"koi8r.dcd", "KOI8-R"},
    {"hd44780ru.dcd", ""},
};

TEST(CharTableCrossCheck, EveryShippedTableHasAnOracle) {
    int found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(DataDirectory())) {
        if (entry.path().extension() != ".dcd") continue;
        ++found;
        EXPECT_TRUE(kShippedTables.count(entry.path().filename().string())) << entry.path();
    }
    EXPECT_EQ(found, static_cast<int>(kShippedTables.size()));
}

// Each table turns Windows-1251 text into what iconv makes of it; a character the
// target lacks becomes "?".
TEST(CharTableCrossCheck, ShippedTablesAgreeWithIconv) {
    ASSERT_TRUE(ToolAvailable("iconv"));
    // One byte per line; iconv -c leaves a line empty when it cannot convert its byte.
    std::string input;
    std::string bytes;
    for (int c = 1; c < 256; ++c) {
        if (c == '\n') continue;
        bytes += static_cast<char>(c);
        input += static_cast<char>(c);
        input += '\n';
    }
    for (const auto& [file, codePage] : kShippedTables) {
        if (codePage.empty()) continue;
        int exitCode = 0;
        const std::string converted = RunTool("iconv -c -f CP1251 -t " + codePage, input, exitCode);
        std::string expected;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const size_t end = converted.find('\n', start);
            ASSERT_NE(end, std::string::npos) << file;
            ASSERT_LE(end - start, 1u) << file << " byte " << int(static_cast<unsigned char>(bytes[i]));
            expected += end == start ? '?' : converted[start];
            start = end + 1;
        }
        TStringDecoder decoder(DataDirectory());
        std::string actual = bytes;
        decoder.Decode(file, actual);
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(actual[i]), static_cast<unsigned char>(expected[i]))
                << file << " byte 0x" << std::hex << int(static_cast<unsigned char>(bytes[i]));
    }
}

// The shipped files are exactly what the generator script writes.
TEST(CharTableCrossCheck, ShippedTablesComeFromTheGenerator) {
    ASSERT_TRUE(ToolAvailable("python3"));
    const fs::path source = fs::path(ZK_TEST_SOURCE_DIR) / ".." / ".." / "..";
    const fs::path out = scanner_testing::FreshTestFolder();
    const std::string command = "python3 '" + (source / "tools" / "dcd" / "make_dcd_tables.py").string() + "' '" +
                                out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const auto& entry : kShippedTables) {
        const std::string shipped = ReadFileBytes(source / "data" / entry.first);
        EXPECT_FALSE(shipped.empty()) << entry.first;
        EXPECT_EQ(ReadFileBytes(out / entry.first), shipped) << entry.first;
    }
}

} // namespace
} // namespace zk
