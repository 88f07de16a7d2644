#include "zentrik/chip/FormatFiles.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

class FormatFilesTest : public testing::Test {
protected:
    void SetUp() override { dir_ = FreshTestFolder(); }

    std::string HexOfBytes(const std::vector<uint8_t>& bytes) {
        FormatFiles::WriteHexBytes(bytes.data(), bytes.size(), dir_ / "image");
        return ReadFileBytes(dir_ / "image.hex");
    }
    std::string HexOfWords(const std::vector<uint16_t>& words) {
        FormatFiles::WriteHexWords(words.data(), words.size(), dir_ / "image");
        return ReadFileBytes(dir_ / "image.hex");
    }

    fs::path dir_;
};

TEST_F(FormatFilesTest, TextListing) {
    const std::vector<uint8_t> bytes = {0x00, 0x0A, 0xFF};
    FormatFiles::WriteRomBytes(bytes.data(), bytes.size(), dir_ / "bytes");
    EXPECT_EQ(ReadFileBytes(dir_ / "bytes.rom"), "000000:00\r\n000001:0A\r\n000002:FF\r\n");

    std::vector<uint16_t> words(0x12, 0);
    words[0] = 0x940C;
    words[0x11] = 0xabcd;
    FormatFiles::WriteRomWords(words.data(), words.size(), dir_ / "words");
    const std::string text = ReadFileBytes(dir_ / "words.rom");
    EXPECT_EQ(text.substr(0, 13), "000000:940C\r\n");
    EXPECT_EQ(text.substr(text.size() - 13), "000011:ABCD\r\n");
    EXPECT_EQ(text.size(), 0x12u * 13);
}

TEST_F(FormatFilesTest, HexRecordsOfBytes) {
    EXPECT_EQ(HexOfBytes(std::vector<uint8_t>(20, 0xFF)),
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
              ":04001000FFFFFFFFF0\r\n"
              ":00000001FF\r\n");
    std::vector<uint8_t> sixteen(16);
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(HexOfBytes(sixteen), ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
    sixteen.push_back(0xA5);
    EXPECT_EQ(HexOfBytes(sixteen),
              ":10000000000102030405060708090A0B0C0D0E0F78\r\n:01001000A54A\r\n:00000001FF\r\n");
}

TEST_F(FormatFilesTest, HexRecordsOfWords) {
    EXPECT_EQ(HexOfWords({0x940C, 0x0034, 0x9518}), ":060000000C943400189579\r\n:00000001FF\r\n");
    const std::string eight = HexOfWords(std::vector<uint16_t>(8, 0x9518));
    EXPECT_EQ(eight.substr(0, 9), ":10000000");
    EXPECT_EQ(eight.size(), 45u + 13u);
    const std::string nine = HexOfWords(std::vector<uint16_t>(9, 0x9518));
    EXPECT_EQ(nine.substr(45), ":02001000189541\r\n:00000001FF\r\n");
}

TEST_F(FormatFilesTest, EmptyImages) {
    FormatFiles::WriteRomBytes(nullptr, 0, dir_ / "empty");
    FormatFiles::WriteBin(nullptr, 0, dir_ / "empty");
    EXPECT_EQ(HexOfWords({}), ":00000001FF\r\n");
    EXPECT_TRUE(fs::exists(dir_ / "empty.rom"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.rom"), 0u);
    EXPECT_EQ(fs::file_size(dir_ / "empty.bin"), 0u);
}

TEST_F(FormatFilesTest, BinaryIsTheBytesAsTheyLie) {
    const uint8_t bytes[] = {1, 0, 0xFF, 0x80, 0x0D, 0x0A};
    FormatFiles::WriteBin(bytes, sizeof bytes, dir_ / "raw");
    EXPECT_EQ(ReadFileBytes(dir_ / "raw.bin"), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    const uint16_t words[] = {0x940C, 0x0034};
    EXPECT_EQ(FormatFiles::WordBytes(words, 2), (std::vector<uint8_t>{0x0C, 0x94, 0x34, 0x00}));
    FormatFiles::WriteBinWords(words, 2, dir_ / "words");
    EXPECT_EQ(ReadFileBytes(dir_ / "words.bin"), std::string("\x0C\x94\x34\x00", 4));
}

TEST_F(FormatFilesTest, WritingAgainReplacesTheFile) {
    HexOfBytes(std::vector<uint8_t>(100, 1));
    EXPECT_EQ(HexOfBytes({7}), ":0100000007F8\r\n:00000001FF\r\n");
    const uint8_t a[] = {1, 2, 3}, b[] = {9};
    FormatFiles::WriteBin(a, 3, dir_ / "raw");
    FormatFiles::WriteBin(b, 1, dir_ / "raw");
    EXPECT_EQ(ReadFileBytes(dir_ / "raw.bin"), "\x09");
}

TEST_F(FormatFilesTest, DotsInTheBaseNameStay) {
    const uint8_t a[] = {1};
    FormatFiles::WriteBin(a, 1, dir_ / "v1.2");
    EXPECT_TRUE(fs::exists(dir_ / "v1.2.bin"));
}

TEST_F(FormatFilesTest, ImagesPast64KGetExtendedAddressRecords) {
    std::vector<uint16_t> words(0x8000 + 8 * 3 + 1);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i * 3);
    const std::string text = HexOfWords(words);
    // 4096 records below 64 KiB, then the segment record, then the rest from 0000.
    const std::size_t segment = text.find(":02000004");
    ASSERT_NE(segment, std::string::npos);
    EXPECT_EQ(text.substr(segment - 45, 9), ":10FFF000");
    EXPECT_EQ(text.substr(segment, 17), ":020000040001F9\r\n");
    EXPECT_EQ(text.substr(segment + 17, 9), ":10000000");
    EXPECT_EQ(text.find(":02000004", segment + 1), std::string::npos);
    // An image of exactly 64 KiB needs none.
    EXPECT_EQ(HexOfWords(std::vector<uint16_t>(0x8000)).find(":02000004"), std::string::npos);
}

TEST_F(FormatFilesTest, AFailedWriteKeepsTheEarlierFile) {
    const uint8_t a[] = {1, 2};
    EXPECT_THROW(FormatFiles::WriteBin(a, 2, dir_ / "missing" / "raw"), fs::filesystem_error);
    // The target is a folder: the write fails and leaves nothing behind.
    fs::create_directories(dir_ / "busy.hex" / "x");
    EXPECT_THROW(FormatFiles::WriteHexBytes(a, 2, dir_ / "busy"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(dir_ / "busy.hex"));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"busy.hex"});
}

} // namespace
} // namespace zk::test
