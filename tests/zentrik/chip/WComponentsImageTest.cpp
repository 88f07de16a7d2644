/*
 * Checks how the program and EEPROM memories save their images beside a page file. Each test fills
 * memory through the fixture's model, calls SaveImage with an output type, and reads back the
 * file. The file is named from the page stem, with "EE_" in front for EEPROM and an extension for
 * each type. Image length follows the highest written program word or the declared EEPROM end.
 */
#include "ChipModelFixture.h"
#include "tests/support/TestFiles.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

class ImageTest : public ChipModelTest {
protected:
    void SetUp() override {
        ChipModelTest::SetUp();
        dir_ = FreshTestFolder();
        page_ = dir_ / "Blink.alp";
    }

    // Writes words 0x9500, 0x9501, ... so each word's low byte is its index; the binary test shows
    // the low byte is stored first.
    void AddWords(int count) {
        for (int i = 0; i < count; ++i)
            model.Pgm.AddWord(static_cast<uint16_t>(0x9500 + i), i);
    }

    fs::path dir_;
    fs::path page_;
};

TEST_F(ImageTest, IntelHexImagesOfProgramAndEEPROM) {
    AddWords(10);
    model.EEPROM.Values[0] = 0x12;
    model.EEPROM.DeclaredEnd = 3;
    model.Pgm.SaveImage(page_, TOutputType::IntelHex);
    model.EEPROM.SaveImage(page_, TOutputType::IntelHex);
    // Ten words make twenty bytes, so the Intel HEX image has a sixteen-byte record at 0, a
    // four-byte record at 0x10 and the end-of-file record, with each line ending in CR LF.
    EXPECT_EQ(ReadFileBytes(dir_ / "Blink.hex"),
              ":10000000009501950295039504950595069507952C\r\n"
              ":0400100008950995B1\r\n"
              ":00000001FF\r\n");
    // DeclaredEnd 3 gives four bytes: the written 0x12, then three unwritten bytes that read as
    // 0xFF.
    EXPECT_EQ(ReadFileBytes(dir_ / "EE_Blink.hex"), ":0400000012FFFFFFED\r\n:00000001FF\r\n");
    EXPECT_EQ(model.EEPROM.NextFree, 0) << "the running address does not size the image";
}

TEST_F(ImageTest, BinaryAndTextImages) {
    AddWords(2);
    model.Pgm.SaveImage(page_, TOutputType::Binary);
    model.EEPROM.DeclaredEnd = 0;
    model.EEPROM.SaveImage(page_, TOutputType::General);
    EXPECT_EQ(ReadFileBytes(dir_ / "Blink.bin"), std::string("\x00\x95\x01\x95", 4));
    EXPECT_EQ(ReadFileBytes(dir_ / "EE_Blink.rom"), "000000:FF\r\n");
    model.Pgm.SaveImage(page_, TOutputType::General);
    EXPECT_EQ(ReadFileBytes(dir_ / "Blink.rom"), "000000:9500\r\n000001:9501\r\n");
}

TEST_F(ImageTest, ProgramImageEndsAtTheHighestWrittenWord) {
    model.Pgm.PC = 4;
    model.Pgm.AddWord(0x9518, 0);
    model.Pgm.PC = 1;
    model.Pgm.AddWord(0x0000, 0);
    model.Pgm.SaveImage(page_, TOutputType::Binary);
    // Only words 4 and 1 were written, yet the image covers words 0 to 4, which is ten bytes; the
    // later write at 1 does not shorten it.
    EXPECT_EQ(fs::file_size(dir_ / "Blink.bin"), 10u);
    model.Reset();
    model.Pgm.SaveImage(page_, TOutputType::IntelHex);
    EXPECT_EQ(ReadFileBytes(dir_ / "Blink.hex"), ":00000001FF\r\n");
}

// The image ends at the highest used address; with nothing used it is empty.
TEST_F(ImageTest, EEPROMImageNeverRunsPastTheEEPROM) {
    struct Case {
        int32_t highest;
        uintmax_t bytes;
    };
    // DeclaredEnd -1 gives an empty file and n gives n+1 bytes, but 511 and 512 both give 512, so
    // the size stops there.
    for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{100, 101}, Case{511, 512}, Case{512, 512}}) {
        model.EEPROM.DeclaredEnd = c.highest;
        model.EEPROM.SaveImage(page_, TOutputType::Binary);
        EXPECT_EQ(fs::file_size(dir_ / "EE_Blink.bin"), c.bytes) << c.highest;
    }
}

TEST_F(ImageTest, NoEEPROMImageWithoutEEPROM) {
    TChipSizes sizes = SmallChip();
    sizes.EEPROMSize = 0;
    model.ChipLoaded(sizes);
    model.Reset();
    // A chip without EEPROM gets no file at all, not an empty one.
    model.EEPROM.SaveImage(page_, TOutputType::IntelHex);
    EXPECT_FALSE(fs::exists(dir_ / "EE_Blink.hex"));
}

TEST_F(ImageTest, FileErrorsBecomeTheImageMessage) {
    const fs::path missing = dir_ / "gone" / "Blink.alp";
    EXPECT_EQ(MessageOf([&] { model.Pgm.SaveImage(missing, TOutputType::IntelHex); }),
              "Can not to save file \"" + (dir_ / "gone" / "Blink").string() + " \" (No such file or directory)");
    EXPECT_EQ(MessageOf([&] { model.EEPROM.SaveImage(missing, TOutputType::Binary); }),
              "Can not to save file \"" + (dir_ / "gone" / "EE_Blink").string() + " \" (No such file or directory)");
}

} // namespace
} // namespace zk::test
