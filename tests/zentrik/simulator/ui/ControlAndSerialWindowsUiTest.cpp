// The EEPROM control, watchdog, SPI, USART and process-time windows on real chips, driven
// as a user would.
#include "tests/zentrik/simulator/ui/DbgWindowsHost.h"

#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgEEPROMForm.h"
#include "zentrik/simulator/ui/DbgProcessTimeForm.h"
#include "zentrik/simulator/ui/DbgSPIForm.h"
#include "zentrik/simulator/ui/DbgUSARTForm.h"
#include "zentrik/simulator/ui/DbgWDTForm.h"
#include "zentrik/widgets/ListForm.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zk {
namespace {

// A simulation host in its chip, with every model and window.
class ControlAndSerialWindows : public testing::Test, protected test::TDbgWindowsHost {
protected:
    void Open(const std::string& chip, bool onChip = false) {
        Clear();
        loaded_ = TChip();
        Build(chip, true);
        windows_->SetOnChip([onChip] { return onChip; });
    }
    template <class T>
    T& Window(TDbgSlot slot, size_t index = 0) {
        return static_cast<T&>(*windows_->Windows(slot).at(index));
    }
    TDebug& Debug() { return *debug_; }
    const TCustomComponents& Descriptors() { return loaded_.Components; }
    // Every program word a NOP.
    void Nops() {
        std::fill(Chip().Pgm.Words.begin(), Chip().Pgm.Words.end(), 0);
        Chip().Pgm.Highest = static_cast<int32_t>(Chip().Pgm.Words.size()) - 1;
    }
    // Moves the chooser that Label opens Steps items down (up when negative) and takes
    // the item.
    void Choose(TListLabel& label, int steps) {
        TListForm& chooser = windows_->Dialogs().Chooser();
        QTimer::singleShot(0, &chooser, [&chooser, steps] {
            for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(&chooser, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(&chooser, Qt::Key_Return);
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }
    // Each box sets its bit and clears it again.
    void ClickEach(std::initializer_list<std::pair<QCheckBox*, int32_t>> boxes) {
        for (const auto& [box, bit] : boxes) {
            SCOPED_TRACE(box->text().toStdString());
            box->click();
            EXPECT_TRUE(Chip().GetIOBit(bit));
            box->click();
            EXPECT_FALSE(Chip().GetIOBit(bit));
        }
    }
};

TEST_F(ControlAndSerialWindows, EEPROMBoxesAndLabelsWriteTheirBitsBytesAndCounts) {
    Open("ATMega128");
    TDbgEEPROMForm& w = Window<TDbgEEPROMForm>(TDbgSlot::EEPROM);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("EEPROM Control"));
    EXPECT_EQ(w.Section, "\\EEPROM Control");
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Control"));
    Debug().Start(false);
    w.show();
    Debug().UpdateWindows();
    const TCustomEEPROM& d = Descriptors().EEPROM;
    ClickEach({{w.RECheckBox, d.EERE}, {w.WECheckBox, d.EEWE}, {w.MWECheckBox, d.EEMWE}, {w.RIECheckBox, d.EERIE}});
    Edit(*w.EEAR, QStringLiteral("123"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEARL.Address)], 0x23);
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEARH.Address)], 0x01);
    Edit(*w.EEDR, QStringLiteral("A5"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEDR.Address)], 0xA5);
    Edit(*w.CyclesForWrite, QStringLiteral("100"));
    EXPECT_EQ(models_->EEPROM.CyclesForWrite, 100);
    Edit(*w.WriteCountdown, QStringLiteral("7"));
    EXPECT_EQ(models_->EEPROM.WriteCountdown, 7);
    EXPECT_EQ(w.WriteCountdown->ValueLabel->text(), QStringLiteral("7"));
    EXPECT_EQ(w.EEAR->ValueLabel->text(), QStringLiteral("123"));

    Chip().SetIOBit(d.EEWE, true);
    Debug().UpdateWindows();
    EXPECT_TRUE(w.WECheckBox->isChecked());
    // A write under way keeps EEAR, against the user's edit as against the program's.
    Edit(*w.EEAR, QStringLiteral("45"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEARL.Address)], 0x23);
    EXPECT_EQ(w.EEAR->ValueLabel->text(), QStringLiteral("123"));
    w.WECheckBox->click();
    Edit(*w.EEAR, QStringLiteral("45"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEARL.Address)], 0x45);
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.EEARH.Address)], 0x00);
}

