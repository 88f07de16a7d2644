#include "ProgrammerRig.h"

#include "common/CodePage.h"
#include "common/IniFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zk::test {
namespace {

// ---------------------------------------------------------------- line layer

// Counts the writes of a port that answers nothing.
class TCountingPort final : public IPortIO {
public:
    int Writes = 0, Claims = 0;
    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override { ++Claims; }
    void Release() override {}
    void WriteData(uint8_t) override { ++Writes; }
    uint8_t ReadData() override { return 0; }
    uint8_t ReadStatus() override { return 0; }
};

TEST(LPTTest, LevelsKeepTheUpperBitsAndInvertTheLines) {
    TCountingPort port;
    TLPT lpt(port);
    EXPECT_EQ(lpt.OutputLevels(0xF9), 0xF9);
    EXPECT_EQ(lpt.OutputLevels(0x00), 0xF8);
    EXPECT_EQ(lpt.InputLevels(0x40), 0x40);
    lpt.Inverted = true;
    EXPECT_EQ(lpt.OutputLevels(0xF9), 0xFE);
    EXPECT_EQ(lpt.OutputLevels(0xFF), 0xF8);
    EXPECT_EQ(lpt.InputLevels(0x40), 0xBF);
}

TEST(LPTTest, ResetTargetIsACountOfWrites) {
    TCountingPort port;
    TLPT lpt(port);
    lpt.ResetTarget();
    EXPECT_EQ(port.Writes, 101 + 10001);
    EXPECT_EQ(port.Claims, 1);
}

TEST(LPTTest, TheNullPortIsNotReadyAndRefusesAccess) {
    TNullPort port("/dev/parport0: No such file or directory");
    EXPECT_FALSE(port.Ready());
    EXPECT_EQ(port.Reason(), "/dev/parport0: No such file or directory");
    EXPECT_THROW(port.WriteData(0xFF), EPortFailure);
}

// ---------------------------------------------------------------- programming

struct TChipCase {
    const char* Chip;
    int32_t Words;
    int32_t EEPROMBytes;
};

const char* SpeedName(TSimSpeed speed) {
    switch (speed) {
    case TSimSpeed::Typical: return "Typical";
    case TSimSpeed::Slow: return "Slow";
    case TSimSpeed::Fast: return "Fast";
    case TSimSpeed::Random: return "Random";
    }
    return "";
}

// Every chip at every speed the datasheet allows: data polling never takes a busy chip's
// answer for the byte, and no write is sent while the chip is busy.
class ProgramChipTest : public testing::TestWithParam<std::tuple<TChipCase, TSimSpeed>> {};

TEST_P(ProgramChipTest, WritesAndVerifiesFlashEEPROMAndTheCounter) {
    const auto [c, speed] = GetParam();
    TSimKnobs knobs;
    knobs.Speed = speed;
    TProgrammerRig rig(c.Chip, knobs);
    rig.SetImage(c.Words, c.EEPROMBytes);
    // The bytes a busy chip's reads give are written too.
    for (std::size_t i = 2; i < rig.Programmer.Image.Words.size(); i += 7) rig.Programmer.Image.Words[i] = 0x807F;
    for (std::size_t i = 0; i < rig.Programmer.Image.EEPROM.size(); i += 3) rig.Programmer.Image.EEPROM[i] = i % 2 ? 0x00 : 0x80;
    ASSERT_TRUE(rig.Run()) << (rig.Host.Errors.empty() ? "" : rig.Host.Errors.back());
    EXPECT_TRUE(rig.Host.Errors.empty());
    EXPECT_EQ(rig.Programmer.PortErrors(), 0);
    EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
    const auto& eeprom = rig.Target->EEPROM;
    EXPECT_TRUE(std::equal(rig.Programmer.Image.EEPROM.begin(), rig.Programmer.Image.EEPROM.end(), eeprom.begin()));
    // The counter: an erased EEPROM reads 0xFFFF, which counts as 0 and is written back as 1.
    EXPECT_EQ(rig.Programmer.Counter, 1);
    EXPECT_EQ(eeprom[eeprom.size() - 2], 1);
    EXPECT_EQ(eeprom[eeprom.size() - 1], 0);
    EXPECT_EQ(rig.Target->IgnoredWhileBusy, 0);
    EXPECT_TRUE(std::all_of(rig.Host.Bars.begin(), rig.Host.Bars.end(), [](int b) { return b >= 0 && b <= 100; }));
    EXPECT_EQ(rig.Host.Closed, 1);
}

INSTANTIATE_TEST_SUITE_P(Chips, ProgramChipTest,
                         testing::Combine(testing::Values(TChipCase{"AT90S2313", 300, 20}, TChipCase{"AT90S8515", 130, 3},
                                         TChipCase{"AT90S1200", 512, 62}, TChipCase{"ATtiny12", 40, 5},
                                         TChipCase{"ATtiny15", 40, 5}, TChipCase{"ATMega163", 150, 10},
                                         TChipCase{"ATMega161", 70, 1}, TChipCase{"ATMega323", 65, 1},
                                         TChipCase{"ATMega128", 300, 200}, TChipCase{"ATMega103", 129, 1},
                                         TChipCase{"ATMega603", 1, 0}, TChipCase{"AT90S2333", 10, 1},
                                         TChipCase{"AT90S2323", 10, 1}, TChipCase{"AT90S2343", 10, 1},
                                         TChipCase{"AT90S4414", 10, 1}, TChipCase{"AT90S4433", 10, 1},
                                         TChipCase{"AT90S4434", 10, 1}, TChipCase{"AT90S8535", 10, 1},
                                         TChipCase{"ATtiny22", 10, 1}),
                                          testing::Values(TSimSpeed::Typical, TSimSpeed::Slow, TSimSpeed::Fast,
                                                          TSimSpeed::Random)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Chip) + "_" + SpeedName(std::get<1>(info.param));
                         });

