#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/HelpWindow.h"
#include "zentrik/app/OnChipSession.h"
#include "zentrik/app/StatusPanel.h"
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/hardware/sim/SimMonitorTarget.h"
#include "zentrik/hardware/sim/SimTarget.h"
#include "zentrik/simulator/ui/CustomDbgWatchForm.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/WObj.h"

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zk {
namespace {

namespace fs = std::filesystem;
using C = TComponent;
using test::Field;
using test::Jump;
using test::Label;
using test::TextHead;
using test::TextLine;
using test::Vertex;

// The execution point the debugger shows in the editor.
class TPointEditor final : public IAlgorithmView {
public:
    void ShowExecutionPoint(int position, bool error) override { Points.emplace_back(position, error); }
    std::vector<std::pair<int, bool>> Points;
};

// The stack at the end of the ATmega163's SRAM, timer 0 counting every cycle, three stop
// points and an endless loop: at the second stop r22 and r23 show what the first one's
// edits of r21 and of the variable Total left.
const test::TTestPage kProgram = {TextHead("SRAM:"),          TextLine("$100 Total Int8"),
                                  Vertex(),                   Field("$04->r16"),
                                  Field("r16->SPH"),          Field("$5F->r16"),
                                  Field("r16->SPL"),          Field("1->r16"),
                                  Field("r16->TCCR0"),        Field("7->r20", ObjFlag::StopPoint),
                                  Field("r21->r22"),          Field("Total->r23"),
                                  Field("r20->r24", ObjFlag::StopPoint),
                                  Field("r24->r26", ObjFlag::StopPoint),
                                  Label("End"),               Jump("End")};
constexpr int kTIFR = 0x58, kTOV0 = 1;

// The main window on a simulated ATmega163 on the parallel port: the programmer writes its
// flash, and every debugging session runs what the flash holds.
class OnChipDebugUi : public testing::Test {
protected:
    OnChipDebugUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
        const fs::path project = folder_ / "project";
        fs::create_directories(project);
        test::WritePage(project, "main.alp", kProgram);
        test::WriteFileBytes(project / "main.ini", "[Chip]\r\nType=ATMega163\r\n");
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"))
            .setValue("General/AutoLoad", QString::fromStdString((project / "main.alp").string()));
        TChipHardware hardware;
        hardware.Port = &board_;
        hardware.Clock = &clock_;
        hardware.MonitorPort = [this](const TChip& chip) {
            // The chip runs what was programmed: the erased flash after it is no program.
            const auto end = std::find_if(board_.Flash.rbegin(), board_.Flash.rend(), [](uint16_t w) { return w != 0xFFFF; });
            const auto highest = static_cast<int32_t>(board_.Flash.rend() - end) - 1;
            auto target = std::make_unique<TSimMonitorTarget>(chip.Name, board_.Flash, highest, 8000000);
            target->Debug().Chip().Model.EEPROM.Values[0x10] = 0x37;
            chip_ = &target->Debug();
            return target;
        };
        app_ = std::make_unique<TZentrikApplication>(&ui_, std::move(hardware));
        app_->Start();
        window_ = &app_->Window();
        app_->Controller().BindViews(&editor_, nullptr);
        QApplication::setActiveWindow(window_);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    // Shift+F9 with the programming dialog answered by Button once it is up (the compile
    // before it pumps events too).
    void RunOnChip(QPushButton* (TProgrammerForm::*button)() const) {
        TProgrammerForm& form = app_->ProgrammerForm();
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.isVisible()) return;
            poll.stop();
            shown = true;
            EXPECT_EQ(form.windowTitle(), "Programming for on-chip debug");
            EXPECT_TRUE(form.SkipButton()->isVisible());
            QTest::mouseClick((form.*button)(), Qt::LeftButton);
        });
        poll.start(0);
        QTest::keyClick(window_, Qt::Key_F9, Qt::ShiftModifier);
        EXPECT_TRUE(shown);
        // The shortcuts reach the main window once it is active again.
        QApplication::setActiveWindow(window_);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    bool Enabled(C component) const { return window_->Action(component)->isEnabled(); }
    TDebug& Debug() { return app_->Family().Debug(); }
    TMonitorChip& Monitor() { return app_->Family().Monitor(); }
    std::vector<uint8_t>& Data() { return app_->Chip().Model.SRAM.Values; }
    TDbgWatchList& Watches(TDbgSlot slot) { return app_->DebugWindows().Watch(slot).List; }
    // The record offset of the page's object at Index.
    int Offset(int index) {
        TPg* page = app_->DB().Page(0);
        TEObj object(&page);
        object.Reload();
        for (int i = 0; i < index; ++i) object.Next();
        return static_cast<int>(object.Offset);
    }
    // The stop at the call of stop point Index, its element shown in the editor.
    void ExpectStop(size_t index, int objectIndex) {
        ASSERT_LT(index, Monitor().BreakpointCalls.size());
        EXPECT_EQ(Debug().CPU().PC, Monitor().BreakpointCalls[index].Address);
        EXPECT_EQ(Monitor().StopElement, Offset(objectIndex));
        ASSERT_FALSE(editor_.Points.empty());
        EXPECT_EQ(editor_.Points.back(), std::make_pair(Offset(objectIndex), false));
        EXPECT_TRUE(Enabled(C::RunDebugMenu));
        EXPECT_FALSE(Enabled(C::StopDebugMenu));
        EXPECT_TRUE(Watches(TDbgSlot::SRAMWatch).Active) << "windows enabled";
    }

    fs::path folder_;
    TVirtualClock clock_;
    TSimTarget board_{*FindSimChip("ATmega163"), clock_};
    TDebug* chip_ = nullptr;   // the simulated chip of the session
    test::TScriptedUi ui_;
    TPointEditor editor_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

TEST_F(OnChipDebugUi, ProgramsTheChipThenStopsAtItsStopPointsWithItsState) {
    ASSERT_TRUE(Enabled(C::RunWithMonitorChipMenu));
    ASSERT_TRUE(Enabled(C::RunWithMonitorChipToolButton));
    RunOnChip(&TProgrammerForm::StartButton);
    ASSERT_EQ(app_->Controller().Mode, TController::kMonitor) << ui_.Errors.size();
    EXPECT_TRUE(app_->Tools().State().DebugLayout);
    const std::vector<uint16_t>& image = app_->Chip().Model.Pgm.Words;
    EXPECT_TRUE(std::equal(board_.Flash.begin(), board_.Flash.begin() + Monitor().MonitorEntry + 10, image.begin()))
        << "programmed with the image for on-chip debugging";
    ASSERT_EQ(Monitor().BreakpointCalls.size(), 3u);

    // The first stop: the registers as the program left them after a zeroed start.
    ExpectStop(0, 9);
    for (int r = 0; r < 32; ++r) EXPECT_EQ(Data()[r], r == 16 ? 1 : 0) << "r" << r;
    EXPECT_EQ(Data()[0x5F], 0) << "SREG";
    EXPECT_EQ(Data()[0x5D] + 256 * Data()[0x5E], 0x45F) << "SP";

    // Watches are read at every stop; an edit goes to the chip and the program sees it.
    Watches(TDbgSlot::SRAMWatch).Watches.push_back({"Total", 0x100});
    Watches(TDbgSlot::EEPROMWatch).Watches.push_back({"Table", 0x10});
    Debug().RefreshEvent()();
    EXPECT_EQ(app_->Chip().Model.EEPROM.Values[0x10], 0x37);
    Data()[21] = 0x42;
    Data()[0x100] = 0x99;
    TDbgWatchList& eeprom = Watches(TDbgSlot::EEPROMWatch);
    eeprom.SetElementValue(eeprom.Watches[0], 0, 0xA5);
    Debug().RefreshEvent()();
    EXPECT_EQ(Data()[21], 0x42);

    QTest::keyClick(window_, Qt::Key_F9);
    ExpectStop(1, 12);
    EXPECT_EQ(Data()[20], 7);
    EXPECT_EQ(Data()[22], 0x42);
    EXPECT_EQ(Data()[23], 0x99);
    EXPECT_EQ(chip_->Chip().Model.EEPROM.Values[0x10], 0xA5);
    EXPECT_EQ(app_->Chip().Model.EEPROM.Values[0x10], 0xA5);

    // Timer 0 has overflowed; an edit and a resume leave its flag pending.
    ASSERT_EQ(Data()[kTIFR] & kTOV0, kTOV0);
    Data()[25] = 0x11;
    Debug().RefreshEvent()();
    QTest::keyClick(window_, Qt::Key_F9);
    ExpectStop(2, 13);
    EXPECT_EQ(Data()[25], 0x11);
    EXPECT_EQ(Data()[kTIFR] & kTOV0, kTOV0);

    // The monitor never writes WDTCR: its edit is refused and the window keeps the chip's value.
    const uint8_t wdtcr = Data()[0x41];
    Data()[0x41] = static_cast<uint8_t>(wdtcr ^ 0x08);
    Debug().RefreshEvent()();
    EXPECT_EQ(window_->MessagePanel().Text().toStdString(), TMonitorChip::kWDTCRRefused);
    EXPECT_EQ(Data()[0x41], wdtcr);
    EXPECT_EQ(chip_->Chip().Model.SRAM.Values[0x41], wdtcr);

    // Reset runs from the reset vector to the first stop again.
    QTest::keyClick(window_, Qt::Key_F10);
    ExpectStop(0, 9);

    // The simulated chip stopped by an error ends the wait at once, as an error stop.
    // (The next call to the monitor lands past the program's end.)
    chip_->Chip().Model.Pgm.Highest = Monitor().MonitorEntry - 1;
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_TRUE(Monitor().LinkError);
    EXPECT_EQ(window_->MessagePanel().Text().toStdString(), chip_->ErrorText);
    EXPECT_TRUE(editor_.Points.back().second) << "an error stop";
    EXPECT_TRUE(Enabled(C::ResetDebugMenu));
}

// Without a stop point ahead the chip runs until Stop, which ends the wait with the
// windows disabled and only Reset and Close; Skip leaves the chip as it was programmed.
TEST_F(OnChipDebugUi, StopEndsTheWaitAndSkipKeepsTheChip) {
    RunOnChip(&TProgrammerForm::StartButton);
    ASSERT_EQ(app_->Controller().Mode, TController::kMonitor);
    for (int stop = 1; stop < 3; ++stop) QTest::keyClick(window_, Qt::Key_F9);
    ExpectStop(2, 13);

    bool running = false;
    QTimer::singleShot(0, window_, [&] {
        running = Enabled(C::StopDebugMenu) && !Enabled(C::RunDebugMenu) && !Enabled(C::ResetDebugMenu) &&
                  !Watches(TDbgSlot::SRAMWatch).Active &&
                  window_->MessagePanel().Text().toStdString() == TOnChipSession::kRunningText;
        QTest::keyClick(window_, Qt::Key_F2);
    });
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_TRUE(running);
    EXPECT_TRUE(window_->MessagePanel().Text().isEmpty());
    EXPECT_FALSE(Watches(TDbgSlot::SRAMWatch).Active) << "windows disabled";
    EXPECT_TRUE(Enabled(C::ResetDebugMenu));
    EXPECT_TRUE(Enabled(C::CloseDebugMenu));
    EXPECT_FALSE(Enabled(C::RunDebugMenu));
    EXPECT_FALSE(Enabled(C::StopDebugMenu));
    QTest::keyClick(window_, Qt::Key_F10);
    ExpectStop(0, 9);

    window_->Action(C::CloseDebugMenu)->trigger();
    EXPECT_EQ(app_->Controller().Mode, TController::kEditing);
    EXPECT_FALSE(app_->Tools().State().DebugLayout);

    const size_t instructions = board_.Log.size();
    const std::vector<uint16_t> flash = board_.Flash;
    RunOnChip(&TProgrammerForm::SkipButton);
    ASSERT_EQ(app_->Controller().Mode, TController::kMonitor);
    EXPECT_EQ(board_.Log.size(), instructions) << "nothing sent to the chip";
    EXPECT_EQ(board_.Flash, flash);
    ExpectStop(0, 9);

    // A stop whose monitor pushes reach the stack limit is an error stop.
    Debug().CPU().SPLimit = 0x500;
    Debug().RefreshEvent()();
    EXPECT_TRUE(Monitor().LinkError);
    char text[80];
    std::snprintf(text, sizeof text, "Stack pointer: #h%04X less than prescribed limit (#h0500)",
                  0x44B - TMonitorChip::StackBelowFrame());
    EXPECT_EQ(window_->MessagePanel().Text().toStdString(), text);
    EXPECT_EQ(editor_.Points.back(), std::make_pair(Offset(9), true));
    EXPECT_FALSE(Enabled(C::RunDebugMenu));
    EXPECT_TRUE(Enabled(C::ResetDebugMenu));
    EXPECT_TRUE(Watches(TDbgSlot::SRAMWatch).Active);
}

// Cancel in the programming dialog goes back to editing; a chip without a monitor offers
// no on-chip debugging.
// F1 in the programming dialog opens its page over it; in the session, the on-chip page.
TEST_F(OnChipDebugUi, F1OpensTheProgrammerPageThenTheOnChipPage) {
    const auto shown = [this] { return window_->Help()->Browser().source().fileName().toStdString(); };
    TProgrammerForm& form = app_->ProgrammerForm();
    std::string page;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (!form.isVisible()) return;
        poll.stop();
        QTest::keyClick(&form, Qt::Key_F1);
        if (THelpWindow* help = window_->Help()) {
            page = shown();
            EXPECT_EQ(help->windowModality(), Qt::ApplicationModal);
            help->close();
        }
        QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    });
    poll.start(0);
    QTest::keyClick(window_, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(page, "programmer.html");
    ASSERT_EQ(app_->Controller().Mode, TController::kMonitor) << ui_.Errors.size();
    QApplication::setActiveWindow(window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    QTest::keyClick(window_, Qt::Key_F1);
    EXPECT_EQ(shown(), "onchip.html");
    EXPECT_EQ(window_->Help()->windowModality(), Qt::NonModal);
}

TEST_F(OnChipDebugUi, CancelEditsAgainAndAChipWithoutAMonitorHasNoCommand) {
    RunOnChip(&TProgrammerForm::CancelButton);
    EXPECT_EQ(app_->Controller().Mode, TController::kEditing);
    EXPECT_FALSE(app_->Tools().State().DebugLayout);
    EXPECT_TRUE(board_.Log.empty());
    // The command's captions in both languages.
    const auto captions = [this] {
        return std::make_pair(window_->Action(C::RunWithMonitorChipMenu)->text().toStdString(),
                              window_->Action(C::RunWithMonitorChipToolButton)->toolTip().toStdString());
    };
    EXPECT_EQ(captions(), std::make_pair(std::string("Run on-chip debug"), std::string("Run on-chip debug")));
    app_->Family().SetLanguage('R');
    EXPECT_EQ(captions(), std::make_pair(std::string("Запуск с монитором кристалла"),
                                         std::string("Запуск с монитором кристалла")));
    app_->Family().SetLanguage('E');

    app_->Family().SetChipName("AT90S2313");
    app_->Controller().UpdateMenus();
    EXPECT_TRUE(Enabled(C::RunwithChipMenu));
    EXPECT_FALSE(Enabled(C::RunWithMonitorChipMenu));
    EXPECT_FALSE(Enabled(C::RunWithMonitorChipToolButton));
}

} // namespace
} // namespace zk