TEST_F(ControlAndSerialWindows, EEPROMWindowShrinksWithoutTheBoxesTheChipLacks) {
    Open("ATMega128");
    Debug().Start(false);
    Window<TDbgEEPROMForm>(TDbgSlot::EEPROM).show();
    const int full = Window<TDbgEEPROMForm>(TDbgSlot::EEPROM).height();
    Open("AT90S2313");
    TDbgEEPROMForm& w = Window<TDbgEEPROMForm>(TDbgSlot::EEPROM);
    Debug().Start(false);
    w.show();
    EXPECT_TRUE(w.MWECheckBox->isVisible());
    EXPECT_FALSE(w.RIECheckBox->isVisible());
    EXPECT_LT(w.height(), full);
    EXPECT_EQ(w.EEAR->Max, 127u);
}

// On the chip nothing counts cycles: the countdowns and the SPI's clock and bit counts hide.
TEST_F(ControlAndSerialWindows, OnChipDebuggingHidesTheCycleCounts) {
    for (const bool onChip : {false, true}) {
        SCOPED_TRACE(onChip ? "on the chip" : "simulated");
        Open("ATMega128", onChip);
        TDbgEEPROMForm& eeprom = Window<TDbgEEPROMForm>(TDbgSlot::EEPROM);
        TDbgWDTForm& wdt = Window<TDbgWDTForm>(TDbgSlot::Watchdog);
        TDbgSPIForm& spi = Window<TDbgSPIForm>(TDbgSlot::SPI);
        Debug().Start(false);
        for (TCustomDbgForm* w : std::initializer_list<TCustomDbgForm*>{&eeprom, &wdt, &spi}) w->show();
        for (TIntegerLabel* counted : {eeprom.WriteCountdown.get(), eeprom.CyclesForWrite.get(), wdt.Countdown.get(),
                                       spi.Prescaler.get(), spi.CurrentBit.get()}) {
            EXPECT_EQ(counted->ValueLabel->isVisible(), !onChip) << counted->Name;
            EXPECT_EQ(counted->CaptionLabel->isVisible(), !onChip) << counted->Name;
        }
        EXPECT_TRUE(eeprom.EEDR->ValueLabel->isVisible());
        EXPECT_TRUE(spi.SPDR->ValueLabel->isVisible());
    }
}

TEST_F(ControlAndSerialWindows, WatchdogCaptionsItsChangeBitAndWritesWithoutTheSequence) {
    struct TCase {
        const char* Chip;
        const char* Caption;
    };
    for (const TCase& c : {TCase{"AT90S2313", "Turn-Off Enable"}, TCase{"ATMega163", "Turn-Off Enable"},
                           TCase{"ATMega128", "Change Enable"}}) {
        SCOPED_TRACE(c.Chip);
        Open(c.Chip);
        TDbgWDTForm& w = Window<TDbgWDTForm>(TDbgSlot::Watchdog);
        Debug().Start(false);
        w.show();
        EXPECT_EQ(w.WDCECheckBox->text(), QString::fromLatin1(c.Caption));
        const TCustomWDT& d = Descriptors().WDT;
        w.WDECheckBox->click();
        EXPECT_TRUE(Chip().GetIOBit(d.WDE));
        w.WDECheckBox->click();
        EXPECT_FALSE(Chip().GetIOBit(d.WDE));
        w.WDCECheckBox->click();
        EXPECT_TRUE(Chip().GetIOBit(d.ChangeEnable));

        Choose(*w.WDPList, 2);
        EXPECT_EQ(Chip().ReadBitField(d.WDP0, d.WDPCount), 2);
        EXPECT_EQ(w.WDPList->ValueLabel->text().toStdString(), TCustomWDT::PrescalerText(Descriptors().CPU, 2));
        Edit(*w.Countdown, QStringLiteral("1000"));
        EXPECT_EQ(models_->WDT.Countdown(), 1000);
        EXPECT_EQ(w.Countdown->Max, 268435455u);
    }
}

