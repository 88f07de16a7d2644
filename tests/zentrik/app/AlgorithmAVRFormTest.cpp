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

#include <map>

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
    // Without a programmer the chip commands answer as the base.
    form_.ResetChip();
    EXPECT_FALSE(form_.OpenProgrammer());
    EXPECT_EQ(ui_.Messages, (std::vector<std::string>{"Absent \"Reset Chip\"", "Absent \"OpenProgrammer\""}));
}

// Records what the chip commands ask of the programmer.
class TFakeProgrammer final : public IChipProgrammer {
public:
    bool Ready = false;
    std::vector<std::string> Calls;
    bool PortReady() const override { return Ready; }
    std::string PortReason() const override { return "/dev/parport0: Permission denied"; }
    bool Open(const TChip& chip, bool monitor) override {
        Calls.push_back("Open " + chip.GetChipName() + (monitor ? " monitor" : ""));
        return true;
    }
    void ResetPulse() override { Calls.push_back("ResetPulse"); }
    bool InvertedSignals() const override { return false; }
    void SetLanguage(char letter) override { Calls.push_back(std::string("SetLanguage ") + letter); }
    void ChipLoaded(TChip& chip) override { Calls.push_back("ChipLoaded " + chip.GetChipName()); }
    void LoadCounterFromIni(const TIniFile&) override { Calls.push_back("LoadCounter"); }
    void SaveCounterToIni(TIniFile&) const override {}
};

TEST_F(AlgorithmAVRFormTest, TheChipCommandsGoThroughTheProgrammer) {
    TFakeProgrammer programmer;
    form_.BindProgrammer(&programmer);
    form_.SetChipName("ATMega163");
    EXPECT_FALSE(form_.CanRunWithChip());
    form_.ResetChip();
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{"/dev/parport0: Permission denied"});
    programmer.Ready = true;
    EXPECT_TRUE(form_.CanRunWithChip());
    form_.ResetChip();
    EXPECT_TRUE(form_.OpenProgrammer());
    form_.SetLanguage('R');
    form_.SetChipName("ATtiny10");
    EXPECT_FALSE(form_.CanRunWithChip());   // no serial programming
    EXPECT_EQ(programmer.Calls, (std::vector<std::string>{"ChipLoaded ", "ChipLoaded ATMega163", "ResetPulse",
                                                          "Open ATMega163", "SetLanguage R", "ChipLoaded ATtiny10"}));
    form_.BindProgrammer(nullptr);
}

// On-chip debugging needs what Run with Chip needs, a chip with a monitor and a port for the
// session; a port that cannot be taken is said in a box and leaves no session.
TEST_F(AlgorithmAVRFormTest, OnChipDebuggingNeedsTheChipsMonitorAndAPort) {
    TFakeProgrammer programmer;
    programmer.Ready = true;
    form_.BindProgrammer(&programmer);
    form_.SetChipName("ATMega163");
    EXPECT_FALSE(form_.CanRunWithMonitorChip());
    form_.OpenMonitorChip();
    EXPECT_EQ(ui_.Messages, std::vector<std::string>{"Absent \"OpenMonitorChip\""});

    form_.BindMonitorPort([](const TChip&) { return std::make_unique<TNullPort>(); });
    EXPECT_TRUE(form_.CanRunWithMonitorChip());
    programmer.Ready = false;
    EXPECT_FALSE(form_.CanRunWithMonitorChip());
    programmer.Ready = true;
    form_.SetChipName("AT90S2313");
    EXPECT_TRUE(form_.CanRunWithChip());
    EXPECT_FALSE(form_.CanRunWithMonitorChip()) << "no monitor for its group";

    form_.SetChipName("ATMega163");
    EXPECT_THROW(form_.OpenMonitorChip(), EPortFailure);
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{"no parallel port"});
    EXPECT_FALSE(form_.Debug().OnChip());
    form_.BindProgrammer(nullptr);
}

TEST_F(AlgorithmAVRFormTest, TheChipIsSelectedByName) {
    form_.SetChipName("ATMega163");
    EXPECT_EQ(form_.GetChipName(), "ATMega163");
    EXPECT_FALSE(form_.InterruptVectors().empty());
    form_.SetChipName({});
    EXPECT_EQ(form_.GetChipName(), "");
    EXPECT_TRUE(form_.InterruptVectors().empty());
}

