// The EEPROM control, watchdog, SPI, USART and process-time windows on real chips, driven
// as a user would.
#include "tests/zentrik/simulator/AvrPrograms.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgEEPROMForm.h"
#include "zentrik/simulator/ui/DbgProcessTimeForm.h"
#include "zentrik/simulator/ui/DbgSPIForm.h"
#include "zentrik/simulator/ui/DbgUSARTForm.h"
#include "zentrik/simulator/ui/DbgWDTForm.h"
#include "zentrik/simulator/ui/IntegerEditorForm.h"
#include "zentrik/simulator/ui/ListForm.h"
#include "zentrik/simulator/ui/ValueDialogs.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zk {
namespace {

// A simulation of one chip with its peripheral models, the value dialogs and a debug
// View menu with its groups: the windows under test are added to it.
class THost {
public:
    explicit THost(const std::string& chip, bool onChip = false) : dialogs_(ui_, scanner_) {
        test::LoadTestChip(loaded_, {}, chip);
        debug_ = std::make_unique<TDebug>(loaded_, host_);
        Models = std::make_unique<TDbgPeripherals>(loaded_, *debug_);
        View = new QMenu(&main_);
        context_.MainWindow = &main_;
        context_.ViewMenu = View;
        for (QMenu*& group : context_.Groups) group = View->addMenu(QStringLiteral("group"));
        context_.Dialogs = &dialogs_;
        context_.Debug = debug_.get();
        context_.OnChip = [onChip] { return onChip; };
    }
    ~THost() {
        for (TCustomDbgForm* window : windows_) delete window;
    }

    template <class Form, class... Models>
    Form& Add(TDbgSlot slot, Models&... models) {
        auto* window = new Form(context_, models...);
        windows_.push_back(window);
        debug_->Attach(slot, *window);
        return *window;
    }

    // The USART windows and their menu items, attached as the program attaches them.
    TDbgUSARTForms& AddUSARTs() {
        usarts_ = std::make_unique<TDbgUSARTForms>(context_, Models->USARTs, Models->Pins);
        for (TDbgUSARTForm* form : usarts_->Forms) {
            windows_.push_back(form);
            debug_->Attach(TDbgSlot::USARTs, *form);
        }
        debug_->Attach(TDbgSlot::USARTs, *usarts_);
        return *usarts_;
    }
    // Every program word a NOP.
    void Nops() {
        std::fill(Chip().Pgm.Words.begin(), Chip().Pgm.Words.end(), 0);
        Chip().Pgm.Highest = static_cast<int32_t>(Chip().Pgm.Words.size()) - 1;
    }

    TDebug& Debug() { return *debug_; }
    TWComponents& Chip() { return loaded_.Model; }
    const TCustomComponents& Descriptors() { return loaded_.Components; }
    TValueDialogs& Dialogs() { return dialogs_; }

    test::TScriptedUi Ui;
    std::unique_ptr<TDbgPeripherals> Models;
    QMenu* View;

private:
    test::TScriptedUi& ui_ = Ui;
    TXStr scanner_;
    TValueDialogs dialogs_;
    TChip loaded_;
    IDebugHost host_;
    std::unique_ptr<TDebug> debug_;
    QWidget main_;
    TDbgFormContext context_;
    std::vector<TCustomDbgForm*> windows_;
    std::unique_ptr<TDbgUSARTForms> usarts_;
};

// Every data address's write hook counts, and the bytes are kept to compare: a view
// update must write nothing, through a hook or directly.
class TWriteCounter {
public:
    explicit TWriteCounter(TSRAM& sram) : sram_(sram), hooks_(sram.WriteActions), bytes_(sram.Values) {
        for (TWriteAction& action : sram.WriteActions)
            action = {[](void* counter, uint8_t) { ++static_cast<TWriteCounter*>(counter)->Writes; }, this};
    }
    ~TWriteCounter() { sram_.WriteActions = hooks_; }
    bool BytesKept() const { return sram_.Values == bytes_; }

