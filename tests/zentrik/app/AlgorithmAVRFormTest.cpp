#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ScriptedUi.h"
#include "tests/zentrik/workspace/StoredOutputType.h"

#include "zentrik/app/AlgorithmAVRForm.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/EStr.h"
#include "zentrik/workspace/MessageContext.h"
#include "common/CodePage.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

class AlgorithmAVRFormTest : public testing::Test {
protected:
    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TScriptedUi ui_;
    TAlgorithmTools tools_;
    TCollectedDiagnostics diagnostics_;
    TChip chip_{&diagnostics_};
    TDB db_;
    TLineClipboard clipboard_;
    test::TStoredOutputType outputType_;
    TAlgorithmAVRForm form_{ui_, tools_, chip_, db_, clipboard_, outputType_};
};

TEST_F(AlgorithmAVRFormTest, TitleVersionAndWhatNeedsNoHardware) {
    EXPECT_EQ(form_.GetProgramTitle(), "Zentrik for AVR");
    EXPECT_EQ(TAlgorithmAVRForm::PageVersionText(), "Zentrik for AVR. Version 4.0");
    EXPECT_FALSE(form_.CanRunWithChip());
    EXPECT_FALSE(form_.CanRunWithMonitorChip());
    form_.NewProject();
    EXPECT_TRUE(ui_.Messages.empty());
    // What the AVR family does not supply yet answers as the base.
    form_.ResetChip();
    EXPECT_FALSE(form_.OpenProgrammer());
    EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"Absent \"Reset Chip\"", "Absent \"OpenProgrammer\""}));
}

TEST_F(AlgorithmAVRFormTest, TheChipIsSelectedByName) {
    form_.SetChipName("ATMega163");
    EXPECT_EQ(form_.GetChipName(), "ATMega163");
    EXPECT_FALSE(form_.InterruptVectorNames().empty());
    form_.SetChipName("NoSuchChip");
    EXPECT_EQ(form_.GetChipName(), "ATMega163");
    EXPECT_EQ(diagnostics_.Errors.size(), 1u);
    form_.SetChipName({});
    EXPECT_EQ(form_.GetChipName(), "");
    EXPECT_TRUE(form_.InterruptVectorNames().empty());
}

TEST_F(AlgorithmAVRFormTest, ProjectSectionsInTheirOrder) {
    const auto folder = test::FreshTestFolder();
    form_.SetChipName("AT90S2313");
    chip_.Components.CPU.ClockFrequency = 8000000;
    TIniFile ini(folder / "p.ini");
    form_.SaveProjectIni(ini);
    EXPECT_EQ(ini.Text(), "[Chip]\r\nType=AT90S2313\r\n\r\n[EEMacroOptions]\r\nWaitEEWEBefore=0\r\n"
                          "LockGlobalInterrupt=0\r\n\r\n[CPU]\r\nClock Frequency=8000000\r\nOperating Voltage=0\r\n");

    form_.EEMacroOptions().LockGlobalInterrupt = true;
    form_.SaveProjectIni(ini);
    TChip other(&diagnostics_);
    TDB otherDb;
    TAlgorithmAVRForm reader(ui_, tools_, other, otherDb, clipboard_, outputType_);
    reader.LoadProjectIni(ini);
    EXPECT_EQ(other.GetChipName(), "AT90S2313");
    EXPECT_EQ(other.Components.CPU.ClockFrequency, 8000000);
    EXPECT_TRUE(reader.EEMacroOptions().LockGlobalInterrupt);
    EXPECT_FALSE(reader.EEMacroOptions().WaitEEWEBefore);
}

TEST_F(AlgorithmAVRFormTest, AChipThatIsGoneCostsOnlyTheChip) {
    const auto folder = test::FreshTestFolder();
    test::WriteFileBytes(folder / "p.ini", "[Chip]\r\nType=Gone\r\n[CPU]\r\nClock Frequency=1000000\r\nOperating Voltage=1\r\n");
    form_.LoadProjectIni(TIniFile(folder / "p.ini"));
    EXPECT_EQ(diagnostics_.Errors.size(), 1u);
    EXPECT_EQ(chip_.Components.CPU.ClockFrequency, 1000000);
    EXPECT_EQ(chip_.Components.CPU.OperatingVoltage, 1);
}

TEST_F(AlgorithmAVRFormTest, ClockAndVoltageOutsideTheirRangesReadAsDefaults) {
    const auto folder = test::FreshTestFolder();
    struct TCase {
        const char* Clock;
        const char* Vcc;
        int32_t ExpectedClock;
        int ExpectedVcc;
    };
    const TCase cases[] = {{"0", "2", 4000000, 0},          {"-5", "-1", 4000000, 0}, {"20000001", "256", 4000000, 0},
                           {"20000000", "1", 20000000, 1}, {"1", "0", 1, 0},          {"x", "1", 4000000, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Clock);
        test::WriteFileBytes(folder / "p.ini", std::string("[CPU]\r\nClock Frequency=") + c.Clock +
                                                   "\r\nOperating Voltage=" + c.Vcc + "\r\n");
        form_.LoadProjectIni(TIniFile(folder / "p.ini"));
        EXPECT_EQ(chip_.Components.CPU.ClockFrequency, c.ExpectedClock);
        EXPECT_EQ(chip_.Components.CPU.OperatingVoltage, c.ExpectedVcc);
    }
}

TEST_F(AlgorithmAVRFormTest, LanguageSwitchesTheFamilyCaptionsAndBothTables) {
    form_.SetLanguage('R');
    EXPECT_EQ(CodePage::ToUtf8(tools_.State().TextOf(TComponent::InterruptVectorsMenu)), "Прерывания");
    EXPECT_EQ(CodePage::ToUtf8(tools_.State().TextOf(TComponent::TemplatesMenu)), "Шаблоны...");
    EXPECT_EQ(messages_.AVRMessages.Language(), 'R');
    // The debug view groups keep their English names.
    EXPECT_EQ(tools_.State().TextOf(TComponent::DebugTimersMenu), "Timers");
    form_.SetLanguage('E');
    EXPECT_EQ(tools_.State().TextOf(TComponent::InterruptVectorsMenu), "Interrupts");
    EXPECT_EQ(messages_.AlgorithmMessages.Language(), 'E');
}

} // namespace
} // namespace zk