TEST_F(ControlAndSerialWindows, SPIControlsWriteTheirBitsAndPinsAndFollowTheTransfer) {
    Open("ATMega128");
    TDbgSPIForm& w = Window<TDbgSPIForm>(TDbgSlot::SPI);
    Nops();
    Debug().Start(false);
    w.show();
    Debug().UpdateWindows();
    EXPECT_EQ(w.Section, "\\SPI");
    const TCustomSPI& d = Descriptors().SPI;
    ClickEach({{w.SPIECheckBox, d.SPIE}, {w.SPIFCheckBox, d.SPIF}, {w.WCOLCheckBox, d.WCOL}, {w.CPOLCheckBox, d.CPOL},
                  {w.CPHACheckBox, d.CPHA}, {w.SPI2XCheckBox, d.SPI2X}});
    EXPECT_EQ(w.DD_SSCheckBox->text(), QStringLiteral("DDB0"));
    EXPECT_EQ(w.DD_MISOCheckBox->text(), QStringLiteral("DDB3"));
    Choose(*w.SPRList, 3);
    EXPECT_EQ(Chip().ReadBitField(d.SPR0, 2), 3);
    EXPECT_EQ(w.SPRList->ValueLabel->text(), QStringLiteral("CK / 128"));
    Choose(*w.SPRList, -3);
    Choose(*w.DORDLabel, 1);
    EXPECT_TRUE(Chip().GetIOBit(d.DORD));
    EXPECT_EQ(w.DORDLabel->ValueLabel->text(), QStringLiteral("LSB is transmitted first"));
    Choose(*w.DORDLabel, -1);
    EXPECT_FALSE(Chip().GetIOBit(d.DORD));
    Edit(*w.SPDR, QStringLiteral("5A"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.SPDR.Address)], 0x5A);

    // A master drives SCK and MOSI once the next cycle has seen its bits; idle it is stopped.
    w.SPECheckBox->click();
    Choose(*w.MSTRLabel, 1);
    EXPECT_TRUE(Chip().GetIOBit(d.MSTR));
    for (QCheckBox* dd : {w.DD_SSCheckBox, w.DD_SCKCheckBox, w.DD_MOSICheckBox}) dd->click();
    EXPECT_TRUE(Chip().GetIOBit(d.SCKDDR));
    Debug().InstructionStep();
    Debug().UpdateWindows();
    EXPECT_EQ(w.SCKCheckBox->text(), QStringLiteral("<< SCK"));
    EXPECT_EQ(w.MOSICheckBox->text(), QStringLiteral("<< MOSI"));
    EXPECT_EQ(w.MISOCheckBox->text(), QStringLiteral(">> MISO"));
    EXPECT_TRUE(w.StoppedLabel->isVisible());
    Debug().CPU().WriteData(d.SPDR.Address, 0xA5);
    Debug().InstructionStep();
    Debug().UpdateWindows();
    EXPECT_FALSE(w.StoppedLabel->isVisible());
    EXPECT_GT(models_->SPI.ClockCount + models_->SPI.BitCount, 0);
    Edit(*w.CurrentBit, QStringLiteral("5"));
    EXPECT_EQ(models_->SPI.BitCount, 5);
    Edit(*w.Prescaler, QStringLiteral("1"));
    EXPECT_EQ(models_->SPI.ClockCount, 1);
}