// Only the bytes the image gives are written and verified: over a programmed chip without an
// erase, the gaps keep what the chip held, a word of which one byte is given keeps 0xFF in the
// other, and the EEPROM bytes before the given ones are not touched.
TEST(ProgrammerTest, WritesOnlyTheBytesTheImageGives) {
    for (const char* chip : {"AT90S8515", "ATMega128"}) {
        TProgrammerRig rig(chip);
        std::fill_n(rig.Target->Flash.begin(), 128, 0x1111);
        std::fill_n(rig.Target->EEPROM.begin(), 100, 0x22);
        rig.Programmer.Choices.ChipErase = false;
        rig.Programmer.Options.EnableCounter = false;
        rig.SetImage(2081, 110);
        TProgramImage& image = rig.Programmer.Image;
        image.FlashDefined.assign(2 * 2081, 0);
        std::fill(image.FlashDefined.begin() + 2 * 2048, image.FlashDefined.end() - 1, 1);
        image.EEPROMDefined.assign(110, 0);
        std::fill(image.EEPROMDefined.begin() + 100, image.EEPROMDefined.end(), 1);
        ASSERT_TRUE(rig.Run()) << chip << testing::PrintToString(rig.Host.Errors);
        const std::vector<uint16_t>& flash = rig.Target->Flash;
        EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 128, [](uint16_t w) { return w == 0x1111; })) << chip;
        EXPECT_TRUE(std::all_of(flash.begin() + 128, flash.begin() + 2048, [](uint16_t w) { return w == 0xFFFF; })) << chip;
        EXPECT_TRUE(std::equal(flash.begin() + 2048, flash.begin() + 2080, image.Words.begin() + 2048)) << chip;
        EXPECT_EQ(flash[2080], 0xFF00 | (image.Words[2080] & 0xFF)) << chip;
        const std::vector<uint8_t>& eeprom = rig.Target->EEPROM;
        EXPECT_TRUE(std::all_of(eeprom.begin(), eeprom.begin() + 100, [](uint8_t b) { return b == 0x22; })) << chip;
        EXPECT_TRUE(std::equal(eeprom.begin() + 100, eeprom.begin() + 110, image.EEPROM.begin() + 100)) << chip;
        const auto count = [&rig](uint8_t instruction) {
            return std::count_if(rig.Target->Log.begin(), rig.Target->Log.end(),
                                 [instruction](const auto& f) { return f[0] == instruction; });
        };
        EXPECT_EQ(count(0xC0), 10) << chip;
        if (rig.Chip.ProgrammerMode == 0) {
            EXPECT_EQ(count(0x40) + count(0x48), std::count_if(image.Words.begin() + 2048, image.Words.end() - 1,
                                                                [](uint16_t w) { return (w & 0xFF) != 0xFF; }) +
                                                      std::count_if(image.Words.begin() + 2048, image.Words.end() - 1,
                                                                    [](uint16_t w) { return (w >> 8) != 0xFF; }) +
                                                      ((image.Words[2080] & 0xFF) != 0xFF ? 1 : 0))
                << chip;
        } else {
            EXPECT_EQ(count(0x4C), 1) << chip;
            EXPECT_EQ(count(0x40) + count(0x48), 2 * 33) << chip;
        }
    }
}