    int Writes = 0;

private:
    TSRAM& sram_;
    std::vector<TWriteAction> hooks_;
    std::vector<uint8_t> bytes_;
};

class ControlAndSerialWindows : public testing::Test {
protected:
    ControlAndSerialWindows() { messages_.Sink = &sink_; }

    // Types Text into the editor that Label opens and presses Enter.
    static void Edit(THost& host, TIntegerLabel& label, const QString& text) {
        TIntegerEditorForm& e = host.Dialogs().Editor();
        QTimer::singleShot(0, &e, [&e, text] {
            e.Edit->clear();
            QTest::keyClicks(e.Edit, text);
            e.EnterButton->click();
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }
    // Moves the chooser that Label opens Steps items down (up when negative) and takes
    // the item.
    static void Choose(THost& host, TListLabel& label, int steps) {
        TListForm& chooser = host.Dialogs().Chooser();
        QTimer::singleShot(0, &chooser, [&chooser, steps] {
            for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(&chooser, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(&chooser, Qt::Key_Return);
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }

    // Each box sets its bit and clears it again.
    static void ClickEach(THost& host, std::initializer_list<std::pair<QCheckBox*, int32_t>> boxes) {
        for (const auto& [box, bit] : boxes) {
            SCOPED_TRACE(box->text().toStdString());
            box->click();
            EXPECT_TRUE(host.Chip().GetIOBit(bit));
            box->click();
            EXPECT_FALSE(host.Chip().GetIOBit(bit));
        }
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TRecordingSink sink_;
};

TEST_F(ControlAndSerialWindows, EEPROMBoxesAndLabelsWriteTheirBitsBytesAndCounts) {
    THost h("ATMega128");
    TDbgEEPROMForm& w = h.Add<TDbgEEPROMForm>(TDbgSlot::EEPROM, h.Models->EEPROM);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("EEPROM Control"));
    EXPECT_EQ(w.Section, "\\EEPROM Control");
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Control"));
    h.Debug().Start(false);
    w.show();
    h.Debug().UpdateWindows();
    const TCustomEEPROM& d = h.Descriptors().EEPROM;
    ClickEach(h, {{w.RECheckBox, d.EERE}, {w.WECheckBox, d.EEWE}, {w.MWECheckBox, d.EEMWE}, {w.RIECheckBox, d.EERIE}});
    Edit(h, *w.EEAR, QStringLiteral("123"));
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.EEARL.Address)], 0x23);
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.EEARH.Address)], 0x01);
    Edit(h, *w.EEDR, QStringLiteral("A5"));
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.EEDR.Address)], 0xA5);
    Edit(h, *w.CyclesForWrite, QStringLiteral("100"));
    EXPECT_EQ(h.Models->EEPROM.CyclesForWrite, 100);
    Edit(h, *w.WriteCountdown, QStringLiteral("7"));
    EXPECT_EQ(h.Models->EEPROM.WriteCountdown, 7);
    EXPECT_EQ(w.WriteCountdown->ValueLabel->text(), QStringLiteral("7"));
    EXPECT_EQ(w.EEAR->ValueLabel->text(), QStringLiteral("123"));

    h.Chip().SetIOBit(d.EEWE, true);
    TWriteCounter counter(h.Chip().SRAM);
    w.UpdateView();
    EXPECT_EQ(counter.Writes, 0);
    EXPECT_TRUE(counter.BytesKept());
    EXPECT_TRUE(w.WECheckBox->isChecked());
}

TEST_F(ControlAndSerialWindows, EEPROMWindowShrinksWithoutTheBoxesTheChipLacks) {
    THost mega("ATMega128");
    THost small("AT90S2313");
    TDbgEEPROMForm& big = mega.Add<TDbgEEPROMForm>(TDbgSlot::EEPROM, mega.Models->EEPROM);
    TDbgEEPROMForm& less = small.Add<TDbgEEPROMForm>(TDbgSlot::EEPROM, small.Models->EEPROM);
    for (THost* h : {&mega, &small}) h->Debug().Start(false);
    for (TDbgEEPROMForm* w : {&big, &less}) w->show();
    EXPECT_TRUE(less.MWECheckBox->isVisible());
    EXPECT_FALSE(less.RIECheckBox->isVisible());
    EXPECT_LT(less.height(), big.height());
    EXPECT_EQ(less.EEAR->Max, 127u);
}

