#include "common/FileRead.h"
#include "qorvik/HexFile.h"
#include "qorvik/LoaderError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace qorvik {
namespace {

class HexFileTest : public testing::Test {
protected:
    // Each call overwrites the same file, so one test can read several texts.
    std::vector<uint8_t> Read(const std::string& text) {
        test::WriteFile(Path(), text);
        return ReadHexFile(Path());
    }
    std::string Error(const std::string& text) {
        return test::ErrorText([&] { Read(text); });
    }
    std::string Path() const { return (dir_ / "image.hex").string(); }

    test::TTempFolder temp_;
    const std::filesystem::path dir_ = temp_.Path();
};

TEST(HexDigitTest, DigitsOfEitherCase) {
    EXPECT_EQ(HexDigit('0'), 0);
    EXPECT_EQ(HexDigit('9'), 9);
    EXPECT_EQ(HexDigit('A'), 10);
    EXPECT_EQ(HexDigit('f'), 15);
    // '/' and ':' lie just outside '0'–'9', and '@' and '`' lie just before 'A' and 'a', so the
    // range edges are the ones checked.
    for (char c : {'g', 'G', ' ', '/', ':', '@', '`'}) EXPECT_THROW(HexDigit(c), ELoaderError) << c;
}

TEST(HexDigitTest, LineToBytes) {
    // Each pair of digits becomes one byte, in either case.
    EXPECT_EQ(HexLineToBytes("00aBfF"), (std::vector<uint8_t>{0x00, 0xAB, 0xFF}));
    EXPECT_TRUE(HexLineToBytes("").empty());
}

TEST_F(HexFileTest, RecordsLandAtTheirAddressesAndGapsAreFF) {
    // Out of address order; the end record stops before the malformed line.
    auto image = Read(":0200040055663F\r\n"
                      ":0100000011EE\r\n"
                      ":00000001FF\r\n"
                      "this line is never read\r\n");
    // The two-byte record at 0x0004 fills indices 4 and 5, the one-byte record fills index 0, and
    // indices 1 to 3 are gaps.
    EXPECT_EQ(image, (std::vector<uint8_t>{0x11, 0xFF, 0xFF, 0xFF, 0x55, 0x66}));
}

TEST_F(HexFileTest, OnlyTheEndRecordGivesAnEmptyImage) {
    EXPECT_TRUE(Read(":00000001FF\n").empty());
    // An empty file needs no end record.
    EXPECT_TRUE(Read("").empty());
}

TEST_F(HexFileTest, LinesAreTrimmedAndMayEndInAnyWay) {
    // Leading spaces, a trailing space and tab, and a lone '\r' as line end are all handled, and
    // the last line is read without any newline.
    auto image = Read("  :0100000011EE \t\r:0100010022DC\n:0100020033CA");
    EXPECT_EQ(image, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
}

TEST_F(HexFileTest, LowerCaseDigits) {
    EXPECT_EQ(Read(":01000000ab54\n"), (std::vector<uint8_t>{0xAB}));
}

TEST_F(HexFileTest, EndRecordWithDataAndUnknownTypesAreData) {
    // The type 01 record carries a byte, so reading goes on past it. 0x55 lands at 0, and the type
    // 09 record puts 0x77 at 1.
    EXPECT_EQ(Read(":0100000155A9\n:01000109777E\n"), (std::vector<uint8_t>{0x55, 0x77}));
}

// The pos is the index of the first character of the digit pair that holds the bad symbol, with
// the colon at index 0. G sits in "EG" at 11, X sits in "X1" at 9, and the space sits in " 0" at
// 3.
TEST_F(HexFileTest, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"\n", "Invalid record at line 1"},
        {":0100000011EE\n\n", "Invalid record at line 2"},
        {"0100000011EE\n", "Invalid record at line 1"},
        {":", "Invalid record at line 1"},
        {":00000000", "Invalid record at line 1"},
        {":0100000011E\n", "Invalide line length: 11 at line 1"},
        {":0100000011EG\n", "Invalide symbol: G pos 11 at line 1"},
        {":01000000X1EE\n", "Invalide symbol: X pos 9 at line 1"},
        {":0100000011EE\n:01 0000011EE\n", "Invalide symbol:   pos 3 at line 2"},
        {":020000001122CB\n:0200000011EE\n", "Invalid data length at line 2"},
        {":0100000011EF\n", "Invalid checksum at line 1"},
        {":0000000100\n", "Invalid checksum at line 1"},
    };
    // Among the other cases, the record whose declared length of 2 disagrees with its single data
    // byte fails on length, and ":0000000100" fails because its bytes sum to 0x01 rather than 0.
    for (const Case& c : cases) EXPECT_EQ(Error(c.text), c.message) << c.text;
}

TEST_F(HexFileTest, MissingFile) {
    const std::string name = (dir_ / "missing.hex").string();
    EXPECT_EQ(test::ErrorText([&] { ReadHexFile(name); }), "File open error: " + name + " at line 0");
}