// Data polling ends when the chip is ready: a fast chip is written in a fraction of a slow
// one's time, while the bytes a busy chip's reads give (0x7F on this one, and 0xFF) wait
// the datasheet's longest time whatever the chip.
TEST(ProgrammerTest, PollingWaitsOnlyAsLongAsTheChipIsBusy) {
    const auto nanoseconds = [](TSimSpeed speed, uint16_t word) {
        TSimKnobs knobs;
        knobs.Speed = speed;
        TProgrammerRig rig("AT90S8515", knobs);
        rig.Programmer.Options.EnableCounter = false;
        rig.Programmer.Choices.ChipErase = false;
        rig.SetImage(64, 0);
        std::fill(rig.Programmer.Image.Words.begin(), rig.Programmer.Image.Words.end(), word);
        EXPECT_TRUE(rig.Run()) << testing::PrintToString(rig.Host.Errors);
        EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
        EXPECT_EQ(rig.Target->IgnoredWhileBusy, 0);
        return rig.Clock.NowNs();
    };
    const int64_t fast = nanoseconds(TSimSpeed::Fast, 0x1234), slow = nanoseconds(TSimSpeed::Slow, 0x1234);
    const int64_t longest = int64_t{128} * DeviceTimes(0x0193).Flash.MaxUs * 1000;
    EXPECT_LT(fast, slow / 3);
    EXPECT_GT(slow, longest);
    EXPECT_LT(slow, longest * 5 / 4);
    EXPECT_GT(nanoseconds(TSimSpeed::Fast, 0x7F7F), longest);
}

TEST(ProgrammerTest, TheCounterCountsEveryRun) {
    TProgrammerRig rig("ATMega163");
    rig.SetImage(10, 0);
    ASSERT_TRUE(rig.Run());
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.Programmer.Counter, 2);
    EXPECT_EQ(rig.Target->EEPROM[510], 2);
}

TEST(ProgrammerTest, TheCounterTravelsWithTheProjectSettings) {
    const auto file = FreshTestFolder() / "main.ini";
    TProgrammerRig rig("ATMega163");
    TIniFile ini(file);
    rig.Programmer.LoadCounterFromIni(ini);
    EXPECT_EQ(rig.Programmer.Counter, 0);
    rig.Programmer.Counter = 17;
    rig.Programmer.SaveCounterToIni(ini);
    EXPECT_NE(ini.Text().find("[Programmer options]\r\nCounter=17"), std::string::npos) << ini.Text();
    ini.UpdateFile();
    rig.Programmer.Counter = 0;
    rig.Programmer.LoadCounterFromIni(TIniFile(file));
    EXPECT_EQ(rig.Programmer.Counter, 17);
}

TEST(ProgrammerTest, TheCounterReservesTheLastTwoEEPROMBytes) {
    TProgrammerRig rig("ATMega163");
    rig.Programmer.ReserveCounterBytes(rig.Chip);
    EXPECT_EQ(rig.Chip.Model.EEPROM.AvailableSize(), 510);
    rig.Programmer.Options.EnableCounter = false;
    rig.Programmer.ReserveCounterBytes(rig.Chip);
    EXPECT_EQ(rig.Chip.Model.EEPROM.AvailableSize(), 512);
}