// On the chip nothing counts cycles: the countdowns and the SPI's clock and bit counts hide.
TEST_F(ControlAndSerialWindows, OnChipDebuggingHidesTheCycleCounts) {
    for (const bool onChip : {false, true}) {
        SCOPED_TRACE(onChip ? "on the chip" : "simulated");
        THost h("ATMega128", onChip);
        TDbgEEPROMForm& eeprom = h.Add<TDbgEEPROMForm>(TDbgSlot::EEPROM, h.Models->EEPROM);
        TDbgWDTForm& wdt = h.Add<TDbgWDTForm>(TDbgSlot::Watchdog, h.Models->WDT);
        TDbgSPIForm& spi = h.Add<TDbgSPIForm>(TDbgSlot::SPI, h.Models->SPI, h.Models->Pins);
        h.Debug().Start(false);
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
        THost h(c.Chip);
        TDbgWDTForm& w = h.Add<TDbgWDTForm>(TDbgSlot::Watchdog, h.Models->WDT);
        h.Debug().Start(false);
        w.show();
        EXPECT_EQ(w.WDCECheckBox->text(), QString::fromLatin1(c.Caption));
        const TCustomWDT& d = h.Descriptors().WDT;
        w.WDECheckBox->click();
        EXPECT_TRUE(h.Chip().GetIOBit(d.WDE));
        w.WDECheckBox->click();
        EXPECT_FALSE(h.Chip().GetIOBit(d.WDE));
        w.WDCECheckBox->click();
        EXPECT_TRUE(h.Chip().GetIOBit(d.ChangeEnable));

        Choose(h, *w.WDPList, 2);
        EXPECT_EQ(h.Chip().ReadBitField(d.WDP0, d.WDPCount), 2);
        EXPECT_EQ(w.WDPList->ValueLabel->text().toStdString(), TCustomWDT::PrescalerText(h.Descriptors().CPU, 2));
        Edit(h, *w.Countdown, QStringLiteral("1000"));
        EXPECT_EQ(h.Models->WDT.Countdown(), 1000);
        EXPECT_EQ(w.Countdown->Max, 268435455u);

        TWriteCounter counter(h.Chip().SRAM);
        w.UpdateView();
        EXPECT_EQ(counter.Writes, 0);
        EXPECT_TRUE(counter.BytesKept());
        EXPECT_EQ(h.Models->WDT.Countdown(), 1000);
    }
}

