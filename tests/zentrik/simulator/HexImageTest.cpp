#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "AvrPrograms.h"
#include "zentrik/simulator/HexImage.h"
#include "zentrik/workspace/MessageExceptions.h"

namespace zk {
namespace {

class HexImage : public ::testing::Test {
protected:
    void SetUp() override { test::LoadTestChip(loaded); }
    void Load(const std::string& text) {
        std::istringstream in(text);
        LoadHexImage(in, chip.Pgm);
    }
    std::string ErrorOf(const std::string& text) {
        try {
            Load(text);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
    TChip loaded;
    TWComponents& chip = loaded.Model;
};

TEST_F(HexImage, DataRecordsFillWordsLowByteFirst) {
    Load(":0400000001020304F2\r\n:020006000C9458\n:00000001FF\n");
    EXPECT_EQ(chip.Pgm.Words[0], 0x0201);
    EXPECT_EQ(chip.Pgm.Words[1], 0x0403);
    EXPECT_EQ(chip.Pgm.Words[3], 0x940C);
    EXPECT_EQ(chip.Pgm.Highest, 3);
}

TEST_F(HexImage, SegmentAndLinearBasesReachAbove64K) {
    Load(":020000021000EC\n:02000000AA55FF\n:020000040001F9\n:020002001122C9\n:0400000300000000F9\n"
         ":04000005000000F007\n:00000001FF\n");
    EXPECT_EQ(chip.Pgm.Words[0x8000], 0x55AA);
    EXPECT_EQ(chip.Pgm.Words[0x8001], 0x2211);
    EXPECT_EQ(chip.Pgm.Highest, 0x8001);
}

TEST_F(HexImage, AnOddLastByteMakesItsWordTheLast) {
    Load(":03000000010203F7\n:00000001FF\n");
    EXPECT_EQ(chip.Pgm.Words[1], 0x0003);
    EXPECT_EQ(chip.Pgm.Highest, 1);
}

TEST_F(HexImage, DamagedFilesAreRefusedWithTheirLine) {
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {":0400000001020304F3\n", "HEX line 1: checksum error"},
        {"0400000001020304F2\n", "HEX line 1: a record must start with ':'"},
        {":0400000001020304\n", "HEX line 1: record length does not match its count"},
        {":04000000010203G4F2\n", "HEX line 1: not a hex digit"},
        {":00000001F\n", "HEX line 1: odd number of hex digits"},
        {":000000\n", "HEX line 1: record too short"},
        {":00000006FA\n", "HEX line 1: unknown record type"},
        {":0400000001020304F2\n:00000007F9\n:00000001FF\n", "HEX line 2: unknown record type"},
        {":0400000001020304F2\n:0100000100FE\n", "HEX line 2: end record with data"},
        {":00000003FD\n:00000001FF\n", "HEX line 1: start segment address record needs 4 bytes"},
        {":0400000001020304F2\n:020000031234B5\n:00000001FF\n",
         "HEX line 2: start segment address record needs 4 bytes"},
        {":0500000300001234565C\n:00000001FF\n", "HEX line 1: start segment address record needs 4 bytes"},
        {":00000005FB\n:00000001FF\n", "HEX line 1: start linear address record needs 4 bytes"},
        {":0400000001020304F2\n:020000051234B3\n:00000001FF\n",
         "HEX line 2: start linear address record needs 4 bytes"},
        {":080000050000000000000000F3\n:00000001FF\n", "HEX line 1: start linear address record needs 4 bytes"},
        {":0400000001020304F2\n", "HEX file has no end record"},
        {":020000040002F8\n:02000000AA55FF\n:00000001FF\n", "HEX line 2: data beyond the program memory"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Text), c.Error) << c.Text;
}

// Which bytes a file gives is kept: the gaps between records, and the other half of a word
// of which only one byte is given, are not data.
TEST_F(HexImage, TheBytesOfAFileKeepWhichAddressesItGives) {
    std::istringstream in(":02000000AA55FF\n:01000500C139\n:00000001FF\n");
    const THexBytes hex = ReadHexBytes(in, 8, "EEPROM");
    EXPECT_EQ(hex.Bytes, (std::vector<uint8_t>{0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xC1}));
    EXPECT_EQ(hex.Defined, (std::vector<uint8_t>{1, 1, 0, 0, 0, 1}));
    std::istringstream beyond(":01000800C136\n:00000001FF\n");
    try {
        ReadHexBytes(beyond, 8, "EEPROM");
        ADD_FAILURE() << "a byte beyond the limit was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "HEX line 1: data beyond the EEPROM");
    }
}

TEST_F(HexImage, LinesLongerThanTheLongestRecordAreRefused) {
    std::string longest = ":FF000000" + std::string(510, '0');
    longest += "01";   // 255 zero bytes: the count byte alone sums to FF
    ASSERT_EQ(longest.size(), kMaxHexLine);
    EXPECT_EQ(ErrorOf(longest + "\r\n:00000001FF\n"), "");
    const std::string tooLong = "HEX line 2: longer than the longest record (521 characters)";
    EXPECT_EQ(ErrorOf(":020000000000FE\n" + longest + "0\n:00000001FF\n"), tooLong);
    EXPECT_EQ(ErrorOf(":020000000000FE\n" + std::string(1 << 20, '0')), tooLong);
}

// Devices and pipes never end: only a regular file is read.
TEST_F(HexImage, FilesThatAreNoRegularFilesAreRefused) {
    EXPECT_THROW(LoadHexImage(std::filesystem::path("/dev/zero"), chip.Pgm), std::system_error);
    EXPECT_THROW(LoadHexImage(std::filesystem::path(testing::TempDir()), chip.Pgm), std::system_error);
}

TEST_F(HexImage, LoadingClearsTheOldImage) {
    chip.Pgm.CurrentPage = 1;
    chip.Pgm.Place(0, 0x5678, 3);
    chip.Pgm.Place(2000, 0x1234, 4);
    Load(":020000000000FE\n:00000001FF\n");
    EXPECT_EQ(chip.Pgm.Words[2000], 0);
    EXPECT_EQ(chip.Pgm.Highest, 0);
    // The image's words belong to no statement; the compiled ones are not occupied.
    EXPECT_EQ(chip.Pgm.ElementRefs.at(0), 0);
    EXPECT_EQ(chip.Pgm.Pages.at(0), 0);
    chip.Pgm.PC = 0;
    EXPECT_THROW(chip.Pgm.CheckSpace(1), EAVRMessage);
    chip.Pgm.PC = 1;
    EXPECT_NO_THROW(chip.Pgm.CheckSpace(2500));
}

} // namespace
} // namespace zk