TEST(ProgrammerTest, AOneWordProgramInPageModeShowsAHundredPercent) {
    TProgrammerRig rig("ATMega128");
    rig.SetImage(1, 0);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
    EXPECT_NE(std::find(rig.Host.Bars.begin(), rig.Host.Bars.end(), 100), rig.Host.Bars.end());
}

// The bars divide by the image's own last address: an empty program with EEPROM data, or a
// single word, neither divides by zero nor passes 100.
TEST(ProgrammerTest, ProgressStaysWithinTheBarForTinyImages) {
    for (const int words : {0, 1}) {
        TProgrammerRig rig("AT90S2313");
        rig.SetImage(words, 100);
        EXPECT_TRUE(rig.Run());
        EXPECT_TRUE(std::all_of(rig.Host.Bars.begin(), rig.Host.Bars.end(), [](int b) { return b >= 0 && b <= 100; }));
        EXPECT_EQ(rig.Target->EEPROM[99], rig.Programmer.Image.EEPROM[99]);
    }
}

TEST(ProgrammerTest, ModesOtherThanZeroToTwoAreRefusedAtStart) {
    TProgrammerRig rig("ATMega128");
    rig.Chip.ProgrammerMode = 3;
    rig.Programmer.SetChip(rig.Chip);
    rig.SetImage(10, 0);
    EXPECT_FALSE(rig.Run());
    ASSERT_EQ(rig.Host.Errors.size(), 1u);
    EXPECT_EQ(rig.Host.Errors[0], "The chip file gives an unknown programming mode");
    EXPECT_TRUE(rig.Target->Log.empty());
}

// ---------------------------------------------------------------- the cable and the target

TEST(ProgrammerTest, AnInvertingAdapterNeedsInvertedSignals) {
    TSimKnobs knobs;
    knobs.InvertingAdapter = true;
    TProgrammerRig plain("AT90S2313", knobs);
    plain.SetImage(20, 2);
    EXPECT_FALSE(plain.Run());
    TProgrammerRig inverted("AT90S2313", knobs);
    inverted.SetImage(20, 2);
    inverted.Programmer.Options.InvertedSignals = true;
    EXPECT_TRUE(inverted.Run());
    EXPECT_EQ(inverted.FlashPrefix(), inverted.Programmer.Image.Words);
}

TEST(ProgrammerTest, ASlowTargetNeedsLowerSpeed) {
    TSimKnobs knobs;
    knobs.TargetClockHz = 1'000'000;
    struct TCase {
        bool LowerSpeed;
        bool Works;
    };
    for (const TCase c : {TCase{false, false}, TCase{true, true}}) {
        TProgrammerRig rig("ATMega163", knobs);
        rig.Programmer.Options.ExchangeVerification = false;
        rig.Programmer.Options.LowerSpeed = c.LowerSpeed;
        rig.SetImage(5, 1);
        EXPECT_EQ(rig.Run(), c.Works) << c.LowerSpeed;
        if (!c.Works) EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"Can not enable programming"});
        else EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
    }
}

TEST(ProgrammerTest, ALostEdgeIsResynchronisedWithAnSCKPulse) {
    for (const int missed : {1, 3, 8, 17, 31}) {
        TSimKnobs knobs;
        knobs.MissedEdgesAfterReset = missed;
        TProgrammerRig rig("AT90S8515", knobs);
        rig.SetImage(20, 2);
        EXPECT_TRUE(rig.Run()) << missed << testing::PrintToString(rig.Host.Errors);
    }
}

TEST(ProgrammerTest, NoChipFailsAfterThirtyTwoEnableAttemptsInTheCurrentLanguage) {
    for (const char language : {'E', 'R'}) {
        TSimKnobs knobs;
        knobs.NoChip = true;
        TProgrammerRig rig("ATMega128", knobs);
        rig.Programmer.SetLanguage(language);
        rig.SetImage(10, 0);
        EXPECT_FALSE(rig.Run());
        ASSERT_EQ(rig.Host.Errors.size(), 1u);
        EXPECT_EQ(CodePage::ToUtf8(rig.Host.Errors[0]),
                  language == 'E' ? "Can not enable programming" : "Невозможно инициализировать программирование");
        // Each attempt is one instruction and the resynchronising pulse.
        EXPECT_EQ(rig.Target->Edges, 32 * 33);
        EXPECT_EQ(rig.Target->Log.front(), (std::array<uint8_t, 4>{0xAC, 0x53, 0x00, 0x00}));
    }
}