TEST_F(ControlAndSerialWindows, SPIControlsWriteTheirBitsAndPinsAndFollowTheTransfer) {
    THost h("ATMega128");
    TDbgSPIForm& w = h.Add<TDbgSPIForm>(TDbgSlot::SPI, h.Models->SPI, h.Models->Pins);
    h.Nops();
    h.Debug().Start(false);
    w.show();
    h.Debug().UpdateWindows();
    EXPECT_EQ(w.Section, "\\SPI");
    const TCustomSPI& d = h.Descriptors().SPI;
    ClickEach(h, {{w.SPIECheckBox, d.SPIE}, {w.SPIFCheckBox, d.SPIF}, {w.WCOLCheckBox, d.WCOL}, {w.CPOLCheckBox, d.CPOL},
                  {w.CPHACheckBox, d.CPHA}, {w.SPI2XCheckBox, d.SPI2X}});
    EXPECT_EQ(w.DD_SSCheckBox->text(), QStringLiteral("DDB0"));
    EXPECT_EQ(w.DD_MISOCheckBox->text(), QStringLiteral("DDB3"));
    Choose(h, *w.SPRList, 3);
    EXPECT_EQ(h.Chip().ReadBitField(d.SPR0, 2), 3);
    EXPECT_EQ(w.SPRList->ValueLabel->text(), QStringLiteral("CK / 128"));
    Choose(h, *w.SPRList, -3);
    Choose(h, *w.DORDLabel, 1);
    EXPECT_TRUE(h.Chip().GetIOBit(d.DORD));
    EXPECT_EQ(w.DORDLabel->ValueLabel->text(), QStringLiteral("LSB is transmitted first"));
    Choose(h, *w.DORDLabel, -1);
    EXPECT_FALSE(h.Chip().GetIOBit(d.DORD));
    Edit(h, *w.SPDR, QStringLiteral("5A"));
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.SPDR.Address)], 0x5A);

    // A master drives SCK and MOSI once the next cycle has seen its bits; idle it is stopped.
    w.SPECheckBox->click();
    Choose(h, *w.MSTRLabel, 1);
    EXPECT_TRUE(h.Chip().GetIOBit(d.MSTR));
    for (QCheckBox* dd : {w.DD_SSCheckBox, w.DD_SCKCheckBox, w.DD_MOSICheckBox}) dd->click();
    EXPECT_TRUE(h.Chip().GetIOBit(d.SCKDDR));
    h.Debug().InstructionStep();
    h.Debug().UpdateWindows();
    EXPECT_EQ(w.SCKCheckBox->text(), QStringLiteral("<< SCK"));
    EXPECT_EQ(w.MOSICheckBox->text(), QStringLiteral("<< MOSI"));
    EXPECT_EQ(w.MISOCheckBox->text(), QStringLiteral(">> MISO"));
    EXPECT_TRUE(w.StoppedLabel->isVisible());
    h.Debug().CPU().WriteData(d.SPDR.Address, 0xA5);
    h.Debug().InstructionStep();
    h.Debug().UpdateWindows();
    EXPECT_FALSE(w.StoppedLabel->isVisible());
    EXPECT_GT(h.Models->SPI.ClockCount + h.Models->SPI.BitCount, 0);
    Edit(h, *w.CurrentBit, QStringLiteral("5"));
    EXPECT_EQ(h.Models->SPI.BitCount, 5);
    Edit(h, *w.Prescaler, QStringLiteral("1"));
    EXPECT_EQ(h.Models->SPI.ClockCount, 1);

    TWriteCounter counter(h.Chip().SRAM);
    w.UpdateView();
    EXPECT_EQ(counter.Writes, 0);
    EXPECT_TRUE(counter.BytesKept());
    EXPECT_EQ(h.Models->SPI.ClockCount, 1);
}

// SS as an input pulled low makes the master a slave at once, without a cycle.
TEST_F(ControlAndSerialWindows, SPISSBoxRunsTheSSCheckAtOnce) {
    THost h("ATMega128");
    TDbgSPIForm& w = h.Add<TDbgSPIForm>(TDbgSlot::SPI, h.Models->SPI, h.Models->Pins);
    h.Debug().Start(false);
    w.show();
    const TCustomSPI& d = h.Descriptors().SPI;
    w.SSCheckBox->click();
    EXPECT_EQ(h.Models->Pins.PinLevel(d.SSPin), 1);
    w.SPECheckBox->click();
    Choose(h, *w.MSTRLabel, 1);
    EXPECT_TRUE(h.Chip().GetIOBit(d.MSTR));
    w.SSCheckBox->click();
    EXPECT_FALSE(h.Chip().GetIOBit(d.MSTR));
    EXPECT_TRUE(h.Chip().GetIOBit(d.SPIF));
    EXPECT_EQ(w.MSTRLabel->ValueLabel->text(), QStringLiteral("Slave"));
    EXPECT_TRUE(w.SPIFCheckBox->isChecked());
}