// SS as an input pulled low makes the master a slave at once, without a cycle.
TEST_F(ControlAndSerialWindows, SPISSBoxRunsTheSSCheckAtOnce) {
    Open("ATMega128");
    TDbgSPIForm& w = Window<TDbgSPIForm>(TDbgSlot::SPI);
    Debug().Start(false);
    w.show();
    const TCustomSPI& d = Descriptors().SPI;
    w.SSCheckBox->click();
    EXPECT_EQ(models_->Pins.PinLevel(d.SSPin), 1);
    w.SPECheckBox->click();
    Choose(*w.MSTRLabel, 1);
    EXPECT_TRUE(Chip().GetIOBit(d.MSTR));
    w.SSCheckBox->click();
    EXPECT_FALSE(Chip().GetIOBit(d.MSTR));
    EXPECT_TRUE(Chip().GetIOBit(d.SPIF));
    EXPECT_EQ(w.MSTRLabel->ValueLabel->text(), QStringLiteral("Slave"));
    EXPECT_TRUE(w.SPIFCheckBox->isChecked());
}

TEST_F(ControlAndSerialWindows, USARTControlsWriteTheirBitsFieldsAndRegisters) {
    Open("ATMega128");
    TDbgUSARTForms& usarts = *windows_->USARTs();
    TDbgUSARTForm& w = *usarts.Forms[1];
    Debug().Start(false);
    w.show();
    Debug().UpdateWindows();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("USART1"));
    EXPECT_EQ(w.Section, "USART1");
    const TCustomUSART& d = Descriptors().USARTs.USARTs[1];
    ClickEach({{w.RXENCheckBox, d.RXEN}, {w.RXCIECheckBox, d.RXCIE}, {w.RXCCheckBox, d.RXC}, {w.FECheckBox, d.FE},
                  {w.DORCheckBox, d.Overrun}, {w.UPECheckBox, d.UPE}, {w.MPCMCheckBox, d.MPCM}, {w.TXENCheckBox, d.TXEN},
                  {w.TXCIECheckBox, d.TXCIE}, {w.TXCCheckBox, d.TXC}, {w.UDRIECheckBox, d.UDRIE},
                  {w.TXB8CheckBox, d.TXB8}, {w.U2XCheckBox, d.U2X}, {w.DD_XCKCheckBox, d.XCKDDR}});
    EXPECT_TRUE(w.UDRECheckBox->isChecked());
    w.UDRECheckBox->click();
    EXPECT_FALSE(Chip().GetIOBit(d.UDRE));
    EXPECT_EQ(w.DD_XCKCheckBox->text(), QStringLiteral("DDD5"));

    Choose(*w.UCSZList, -3);   // from eight data bits to five
    EXPECT_EQ(Chip().ReadBitGroup(d.UCSZBits), 0u);
    EXPECT_EQ(w.UCSZList->ValueLabel->text().toStdString(), d.CharacterSizes[0].Text);
    Choose(*w.UPMList, 3);
    EXPECT_EQ(Chip().ReadBitGroup(d.UPMBits), 3u);
    for (TBoolLabel* choice : {w.UMSELLabel.get(), w.USBSLabel.get(), w.UCPOLLabel.get()}) Choose(*choice, 1);
    for (int32_t bit : {d.UMSEL, d.USBS, d.UCPOL}) EXPECT_TRUE(Chip().GetIOBit(bit));
    EXPECT_EQ(w.USBSLabel->ValueLabel->text(), QStringLiteral("2 stop bits"));

    EXPECT_EQ(w.UBRR->Max, 4095u);
    Edit(*w.UBRR, QStringLiteral("A5B"));
    EXPECT_EQ(models_->USARTs.USARTs[1]->ReadUBRR(), 0xA5B);
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.UBRRL.Address)], 0x5B);
    Edit(*w.RxUDR, QStringLiteral("3C"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(d.UDR.Address)], 0x3C);
    Edit(*w.TxUDR, QStringLiteral("C3"));
    EXPECT_EQ(models_->USARTs.USARTs[1]->TxBuffer, 0xC3);
    Edit(*w.Prescaler, QStringLiteral("12"));
    EXPECT_EQ(models_->USARTs.USARTs[1]->BaudCount, 0x12);
    w.RXDCheckBox->click();
    EXPECT_EQ(models_->Pins.PinLevel(d.RXDPin), 1);
}