TEST(ProgrammerTest, TheSignatureMustBeTheSelectedChips) {
    TSimKnobs knobs;
    knobs.Signature = std::array<uint8_t, 3>{0x1E, 0x94, 0x02};
    TProgrammerRig wrong("ATMega128", knobs);
    wrong.SetImage(5, 0);
    EXPECT_FALSE(wrong.Run());
    EXPECT_EQ(wrong.Host.Errors,
              std::vector<std::string>{"Connected Chip ( ATmega163 )is equalate to selected type\r\n(Code= 0294 )"});
    TProgrammerRig right("ATMega163", knobs);
    right.SetImage(5, 0);
    EXPECT_TRUE(right.Run());

    knobs.Signature = std::array<uint8_t, 3>{0x1F, 0x94, 0x02};
    TProgrammerRig maker("ATMega163", knobs);
    EXPECT_FALSE(maker.Run());
    EXPECT_EQ(maker.Host.Errors, std::vector<std::string>{"This chip is not manufactured by ATMEL"});
    knobs.Signature = std::array<uint8_t, 3>{0x1E, 0x99, 0x09};
    TProgrammerRig unknown("ATMega163", knobs);
    EXPECT_FALSE(unknown.Run());
    EXPECT_EQ(unknown.Host.Errors, std::vector<std::string>{"Unknown chip type connected"});
    // Without the check the chip is written whatever it says it is.
    TProgrammerRig unchecked("ATMega163", knobs);
    unchecked.Programmer.Choices.CheckDevice = false;
    unchecked.SetImage(5, 0);
    EXPECT_TRUE(unchecked.Run());
}

TEST(ProgrammerTest, ExchangeVerificationFaultsAreCountedAndTheRunRecovers) {
    TSimKnobs knobs;
    knobs.WrongReadEvery = 5000;
    TProgrammerRig rig("AT90S2313", knobs);
    rig.SetImage(100, 10);
    EXPECT_TRUE(rig.Run()) << testing::PrintToString(rig.Host.Errors);
    EXPECT_GT(rig.Programmer.PortErrors(), 0);
    EXPECT_EQ(rig.Host.PortErrorText, "NE=" + std::to_string(rig.Programmer.PortErrors()));
    EXPECT_EQ(rig.FlashPrefix(), rig.Programmer.Image.Words);
}

TEST(ProgrammerTest, APortThatAlwaysReadsBackWrongEndsTheRun) {
    TSimKnobs knobs;
    knobs.WrongReadEvery = 1;
    TProgrammerRig rig("AT90S2313", knobs);
    rig.SetImage(10, 0);
    EXPECT_FALSE(rig.Run());
    EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"Port verifying error in ResetLPT"});
}

TEST(ProgrammerTest, AFlashCellThatDoesNotTakeItsValueIsReported) {
    struct TCase {
        const char* Chip;
        const char* Text;
    };
    for (const TCase c : {TCase{"AT90S2313", "Can not write byte(0): FF to program memory\r\nat address: 0002."
                                             "\r\nReaded value: FE"},
                          TCase{"ATMega163", "Can not write to program memory at address: 2\r\nWord to wtite: "
                                             "FFFF. Readed Word: FFFE"}}) {
        TSimKnobs knobs;
        knobs.StuckWord = 2;
        TProgrammerRig rig(c.Chip, knobs);
        rig.SetImage(4, 0);
        rig.Programmer.Image.Words[2] = 0xFFFF;
        rig.Programmer.Image.Words[3] = 0x1234;
        EXPECT_FALSE(rig.Run());
        ASSERT_FALSE(rig.Host.Errors.empty()) << c.Chip;
        EXPECT_EQ(rig.Host.Errors.back(), c.Text) << c.Chip;
    }
}