TEST_F(ControlAndSerialWindows, USARTControlsWriteTheirBitsFieldsAndRegisters) {
    THost h("ATMega128");
    TDbgUSARTForms& usarts = h.AddUSARTs();
    TDbgUSARTForm& w = *usarts.Forms[1];
    h.Debug().Start(false);
    w.show();
    h.Debug().UpdateWindows();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("USART1"));
    EXPECT_EQ(w.Section, "USART1");
    const TCustomUSART& d = h.Descriptors().USARTs.USARTs[1];
    ClickEach(h, {{w.RXENCheckBox, d.RXEN}, {w.RXCIECheckBox, d.RXCIE}, {w.RXCCheckBox, d.RXC}, {w.FECheckBox, d.FE},
                  {w.DORCheckBox, d.Overrun}, {w.UPECheckBox, d.UPE}, {w.MPCMCheckBox, d.MPCM}, {w.TXENCheckBox, d.TXEN},
                  {w.TXCIECheckBox, d.TXCIE}, {w.TXCCheckBox, d.TXC}, {w.UDRIECheckBox, d.UDRIE},
                  {w.TXB8CheckBox, d.TXB8}, {w.U2XCheckBox, d.U2X}, {w.DD_XCKCheckBox, d.XCKDDR}});
    EXPECT_TRUE(w.UDRECheckBox->isChecked());
    w.UDRECheckBox->click();
    EXPECT_FALSE(h.Chip().GetIOBit(d.UDRE));
    EXPECT_EQ(w.DD_XCKCheckBox->text(), QStringLiteral("DDD5"));

    Choose(h, *w.UCSZList, -3);   // from eight data bits to five
    EXPECT_EQ(h.Chip().ReadBitGroup(d.UCSZBits), 0u);
    EXPECT_EQ(w.UCSZList->ValueLabel->text().toStdString(), d.CharacterSizes[0].Text);
    Choose(h, *w.UPMList, 3);
    EXPECT_EQ(h.Chip().ReadBitGroup(d.UPMBits), 3u);
    for (TBoolLabel* choice : {w.UMSELLabel.get(), w.USBSLabel.get(), w.UCPOLLabel.get()}) Choose(h, *choice, 1);
    for (int32_t bit : {d.UMSEL, d.USBS, d.UCPOL}) EXPECT_TRUE(h.Chip().GetIOBit(bit));
    EXPECT_EQ(w.USBSLabel->ValueLabel->text(), QStringLiteral("2 stop bits"));

    EXPECT_EQ(w.UBRR->Max, 4095u);
    Edit(h, *w.UBRR, QStringLiteral("A5B"));
    EXPECT_EQ(h.Models->USARTs.USARTs[1]->ReadUBRR(), 0xA5B);
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.UBRRL.Address)], 0x5B);
    Edit(h, *w.RxUDR, QStringLiteral("3C"));
    EXPECT_EQ(h.Chip().SRAM.Values[static_cast<size_t>(d.UDR.Address)], 0x3C);
    Edit(h, *w.TxUDR, QStringLiteral("C3"));
    EXPECT_EQ(h.Models->USARTs.USARTs[1]->TxBuffer, 0xC3);
    Edit(h, *w.Prescaler, QStringLiteral("12"));
    EXPECT_EQ(h.Models->USARTs.USARTs[1]->BaudCount, 0x12);
    w.RXDCheckBox->click();
    EXPECT_EQ(h.Models->Pins.PinLevel(d.RXDPin), 1);

    TWriteCounter counter(h.Chip().SRAM);
    w.UpdateView();
    EXPECT_EQ(counter.Writes, 0);
    EXPECT_TRUE(counter.BytesKept());
    EXPECT_EQ(h.Models->USARTs.USARTs[1]->BaudCount, 0x12);
}