// The frame going out shows every bit, the one on TXD in brackets.
TEST_F(ControlAndSerialWindows, USARTFrameTextMarksTheBitOnTXD) {
    Open("ATMega128");
    TDbgUSARTForm& w = *windows_->USARTs()->Forms[0];
    Nops();
    Debug().Start(false);
    w.show();
    w.TXENCheckBox->click();
    EXPECT_EQ(w.TXDCheckBox->text(), QStringLiteral("<< TXD"));
    EXPECT_EQ(w.TxFrameLabel->text(), QStringLiteral("Frame: "));
    const TCustomUSART& d = Descriptors().USARTs.USARTs[0];
    Debug().CPU().WriteData(d.UDR.Address, 0x55);   // UBRR 0: a bit every 16 cycles
    Debug().UpdateWindows();
    const std::string frame = "0101010101";           // start, 0x55 from bit 0, stop
    const auto marked = [&frame](size_t bit) {
        return QString::fromStdString("Frame: " + frame.substr(0, bit) + "[" + frame[bit] + "]" + frame.substr(bit + 1));
    };
    EXPECT_EQ(w.TxFrameLabel->text(), marked(0));
    for (int i = 0; i < 16 * 3; ++i) Debug().InstructionStep();
    ASSERT_FALSE(Debug().StoppedByError) << Debug().ErrorText;
    Debug().UpdateWindows();
    EXPECT_EQ(w.TxFrameLabel->text(), marked(static_cast<size_t>(models_->USARTs.USARTs[0]->TxBitIndex)));
    EXPECT_GE(models_->USARTs.USARTs[0]->TxBitIndex, 2);
    EXPECT_EQ(w.TXDCheckBox->isChecked(), frame[static_cast<size_t>(models_->USARTs.USARTs[0]->TxBitIndex)] == '1');

    // The frame coming in shows the bits received so far.
    TDbgUSART& usart = *models_->USARTs.USARTs[0];
    usart.Receiving = true;
    usart.RxFrame = 0b0110;
    usart.RxBitIndex = 3;
    Debug().UpdateWindows();
    EXPECT_EQ(w.RxFrameLabel->text(), QStringLiteral("Frame: 011"));
}

TEST_F(ControlAndSerialWindows, USARTMenuIsASubmenuForTwoAndASingleItemForOne) {
    struct TCase {
        const char* Chip;
        bool SubMenu;
        const char* Caption;
        uint64_t UBRRMax;
    };
    for (const TCase& c : {TCase{"ATMega128", true, "USARTs", 4095}, TCase{"ATMega163", false, "UART", 4095},
                           TCase{"AT90S2313", false, "UART", 255}}) {
        SCOPED_TRACE(c.Chip);
        Open(c.Chip);
        TDbgUSARTForms& usarts = *windows_->USARTs();
        Debug().Start(false);
        EXPECT_EQ(usarts.SubMenu->menuAction()->isVisible(), c.SubMenu);
        EXPECT_EQ(usarts.SingleItem->isVisible(), !c.SubMenu);
        EXPECT_EQ((c.SubMenu ? usarts.SubMenu->title() : usarts.SingleItem->text()), QString::fromLatin1(c.Caption));
        EXPECT_EQ(usarts.Forms[1]->MenuItem->isVisible(), c.SubMenu);
        if (!c.SubMenu) {
            usarts.SingleItem->trigger();
            EXPECT_TRUE(usarts.Forms[0]->isVisible());
        }
        EXPECT_EQ(usarts.Forms[0]->UBRR->Max, c.UBRRMax);
        EXPECT_EQ(usarts.Forms[0]->UMSELLabel->ValueLabel->isHidden(), std::string(c.Chip) != "ATMega128");
    }
}

