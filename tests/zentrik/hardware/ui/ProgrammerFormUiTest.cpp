#include "tests/zentrik/workspace/ScriptedUi.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/sim/SimTarget.h"
#include "zentrik/hardware/ui/ProgrammerForm.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

// The dialog on a simulated ATmega128, with a small compiled program in the chip model.
struct TFormRig {
    TVirtualClock Clock;
    TSimTarget Target;
    TChip Chip;
    TScriptedUi Ui;
    TProgrammerForm Form;

    explicit TFormRig(TSimKnobs knobs = {})
        : Target(*FindSimChip("ATmega128"), Clock, knobs), Form(Ui, Target, Clock, false) {
        EXPECT_TRUE(Chip.Load("ATMega128"));
        Form.ChipLoaded(Chip);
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
}

TEST(ProgrammerFormUi, CancelDuringARunAsksAndTheCallerStops) {
    TFormRig rig;
    rig.Chip.Model.Pgm.Highest = 400;
    rig.Ui.Answer = IUi::TAnswer::No;
    QTimer::singleShot(0, rig.Form.CancelButton(), &QPushButton::click);
    rig.ShowAndStart();
    EXPECT_EQ(rig.Ui.Questions, std::vector<std::string>{"Cancel process?"});
    EXPECT_EQ(rig.Form.result(), QDialog::Rejected);
    EXPECT_EQ(rig.Target.Flash[9], 0x1109);   // No: the run went on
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
    knobs.WrongReadEvery = 4000;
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