// The frame going out shows every bit, the one on TXD in brackets.
TEST_F(ControlAndSerialWindows, USARTFrameTextMarksTheBitOnTXD) {
    THost h("ATMega128");
    TDbgUSARTForm& w = *h.AddUSARTs().Forms[0];
    h.Nops();
    h.Debug().Start(false);
    w.show();
    w.TXENCheckBox->click();
    EXPECT_EQ(w.TXDCheckBox->text(), QStringLiteral("<< TXD"));
    EXPECT_EQ(w.TxFrameLabel->text(), QStringLiteral("Frame: "));
    const TCustomUSART& d = h.Descriptors().USARTs.USARTs[0];
    h.Debug().CPU().WriteData(d.UDR.Address, 0x55);   // UBRR 0: a bit every 16 cycles
    h.Debug().UpdateWindows();
    const std::string frame = "0101010101";           // start, 0x55 from bit 0, stop
    const auto marked = [&frame](size_t bit) {
        return QString::fromStdString("Frame: " + frame.substr(0, bit) + "[" + frame[bit] + "]" + frame.substr(bit + 1));
    };
    EXPECT_EQ(w.TxFrameLabel->text(), marked(0));
    for (int i = 0; i < 16 * 3; ++i) h.Debug().InstructionStep();
    ASSERT_FALSE(h.Debug().StoppedByError) << h.Debug().ErrorText;
    h.Debug().UpdateWindows();
    EXPECT_EQ(w.TxFrameLabel->text(), marked(static_cast<size_t>(h.Models->USARTs.USARTs[0]->TxBitIndex)));
    EXPECT_GE(h.Models->USARTs.USARTs[0]->TxBitIndex, 2);
    EXPECT_EQ(w.TXDCheckBox->isChecked(), frame[static_cast<size_t>(h.Models->USARTs.USARTs[0]->TxBitIndex)] == '1');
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
        THost h(c.Chip);
        TDbgUSARTForms& usarts = h.AddUSARTs();
        h.Debug().Start(false);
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
    THost h("ATMega128");
    TDbgProcessTimeForm& w = h.Add<TDbgProcessTimeForm>(TDbgSlot::ProcessTime, h.Models->ProcessTime);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Time"));
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Process Time"));
    h.Nops();
    h.Debug().Start(false);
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
    const TStopwatch& third = h.Models->ProcessTime.Stopwatches[2];
    EXPECT_TRUE(third.StopEnable);
    EXPECT_EQ(third.StopCycles, 40);
    EXPECT_TRUE(third.ClearAfterStop);
    w.hide();

    h.Debug().Run();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.TabControl->currentIndex(), 2);
    EXPECT_TRUE(w.StopLabel->isVisible());
    EXPECT_GE(w.CyclesLabel->text().toInt(), 40);
    EXPECT_EQ(w.TimeLabel->text().toStdString(), h.Models->ProcessTime.TimeText(2));
    EXPECT_TRUE(w.StopEnableCheckBox->isChecked());
    EXPECT_EQ(w.SpinEdit->value(), 40);
    h.Debug().UpdateWindows();
    EXPECT_FALSE(w.StopLabel->isVisible());

    // Clear starts the count again, and no refresh is needed for it.
    w.ClearButton->click();
    EXPECT_EQ(third.Cycles, 0);
    EXPECT_EQ(w.CyclesLabel->text(), QStringLiteral("0"));
}

TEST_F(ControlAndSerialWindows, StopwatchSpinTakesOneUpToTheLargestStopCount) {
    THost h("ATMega128");
    TDbgProcessTimeForm& w = h.Add<TDbgProcessTimeForm>(TDbgSlot::ProcessTime, h.Models->ProcessTime);
    h.Debug().Start(false);
    w.show();
    w.StopEnableCheckBox->click();
    w.SpinEdit->selectAll();
    QTest::keyClicks(w.SpinEdit, QStringLiteral("0"));
    QTest::keyClick(w.SpinEdit, Qt::Key_Return);
    EXPECT_GE(w.SpinEdit->value(), 1);
    EXPECT_GE(h.Models->ProcessTime.Stopwatches[0].StopCycles, 1);
    EXPECT_EQ(w.SpinEdit->minimum(), 1);
    EXPECT_EQ(w.SpinEdit->maximum(), 2147483647);
    w.SpinEdit->setValue(0);
    EXPECT_EQ(w.SpinEdit->value(), 1);
    EXPECT_EQ(h.Models->ProcessTime.Stopwatches[0].StopCycles, 1);
}

// "Count" 9 in the file: the four stopwatches load, the rest is ignored.
TEST_F(ControlAndSerialWindows, TimeSectionWithCountNineLoadsFourStopwatches) {
    THost h("ATMega128");
    TDbgProcessTimeForm& w = h.Add<TDbgProcessTimeForm>(TDbgSlot::ProcessTime, h.Models->ProcessTime);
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
        const TStopwatch& s = h.Models->ProcessTime.Stopwatches[static_cast<size_t>(i)];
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