// Nothing that is not a regular file is read: a device or a pipe would never end.
TEST_F(HexFileTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    const std::string large = (dir_ / "large.hex").string();
    test::WriteFile(large, "");
    // One byte over zk::kMaxInputFileSize is enough to be refused before any line is read.
    std::filesystem::resize_file(large, zk::kMaxInputFileSize + 1);
    const struct {
        std::string Name;
        std::string Message;
    } cases[] = {
        {dir_.string(), "File read error: " + dir_.string() + ": not a regular file at line 0"},
        {"/dev/zero", "File read error: /dev/zero: not a regular file at line 0"},
        {large, "File read error: " + large + ": larger than 64 MiB at line 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::ErrorText([&] { ReadHexFile(c.Name); }), c.Message);
}

TEST_F(HexFileTest, LinesLongerThanTheLongestRecordAreRefused) {
    std::string longest = ":FF000000";
    unsigned sum = 0xFF;
    for (int i = 0; i < 255; ++i) {
        longest += "01";
        ++sum;
    }
    const char digits[] = "0123456789ABCDEF";
    // The bytes sum to 0xFF + 255 = 0x1FE, and 256 − 0xFE gives the checksum 0x02. The line is 1 +
    // 8 + 510 + 2 = 521 characters, which the next check requires to equal MaxHexLine.
    longest += digits[((256 - sum % 256) % 256) >> 4];
    longest += digits[(256 - sum % 256) % 256 & 15];
    ASSERT_EQ(longest.size(), MaxHexLine);
    EXPECT_EQ(Read(longest + "\r\n:00000001FF\n").size(), 255u);
    // A valid end record padded to MaxHexLine + 1 characters is refused, so the length is checked
    // before trimming.
    EXPECT_EQ(Error(":00000001FF" + std::string(MaxHexLine - 10, ' ') + "\n"), "Line too long at line 1");
    // A mebibyte of colons with no newline after a valid line fails at its length rather than
    // being read whole.
    EXPECT_EQ(Error(longest + "\n" + std::string(1 << 20, ':')), "Line too long at line 2");
}

// 255 bytes starting at offset 0xFFFF end at 0x100FD, which is still inside the image. The check
// sums the length byte, the address bytes FF FF and 255 × 0xA5.
TEST_F(HexFileTest, LongRecordAtTheLastAddressFits) {
    std::string record = ":FFFFFF00";
    unsigned sum = 0xFF + 0xFF + 0xFF;
    for (int i = 0; i < 255; ++i) {
        record += "A5";
        sum += 0xA5;
    }
    char check[3];
    std::snprintf(check, sizeof check, "%02X", (0x100 - sum % 0x100) % 0x100);
    auto image = Read(record + check + "\n");
    ASSERT_EQ(image.size(), 0xFFFFu + 255);
    EXPECT_EQ(image[0xFFFE], 0xFF);
    EXPECT_EQ(image[0xFFFF], 0xA5);
    EXPECT_EQ(image.back(), 0xA5);
}

TEST_F(HexFileTest, AddressRecordsMoveTheDataAndStartRecordsAreSkipped) {
    // Segment 0x1000 puts offset 0x0002 at 0x10002; linear 0x0001 puts 0x0004 at 0x10004.
    auto image = Read(":020000021000EC\n"
                      ":01000200AA53\n"
                      ":020000040001F9\n"
                      ":01000400BB40\n"
                      ":0400000300001234B3\n"
                      ":0400000500001234B1\n"
                      ":020000040000FA\n"
                      ":01000000CC33\n"
                      ":00000001FF\n");
    // The size comes from the last data byte, 0xBB at 0x10004. The final type 04 record with 0
    // sets the base back to 0 for 0xCC.
    ASSERT_EQ(image.size(), 0x10005u);
    EXPECT_EQ(image[0], 0xCC);
    EXPECT_EQ(image[0x10002], 0xAA);
    EXPECT_EQ(image[0x10004], 0xBB);
    EXPECT_EQ(image[0x10003], 0xFF);
    EXPECT_EQ(image[0x1234], 0xFF) << "a start address is not data";
}

TEST_F(HexFileTest, AddressesBeyondTheImageAreRefused) {
    // Linear 0x0002 means base 0x20000, and segment 0x1020 means base 0x10200. Segment 0x1000 with
    // two bytes at 0x01FF puts the second byte at 0x10200, one past the image.
    EXPECT_EQ(Error(":020000040002F8\n:01000000AA55\n"), "Address out of range at line 2");
    EXPECT_EQ(Error(":020000021020CC\n:01000000AA55\n"), "Address out of range at line 2")
        << "0x10200 is the first address past the image";
    EXPECT_EQ(Error(":020000021000EC\n:0201FF00AABB99\n"), "Address out of range at line 2");
    EXPECT_EQ(Error(":0100000402F9\n"), "Invalid record at line 1") << "an address record holds two bytes";
}

} // namespace
} // namespace qorvik