// ---------------------------------------------------------------- the user

TEST(ProgrammerTest, CancelAsksAndNoGoesOnButTheCallerStops) {
    struct TCase {
        bool Ok;
        bool Written;
    };
    for (const TCase c : {TCase{false, true}, TCase{true, false}}) {
        TProgrammerRig rig("ATMega128");
        rig.SetImage(600, 0);
        rig.Host.ConfirmAnswer = c.Ok;
        bool clicked = false;
        rig.Host.OnProcessMessages = [&] {
            if (!clicked) rig.Programmer.Cancel();
            clicked = true;
        };
        EXPECT_FALSE(rig.Run());
        EXPECT_EQ(rig.Host.Questions, std::vector<std::string>{"Cancel process?"});
        EXPECT_EQ(rig.FlashPrefix() == rig.Programmer.Image.Words, c.Written);
        EXPECT_EQ(rig.Host.Closed, 1);
    }
}

TEST(ProgrammerTest, CancelWhileIdleClosesAndSkipGoesOn) {
    TProgrammerRig rig("ATMega128");
    rig.Programmer.Show();
    rig.Programmer.Cancel();
    EXPECT_EQ(rig.Host.Closed, 1);
    EXPECT_FALSE(rig.Programmer.GoOn());
    rig.Programmer.Show();
    rig.Programmer.Skip();
    EXPECT_EQ(rig.Host.Closed, 2);
    EXPECT_TRUE(rig.Programmer.GoOn());
    EXPECT_TRUE(rig.Target->Log.empty());
}

// A port that fails like a parallel port taken away in the middle of a run.
class TFailingPort final : public IPortIO {
public:
    explicit TFailingPort(IPortIO& inner, int after) : inner_(inner), left_(after) {}
    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override {}
    void Release() override {}
    void WriteData(uint8_t value) override { Tick(), inner_.WriteData(value); }
    uint8_t ReadData() override { return Tick(), inner_.ReadData(); }
    uint8_t ReadStatus() override { return Tick(), inner_.ReadStatus(); }

private:
    void Tick() {
        if (--left_ < 0) throw EPortFailure("/dev/parport0: Input/output error");
    }
    IPortIO& inner_;
    int left_;
};

TEST(ProgrammerTest, APortFailureEndsTheRunNamingTheSystemError) {
    TProgrammerRig rig("ATMega128");
    TFailingPort port(*rig.Target, 100000);
    TLPT lpt(port);
    TProgrammer programmer(lpt, rig.Clock, rig.Host, rig.Messages);
    programmer.SetChip(rig.Chip);
    programmer.Image = rig.Programmer.Image;
    programmer.Show();
    programmer.Start();
    EXPECT_FALSE(programmer.GoOn());
    EXPECT_EQ(rig.Host.Errors, std::vector<std::string>{"/dev/parport0: Input/output error"});
}

TEST(ProgrammerTest, TheConnectionPageListsTheChipsPins) {
    TProgrammerRig rig("ATMega128");
    const auto lines = rig.Programmer.ConnectionTexts(false);
    EXPECT_EQ(lines[0], "2 (Reset)\t\t- RESET");
    EXPECT_EQ(lines[1], "3 (Instr In)\t\t- 2 (PDI)");
    EXPECT_EQ(lines[2], "4 (Clock In)\t\t- 11 (SCK)");
    EXPECT_EQ(lines[3], "10 (Data Out)\t\t- 3 (PDO)");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "18..25 (Common)\t- GND");
    EXPECT_EQ(rig.Programmer.ConnectionTexts(true)[4], "11 (Clock Out)\t\t- 10 (PB0)");
}

TEST(ProgrammerTest, ResetPulseReleasesTheChip) {
    TProgrammerRig rig("ATMega128");
    rig.Programmer.ResetPulse();
    EXPECT_EQ(rig.Target->ReadData(), 0xFF);
    rig.Programmer.Options.InvertedSignals = true;
    rig.Programmer.ResetPulse();
    EXPECT_EQ(rig.Target->ReadData(), 0xF8);
}

} // namespace
} // namespace zk::test
