#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ScriptedUi.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/sim/SimTarget.h"
#include "zentrik/hardware/ui/ProgrammerForm.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

// The main window's status panel.
struct TStatusPanel final : IStatusSink {
    std::vector<std::string> Messages;
    void Beep() override {}
    void ShowStatusMessage(const std::string& text) override { Messages.push_back(text); }
};

// The dialog on a simulated ATmega128, with a small compiled program in the chip model.
struct TFormRig {
    TVirtualClock Clock;
    TStatusPanel Status;
    TSimTarget Target;
    TChip Chip;
    TScriptedUi Ui;
    TProgrammerForm Form;

    explicit TFormRig(TSimKnobs knobs = {})
        : Target(*FindSimChip("ATmega128"), Clock, knobs), Form(Ui, Target, Clock, false) {
        EXPECT_TRUE(Chip.Load("ATMega128"));
        Form.ChipLoaded(Chip);
        Form.SetStatusSink(&Status);
        for (int i = 0; i < 10; ++i) Chip.Model.Pgm.Words[static_cast<std::size_t>(i)] = static_cast<uint16_t>(0x1100 + i);
        Chip.Model.Pgm.Highest = 9;
    }
    void ShowAndStart(bool monitor = false) {
        Form.Prepare(Chip, monitor);
        Form.show();
        QTest::mouseClick(Form.StartButton(), Qt::LeftButton);
    }
};

TEST(ProgrammerFormUi, StartProgramsTheChipAndCloses) {
    TFormRig rig;
    rig.ShowAndStart();
    EXPECT_FALSE(rig.Form.isVisible());
    EXPECT_EQ(rig.Form.result(), QDialog::Accepted);
    EXPECT_TRUE(rig.Ui.Errors.empty());
    EXPECT_EQ(rig.Target.Flash[9], 0x1109);
    EXPECT_EQ(rig.Form.CounterLabel()->text(), "1");
    EXPECT_FALSE(rig.Form.SkipButton()->isVisibleTo(&rig.Form));
    // The dialog closes; the status bar says what went into the chip.
    EXPECT_EQ(rig.Status.Messages, std::vector<std::string>{"Programmed: 20, 0, counter 1"});
}

// The pins and the chip's lines stand in two columns, whatever the width of the pin texts.
TEST(ProgrammerFormUi, TheConnectionPageLinesUpPinsAndLines) {
    TFormRig rig;
    rig.Form.Prepare(rig.Chip, true);
    rig.Form.show();
    rig.Form.Pages()->setCurrentWidget(rig.Form.ConnectPage());
    QApplication::processEvents();
    const auto& pins = rig.Form.ConnectionPins();
    const auto& lines = rig.Form.ConnectionLines();
    EXPECT_EQ(pins[0]->text(), "2 (Reset)");
    EXPECT_EQ(lines[0]->text(), "- RESET");
    EXPECT_EQ(pins[4]->text(), "11 (Clock Out)");
    EXPECT_EQ(lines[5]->text(), "- GND");
    for (std::size_t i = 1; i < pins.size(); ++i) {
        EXPECT_EQ(pins[i]->x(), pins[0]->x()) << i;
        EXPECT_EQ(lines[i]->x(), lines[0]->x()) << i;
        EXPECT_GT(lines[i]->x(), pins[i]->x() + pins[i]->fontMetrics().horizontalAdvance(pins[i]->text())) << i;
    }
    rig.Form.CancelButton()->click();
}

// The port device has its control; a change is kept for the next start.
TEST(ProgrammerFormUi, ThePortIsChosenInTheDialog) {
    UseSettingsFolder(FreshTestFolder());
    TVirtualClock clock;
    TSimTarget target(*FindSimChip("ATmega128"), clock);
    TScriptedUi ui;
    {
        TProgrammerForm form(ui, target, clock, true);
        EXPECT_EQ(form.PortEdit()->text(), "/dev/parport0");
        form.PortEdit()->setText("/dev/parport1");
    }
    EXPECT_EQ(ProgrammerPortDevice(), "/dev/parport1");
    TProgrammerForm again(ui, target, clock, true);
    EXPECT_EQ(again.PortEdit()->text(), "/dev/parport1");
}

// "Cancel process?" is an OK/No question: OK ends the run, No lets it go on; either way the
// caller does not go on.
TEST(ProgrammerFormUi, CancelDuringARunAsksAndTheCallerStops) {
    struct TCase {
        bool Ok;
        bool Programmed;
    };
    for (const TCase& c : {TCase{false, true}, TCase{true, false}}) {
        SCOPED_TRACE(c.Ok ? "OK" : "No");
        TFormRig rig;
        rig.Chip.Model.Pgm.Words[400] = 0x1300;
        rig.Chip.Model.Pgm.Highest = 400;
        rig.Ui.Ok = c.Ok;
        // Any other kind of box would be answered Cancel.
        rig.Ui.Answer = IUi::TAnswer::Cancel;
        QTimer::singleShot(0, rig.Form.CancelButton(), &QPushButton::click);
        rig.ShowAndStart();
        EXPECT_EQ(rig.Ui.Questions, std::vector<std::string>{"Cancel process?"});
        EXPECT_EQ(rig.Form.result(), QDialog::Rejected);
        // The question comes after the first page; the last word is written only when the run goes on.
        EXPECT_EQ(rig.Target.Flash[400] == 0x1300, c.Programmed);
        EXPECT_TRUE(rig.Status.Messages.empty());
    }
}

