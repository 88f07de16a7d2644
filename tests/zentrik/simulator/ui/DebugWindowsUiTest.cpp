// The CPU-side debug windows on a real chip, driven as a user would.
#include "tests/zentrik/simulator/AvrPrograms.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/simulator/ui/DbgAllInterruptsForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/simulator/ui/IntegerEditorForm.h"
#include "zentrik/simulator/ui/IntegerLabel.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zk {
namespace {

// The simulation host until the application starts the simulator itself.
class DebugWindows : public testing::Test {
protected:
    explicit DebugWindows(const std::string& chip = "ATMega128") {
        messages_.Sink = &sink_;
        test::LoadTestChip(loaded_, {}, chip);
        debug_ = std::make_unique<TDebug>(loaded_, host_);
        view_ = new QMenu(&main_);
        view_->addAction(QStringLiteral("Toggle Algorithm/Data Table"));
        view_->addSeparator();
        TDbgFormContext context;
        context.MainWindow = &main_;
        context.ViewMenu = view_;
        for (QMenu*& group : context.Groups) group = view_->addMenu(QStringLiteral("group"));
        windows_ = std::make_unique<TDbgWindows>(context, *debug_, ui_, scanner_);
    }
    ~DebugWindows() override { windows_.reset(); }

    void Program(std::initializer_list<uint16_t> words) {
        int32_t at = 0;
        for (uint16_t w : words) Chip().Pgm.Words[static_cast<size_t>(at++)] = w;
        Chip().Pgm.Highest = at - 1;
    }
    TWComponents& Chip() { return loaded_.Model; }
    TDbgCPU& CPU() { return debug_->CPU(); }
    int32_t Bit(const std::string& name) {
        for (size_t i = 0; i < Chip().IOBits.size(); ++i)
            if (Chip().IOBits[i].Name == name) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no bit " << name;
        return -1;
    }
    // Types Text into the editor that Label opens and presses Enter.
    void Edit(TIntegerLabel& label, const QString& text) {
        TIntegerEditorForm& e = windows_->Dialogs().Editor();
        QTimer::singleShot(0, &e, [&e, text] {
            e.Edit->clear();
            QTest::keyClicks(e.Edit, text);
            e.EnterButton->click();
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TRecordingSink sink_;
    test::TScriptedUi ui_;
    TXStr scanner_;
    TChip loaded_;
    IDebugHost host_;
    std::unique_ptr<TDebug> debug_;
    QWidget main_;
    QMenu* view_;
    std::unique_ptr<TDbgWindows> windows_;
};

TEST_F(DebugWindows, ProcessorOpensAtTheFirstStartAfterTheToggleItem) {
    TDbgProcessorForm& p = windows_->Processor();
    EXPECT_EQ(view_->actions()[2], p.MenuItem);
    EXPECT_EQ(p.MenuItem->text(), QStringLiteral("Procesor"));
    EXPECT_EQ(p.Section, "\\Processor");
    debug_->Start(false);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.windowFlags() & Qt::Tool, Qt::Tool);
    debug_->Finish();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.Showed);
}

TEST_F(DebugWindows, SREGBoxesAndTheIBoxAgreeThroughRefresh) {
    TDbgProcessorForm& p = windows_->Processor();
    TDbgAllInterruptsForm& all = windows_->AllInterrupts();
    debug_->Start(false);
    all.show();
    debug_->UpdateWindows();
    EXPECT_FALSE(all.ICheckBox->isChecked());
    p.SREGCheckBoxes[7]->click();
    EXPECT_EQ(CPU().GetSREG(), 0x80);
    EXPECT_TRUE(all.ICheckBox->isChecked());
    p.SREGCheckBoxes[0]->click();
    all.ICheckBox->click();
    EXPECT_EQ(CPU().GetSREG(), 0x01);
    EXPECT_FALSE(p.SREGCheckBoxes[7]->isChecked());
    EXPECT_TRUE(p.SREGCheckBoxes[0]->isChecked());
}

TEST_F(DebugWindows, StackLimitEditedInTheWindowStopsTheNextPush) {
    Program({0x930F, 0x930F, 0x0000});  // PUSH r16, PUSH r16, NOP
    TDbgProcessorForm& p = windows_->Processor();
    debug_->Start(false);
    Edit(*p.SPLimit, QStringLiteral("60"));
    Edit(*p.SP, QStringLiteral("61"));
    EXPECT_EQ(CPU().SPLimit, 0x60u);
    EXPECT_EQ(CPU().GetSP(), 0x61);
    debug_->InstructionStep();
    EXPECT_FALSE(debug_->StoppedByError);
    debug_->UpdateWindows();
    EXPECT_EQ(p.SPLabel->text(), QStringLiteral("0060"));
    debug_->InstructionStep();
    EXPECT_TRUE(debug_->StoppedByError);
    const TMessageContext& m = messages_;
    EXPECT_NE(debug_->ErrorText.find(m.AVRMessages.Messages(103)), std::string::npos) << debug_->ErrorText;
    EXPECT_EQ(debug_->ErrorText.rfind(m.AVRMessages.Messages(102), 0), 0u) << debug_->ErrorText;
}

TEST_F(DebugWindows, RowsAreRebuiltAtEveryBindAndEditWriteBothBits) {
    TDbgAllInterruptsForm& all = windows_->AllInterrupts();
    debug_->Start(false);
    const size_t rows = std::count_if(all.FlagBoxes.begin(), all.FlagBoxes.end(), [](QCheckBox* b) { return b; });
    EXPECT_EQ(rows, Chip().Interrupts.size() - 0);
    debug_->Start(false);
    EXPECT_EQ(std::count_if(all.FlagBoxes.begin(), all.FlagBoxes.end(), [](QCheckBox* b) { return b; }),
              static_cast<long>(rows));
    all.show();
    size_t timer0 = 0;
    while (Chip().Interrupts[timer0].Name != "TOIE0") ++timer0;
    all.FlagBoxes[timer0]->click();
    EXPECT_TRUE(Chip().GetIOBit(Bit("TOV0")));
    EXPECT_FALSE(Chip().GetIOBit(Bit("TOIE0")));
    all.EnableBoxes[timer0]->click();
    EXPECT_TRUE(Chip().GetIOBit(Bit("TOIE0")));
    EXPECT_LT(all.FlagBoxes[timer0]->y(), all.height());
    EXPECT_GE(all.height(), all.FlagBoxes.back() ? all.FlagBoxes.back()->geometry().bottom() : 0);
}

TEST_F(DebugWindows, SettingsKeepTheCodesAndAreByteCompatible) {
    TDbgProcessorForm& p = windows_->Processor();
    p.PC->DisplayCode = 2;
    p.SPLimit->DisplayCode = 0;
    p.move(30, 40);
    TIniFile ini("unused.ini");
    p.SaveToIni(ini);
    EXPECT_EQ(ini.Text(),
              "[\\Processor]\r\nLeft=30\r\nTop=40\r\nShowed=1\r\nWindowMinimized=0\r\n"
              "PC code=2\r\nSP code=3\r\nSP limit code=0\r\n");
    p.PC->DisplayCode = 3;
    ini.WriteInteger("\\Processor", "SP code", 9);
    ini.WriteBool("\\Processor", "Showed", false);
    p.LoadFromIni(ini);
    EXPECT_EQ(p.PC->DisplayCode, 2);
    EXPECT_EQ(p.SP->DisplayCode, 3);
    EXPECT_EQ(p.SPLimit->DisplayCode, 0);
    EXPECT_FALSE(p.Showed);
}

class DebugWindows2313 : public DebugWindows {
protected:
    DebugWindows2313() : DebugWindows("AT90S2313") {}
};

TEST_F(DebugWindows2313, SPEditTouchesSPLOnly) {
    TDbgProcessorForm& p = windows_->Processor();
    debug_->Start(false);
    const int32_t spl = CPU().Binding().SPL;
    ASSERT_GE(spl, 0);
    ASSERT_EQ(CPU().Binding().SPH, -1);
    EXPECT_EQ(p.SP->Max, 255u);
    Chip().SRAM.Values[static_cast<size_t>(spl + 1)] = 0x5A;
    Edit(*p.SP, QStringLiteral("-1"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(spl)], 0xFF);
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(spl + 1)], 0x5A);
    EXPECT_EQ(p.SPLabel->text(), QStringLiteral("FF"));
}

} // namespace
} // namespace zk