// A project whose chip file cannot be read has no chip: the programmer hears of it and the
// next compile asks for one. The project keeps naming its chip until another is chosen.
TEST_F(AlgorithmAVRFormTest, AChipThatCannotBeReadLeavesNoChipButTheProjectKeepsItsName) {
    const auto folder = test::FreshTestFolder();
    TFakeProgrammer programmer;
    programmer.Ready = true;
    form_.BindProgrammer(&programmer);
    form_.SetChipName("ATMega163");
    TIniFile ini(folder / "p.ini");
    ini.WriteString("Chip", "Type", "NoSuchChip");
    form_.LoadProjectIni(ini);
    EXPECT_EQ(diagnostics_.Errors.size(), 1u);
    EXPECT_EQ(form_.GetChipName(), "");
    EXPECT_TRUE(form_.InterruptVectors().empty());
    EXPECT_FALSE(form_.CanRunWithChip());
    EXPECT_EQ(programmer.Calls,
              (std::vector<std::string>{"ChipLoaded ", "ChipLoaded ATMega163", "ChipLoaded ", "LoadCounter"}));

    form_.SaveProjectIni(ini);
    EXPECT_EQ(ini.ReadString("Chip", "Type", {}), "NoSuchChip");
    form_.SetChipName("AT90S2313");
    form_.SaveProjectIni(ini);
    EXPECT_EQ(ini.ReadString("Chip", "Type", {}), "AT90S2313");
    form_.SetChipName({});
    form_.SaveProjectIni(ini);
    EXPECT_EQ(ini.ReadString("Chip", "Type", {}), "");
    form_.BindProgrammer(nullptr);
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

// Each debug window writes its section where the project file has it.
TEST_F(AlgorithmAVRFormTest, DebugWindowSectionsJoinAtTheirPlaces) {
    struct TNamedView : TDbgView {
        std::string Name;
        std::vector<std::string>* Loaded = nullptr;
        void SaveToIni(TIniFile& ini) override { ini.WriteInteger(Name, "Left", 1); }
        void LoadFromIni(const TIniFile&) override { Loaded->push_back(Name); }
    };
    std::vector<std::string> loaded;
    std::map<TDbgSlot, TNamedView> views;
    for (auto [slot, name] : std::initializer_list<std::pair<TDbgSlot, const char*>>{
             {TDbgSlot::AllInterrupts, "\\Interrupt Flags"}, {TDbgSlot::Processor, "\\Processor"},
             {TDbgSlot::ProgramMap, "Programm Map"}, {TDbgSlot::WorkingRegisters, "\\Working Registers"},
             {TDbgSlot::SRAMWatch, "SRAM Watch"}, {TDbgSlot::IOMap, "I/O registers Map"}})
    {
        views[slot].Name = name;
        views[slot].Loaded = &loaded;
    }
    int cleared = 0;
    form_.SetDebugViews(
        [&views](TDbgSlot slot) {
            auto it = views.find(slot);
            return it == views.end() ? std::vector<TDbgView*>{} : std::vector<TDbgView*>{&it->second};
        },
        [&cleared] { ++cleared; });
    form_.NewProject();
    EXPECT_EQ(cleared, 1);
    TIniFile ini(test::FreshTestFolder() / "p.ini");
    form_.SaveProjectIni(ini);
    const std::vector<std::string> order = {"Chip",         "EEMacroOptions",     "\\Processor",
                                            "CPU",          "Programm Map",       "I/O registers Map",
                                            "\\Working Registers", "\\Interrupt Flags", "SRAM Watch"};
    EXPECT_EQ(ini.ReadSections(), order);
    form_.LoadProjectIni(ini);
    EXPECT_EQ(loaded, (std::vector<std::string>{order[2], order[4], order[5], order[6], order[7], order[8]}));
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
    // The debug view groups too; the debug windows' own items under them keep their names.
    EXPECT_EQ(CodePage::ToUtf8(tools_.State().TextOf(TComponent::DebugTimersMenu)), "Таймеры");
    form_.SetLanguage('E');
    EXPECT_EQ(tools_.State().TextOf(TComponent::InterruptVectorsMenu), "Interrupts");
    EXPECT_EQ(messages_.AlgorithmMessages.Language(), 'E');
}

} // namespace
} // namespace zk