TEST_F(ControlAndSerialWindows, StopwatchStopSelectsItsTabShowsStopAndBringsTheWindowUp) {
    Open("ATMega128");
    TDbgProcessTimeForm& w = Window<TDbgProcessTimeForm>(TDbgSlot::ProcessTime);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Time"));
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Process Time"));
    Nops();
    Debug().Start(false);
    w.show();
    w.TabControl->setCurrentIndex(2);
    w.StopEnableCheckBox->click();
    EXPECT_TRUE(w.SpinEdit->isEnabled());
    w.SpinEdit->selectAll();
    QTest::keyClicks(w.SpinEdit, QStringLiteral("40"));
    w.ClearAfterStopCheckBox->click();
    w.TabControl->setCurrentIndex(0);
    EXPECT_FALSE(w.StopEnableCheckBox->isChecked());
    EXPECT_FALSE(w.SpinEdit->isEnabled());
    const TStopwatch& third = models_->ProcessTime.Stopwatches[2];
    EXPECT_TRUE(third.StopEnable);
    EXPECT_EQ(third.StopCycles, 40);
    EXPECT_TRUE(third.ClearAfterStop);
    w.hide();

    Debug().Run();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.TabControl->currentIndex(), 2);
    EXPECT_TRUE(w.StopLabel->isVisible());
    EXPECT_GE(w.CyclesLabel->text().toInt(), 40);
    EXPECT_EQ(w.TimeLabel->text().toStdString(), models_->ProcessTime.TimeText(2));
    EXPECT_TRUE(w.StopEnableCheckBox->isChecked());
    EXPECT_EQ(w.SpinEdit->value(), 40);
    Debug().UpdateWindows();
    EXPECT_FALSE(w.StopLabel->isVisible());

    // Clear starts the count again, and no refresh is needed for it.
    w.ClearButton->click();
    EXPECT_EQ(third.Cycles, 0);
    EXPECT_EQ(w.CyclesLabel->text(), QStringLiteral("0"));
}

TEST_F(ControlAndSerialWindows, StopwatchSpinTakesOneUpToTheLargestStopCount) {
    Open("ATMega128");
    TDbgProcessTimeForm& w = Window<TDbgProcessTimeForm>(TDbgSlot::ProcessTime);
    Debug().Start(false);
    w.show();
    w.StopEnableCheckBox->click();
    w.SpinEdit->selectAll();
    QTest::keyClicks(w.SpinEdit, QStringLiteral("0"));
    QTest::keyClick(w.SpinEdit, Qt::Key_Return);
    EXPECT_GE(w.SpinEdit->value(), 1);
    EXPECT_GE(models_->ProcessTime.Stopwatches[0].StopCycles, 1);
    EXPECT_EQ(w.SpinEdit->minimum(), 1);
    EXPECT_EQ(w.SpinEdit->maximum(), 2147483647);
    w.SpinEdit->setValue(0);
    EXPECT_EQ(w.SpinEdit->value(), 1);
    EXPECT_EQ(models_->ProcessTime.Stopwatches[0].StopCycles, 1);
}

// "Count" 9 in the file: the four stopwatches load, the rest is ignored.
TEST_F(ControlAndSerialWindows, TimeSectionWithCountNineLoadsFourStopwatches) {
    Open("ATMega128");
    TDbgProcessTimeForm& w = Window<TDbgProcessTimeForm>(TDbgSlot::ProcessTime);
    TIniFile ini("unused.ini");
    ini.WriteInteger("\\Time", "Count", 9);
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        ini.WriteBool("\\Time", "Stop" + n, true);
        ini.WriteInteger("\\Time", "StopCycle" + n, 100 + i);
        ini.WriteBool("\\Time", "Clear" + n, i % 2 == 1);
    }
    w.LoadFromIni(ini);
    for (int i = 0; i < 4; ++i) {
        const TStopwatch& s = models_->ProcessTime.Stopwatches[static_cast<size_t>(i)];
        EXPECT_TRUE(s.StopEnable) << i;
        EXPECT_EQ(s.StopCycles, 100 + i);
        EXPECT_EQ(s.ClearAfterStop, i % 2 == 1);
    }
    EXPECT_EQ(w.SpinEdit->value(), 100);
    w.TabControl->setCurrentIndex(3);
    EXPECT_EQ(w.SpinEdit->value(), 103);
    EXPECT_TRUE(w.ClearAfterStopCheckBox->isChecked());
}

} // namespace
} // namespace zk
