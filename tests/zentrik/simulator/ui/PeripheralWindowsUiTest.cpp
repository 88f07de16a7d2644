// The peripheral windows on real chips, driven as a user would.
#include "tests/zentrik/simulator/ui/DbgWindowsHost.h"

#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgACForm.h"
#include "zentrik/simulator/ui/DbgADCForm.h"
#include "zentrik/simulator/ui/DbgEIForm.h"
#include "zentrik/simulator/ui/DbgPinsForm.h"
#include "zentrik/simulator/ui/DbgPortForm.h"
#include "zentrik/simulator/ui/DbgTimerForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListForm.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zk {
namespace {

// A simulation host in its chip, with every model and window, started.
class PeripheralWindows : public testing::Test, protected test::TDbgWindowsHost {
protected:
    void Open(const std::string& chip, bool onChip = false) {
        Build(chip, true);
        windows_->SetOnChip([onChip] { return onChip; });
        debug_->Start(false);
    }
    // One step over a NOP at the program's start.
    void StepNop() {
        Chip().Pgm.Words[0] = Chip().Pgm.Words[1] = 0;
        Chip().Pgm.Highest = std::max(Chip().Pgm.Highest, 1);
        debug_->CPU().PC = 0;
        debug_->InstructionStep();
        ASSERT_FALSE(debug_->StoppedByError) << debug_->ErrorText;
        debug_->UpdateWindows();
    }
    const TCustomComponents& Descriptors() { return loaded_.Components; }
    int32_t Pin(const std::string& portBit) {
        const auto& pins = Descriptors().Pins.Pins;
        for (size_t i = 0; i < pins.size(); ++i)
            if (pins[i].PortBit == portBit) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no pin " << portBit;
        return -1;
    }
    uint8_t Byte(const TIORegisterRef& reg) { return Chip().SRAM.Values[static_cast<size_t>(reg.Address)]; }
    // The window of that caption.
    template <class T = TCustomDbgForm>
    T& Find(const QString& caption) {
        for (size_t slot = 0; slot < static_cast<size_t>(TDbgSlot::Count); ++slot)
            for (TCustomDbgForm* window : windows_->Windows(static_cast<TDbgSlot>(slot)))
                if (window->windowTitle() == caption) return dynamic_cast<T&>(*window);
        ADD_FAILURE() << "no window " << caption.toStdString();
        throw std::logic_error("no window");
    }
    // ... opened through its menu item.
    template <class T = TCustomDbgForm>
    T& Show(const QString& caption) {
        T& window = Find<T>(caption);
        window.MenuItem->trigger();
        return window;
    }
    static QCheckBox* BoxNamed(QWidget& window, const char* text) {
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            if (box->text() == QString::fromLatin1(text)) return box;
        ADD_FAILURE() << "no box " << text;
        return nullptr;
    }
    void Click(QCheckBox* box) {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    // Clicks the chooser's item Index of the list label.
    void Choose(TListLabel& label, int index) {
        TListForm& chooser = windows_->Dialogs().Chooser();
        QTimer::singleShot(0, &chooser, [&chooser, index] {
            QTest::mouseClick(chooser.ItemLabels[static_cast<size_t>(index)], Qt::LeftButton);
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }
};

// The row titles show whole, left of the boxes, and each bit number stands centred over
// the boxes of its bit, above the rows.
TEST_F(PeripheralWindows, PortRowsShowTheirTitlesWholeAndTheBitNumbersOverTheirBoxes) {
    Open("ATMega128");
    auto& port = Find<TDbgPortForm>("Port B");
    port.show();
    const auto indicator = [&port](const QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return QRect(box->mapTo(&port, r.topLeft()), r.size());
    };
    for (const TDbgPortForm::TRow& row : port.Rows) {
        const QLabel& title = *row.TitleLabel;
        SCOPED_TRACE(title.text().toStdString());
        EXPECT_GE(title.contentsRect().width(), title.fontMetrics().horizontalAdvance(title.text()));
        EXPECT_LE(title.mapTo(&port, QPoint(title.width(), 0)).x(), indicator(row.Boxes[7]).left());
        for (int bit = 0; bit < 8; ++bit) {
            const QLabel& number = *port.BitLabels[bit];
            const QRect box = indicator(row.Boxes[bit]);
            EXPECT_LE(std::abs(number.geometry().center().x() - box.center().x()), 1) << bit;
            EXPECT_LE(number.geometry().bottom(), row.Panel->geometry().top()) << bit;
        }
    }
}

// Which windows each chip offers: its menu item shows and the window opens; the others
// stay hidden, their Showed flag cleared even when the project had them open.
TEST_F(PeripheralWindows, EachChipOffersExactlyItsPeripheralWindows) {
    const char* const chips[] = {"AT90S2313", "ATMega163", "ATMega128"};
    struct TRow {
        const char* Caption;
        bool Present[3];
    };
    const TRow rows[] = {
        {"Pinouts", {true, true, true}},
        {"Port A", {false, true, true}},
        {"Port B", {true, true, true}},
        {"Port C", {false, true, true}},
        {"Port D", {true, true, true}},
        {"Port E", {false, false, true}},
        {"Port F", {false, false, true}},
        {"Port G", {false, false, true}},
        {"Timer/Counter0", {true, true, true}},
        {"Timer/Counter1", {true, true, true}},
        {"Timer/Counter2", {false, true, true}},
        {"Timer/Counter3", {false, false, true}},
        {"ADC", {false, true, true}},
        {"External Interrupts", {true, true, true}},
        {"Analog Comparator", {true, true, true}},
        {"EEPROM Control", {true, true, true}},
        {"Watch Dog Timer", {true, true, true}},
        {"SPI", {false, true, true}},
        // The first USART's item is in the USART submenu or the single item (its own test).
        {"USART1", {false, false, true}},
        {"Time", {true, true, true}},
    };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(chips[c]);
        Clear();
        loaded_ = TChip();
        Open(chips[c]);
        debug_->Finish();
        for (const TRow& row : rows) Find(QString::fromLatin1(row.Caption)).SetShowed(true);
        debug_->Start(false);
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.Caption);
            TCustomDbgForm& window = Find(QString::fromLatin1(row.Caption));
            EXPECT_EQ(window.MenuItem->isVisible(), row.Present[c]);
            EXPECT_EQ(window.Showed, row.Present[c]);
            EXPECT_EQ(window.isVisible(), row.Present[c]);
            if (!row.Present[c]) continue;
            window.hide();
            window.MenuItem->trigger();
            EXPECT_TRUE(window.isVisible());
        }
    }
}

TEST(PinCaption, NamesThePinItsDriverAndItsInputs) {
    TPinRecord pin;
    pin.Name = "13";
    pin.PortBit = "PE3";
    pin.Inputs = {"AC-", "OC3A", "", "T3"};
    pin.Output = "OC3A";
    struct TCase {
        TPinDriver Driver;
        const char* Caption;
    };
    const TCase cases[] = {
        {TPinDriver::User, "13 PE3 >>AC-/OC3A"},
        {TPinDriver::Port, "13 PE3 <<PORT >>AC-/OC3A"},
        {TPinDriver::PullUp, "13 PE3 <<Pull Up >>AC-/OC3A"},
        {TPinDriver::Analog, "13 PE3 >>AC-/OC3A"},
        // The output function is no input while its peripheral drives the pin.
        {TPinDriver::Peripheral, "13 PE3 <<OC3A >>AC-"},
    };
    for (const TCase& c : cases) EXPECT_EQ(TDbgPinsForm::PinCaption(pin, c.Driver), c.Caption);
    TPinRecord ground;
    ground.Name = "22";
    EXPECT_EQ(TDbgPinsForm::PinCaption(ground, TPinDriver::User), "22");
}

TEST_F(PeripheralWindows, PinRowsFollowTheirDriversAndAPulledUpBoxStaysWhereTheUserPutIt) {
    Open("ATMega128");
    auto& pins = Show<TDbgPinsForm>(QStringLiteral("Pinouts"));
    const int32_t minus = Pin("PE3");
    const int32_t plus = Pin("PE2");
    // The comparator's inputs have analog rows.
    EXPECT_TRUE(pins.Rows[static_cast<size_t>(minus)].AnalogCaption->isVisible());
    EXPECT_TRUE(pins.Rows[static_cast<size_t>(plus)].AnalogCaption->isVisible());
    EXPECT_FALSE(pins.Rows[static_cast<size_t>(Pin("PB0"))].AnalogCaption->isVisible());

    Chip().SetIOBit(Bit("DDE3"), true);
    Chip().SetIOBit(Bit("PORTE3"), true);
    Chip().SetIOBit(Bit("PORTE2"), true);
    debug_->Refresh();
    QCheckBox* driven = pins.Rows[static_cast<size_t>(minus)].CheckBox;
    QCheckBox* pulled = pins.Rows[static_cast<size_t>(plus)].CheckBox;
    EXPECT_TRUE(driven->text().contains(QStringLiteral("PE3 <<PORT >>AC-")));
    EXPECT_TRUE(driven->isChecked());
    EXPECT_TRUE(pulled->text().contains(QStringLiteral("PE2 <<Pull Up >>")));
    EXPECT_TRUE(pulled->isChecked());
    EXPECT_EQ(pins.Rows[static_cast<size_t>(minus)].AnalogLabel->Value, 1023);

    // A port-driven pin's box goes to the port; a pulled-up one keeps the user's level.
    Click(driven);
    EXPECT_FALSE(Chip().GetIOBit(Bit("PORTE3")));
    EXPECT_FALSE(driven->isChecked());
    Click(pulled);
    EXPECT_FALSE(pulled->isChecked());
    EXPECT_EQ(models_->Pins.PinLevel(plus), 0);
    StepNop();
    EXPECT_FALSE(pulled->isChecked());
    EXPECT_EQ(models_->Pins.PinLevel(plus), 0);
}

TEST_F(PeripheralWindows, PortBoxesAndValuesWriteTheirRegisters) {
    Open("ATMega128");
    auto& port = Show<TDbgPortForm>(QStringLiteral("Port B"));
    const TCustomPort& b = Descriptors().Ports.Ports[1];
    // Bit 7 stands at the left.
    EXPECT_LT(port.Rows[0].Boxes[7]->x(), port.Rows[0].Boxes[0]->x());
    Click(port.Rows[TDbgPortForm::PortRow].Boxes[3]);
    Click(port.Rows[TDbgPortForm::DDRRow].Boxes[3]);
    EXPECT_EQ(Byte(b.PORT), 0x08);
    EXPECT_EQ(Byte(b.DDR), 0x08);
    // A PIN box sets the bit and the pin at once; the port's pin follows at the next cycle.
    Click(port.Rows[TDbgPortForm::PinRow].Boxes[5]);
    EXPECT_EQ(Byte(b.PIN), 0x20);
    EXPECT_EQ(models_->Pins.PinLevel(Pin("PB5")), 1);
    EXPECT_TRUE(port.Rows[TDbgPortForm::PinRow].Boxes[5]->isChecked());
    StepNop();
    EXPECT_EQ(models_->Pins.PinLevel(Pin("PB3")), 1);
    EXPECT_EQ(Byte(b.PIN), 0x28);
    EXPECT_TRUE(port.Rows[TDbgPortForm::PinRow].Boxes[3]->isChecked());

    // A value goes into the byte without the register's hook.
    static int writes = 0;
    Chip().SRAM.WriteActions[static_cast<size_t>(b.PORT.Address)] = {[](void*, uint8_t) { ++writes; }, nullptr};
    TIntegerLabel& value = *port.Rows[TDbgPortForm::PortRow].Value;
    value.DisplayCode = 2;
    Edit(value, QStringLiteral("165"));
    EXPECT_EQ(Byte(b.PORT), 165);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(port.Rows[TDbgPortForm::PortRow].Boxes[0]->isChecked());
    EXPECT_FALSE(port.Rows[TDbgPortForm::PortRow].Boxes[1]->isChecked());

    Chip().SRAM.WriteActions[static_cast<size_t>(b.PORT.Address)] = {};
}

TEST_F(PeripheralWindows, TimerControlsWriteTheTimerRegisters) {
    Open("ATMega128");
    auto& timer = Show<TDbgTimerForm>(QStringLiteral("Timer/Counter1"));
    const TCustomTimer& d = Descriptors().Timers.Timers[1];
    EXPECT_EQ(timer.PageControl->count(), 5);
    timer.PageControl->setCurrentIndex(0);
    Click(BoxNamed(timer, "TOIE"));
    Click(BoxNamed(timer, "OCFB"));
    EXPECT_TRUE(Chip().GetIOBit(d.TOIE));
    EXPECT_TRUE(Chip().GetIOBit(d.OCF[1]));

    timer.PageControl->setCurrentIndex(2);
    Choose(*timer.CS, 2);
    EXPECT_EQ(Chip().ReadBitField(d.CS[0], d.CSCount), 2);
    Choose(*timer.WGM, 4);
    EXPECT_EQ(Chip().ReadBitGroup(d.ModeBits), 4u);

    timer.PageControl->setCurrentIndex(3);
    EXPECT_EQ(timer.COM[0]->CaptionLabel->text(), QStringLiteral("COM1A : "));
    EXPECT_EQ(timer.COM[2]->CaptionLabel->text(), QStringLiteral("COM1C : "));
    Choose(*timer.COM[0], 1);
    EXPECT_EQ(Chip().ReadBitGroup(d.COM[0]), 1u);
    // Mode 4 updates OCR1A at once: the label writes the register.
    Edit(*timer.Labels[TDbgTimerForm::OCRA], QStringLiteral("300"));
    EXPECT_EQ(Byte(d.OCRL[0]), 300 & 0xFF);
    EXPECT_EQ(Byte(d.OCRH[0]), 300 >> 8);
    Edit(*timer.Labels[TDbgTimerForm::TCNT], QStringLiteral("1000"));
    EXPECT_EQ(Byte(d.TCNTL) | Byte(d.TCNTH) << 8, 1000);

    timer.PageControl->setCurrentIndex(1);
    Click(timer.OCCheckBoxes[0]);
    EXPECT_EQ(models_->Timers.Timers[1]->Channels[0].OCLevel, 1);
}

TEST_F(PeripheralWindows, TimerWindowsShowWhatTheirTimerAndModeHave) {
    Open("ATMega128");
    auto& timer0 = Show<TDbgTimerForm>(QStringLiteral("Timer/Counter0"));
    auto& timer1 = Show<TDbgTimerForm>(QStringLiteral("Timer/Counter1"));
    // TEMP only on 16-bit timers, and only when asked for.
    EXPECT_FALSE(timer1.Labels[TDbgTimerForm::TEMP]->ValueLabel->isVisible());
    for (TDbgTimerForm* timer : {&timer0, &timer1}) timer->ShowTEMPMenu->trigger();
    EXPECT_FALSE(timer0.Labels[TDbgTimerForm::TEMP]->ValueLabel->isVisible());
    EXPECT_TRUE(timer1.Labels[TDbgTimerForm::TEMP]->ValueLabel->isVisible());

    // Toggling OC1A is a choice of channel A in modes 9 and 15 only.
    const TCustomTimer& d = Descriptors().Timers.Timers[1];
    const auto offers = [](const TListLabel& list) {
        return std::find(list.Texts.begin(), list.Texts.end(), "Toggle OCA on compare match") != list.Texts.end();
    };
    for (uint32_t mode : {0u, 4u, 9u, 14u, 15u}) {
        SCOPED_TRACE(mode);
        Chip().WriteBitGroup(d.ModeBits, mode);
        debug_->Refresh();
        EXPECT_EQ(offers(*timer1.COM[0]), mode == 9 || mode == 15);
        EXPECT_FALSE(offers(*timer1.COM[1]));
        EXPECT_FALSE(offers(*timer1.COM[2]));
    }

    // Buffers show with the switch, editable in the buffered modes only.
    timer1.PageControl->setCurrentIndex(3);
    timer1.ShowOCRBufMenu->trigger();
    EXPECT_TRUE(timer1.Labels[TDbgTimerForm::OCRABuf]->ValueLabel->isVisible());
    EXPECT_TRUE(timer1.Labels[TDbgTimerForm::OCRABuf]->Available);
    Chip().WriteBitGroup(d.ModeBits, 4);
    debug_->Refresh();
    EXPECT_FALSE(timer1.Labels[TDbgTimerForm::OCRABuf]->Available);
    timer1.CodesMenu->actions()[0]->trigger();
    for (TIntegerLabel* label : timer1.Labels) EXPECT_EQ(label->DisplayCode, 0);
}

TEST_F(PeripheralWindows, ClearOnCompareNamesOCRAWhereTheChipHasIt) {
    Open("ATMega163");
    auto& timer1 = Show<TDbgTimerForm>(QStringLiteral("Timer/Counter1"));
    EXPECT_EQ(timer1.CTCCheckBox->text(), QStringLiteral("Clear on Compare A"));
}

TEST_F(PeripheralWindows, ADCControlsEditTheConverter) {
    Open("ATMega128");
    auto& adc = Show<TDbgADCForm>(QStringLiteral("ADC"));
    const TCustomADC& d = Descriptors().ADC;
    EXPECT_EQ(adc.TrackBar->maximum(), 1023);
    adc.TrackBar->setValue(700);
    EXPECT_EQ(models_->ADC.Input, 700);
    EXPECT_EQ(adc.InputLabel->text(), QStringLiteral("Inp: 2BC"));
    EXPECT_EQ(adc.StateLabel->text(), QStringLiteral("First conversion"));
    // The prescaler count is for an enabled converter, the cycle for a conversion.
    EXPECT_FALSE(adc.PrescalerValue->Available);
    Click(BoxNamed(adc, "ADEN"));
    EXPECT_TRUE(Chip().GetIOBit(d.ADEN));
    EXPECT_TRUE(adc.PrescalerValue->Available);
    EXPECT_FALSE(adc.CycleValue->Available);
    Choose(*adc.ADPSList, 2);
    EXPECT_EQ(Chip().ReadBitField(d.ADPS0, d.ADPSCount), 2);
    Choose(*adc.MUXList, 3);
    EXPECT_EQ(Chip().ReadBitGroup(d.MUX), 3u);
    adc.ADCValue->DisplayCode = 2;
    Edit(*adc.ADCValue, QStringLiteral("513"));
    EXPECT_EQ(Byte(d.ADCL) | Byte(d.ADCH) << 8, 513);
}

TEST_F(PeripheralWindows, ExternalInterruptTabsEditTheirInterrupt) {
    Open("ATMega128");
    auto& ei = Show<TDbgEIForm>(QStringLiteral("External Interrupts"));
    const TCustomEI& d = Descriptors().EI;
    EXPECT_EQ(ei.TabControl->count(), 8);
    EXPECT_EQ(ei.TabControl->tabText(4), QStringLiteral("4"));
    Click(ei.INTCheckBox);
    EXPECT_TRUE(Chip().GetIOBit(d.Interrupts[0].INT));
    EXPECT_EQ(ei.PinCheckBox->text(), QStringLiteral("PD0"));
    ei.TabControl->setCurrentIndex(5);
    EXPECT_FALSE(ei.INTCheckBox->isChecked());
    EXPECT_EQ(ei.PinCheckBox->text(), QStringLiteral("PE5"));
    Choose(*ei.ISCList, 3);
    EXPECT_TRUE(Chip().GetIOBit(d.Interrupts[5].ISC0));
    EXPECT_TRUE(Chip().GetIOBit(d.Interrupts[5].ISC1));
    Click(ei.PinCheckBox);
    EXPECT_EQ(models_->Pins.PinLevel(Pin("PE5")), 1);
    EXPECT_FALSE(ei.PCIECheckBox->isVisible());
}

TEST_F(PeripheralWindows, ComparatorInputsGoToTheirPinsUnlessTheReferenceIsChosen) {
    Open("ATMega128");
    auto& ac = Show<TDbgACForm>(QStringLiteral("Analog Comparator"));
    const TcustomAC& d = Descriptors().AC;
    EXPECT_EQ(ac.PositiveTrackBar->maximum(), 1023);
    ac.PositiveTrackBar->setValue(800);
    ac.NegativeTrackBar->setValue(300);
    EXPECT_EQ(models_->Pins.GetPinAnalog(d.PlusPin), 800);
    EXPECT_EQ(models_->Pins.GetPinAnalog(d.MinusPin), 300);
    EXPECT_TRUE(BoxNamed(ac, "Output")->isChecked());
    EXPECT_EQ(ac.NegInputLabel->text(), QStringLiteral("Negative input is connected to PE3"));
    Click(ac.ACBGCheckBox);
    EXPECT_TRUE(Chip().GetIOBit(d.Bandgap));
    EXPECT_EQ(ac.PositiveTrackBar->value(), 200);
    EXPECT_EQ(ac.PositiveLabel->Value, 200);
    ac.PositiveTrackBar->setValue(100);
    EXPECT_EQ(models_->Pins.GetPinAnalog(d.PlusPin), 800);
    EXPECT_EQ(ac.PositiveTrackBar->value(), 200);
    EXPECT_FALSE(BoxNamed(ac, "Output")->isChecked());
    // With the converter off, ACME takes the negative input from the multiplexer.
    Click(ac.ACMECheckBox);
    EXPECT_EQ(ac.NegInputLabel->text(), QStringLiteral("Negative input is connected to ADC MUX"));
    Choose(*ac.ACISList, 3);
    EXPECT_EQ(Chip().ReadBitField(d.ACIS0, 2), 3);
}

// Redrawing every window reads the registers without their hooks and writes nothing but
// the comparator output it recomputes.
TEST_F(PeripheralWindows, UpdatingTheViewsWritesNoRegister) {
    Open("ATMega128");
    for (size_t slot = 0; slot < static_cast<size_t>(TDbgSlot::Count); ++slot)
        for (TCustomDbgForm* window : windows_->Windows(static_cast<TDbgSlot>(slot)))
            if (window->PeripheralPresent) window->MenuItem->trigger();
    for (auto* timer : {&Find<TDbgTimerForm>(QStringLiteral("Timer/Counter1")), &Find<TDbgTimerForm>(QStringLiteral("Timer/Counter3"))}) {
        timer->ShowOCRBufMenu->trigger();
        timer->ShowTEMPMenu->trigger();
    }
    Chip().WriteBitGroup(Descriptors().Timers.Timers[1].ModeBits, 14);
    models_->ADC.Input = 600;
    static int accesses = 0;
    TSRAM& sram = Chip().SRAM;
    for (int32_t a = 0x20; a < Chip().IORegisters.PortsOrg + Chip().IORegisters.PortsSize; ++a) {
        sram.ReadActions[static_cast<size_t>(a)] = {[](void*) -> uint8_t { return ++accesses, 0; }, nullptr};
        sram.WriteActions[static_cast<size_t>(a)] = {[](void*, uint8_t) { ++accesses; }, nullptr};
    }
    const std::vector<uint8_t> before = sram.Values;
    debug_->UpdateWindows();
    EXPECT_EQ(accesses, 0);
    std::vector<uint8_t> after = sram.Values;
    const auto& aco = Chip().IOBits[static_cast<size_t>(Descriptors().AC.ACO)];
    const auto acsr = static_cast<size_t>(aco.IOAddress + Chip().IORegisters.PortsOrg);
    after[acsr] = static_cast<uint8_t>((after[acsr] & ~(1 << aco.Bit)) | (before[acsr] & (1 << aco.Bit)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(models_->ADC.Input, 600);
}

// In on-chip debugging the counts only the simulator knows are hidden.
TEST_F(PeripheralWindows, OnChipDebuggingHidesTheSimulatorsCounts) {
    Open("ATMega128", true);
    auto& timer = Show<TDbgTimerForm>(QStringLiteral("Timer/Counter1"));
    timer.PageControl->setCurrentIndex(2);
    EXPECT_FALSE(timer.Labels[TDbgTimerForm::Prescaler]->ValueLabel->isVisible());
    EXPECT_TRUE(timer.CS->ValueLabel->isVisible());
    auto& adc = Show<TDbgADCForm>(QStringLiteral("ADC"));
    EXPECT_FALSE(adc.PrescalerValue->ValueLabel->isVisible());
    EXPECT_FALSE(adc.CycleValue->ValueLabel->isVisible());
    EXPECT_TRUE(adc.ADCValue->ValueLabel->isVisible());
}

}  // namespace
}  // namespace zk
