/*
 * Tests TChipselector, the chip choice over a folder of chip files, along with the EEPROM macro
 * options kept in an ini file and the EEPROM picture lookup. The selector lists the chip files of
 * its folder by name and loads a chip as soon as one is chosen. Cancel goes back to the chip that
 * was loaded when FillList ran. Apply reports whether an entry is chosen, and sets Changed only if
 * the chip differs from that one.
 */
#include "tests/support/TestFiles.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/chip/ProjectOptions.h"
#include "common/DataDir.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace zk {
namespace {

namespace fs = std::filesystem;

// A program folder with two real chips under names of mixed case, a damaged one and a
// file that is no chip.
class ChipselectorTest : public testing::Test {
protected:
    // The extensions of b.Chp and A.chp differ in case, yet both must be listed as chips, while
    // c.txt must not be.
    ChipselectorTest() : folder_(test::FreshTestFolder()) {
        fs::copy_file(DataDirectory() / "AT90S2313.Chp", folder_ / "b.Chp");
        fs::copy_file(DataDirectory() / "ATMega163.Chp", folder_ / "A.chp");
        test::WriteFileBytes(folder_ / "c.txt", "not a chip");
    }

    // Declared before chip_ and selector_, as diagnostics_ is before chip_, so each exists when
    // the later members are built from it.
    fs::path folder_;
    TCollectedDiagnostics diagnostics_;
    TChip chip_{&diagnostics_};
    TChipselector selector_{chip_, folder_};
};

TEST_F(ChipselectorTest, ListsChipFilesByNameSortedAndSelectsTheLoadedOne) {
    selector_.FillList();
    // Names sort by byte: A comes before b, and later Broken falls between them, since capitals
    // come first.
    EXPECT_EQ(selector_.Names(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(selector_.Selected(), -1);
    // With no chip loaded, the three space texts are empty.
    EXPECT_EQ(selector_.SpaceTexts(), (std::array<std::string, 3>{}));
    ASSERT_TRUE(chip_.Load(folder_, "b"));
    selector_.FillList();
    EXPECT_EQ(selector_.Selected(), 1);
    // AT90S2313: 1K words, data space to $DF, 128 bytes of EEPROM.
    EXPECT_EQ(selector_.SpaceTexts(), (std::array<std::string, 3>{"3FF", "DF", "7F"}));
}

TEST_F(ChipselectorTest, AnEmptySRAMOrEEPROMShowsDashes) {
    chip_.Model.SRAM.SRAMSize = 0;
    chip_.Model.EEPROM.EEPROMSize = 0;
    // A program size of 0x200 shows as 1FF, its top address; a size of zero shows as dashes
    // instead.
    chip_.Model.Pgm.ProgramSize = 0x200;
    chip_.Name = "x";
    EXPECT_EQ(selector_.SpaceTexts(), (std::array<std::string, 3>{"1FF", "----", "----"}));
}

TEST_F(ChipselectorTest, ChoosingLoadsAtOnceAndCancelBringsBackTheChipOfShowTime) {
    ASSERT_TRUE(chip_.Load(folder_, "b"));
    selector_.FillList();
    selector_.Choose(0);
    EXPECT_EQ(chip_.GetChipName(), "A");
    EXPECT_EQ(selector_.Selected(), 0);
    selector_.Cancel();
    EXPECT_TRUE(selector_.Cancelled);
    EXPECT_EQ(chip_.GetChipName(), "b");
    EXPECT_EQ(selector_.Selected(), 1);

    // Without a chip at show time Cancel unloads the one chosen since.
    chip_.Load(std::string());
    selector_.FillList();
    selector_.Choose(1);
    EXPECT_EQ(chip_.GetChipName(), "b");
    selector_.Cancel();
    EXPECT_EQ(chip_.GetChipName(), "");
    EXPECT_EQ(selector_.SpaceTexts(), (std::array<std::string, 3>{}));
}

TEST_F(ChipselectorTest, ApplyNeedsAnEntryAndCountsOnlyARealChange) {
    selector_.FillList();
    EXPECT_FALSE(selector_.Apply());
    selector_.Choose(1);
    EXPECT_TRUE(selector_.Apply());
    EXPECT_TRUE(selector_.Changed);

    selector_.FillList();
    // Going to A and back to b ends on the chip of show time, so Apply succeeds without a change.
    selector_.Choose(0);
    selector_.Choose(1);
    EXPECT_TRUE(selector_.Apply());
    EXPECT_FALSE(selector_.Changed);
}

TEST_F(ChipselectorTest, ADamagedChipFileLeavesNoChipSelected) {
    test::WriteFileBytes(folder_ / "Broken.Chp", "damaged");
    ASSERT_TRUE(chip_.Load(folder_, "b"));
    selector_.FillList();
    ASSERT_EQ(selector_.Names(), (std::vector<std::string>{"A", "Broken", "b"}));
    selector_.Choose(1);
    // The damaged file is reported once and leaves no chip loaded.
    EXPECT_EQ(diagnostics_.Errors.size(), 1u);
    EXPECT_EQ(chip_.GetChipName(), "");
    EXPECT_EQ(selector_.Selected(), -1);
    EXPECT_FALSE(selector_.Apply());

    // With no chip loaded nothing stays selected.
    chip_.Load(std::string());
    selector_.FillList();
    selector_.Choose(1);
    EXPECT_EQ(selector_.Selected(), -1);
    EXPECT_FALSE(selector_.Apply());
}

TEST(EEMacroOptionsIni, BothKeysDefaultToFalseAndRoundTrip) {
    const fs::path folder = test::FreshTestFolder();
    TIniFile ini(folder / "p.ini");
    TEEMacroOptions options{true, true};
    // The ini file is new, so both keys are missing and loading must replace the preset true
    // values with false.
    LoadEEMacroOptions(ini, options);
    EXPECT_FALSE(options.WaitEEWEBefore);
    EXPECT_FALSE(options.LockGlobalInterrupt);
    for (const TEEMacroOptions written : {TEEMacroOptions{true, false}, TEEMacroOptions{false, true}}) {
        SaveEEMacroOptions(ini, written);
        TEEMacroOptions read;
        LoadEEMacroOptions(ini, read);
        EXPECT_EQ(read.WaitEEWEBefore, written.WaitEEWEBefore);
        EXPECT_EQ(read.LockGlobalInterrupt, written.LockGlobalInterrupt);
    }
}

TEST(EEPicture, NumberAndFileFoundWithoutRegardToCase) {
    // The number is 2 for the first flag plus 1 for the second.
    EXPECT_EQ(EEPictureNumber(false, false), 0);
    EXPECT_EQ(EEPictureNumber(false, true), 1);
    EXPECT_EQ(EEPictureNumber(true, false), 2);
    EXPECT_EQ(EEPictureNumber(true, true), 3);
    const fs::path folder = test::FreshTestFolder();
    // Without a bmp folder, nothing is found.
    EXPECT_FALSE(EEPictureFile(folder, 3));
    fs::create_directories(folder / "bmp");
    test::WriteFileBytes(folder / "bmp" / "ee3.BMP", "x");
    // The picture matches although its extension is in capitals; a number with no file still finds
    // nothing.
    EXPECT_EQ(EEPictureFile(folder, 3), folder / "bmp" / "ee3.BMP");
    EXPECT_FALSE(EEPictureFile(folder, 2));
}

} // namespace
} // namespace zk
