// The Intel HEX images against srecord and the AVR binutils.
#include "zentrik/chip/FormatFiles.h"
#include "zentrik/chip/WComponents.h"

#include "ChipModelFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command; its output goes to Output. A missing tool fails the test.
int RunCommand(const std::string& command, const fs::path& output) {
    return std::system((command + " >'" + output.string() + "' 2>&1").c_str());
}

void RequireTool(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << tool << " is not installed";
}

class HexCrossCheckTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"srec_cat", "srec_info", "avr-objcopy"})
            RequireTool(tool);
        dir_ = FreshTestFolder();
    }

    // The bytes of program memory, worked out here rather than by the writer under test.
    static std::vector<uint8_t> LowByteFirst(const std::vector<uint16_t>& words) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : words) {
            bytes.push_back(static_cast<uint8_t>(w));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        return bytes;
    }

    static std::vector<uint16_t> RandomWords(std::size_t count, unsigned seed) {
        std::mt19937 generator(seed);
        std::vector<uint16_t> words(count);
        for (uint16_t& w : words)
            w = static_cast<uint16_t>(generator());
        return words;
    }

    // Our .hex turned into binary by srec_cat and by avr-objcopy; both must equal our .bin.
    void ExpectToolsReadOurHexAsOurBin(const fs::path& base) {
        const std::string hex = base.string() + ".hex";
        const std::string ours = ReadFileBytes(base.string() + ".bin");
        const fs::path log = dir_ / "tool.log";
        ASSERT_EQ(RunCommand("srec_cat '" + hex + "' -Intel -o '" + base.string() + ".srec.bin' -Binary", log), 0)
            << ReadFileBytes(log);
        EXPECT_EQ(ReadFileBytes(base.string() + ".srec.bin"), ours) << "srec_cat";
        ASSERT_EQ(RunCommand("avr-objcopy -I ihex -O binary '" + hex + "' '" + base.string() + ".objcopy.bin'", log), 0)
            << ReadFileBytes(log);
        EXPECT_EQ(ReadFileBytes(base.string() + ".objcopy.bin"), ours) << "avr-objcopy";
    }

    std::string Info(const fs::path& hex) {
        const fs::path log = dir_ / "info.log";
        EXPECT_EQ(RunCommand("srec_info '" + hex.string() + "' -Intel", log), 0) << ReadFileBytes(log);
        return ReadFileBytes(log);
    }

    fs::path dir_;
};

TEST_F(HexCrossCheckTest, WordImagesOfEverySmallLength) {
    for (std::size_t count : {1u, 7u, 8u, 9u, 1000u, 4095u}) {
        const std::vector<uint16_t> words = RandomWords(count, static_cast<unsigned>(count));
        const fs::path base = dir_ / ("words" + std::to_string(count));
        FormatFiles::WriteHexWords(words.data(), words.size(), base);
        const std::vector<uint8_t> bytes = LowByteFirst(words);
        FormatFiles::WriteBin(bytes.data(), bytes.size(), base);
        SCOPED_TRACE(count);
        ExpectToolsReadOurHexAsOurBin(base);
    }
}

TEST_F(HexCrossCheckTest, ByteImages) {
    for (std::size_t count : {1u, 15u, 16u, 17u, 20u, 512u}) {
        std::vector<uint8_t> bytes(count);
        std::mt19937 generator(static_cast<unsigned>(count));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(generator());
        const fs::path base = dir_ / ("bytes" + std::to_string(count));
        FormatFiles::WriteHexBytes(bytes.data(), bytes.size(), base);
        FormatFiles::WriteBin(bytes.data(), bytes.size(), base);
        SCOPED_TRACE(count);
        ExpectToolsReadOurHexAsOurBin(base);
    }
}

TEST_F(HexCrossCheckTest, SrecInfoSeesOneContiguousBlock) {
    const std::vector<uint16_t> words = RandomWords(1000, 1);
    FormatFiles::WriteHexWords(words.data(), words.size(), dir_ / "info");
    const std::string info = Info(dir_ / "info.hex");
    EXPECT_NE(info.find("Data:   0000 - 07CF"), std::string::npos) << info;
}

TEST_F(HexCrossCheckTest, ImagesPast64KRoundTrip) {
    // A full 64K-word program memory, and one that just crosses the boundary.
    for (std::size_t count : {0x10000u, 0x8000u + 3u}) {
        const std::vector<uint16_t> words = RandomWords(count, 7);
        const fs::path base = dir_ / ("big" + std::to_string(count));
        FormatFiles::WriteHexWords(words.data(), words.size(), base);
        const std::vector<uint8_t> bytes = LowByteFirst(words);
        FormatFiles::WriteBin(bytes.data(), bytes.size(), base);
        SCOPED_TRACE(count);
        ExpectToolsReadOurHexAsOurBin(base);
    }
    const std::string info = Info(dir_ / "big65536.hex");
    EXPECT_NE(info.find("000000 - 01FFFF"), std::string::npos) << info;
}

TEST_F(HexCrossCheckTest, ModelImagesOfAnATmega128SizedChip) {
    TWComponents model;
    TChipSizes sizes = SmallChip();
    sizes.ProgramSize = 0x10000;
    sizes.EEPROMSize = 4096;
    model.ChipLoaded(sizes);
    model.Reset();
    const std::vector<uint16_t> words = RandomWords(0x9000, 3);
    for (uint16_t w : words)
        model.Pgm.AddWord(w, 0);
    model.EEPROM.DeclaredEnd = 4095;  // full: the image holds the whole EEPROM
    for (const TOutputType type : {TOutputType::Binary, TOutputType::IntelHex}) {
        model.Pgm.SaveImage(dir_ / "Big.alp", type);
        model.EEPROM.SaveImage(dir_ / "Big.alp", type);
    }
    ExpectToolsReadOurHexAsOurBin(dir_ / "Big");
    ExpectToolsReadOurHexAsOurBin(dir_ / "EE_Big");
    EXPECT_EQ(fs::file_size(dir_ / "EE_Big.bin"), 4096u);
    EXPECT_EQ(fs::file_size(dir_ / "Big.bin"), 0x12000u);
}

} // namespace
} // namespace zk::test
