// The "Control Registers Setter" window driven as a user would: every page on six chips,
// the page changes, OK and Cancel, the stack-pointer value and the value labels.
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/chip/ADCSetter.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/EISetter.h"
#include "zentrik/chip/SPISetter.h"
#include "zentrik/chip/TimerSetter.h"
#include "zentrik/chip/USARTsSetter.h"
#include "zentrik/chip/ui/AVRSetterForm.h"
#include "zentrik/widgets/ActiveLabel.h"
#include "zentrik/widgets/ListForm.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace zk {
namespace {

// The smallest screen the window is made for, 1024x768, unless a real-window run names its
// platform (and its screen).
[[maybe_unused]] const bool kSmallScreen = [] {
    return qEnvironmentVariableIsSet("ZK_TEST_PLATFORM") ||
           qputenv("ZK_TEST_PLATFORM", "offscreen:configfile=" + QByteArray(ZK_TEST_SOURCE_DIR) + "/screen-1024x768.json");
}();

using Bytes = std::vector<uint8_t>;

// A record of N bytes with the given bytes set.
Bytes R(int n, std::initializer_list<std::pair<int, int>> set) {
    Bytes bytes(static_cast<std::size_t>(n), 0);
    for (const auto& [k, v] : set) bytes[static_cast<std::size_t>(k - 1)] = static_cast<uint8_t>(v);
    return bytes;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The pages of a chip with their window; an empty name loads no chip.
struct TBench {
    TChip Chip;
    TAVRSetterForm Model{Chip};
    test::TScriptedUi Ui;
    int OptionsShown = 0;
    std::function<void()> InOptions;   // what the user does in the project options
    TAVRSetterDialog Dialog{Model, Ui, [this] {
                                ++OptionsShown;
                                if (InOptions) InOptions();
                            }};

    explicit TBench(const std::string& chip) {
        Chip.SetLoadedHook([this] { Model.UpdateForChip(); });
        if (!chip.empty()) {
            EXPECT_TRUE(Chip.Load(chip)) << chip;
        }
    }

    // Shows the window on a setter, runs Script in it and closes it with Cancel when the
    // script left it open; true when OK stored Page and Data.
    bool Run(uint16_t& page, Bytes& data, const std::function<void()>& script) {
        QTimer::singleShot(0, &Dialog, [this, script] {
            EXPECT_TRUE(Dialog.isVisible());
            QApplication::processEvents();
            script();
            if (Dialog.isVisible()) Dialog.reject();
        });
        return Dialog.EditSetter(page, data);
    }

    // The user's choice of a tab; the page is laid out before the next click.
    void Choose(int page) {
        Dialog.Pages().tabBar()->setFocus();
        Dialog.Pages().tabBar()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // A key as the window's focused control gets it.
    void Press(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Dialog.focusWidget() ? Dialog.focusWidget() : &Dialog, &press);
    }
    QCheckBox* Box(const std::string& name) { return qobject_cast<QCheckBox*>(Dialog.Control(name)); }
    // The lines the pages make of a record, as the preview shows them.
    QString LinesOf(int page, const Bytes& data) {
        TSetterRecord record(data);
        return FromCore(Model.Setter(page)->Compile(record).Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    QString Preview() { return Dialog.Preview().text(); }
    Bytes Saved() { return Model.Setter(Model.ActivePage())->Save(Model.Buffer()).Data(); }
};

class AVRSetterFormUi : public testing::Test {
protected:
    static void TearDownTestSuite() { benches_.clear(); }

    static TBench& Bench(const std::string& chip) {
        auto& bench = benches_[chip];
        if (!bench) bench = std::make_unique<TBench>(chip);
        return *bench;
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TRecordingSink sink_;

    AVRSetterFormUi() { messages_.Sink = &sink_; }

private:
    static std::map<std::string, std::unique_ptr<TBench>> benches_;
};

std::map<std::string, std::unique_ptr<TBench>> AVRSetterFormUi::benches_;

// Every tab of every chip opens on its page with the controls the model shows; a click on
// each box the page offers changes the preview to the lines of the record OK stores.
TEST_F(AVRSetterFormUi, EveryPageOfSixChipsShowsWhatThePagesSay) {
    for (const std::string chip : {"AT90S2313", "ATMega163", "ATMega128", "ATMega161", "ATtiny15", "AT90S1200"}) {
        TBench& bench = Bench(chip);
        for (const TAVRSetterForm::TTab& tab : bench.Model.Tabs()) {
            SCOPED_TRACE(chip + " page " + std::to_string(tab.Page));
            if (!tab.Visible) continue;
            uint16_t page = static_cast<uint16_t>(tab.Page);
            Bytes data;
            Bytes expected;
            const bool stored = bench.Run(page, data, [&] {
                EXPECT_EQ(bench.Dialog.Pages().currentIndex(), tab.Page);
                for (const TSetterControl& control : bench.Model.Controls()) {
                    QWidget* widget = bench.Dialog.Control(control.Name);
                    if (!EndsWith(control.Name, "GroupBox")) {
                        ASSERT_NE(widget, nullptr) << control.Name;
                        EXPECT_EQ(widget->isVisibleTo(&bench.Dialog), control.Visible) << control.Name;
                    }
                }
                for (const TSetterControl& control : bench.Model.Controls()) {
                    QCheckBox* box = bench.Box(control.Name);
                    if (!box || !box->isVisibleTo(&bench.Dialog) || !box->isEnabled()) continue;
                    const bool was = box->isChecked();
                    QTest::mouseClick(box, Qt::LeftButton);
                    EXPECT_NE(box->isChecked(), was) << control.Name;
                    EXPECT_EQ(bench.Preview(), bench.LinesOf(tab.Page, bench.Saved())) << control.Name;
                }
                expected = bench.Saved();
                QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
            });
            EXPECT_TRUE(stored);
            EXPECT_EQ(page, tab.Page);
            EXPECT_EQ(data, expected);
        }
        for (const TAVRSetterForm::TTab& tab : bench.Model.Tabs())
            EXPECT_EQ(bench.Dialog.Pages().isTabVisible(tab.Page), tab.Visible) << chip << " page " << tab.Page;
    }
}

// Before any chip every page but 7, 8 and 11 has its tab, the SFIOR page in the interface's
// language.
TEST_F(AVRSetterFormUi, BeforeTheFirstChipEveryPageOpens) {
    TBench& bench = Bench("");
    bench.Model.SetLanguage('R');
    for (int page = 0; page < SetterPage::Count; ++page) {
        EXPECT_EQ(bench.Dialog.Pages().isTabVisible(page), page != 7 && page != 8 && page != 11) << page;
        if (!bench.Dialog.Pages().isTabVisible(page)) continue;
        uint16_t shown = static_cast<uint16_t>(page);
        Bytes data;
        bench.Run(shown, data, [&] {
            EXPECT_EQ(bench.Dialog.Pages().currentIndex(), page);
            if (page == SetterPage::SFIOR) {
                auto* group = bench.Dialog.Pages().widget(page)->findChild<QGroupBox*>(QStringLiteral("SFIORGroupBox"));
                ASSERT_NE(group, nullptr);
                EXPECT_EQ(group->title(), QString::fromUtf8("Регистр специальных функций ввода-вывода"));
            }
        });
    }
    bench.Model.SetLanguage('E');
}

// The user's choice of a tab: each page's own rule, then OK stores what the page holds.
TEST_F(AVRSetterFormUi, PageChangesFollowEachPagesRule) {
    struct TCase {
        int Page;
        Bytes Object;
        Bytes Stored;
    };
    using namespace USARTByte;
    const TCase cases[] = {
        // The typed stack-pointer value stays.
        {SetterPage::SP, {0x34, 0x12}, {0x34, 0x12}},
        // A timer reloads from the object and writes all three registers.
        {SetterPage::Timer1, R(42, {{1, 3}}), R(42, {{1, 3}, {12, 1}, {13, 1}, {14, 1}})},
        {SetterPage::TIMSK, R(42, {{1, 1}}), R(42, {{1, 1}, {21, 1}, {22, 1}})},
        {SetterPage::WDT, R(10, {{1, 5}, {2, 1}}), R(10, {{1, 5}, {2, 1}})},
        {SetterPage::ADC, R(20, {{ADCByte::ADPS, 2}}),
         R(20, {{ADCByte::ADPS, 2}, {ADCByte::WriteADCSR, 1}, {ADCByte::WriteADMUX, 1}})},
        {SetterPage::AC, R(15, {{1, 2}}), R(15, {{1, 2}})},
        // SPI, the USARTs and the external interrupts start from their defaults (UBRR stays).
        {SetterPage::SPI, R(20, {{SPIByte::SPR, 2}, {SPIByte::SPE, 1}}), R(20, {})},
        {SetterPage::USART0, R(30, {{RXEN, 1}, {UBRRL, 25}}),
         R(30, {{WriteA, 1}, {WriteB, 1}, {WriteC, 1}, {WriteUBRR, 1}, {UBRRL, 25}})},
        {SetterPage::EI, R(60, {{EIByte::INT0, 1}}),
         R(60, {{EIByte::WriteMask, 1}, {EIByte::WriteFlags, 1}, {EIByte::WriteA, 1}, {EIByte::WriteB, 1}})},
        {SetterPage::MCU, R(30, {{1, 1}, {2, 2}}), R(30, {{1, 1}, {2, 2}})},
    };
    TBench& bench = Bench("ATMega128");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Page);
        uint16_t page = static_cast<uint16_t>(c.Page);
        Bytes data = c.Object;
        const int other = c.Page == SetterPage::WDT ? SetterPage::AC : SetterPage::WDT;
        EXPECT_TRUE(bench.Run(page, data, [&] {
            bench.Choose(other);
            EXPECT_EQ(bench.Model.ActivePage(), other);
            bench.Choose(c.Page);
            EXPECT_EQ(bench.Preview(), bench.LinesOf(c.Page, bench.Saved()));
            bench.Press(Qt::Key_Return);
        }));
        EXPECT_EQ(page, c.Page);
        EXPECT_EQ(data, c.Stored);
    }
}

// Cancel (and Esc) leaves the object as it was, and the next show has no trace of it;
// OK after another tab stores that page.
TEST_F(AVRSetterFormUi, CancelLeavesTheObjectAndOkStoresTheTabShown) {
    TBench& bench = Bench("ATMega163");
    const Bytes object = R(10, {{1, 7}, {3, 1}});
    uint16_t page = SetterPage::WDT;
    Bytes data = object;
    EXPECT_FALSE(bench.Run(page, data, [&] {
        QTest::mouseClick(bench.Box("WDECheckBox"), Qt::LeftButton);
        bench.Choose(SetterPage::AC);
        QTest::mouseClick(&bench.Dialog.CancelButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(page, SetterPage::WDT);
    EXPECT_EQ(data, object);
    EXPECT_FALSE(bench.Run(page, data, [&] { bench.Press(Qt::Key_Escape); }));
    EXPECT_EQ(data, object);

    page = SetterPage::MCU;
    data = R(30, {});
    EXPECT_TRUE(bench.Run(page, data, [&] {
        bench.Choose(SetterPage::WDT);
        EXPECT_FALSE(bench.Box("WDECheckBox")->isChecked());
        QTest::mouseClick(bench.Box("WDECheckBox"), Qt::LeftButton);
        EXPECT_EQ(bench.Preview(), bench.LinesOf(SetterPage::WDT, bench.Saved()));
        QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(page, SetterPage::WDT);
    EXPECT_EQ(data, R(10, {{2, 1}}));
}

// The write boxes of registers that go together follow each other; others stand alone.
TEST_F(AVRSetterFormUi, CoupledWriteBoxesFollowEachOther) {
    struct TCase {
        std::string Chip;
        uint16_t Page;
        std::string Clicked, Other;
        bool Coupled;
    };
    const TCase cases[] = {
        {"ATMega128", SetterPage::Timer1, "TCCRACheckBox", "TCCRBCheckBox", true},
        {"ATMega163", SetterPage::USART0, "UCSRACheckBox", "UBRRCheckBox", true},
        {"ATMega163", SetterPage::USART0, "UBRRCheckBox", "UCSRACheckBox", true},
        {"ATMega323", SetterPage::USART0, "UCSRBCheckBox", "UCSRCCheckBox", true},
        {"AT90S2313", SetterPage::USART0, "UCSRACheckBox", "UBRRCheckBox", false},
        {"ATMega128", SetterPage::USART0, "UCSRBCheckBox", "UCSRCCheckBox", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chip + " " + c.Clicked);
        TBench& bench = Bench(c.Chip);
        uint16_t page = c.Page;
        Bytes data;
        bench.Run(page, data, [&] {
            // Choosing the tab checks every write box.
            bench.Choose(SetterPage::MCU);
            bench.Choose(c.Page);
            QCheckBox* clicked = bench.Box(c.Clicked);
            QCheckBox* other = bench.Box(c.Other);
            ASSERT_TRUE(clicked && other);
            ASSERT_TRUE(clicked->isChecked() && other->isChecked());
            QTest::mouseClick(clicked, Qt::LeftButton);
            EXPECT_FALSE(clicked->isChecked());
            EXPECT_EQ(other->isChecked(), !c.Coupled);
        });
    }
}

// Page 11 opens as USART0; a page the chip lacks opens the first tab, read from the
// object's bytes as they are.
TEST_F(AVRSetterFormUi, OldAndHiddenPagesOpenOnATabShown) {
    struct TCase {
        std::string Chip;
        uint16_t Page;
        Bytes Object;
        int Shown;
        Bytes Stored;
    };
    const TCase cases[] = {
        {"ATMega128", SetterPage::USART, R(20, {{USARTByte::RXEN, 1}, {USARTByte::WriteB, 1}}), SetterPage::USART0,
         R(30, {{USARTByte::RXEN, 1}, {USARTByte::WriteB, 1}})},
        {"ATtiny15", SetterPage::SP, {0x01, 0x00}, SetterPage::Timer0, R(42, {{1, 1}})},
        // Bytes 1 and 2 of a two-wire record are the stack pointer's value.
        {"ATMega128", SetterPage::TWI, R(23, {{1, 1}}), SetterPage::SP, {0x01, 0x00}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chip + " " + std::to_string(c.Page));
        TBench& bench = Bench(c.Chip);
        uint16_t page = c.Page;
        Bytes data = c.Object;
        EXPECT_TRUE(bench.Run(page, data, [&] {
            EXPECT_EQ(bench.Dialog.Pages().currentIndex(), c.Shown);
            QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
        }));
        EXPECT_EQ(page, c.Shown);
        EXPECT_EQ(data, bench.Model.Setter(c.Shown)->Save(TSetterRecord(c.Stored)).Data());
    }
}

// A value the scanner cannot read keeps the window open with the value selected for typing.
TEST_F(AVRSetterFormUi, AnUnreadableStackPointerValueKeepsTheWindowOpen) {
    TBench& bench = Bench("ATMega163");
    uint16_t page = SetterPage::SP;
    Bytes data;
    EXPECT_TRUE(bench.Run(page, data, [&] {
        auto* edit = qobject_cast<QLineEdit*>(bench.Dialog.Control("SPValueEdit"));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isVisibleTo(&bench.Dialog));
        EXPECT_EQ(bench.Preview(), QStringLiteral("$5F->r16\nr16->p61\n$04->r16\nr16->p62"));
        QTest::mouseClick(bench.Box("SP0CheckBox"), Qt::LeftButton);
        EXPECT_TRUE(edit->isVisibleTo(&bench.Dialog));
        EXPECT_EQ(edit->text(), QStringLiteral("$45F"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("#h1234"));
        EXPECT_EQ(bench.Preview(), QStringLiteral("$34->r16\nr16->p61\n$12->r16\nr16->p62"));
        // Typing on into something unreadable keeps the last preview and says nothing yet.
        QTest::keyClicks(edit, QStringLiteral(" apples"));
        EXPECT_EQ(bench.Preview(), QStringLiteral("$34->r16\nr16->p61\n$12->r16\nr16->p62"));
        EXPECT_EQ(sink_.Beeps, 0);
        QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(bench.Dialog.isVisible());
        EXPECT_EQ(sink_.Beeps, 1);
        EXPECT_EQ(bench.Dialog.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        QTest::keyClicks(edit, QStringLiteral("$10FF"));
        QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(page, SetterPage::SP);
    EXPECT_EQ(data, (Bytes{0xFF, 0x10}));
}

// The value labels open their choosers and the project options; the window follows.
TEST_F(AVRSetterFormUi, ValueLabelsChooseAndTheClockLabelOpensTheOptions) {
    TBench& bench = Bench("ATMega163");
    uint16_t page = SetterPage::ADC;
    Bytes data = R(20, {{ADCByte::WriteADCSR, 1}});
    EXPECT_TRUE(bench.Run(page, data, [&] {
        TActiveLabel* prescaler = bench.Dialog.ValueLabel("ADPSLabel");
        ASSERT_NE(prescaler, nullptr);
        EXPECT_EQ(prescaler->ValueLabel->toolTip(), QStringLiteral("ADPS = 0"));
        TListForm& chooser = bench.Dialog.Dialogs().Chooser();
        QTimer::singleShot(0, &chooser, [&chooser] {
            EXPECT_TRUE(chooser.isVisible());
            for (int i = 0; i < 5; ++i) QTest::keyClick(&chooser, Qt::Key_Down);
            QTest::keyClick(&chooser, Qt::Key_Return);
        });
        QTest::mouseClick(prescaler->ValueLabel, Qt::LeftButton);
        EXPECT_EQ(prescaler->Value, 5);
        EXPECT_EQ(prescaler->CommentLabel->text(), QStringLiteral("( Clock frequency is 125 kHz )"));
        EXPECT_EQ(qobject_cast<QLabel*>(bench.Dialog.Control("ADCClockFrequencyLabel"))->text(),
                  QStringLiteral("( Valid )"));
        EXPECT_EQ(bench.Preview(), bench.LinesOf(SetterPage::ADC, bench.Saved()));
        // The multiplexer's controls follow their write box.
        EXPECT_FALSE(bench.Dialog.ValueLabel("MUXLabel")->ValueLabel->isEnabled());
        QTest::mouseClick(bench.Box("ADMUXCheckBox"), Qt::LeftButton);
        EXPECT_TRUE(bench.Dialog.ValueLabel("MUXLabel")->ValueLabel->isEnabled());
        TActiveLabel* clock = bench.Dialog.ValueLabel("ADCCPUOptionsLabel");
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->ValueLabel->toolTip(), QStringLiteral("Project options..."));
        bench.Chip.Components.CPU.ClockFrequency = 8000000;
        QTest::mouseClick(clock->ValueLabel, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(bench.OptionsShown, 1);
        EXPECT_EQ(prescaler->CommentLabel->text(), QStringLiteral("( Clock frequency is 250 kHz )"));
        bench.Chip.Components.CPU.ClockFrequency = 4000000;
        QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(data, R(20, {{ADCByte::ADPS, 5}, {ADCByte::WriteADCSR, 1}, {ADCByte::WriteADMUX, 1}}));
}

// A chip chosen in the project options that the clock label opened: the tabs follow it.
TEST_F(AVRSetterFormUi, AChipChosenInTheOptionsChangesTheTabs) {
    TBench bench("ATMega163");
    bench.InOptions = [&bench] { EXPECT_TRUE(bench.Chip.Load("AT90S2313")); };
    uint16_t page = SetterPage::ADC;
    Bytes data;
    bench.Run(page, data, [&] {
        EXPECT_TRUE(bench.Dialog.Pages().isTabVisible(SetterPage::ADC));
        QTest::mouseClick(bench.Dialog.ValueLabel("ADCCPUOptionsLabel")->ValueLabel, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(bench.Dialog.Pages().isTabVisible(SetterPage::ADC));
        EXPECT_EQ(bench.Dialog.Pages().tabText(SetterPage::USART0), QStringLiteral("UART"));
        EXPECT_TRUE(bench.Preview().isEmpty());
    });
}

// The first open on ATmega128 (fourteen tabs, a small page) stands wholly on a 1024x768
// screen, centred by the size its tabs and page gave it.
TEST_F(AVRSetterFormUi, TheFirstOpenStandsWhollyOnTheScreen) {
    TBench bench("ATMega128");
    uint16_t page = SetterPage::SP;
    Bytes data;
    bench.Run(page, data, [&] {
        const QRect area = bench.Dialog.screen()->availableGeometry();
        ASSERT_EQ(area.size(), QSize(1024, 768));
        const QRect frame = bench.Dialog.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        EXPECT_LE((frame.center() - area.center()).manhattanLength(), 2);
        EXPECT_TRUE(area.contains(bench.Dialog.OkButton().mapToGlobal(bench.Dialog.OkButton().rect().bottomRight())));
        // Every page the chip has stays on the screen.
        for (int tab = 0; tab < bench.Dialog.Pages().count(); ++tab) {
            if (!bench.Dialog.Pages().isTabVisible(tab)) continue;
            bench.Choose(tab);
            EXPECT_TRUE(area.contains(bench.Dialog.frameGeometry())) << tab;
        }
    });
}

// The timer's mode and clock lists tell their items apart by the descriptors' comments (the
// two CTC modes of timer 1 by their TOP); the ADC clock warns in red while out of range.
TEST_F(AVRSetterFormUi, ListsShowTheirCommentsAndTheADCClockWarnsInRed) {
    TBench& bench = Bench("ATMega128");
    uint16_t page = SetterPage::Timer1;
    Bytes data = R(42, {{TimerByte::Mode, 4}, {TimerByte::CS, 1}, {TimerByte::WriteA, 1}, {TimerByte::WriteB, 1}});
    bench.Run(page, data, [&] {
        TActiveLabel* mode = bench.Dialog.ValueLabel("WGMLabel");
        TActiveLabel* clock = bench.Dialog.ValueLabel("CSLabel");
        ASSERT_TRUE(mode && clock);
        const auto* modes = dynamic_cast<TListLabel*>(mode);
        ASSERT_TRUE(modes && mode->CommentLabel && clock->CommentLabel);
        ASSERT_GT(modes->Texts.size(), 12u);
        EXPECT_EQ(modes->Texts[4], modes->Texts[12]);
        EXPECT_NE(modes->Comments[4], modes->Comments[12]);
        EXPECT_EQ(mode->CommentLabel->text(), FromCore(modes->Comments[4]));
        EXPECT_FALSE(mode->CommentLabel->text().isEmpty());
        EXPECT_FALSE(clock->CommentLabel->text().isEmpty());
    });
    const auto colour = [&] {
        return qobject_cast<QLabel*>(bench.Dialog.Control("ADCClockFrequencyLabel"))->palette().color(QPalette::WindowText);
    };
    // At 4 MHz CK/2 gives 2 MHz, CK/32 125 kHz.
    const std::pair<int, QColor> prescalers[] = {{1, Qt::red}, {5, Qt::black}};
    for (const auto& [prescaler, expected] : prescalers) {
        page = SetterPage::ADC;
        data = R(20, {{ADCByte::ADPS, prescaler}, {ADCByte::WriteADCSR, 1}});
        bench.Run(page, data, [&] { EXPECT_EQ(colour(), expected) << prescaler; });
    }
}

// A box changed without a click (the keyboard's accessibility action, a program) reaches the
// page as a click does.
TEST_F(AVRSetterFormUi, ABoxChangedWithoutAClickReachesThePage) {
    TBench& bench = Bench("ATMega163");
    uint16_t page = SetterPage::WDT;
    Bytes data = R(10, {});
    EXPECT_TRUE(bench.Run(page, data, [&] {
        QCheckBox* enable = bench.Box("WDECheckBox");
        ASSERT_NE(enable, nullptr);
        enable->setChecked(true);
        EXPECT_EQ(bench.Preview(), bench.LinesOf(SetterPage::WDT, R(10, {{2, 1}})));
        QTest::mouseClick(&bench.Dialog.OkButton(), Qt::LeftButton);
    }));
    EXPECT_EQ(data, R(10, {{2, 1}}));
}

// The tabs follow every chip load, in the window or not, and stand side by side without a
// gap where a page the chip lacks was.
TEST_F(AVRSetterFormUi, TheTabsFollowEveryChipLoadWithoutGaps) {
    TBench bench("AT90S8515");
    const auto shown = [&bench] {
        std::vector<int> tabs;
        for (int tab = 0; tab < bench.Dialog.Pages().count(); ++tab)
            if (bench.Dialog.Pages().isTabVisible(tab)) tabs.push_back(tab);
        return tabs;
    };
    const auto modelTabs = [&bench] {
        std::vector<int> tabs;
        for (const TAVRSetterForm::TTab& tab : bench.Model.Tabs())
            if (tab.Visible) tabs.push_back(tab.Page);
        return tabs;
    };
    // Each tab starts where the one before it ends, or at the start of a row.
    const auto gaps = [&bench] {
        std::vector<int> found;
        const QTabBar& bar = *bench.Dialog.Pages().tabBar();
        QRect last;
        for (int tab = 0; tab < bar.count(); ++tab) {
            if (!bar.isTabVisible(tab)) continue;
            const QRect here = bar.tabRect(tab);
            if (here.isEmpty() || (!last.isNull() && here.top() == last.top() && here.left() != last.right() + 1))
                found.push_back(tab);
            last = here;
        }
        return found;
    };
    const std::vector<int> s8515 = modelTabs();
    uint16_t page = SetterPage::WDT;
    Bytes data;
    bench.InOptions = [&bench] { EXPECT_TRUE(bench.Chip.Load("ATtiny11")); };
    bench.Run(page, data, [&] {
        EXPECT_EQ(shown(), s8515);
        QTest::mouseClick(bench.Dialog.ValueLabel("WDTCPUOptionsLabel")->ValueLabel, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shown(), modelTabs());
        QTest::keyClick(&bench.Dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(bench.Chip.Load("AT90S8515"));
    EXPECT_EQ(modelTabs(), s8515);
    bench.Run(page, data, [&] {
        EXPECT_EQ(shown(), s8515);
        EXPECT_EQ(gaps(), std::vector<int>{});
    });
    EXPECT_TRUE(bench.Chip.Load("ATMega128"));
    bench.Run(page, data, [&] { EXPECT_EQ(gaps(), std::vector<int>{}); });
    EXPECT_TRUE(bench.Chip.Load("AT90S8515"));
    bench.Run(page, data, [&] {
        EXPECT_EQ(shown(), s8515);
        EXPECT_EQ(gaps(), std::vector<int>{});
    });
}

} // namespace
} // namespace zk