// The dialog lives as long as Zentrik: a lock chosen for one project must not be written into
// the chip of the next one because "Write lock bits" is still checked.
TEST(ProgrammerFormUi, EveryChipLoadStartsTheLockChoicesFromTheirFirstItem) {
    TFormRig rig;
    QComboBox* const boxes[] = {rig.Form.LockBitsComboBox(), rig.Form.BootLockBits0ComboBox(),
                                rig.Form.BootLockBits1ComboBox()};
    rig.Form.Prepare(rig.Chip, false);
    rig.Form.show();
    rig.Form.WriteLockBitsCheckBox()->click();
    for (QComboBox* box : boxes) box->setCurrentIndex(2);
    rig.Form.SetLanguage('R');
    for (QComboBox* box : boxes) EXPECT_EQ(box->currentIndex(), 2);
    rig.Form.CancelButton()->click();

    for (const std::string chip : {"ATMega163", "ATMega128"}) {
        SCOPED_TRACE(chip);
        for (QComboBox* box : boxes) box->setCurrentIndex(2);
        ASSERT_TRUE(rig.Chip.Load(chip));
        rig.Form.ChipLoaded(rig.Chip);
        for (QComboBox* box : boxes) EXPECT_EQ(box->currentIndex(), 0);
    }
    EXPECT_TRUE(rig.Form.WriteLockBitsCheckBox()->isChecked());
    rig.ShowAndStart();
    EXPECT_TRUE(rig.Ui.Errors.empty()) << (rig.Ui.Errors.empty() ? "" : rig.Ui.Errors[0]);
    EXPECT_EQ(rig.Target.ReadMemoryByte("lock"), 0xFF);
}

TEST(ProgrammerFormUi, SkipIsOfferedBeforeOnChipDebuggingOnly) {
    TFormRig rig;
    rig.Form.Prepare(rig.Chip, true);
    rig.Form.show();
    EXPECT_TRUE(rig.Form.SkipButton()->isVisible());
    EXPECT_EQ(rig.Form.windowTitle(), "Programming for on-chip debug");
    QTest::mouseClick(rig.Form.SkipButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.Form.isVisible());
    EXPECT_EQ(rig.Form.result(), QDialog::Accepted);
    EXPECT_TRUE(rig.Target.Log.empty());
}

TEST(ProgrammerFormUi, OpeningTheCounterAndFusePagesReadsTheChip) {
    TFormRig rig;
    rig.Form.Prepare(rig.Chip, false);
    rig.Form.show();
    rig.Form.Pages()->setCurrentIndex(4);
    EXPECT_EQ(rig.Form.CounterLabel()->text(), "0");
    rig.Form.Pages()->setCurrentIndex(2);
    ASSERT_EQ(rig.Form.FuseBoxes().size(), 18u);
    QCheckBox* m103c = rig.Form.FuseBoxes().back();
    EXPECT_EQ(m103c->text(), "M103C");
    EXPECT_FALSE(m103c->isChecked());
    EXPECT_TRUE(rig.Form.Programmer().FusesRead());
    // The box programs nothing until "Write fuse bits" is checked, which reads again.
    m103c->click();
    QTest::mouseClick(rig.Form.WriteFuseBitsCheckBox(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(m103c->isChecked());
    m103c->click();
    rig.Form.Pages()->setCurrentIndex(0);
    QTest::mouseClick(rig.Form.StartButton(), Qt::LeftButton);
    EXPECT_TRUE(rig.Ui.Errors.empty()) << (rig.Ui.Errors.empty() ? "" : rig.Ui.Errors[0]);
    EXPECT_EQ(rig.Target.ReadMemoryByte("efuse"), 0xFF);
}

// A port that reads back wrong inside every page pass: each pass counts a port error,
// and the run ends once there are too many.
TEST(ProgrammerFormUi, PortErrorsShowInTheLabelAndAreBounded) {
    TSimKnobs knobs;
    knobs.WrongReadEvery = 3000;
    TFormRig rig(knobs);
    rig.ShowAndStart();
    EXPECT_EQ(rig.Form.PortErrorLabel()->text(), "NE=51");
    EXPECT_EQ(rig.Ui.Errors, std::vector<std::string>{"Too many port errors"});
    EXPECT_EQ(rig.Form.result(), QDialog::Rejected);
}

TEST(ProgrammerFormUi, TheLanguageSwitchesEveryCaption) {
    TFormRig rig;
    rig.Form.SetLanguage('R');
    EXPECT_EQ(rig.Form.StartButton()->text(), "Старт");
    EXPECT_EQ(rig.Form.Pages()->tabText(0), "Операции");
    EXPECT_EQ(rig.Form.Pages()->tabText(4), "Счетчик");
    EXPECT_EQ(rig.Form.LockBitsComboBox()->itemText(2), "Программирование и чтение");
    rig.Form.SetLanguage('E');
    EXPECT_EQ(rig.Form.CancelButton()->text(), "Cancel");
    EXPECT_EQ(rig.Form.Pages()->tabText(1), "Lock bits");
    EXPECT_EQ(rig.Form.LockBitsComboBox()->itemText(2), "Further prodramming and verify");
}

TEST(ProgrammerFormUi, NoChipShowsTheErrorInTheCurrentLanguage) {
    TSimKnobs knobs;
    knobs.NoChip = true;
    TFormRig rig(knobs);
    rig.Form.SetLanguage('R');
    rig.ShowAndStart();
    ASSERT_EQ(rig.Ui.Errors.size(), 1u);
    EXPECT_EQ(FromCore(rig.Ui.Errors[0]), "Невозможно инициализировать программирование");
    EXPECT_EQ(rig.Form.result(), QDialog::Rejected);
}

} // namespace
} // namespace zk::test
