// The EEPROM control, watchdog, SPI, USART and process-time windows on real chips, driven
// as a user would.
#include "tests/zentrik/simulator/AvrPrograms.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgEEPROMForm.h"
#include "zentrik/simulator/ui/DbgSPIForm.h"
#include "zentrik/simulator/ui/DbgWDTForm.h"
#include "zentrik/simulator/ui/IntegerEditorForm.h"
#include "zentrik/simulator/ui/ListForm.h"
#include "zentrik/simulator/ui/ValueDialogs.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
    for (const auto& [box, bit] : {std::pair{w.RECheckBox, d.EERE}, std::pair{w.WECheckBox, d.EEWE},
                                   std::pair{w.MWECheckBox, d.EEMWE}, std::pair{w.RIECheckBox, d.EERIE}}) {
        SCOPED_TRACE(box->text().toStdString());
        box->click();
        EXPECT_TRUE(h.Chip().GetIOBit(bit));
        box->click();
        EXPECT_FALSE(h.Chip().GetIOBit(bit));
    }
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
    for (int32_t at = 0; at < 64; ++at) h.Chip().Pgm.Words[static_cast<size_t>(at)] = 0;  // NOPs
    h.Chip().Pgm.Highest = 63;
    h.Debug().Start(false);
    w.show();
    h.Debug().UpdateWindows();
    EXPECT_EQ(w.Section, "\\SPI");
    const TCustomSPI& d = h.Descriptors().SPI;
    for (const auto& [box, bit] : {std::pair{w.SPIECheckBox, d.SPIE}, std::pair{w.SPIFCheckBox, d.SPIF},
                                   std::pair{w.WCOLCheckBox, d.WCOL}, std::pair{w.CPOLCheckBox, d.CPOL},
                                   std::pair{w.CPHACheckBox, d.CPHA}, std::pair{w.SPI2XCheckBox, d.SPI2X}}) {
        SCOPED_TRACE(box->text().toStdString());
        box->click();
        EXPECT_TRUE(h.Chip().GetIOBit(bit));
        box->click();
        EXPECT_FALSE(h.Chip().GetIOBit(bit));
    }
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

} // namespace
} // namespace zk
