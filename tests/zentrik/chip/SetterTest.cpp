// Setter pages: the lines and summaries of stored records on the supplied chips and on
// small made-up chips, the dispatch of the compiler's setter objects, the upgrade of
// older records and the dialog's model.
#include "ChipTestSupport.h"
#include "CompilerFixture.h"
#include "SetterChips.h"

#include "zentrik/chip/ADCSetter.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/chip/EISetter.h"
#include "zentrik/chip/TimerSetter.h"
#include "zentrik/chip/USARTsSetter.h"
#include "common/CodePage.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// A record of N bytes with the given bytes set.
Bytes R(int n, std::initializer_list<std::pair<int, int>> set) {
    Bytes bytes(static_cast<std::size_t>(n), 0);
    for (const auto& [k, v] : set) bytes[static_cast<std::size_t>(k - 1)] = static_cast<uint8_t>(v);
    return bytes;
}

// The setter pages of one supplied chip, loaded once.
struct TSupplied {
    TChip Chip;
    TAVRSetterForm Form{Chip};
    explicit TSupplied(const std::string& name) {
        Chip.SetLoadedHook([this] { Form.UpdateForChip(); });
        EXPECT_TRUE(Chip.Load(name)) << name;
    }
};

TSupplied& SuppliedChip(const std::string& name) {
    static std::map<std::string, std::unique_ptr<TSupplied>> chips;
    auto& chip = chips[name];
    if (!chip) chip = std::make_unique<TSupplied>(name);
    return *chip;
}

TAVRSetterForm& Supplied(const std::string& name) { return SuppliedChip(name).Form; }

Lines LinesOf(const TAVRSetterForm& form, int page, const Bytes& data) {
    TSetterRecord record(data);
    return form.Setter(page)->Compile(record).Items;
}

std::string SummaryOf(const TAVRSetterForm& form, int page, const Bytes& data) {
    TSetterRecord record(data);
    return form.Setter(page)->Summary(record);
}

struct TCase {
    std::string Chip;
    int Page;
    Bytes Data;
    Lines Expected;
};

TEST(SetterLines, SuppliedChips) {
    using namespace SetterPage;
    const std::vector<TCase> cases = {
        // The watchdog: one write where it can take effect, the timed sequence elsewhere.
        {"AT90S2313", WDT, R(10, {{1, 7}, {2, 1}, {3, 1}}), {"$1F->r16", "r16->WDTCR"}},
        {"AT90S2313", WDT, R(10, {{1, 7}, {3, 1}}), {"$18->r16", "r16->WDTCR", "$07->r16", "r16->WDTCR"}},
        {"ATMega163", WDT, R(10, {{1, 2}, {2, 1}}), {"$0A->r16", "r16->WDTCR"}},
        {"ATMega128", WDT, R(10, {{1, 7}, {2, 1}}), {"$18->r16", "r16->WDTCR", "$0F->r16", "r16->WDTCR"}},
        {"ATMega128", WDT, R(10, {{3, 1}}), {"$18->r16", "r16->WDTCR", "$00->r16", "r16->WDTCR"}},
        // The stack pointer: the end of SRAM of the chip, or a value; SPL before SPH.
        {"AT90S2313", SP, {}, {"$DF->r16", "r16->p61"}},
        {"ATMega128", SP, {}, {"$FF->r16", "r16->p61", "$10->r16", "r16->p62"}},
        {"ATMega163", SP, {0x34, 0x12}, {"$34->r16", "r16->p61", "$12->r16", "r16->p62"}},
        // Timers: TCCRn without suffix, A/B/C in order, then the pins; short records.
        {"AT90S2313", Timer0, R(42, {{1, 3}, {12, 1}}), {"$03->r16", "r16->TCCR0"}},
        {"ATMega128", Timer1, R(42, {{1, 3}, {2, 2}, {4, 7}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}),
         {"$83->r16", "r16->TCCR1A", "$0B->r16", "r16->TCCR1B", "$00->r16", "r16->TCCR1C", "1->DDB5"}},
        {"ATMega128", Timer1, R(12, {{1, 3}, {12, 1}}), {"$00->r16", "r16->TCCR1A"}},
        {"ATMega128", Timer3, R(42, {{1, 1}, {13, 1}, {16, 1}, {17, 1}}),
         {"$01->r16", "r16->TCCR3B", "1->DDE4", "1->DDE5"}},
        {"ATMega163", Timer2, R(42, {{1, 1}, {4, 2}, {12, 1}}), {"$09->r16", "r16->TCCR2"}},
        // Odd bytes only set the option bits.
        {"AT90S2313", Timer1, R(42, {{5, 2}, {6, 3}, {13, 1}}), {"$80->r16", "r16->TCCR1B"}},
        // Out of range: the clock select is replaced by 0.
        {"AT90S2313", Timer0, R(42, {{1, 9}, {12, 1}}), {"$00->r16", "r16->TCCR0"}},
        // TIMSK: old records write TIMSK only; ETIMSK where the chip has it.
        {"ATMega128", TIMSK, R(12, {{1, 1}}), {"$01->r16", "r16->TIMSK"}},
        {"ATMega128", TIMSK, R(42, {{13, 1}, {20, 1}, {21, 1}, {22, 1}}),
         {"$00->r16", "r16->TIMSK", "$06->r16", "r16->ETIMSK"}},
        {"AT90S2313", TIMSK, R(42, {{5, 1}, {21, 1}, {22, 1}}), {"$80->r16", "r16->TIMSK"}},
        // USARTs: the registers before UBRR, UBRRL before UBRRH.
        {"ATMega128", USART0,
         R(30, {{1, 1}, {4, 1}, {8, 3}, {9, 1}, {10, 25}, {12, 1}, {14, 1}, {19, 1}}),
         {"$00->r16", "r16->UCSR0A", "$18->r16", "r16->UCSR0B", "$06->r16", "r16->UCSR0C", "$19->r16",
          "r16->UBRR0L", "$00->r16", "r16->UBRR0H"}},
        {"ATMega128", USART1, R(30, {{16, 1}, {19, 1}, {22, 1}}), {"$40->r16", "r16->UCSR1C", "1->DDD5"}},
        {"AT90S2313", USART0, R(30, {{10, 25}, {11, 5}, {12, 1}}), {"$19->r16", "r16->UBRR"}},
        {"ATMega163", USART0, R(30, {{10, 0x67}, {11, 0x21}, {12, 1}}),
         {"$67->r16", "r16->UBRR", "$01->r16", "r16->UBRRHI"}},
        // ADC: ADMUX before the control register.
        {"ATMega163", ADC, R(20, {{1, 5}, {6, 1}, {10, 1}}), {"$85->r16", "r16->ADCSR"}},
        {"ATMega128", ADC, R(20, {{1, 6}, {5, 1}, {6, 1}, {7, 3}, {9, 1}, {10, 1}, {11, 1}}),
         {"$43->r16", "r16->ADMUX", "$C6->r16", "r16->ADCSRA"}},
        {"ATMega163", ADC, R(20, {{1, 9}, {7, 40}, {10, 1}, {11, 1}}), {"$00->r16", "r16->ADMUX", "$00->r16", "r16->ADCSR"}},
        // The comparator: ACSR in one write, then ACME where it lies.
        {"ATMega163", AC, R(15, {{1, 3}, {7, 1}}), {"$03->r16", "r16->ACSR", "p48->r16", "r16 ! $08", "r16->p48"}},
        {"AT90S2313", AC, R(15, {{1, 7}, {5, 1}, {7, 1}}), {"$00->r16", "r16->ACSR"}},
        // SPI: the pins first, SPI2X always written where it exists.
        {"ATMega163", SPI, R(20, {{1, 1}, {4, 1}, {6, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}),
         {"1->DDB4", "1->DDB7", "1->DDB5", "1->DDB6", "$51->r16", "r16->SPCR", "0->SPI2X"}},
        {"ATMega128", SPI, R(20, {{7, 1}, {8, 1}}), {"$80->r16", "r16->SPCR", "1->SPI2X"}},
        // SFIOR and TWI in decimal.
        {"ATMega163", SFIOR, R(15, {}), {"0->r16", "r16->SFIOR"}},
        {"ATMega128", SFIOR, R(15, {{2, 1}, {4, 1}, {5, 1}}), {"133->r16", "r16->SFIOR"}},
        {"ATMega163", TWI, R(23, {{16, 1}, {17, 1}, {18, 127}}), {"255->r16", "r16->TWAR"}},
        {"ATMega163", TWI, R(23, {{16, 1}, {18, 64}}), {"128->r16", "r16->TWAR"}},
        {"ATMega163", TWI, R(23, {{11, 1}, {12, 2}}), {}},
        {"ATMega128", TWI, R(23, {{1, 1}, {2, 1}, {4, 1}, {11, 1}, {12, 2}, {14, 1}, {15, 72}}),
         {"132->r16", "r16->TWCR", "2->r16", "r16->TWSR", "72->r16", "r16->TWBR"}},
        // External interrupts: A, B, flags, mask.
        {"ATMega128", EI, R(60, {{1, 1}, {6, 1}, {17, 1}, {25, 2}, {30, 3}, {41, 1}, {42, 1}, {43, 1}, {44, 1}}),
         {"$02->r16", "r16->EICRA", "$0C->r16", "r16->EICRB", "$01->r16", "r16->EIFR", "$21->r16", "r16->EIMSK"}},
        {"ATMega163", EI, R(60, {{25, 2}, {43, 1}, {45, 1}}),
         {"MCUCR->r16", "r16 &| $0F", "r16 ! $02", "r16->MCUCR"}},
        {"ATMega163", EI, R(60, {{25, 9}, {43, 1}}), {"$00->r16", "r16->MCUCR"}},
        // Sleep mode: nothing without SE; update clears the bits first.
        {"ATMega163", MCU, R(30, {{2, 1}, {3, 1}}), {}},
        {"ATMega163", MCU, R(30, {{1, 1}}), {"MCUCR->r16", "r16 &| $70", "r16 ! $40", "r16->MCUCR"}},
        {"ATMega128", MCU, R(30, {{1, 1}, {2, 2}, {3, 1}}), {"$30->r16", "r16->MCUCR"}},
        // ATMega161: UART1 keeps its high baud bits in UBRRHI's high nibble, UART0 in the low one.
        {"ATMega161", USART0, R(30, {{10, 0x10}, {11, 0x1A}, {12, 1}}),
         {"$10->r16", "r16->UBRR0", "UBRRHI->r16", "r16 &| $0F", "r16 ! $0A", "r16->UBRRHI"}},
        {"ATMega161", USART1, R(30, {{10, 0x10}, {11, 0x0A}, {12, 1}}),
         {"$10->r16", "r16->UBRR1", "UBRRHI->r16", "r16 &| $F0", "r16 ! $A0", "r16->UBRRHI"}},
        // ATMega161: SM0 lies in EMCUCR, SM1 and SE in MCUCR (power-down is SM1 alone).
        {"ATMega161", MCU, R(30, {{1, 1}, {2, 2}, {3, 1}}), {"$00->r16", "r16->EMCUCR", "$30->r16", "r16->MCUCR"}},
        {"ATMega161", MCU, R(30, {{1, 1}, {2, 3}}),
         {"EMCUCR->r16", "r16 &| $80", "r16 ! $80", "r16->EMCUCR", "MCUCR->r16", "r16 &| $30", "r16 ! $30",
          "r16->MCUCR"}},
        // ATMega161: ISC2 is a single bit in EMCUCR, beside INT0's and INT1's pairs in MCUCR.
        {"ATMega161", EI, R(60, {{25, 2}, {27, 1}, {43, 1}, {44, 1}, {45, 1}}),
         {"MCUCR->r16", "r16 &| $0F", "r16 ! $02", "r16->MCUCR", "EMCUCR->r16", "r16 &| $01", "r16 ! $01",
          "r16->EMCUCR"}},
        {"ATMega161", EI, R(60, {{3, 1}, {27, 1}, {41, 1}, {42, 1}, {44, 1}}),
         {"$01->r16", "r16->EMCUCR", "$00->r16", "r16->GIFR", "$20->r16", "r16->GIMSK"}},
        // ATMega323: URSEL set for UCSRC and clear for UBRRH at the same address; XCK is PB0.
        {"ATMega323", USART0,
         R(30, {{1, 1}, {4, 1}, {8, 3}, {9, 1}, {10, 0x33}, {11, 0x12}, {12, 1}, {19, 1}, {22, 1}}),
         {"$18->r16", "r16->UCSRB", "$86->r16", "r16->UCSRC", "$33->r16", "r16->UBRRL", "$02->r16", "r16->UBRRH",
          "1->DDB0"}},
        // ATtiny15: one TCCR1 with CTC1, PWM1, COM1A and four clock-select bits.
        {"ATtiny15", Timer1, R(42, {{1, 3}, {2, 1}, {4, 1}, {12, 1}}), {"$53->r16", "r16->TCCR1"}},
        // The pin-change interrupt's enable and flag: bit 5 of GIMSK and GIFR.
        {"ATtiny15", EI, R(60, {{2, 1}, {41, 1}, {42, 1}, {46, 1}, {47, 1}}),
         {"$20->r16", "r16->GIFR", "$20->r16", "r16->GIMSK"}},
        {"ATtiny12", EI, R(60, {{2, 1}, {41, 1}, {42, 1}, {46, 1}, {47, 1}}),
         {"$20->r16", "r16->GIFR", "$20->r16", "r16->GIMSK"}},
        // Classic PWM: PWM11:10 choose 8, 9 or 10 bits; OC1A is PD5.
        {"AT90S8515", Timer1, R(42, {{1, 3}, {2, 2}, {4, 3}, {12, 1}, {13, 1}, {15, 1}}),
         {"$83->r16", "r16->TCCR1A", "$03->r16", "r16->TCCR1B", "1->DDD5"}},
        {"AT90S8535", Timer1, R(42, {{1, 3}, {2, 1}, {4, 2}, {12, 1}, {13, 1}}),
         {"$42->r16", "r16->TCCR1A", "$03->r16", "r16->TCCR1B"}},
        {"AT90S8535", Timer2, R(42, {{1, 3}, {2, 1}, {4, 2}, {12, 1}, {13, 1}}), {"$13->r16", "r16->TCCR2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chip + " page " + std::to_string(c.Page) + " " + ::testing::PrintToString(c.Data));
        EXPECT_EQ(LinesOf(Supplied(c.Chip), c.Page, c.Data), c.Expected);
    }
}

struct TSummaryCase {
    std::string Chip;
    int Page;
    Bytes Data;
    std::string Expected;
};

TEST(SetterSummary, SuppliedChips) {
    using namespace SetterPage;
    const std::vector<TSummaryCase> cases = {
        {"AT90S2313", WDT, R(10, {{1, 1}, {2, 1}, {3, 1}}), "Enable\r\nPrescaler: 32K cycles (29 ms)\r\nTurn-off Enable"},
        {"ATMega128", WDT, R(10, {{3, 1}}), "Prescaler: 16K cycles (14 ms)\r\nChange Enable"},
        {"AT90S2313", SP, {}, "Load end address of SRAM: ($DF)"},
        {"ATMega128", SP, {}, "Load end address of SRAM: ($10FF)"},
        {"ATMega163", SP, {0x34, 0x12}, "Load $1234"},
        {"AT90S2313", Timer0, R(42, {{1, 3}}), "*** Empty ***"},
        {"ATMega128", Timer1, R(42, {{1, 3}, {2, 2}, {4, 7}, {12, 1}, {13, 1}, {15, 1}}),
         "CS : CK / 64\r\nMode : Fast PWM, 10 bit\r\nCOM1A : Clear on compare match,\r\nset at TOP\r\n"
         "COMB : Disconnected\r\nCOMC : Disconnected\r\nInput Capture on falling edge\r\nConnect OC1A to pinout"},
        // Without the second register the clock is not shown: the summary begins with a line break.
        {"AT90S2313", Timer1, R(42, {{2, 3}, {12, 1}}), "\r\nMode : Normal\r\nCOM1A : Set on compare match"},
        // The force caption is the summarised timer's own.
        {"ATMega128", Timer0, R(42, {{8, 1}, {12, 1}}), "CS : Stopped\r\nMode : Normal\r\nCOM0 : Disconnected\r\n"
                                                       "Force Output Compare"},
        {"ATMega128", Timer1, R(42, {{8, 1}, {14, 1}}), "\r\nForce Output Compare A"},
        {"ATMega128", TIMSK, R(42, {{1, 1}, {2, 1}, {13, 1}, {20, 1}, {21, 1}}),
         "Timer 0:\r\n   Overflow\r\n   Compare match"},
        {"ATMega128", TIMSK, R(42, {{6, 1}, {16, 1}, {21, 1}, {22, 1}}),
         "Timer 1:\r\n   Compare match A\r\nTimer 3:\r\n   InputCapture"},
        {"AT90S2313", TIMSK, R(42, {}), "*** Empty ***"},
        {"AT90S2313", USART0, R(30, {{1, 1}, {8, 1}, {9, 1}, {10, 25}, {12, 1}}),
         "*** RECEIVER: ***\r\n   Enable\r\n   Complete Interrupt Disable\r\n*** TRANSMITTER: ***\r\n   Disable\r\n"
         "   Complete Interrupt Disable\r\n   Data Register Empty Interrupt Disable\r\n   9-th Data bit is 0\r\n"
         "*** GENERAL ***\r\n   Character Size is 9 - bit\r\n*** BAUD RATE ***\r\n   9615 bps"},
        {"ATMega128", USART0, R(30, {{10, 25}, {13, 1}, {14, 1}}),
         "*** GENERAL ***\r\n   Double Speed\r\n   Multi-processor Communication Mode Disable"},
        {"ATMega128", USART1, R(30, {}), "*** Empty ***"},
        {"ATMega163", ADC, R(20, {{1, 5}, {6, 1}, {10, 1}}),
         "*** ADCSR ***\r\n   ADPS : CK / 32\r\n   Enable\r\n   Interrupt Disable"},
        {"ATMega128", ADC, R(20, {{7, 3}, {8, 1}, {11, 1}}),
         "*** ADMUX ***\r\n   MUX : ADC3\r\n   REFS : AREF, Internal Vref turned off\r\n   Left Ajust Result"},
        {"ATMega163", AC, R(15, {{1, 2}, {3, 1}, {7, 1}}),
         "Interrupt sence : Falling Output Edge\r\nInterrupt Enable\r\nADC multiplexer Enable for negative input"},
        {"ATMega163", SPI, R(20, {{1, 1}, {8, 1}}),
         "Disabled\r\nClockRate: CK / 8\r\nCPHA = 0\r\nCPOL = 0\r\nSlave\r\nMSB is transmitted first\r\nDouble speed"},
        {"AT90S2313", SPI, R(20, {}), "This peripherial component does not exist in selected chip"},
        {"ATMega128", SPI, R(20, {{1, 3}, {6, 1}, {7, 1}}),
         "Enabled\r\nClockRate: CK / 128\r\nCPHA = 0\r\nCPOL = 0\r\nSlave\r\nMSB is transmitted first\r\n"
         "Interrupt enable"},
        {"ATMega163", SFIOR, R(15, {}), "Nothing"},
        {"ATMega128", SFIOR, R(15, {{2, 1}, {4, 1}}),
         "Prescaler Reset (321)\r\nTimer/Counter Synchronization Mode (TSM)"},
        {"ATMega163", TWI, R(23, {{1, 1}, {11, 1}}), "TWCR:\r\n  Nothing"},
        {"ATMega163", TWI, R(23, {}), "Nothing"},
        {"ATMega128", TWI, R(23, {{1, 1}, {2, 1}, {11, 1}, {12, 3}, {16, 1}, {17, 1}, {18, 5}}),
         "TWCR:\r\n  TWEN\r\nTWSR:\r\n  TWPS: 3\r\nTWAR:\r\n  TWA:=5\r\n  TWGCE"},
        {"ATMega128", EI, R(60, {{1, 1}, {17, 1}, {25, 2}, {30, 3}, {41, 1}, {42, 1}, {44, 1}}),
         "*** MASK : ***\r\n   INT0: Enable\r\n   INT1: Disable\r\n   INT2: Disable\r\n   INT3: Disable\r\n"
         "   INT4: Disable\r\n   INT5: Disable\r\n   INT6: Disable\r\n   INT7: Disable\r\n"
         "*** FLAGS : ***\r\n   Clear INTF0\r\n"
         "*** SENCE : ***\r\n   ISC4 : low level\r\n   ISC5 : rising edge\r\n   ISC6 : low level\r\n"
         "   ISC7 : low level"},
        {"AT90S2313", EI, R(60, {}), "*** Empty ***"},
        {"ATMega163", MCU, R(30, {{2, 2}}), ""},
        {"ATMega128", MCU, R(30, {{1, 1}, {2, 2}}), "SLEEP MODE: Power-down"},
        {"ATMega161", MCU, R(30, {{1, 1}, {2, 3}}), "SLEEP MODE: Power Save"},
        {"ATMega161", EI, R(60, {{3, 1}, {27, 1}, {41, 1}, {44, 1}}),
         "*** MASK : ***\r\n   INT0: Disable\r\n   INT1: Disable\r\n   INT2: Enable\r\n"
         "*** SENCE : ***\r\n   ISC2 : rising edge"},
        // Sense 01 of the ATtiny chips' INT0 is any logical change.
        {"ATtiny10", EI, R(60, {{25, 1}, {43, 1}}), "*** SENCE : ***\r\n   ISC0 : any logical change"},
        {"ATtiny11", EI, R(60, {{25, 1}, {43, 1}}), "*** SENCE : ***\r\n   ISC0 : any logical change"},
        {"ATtiny12", EI, R(60, {{25, 1}, {43, 1}}), "*** SENCE : ***\r\n   ISC0 : any logical change"},
        {"ATtiny15", EI, R(60, {{25, 1}, {43, 1}}), "*** SENCE : ***\r\n   ISC0 : any logical change"},
        // ATtiny15's Timer1 counts the 16-times fast peripheral clock.
        {"ATtiny15", Timer1, R(42, {{1, 1}, {12, 1}}), "CS : CK * 16\r\nMode : Normal\r\nCOM1A : Disconnected"},
        {"ATtiny15", Timer1, R(42, {{1, 11}, {12, 1}}), "CS : CK / 64\r\nMode : Normal\r\nCOM1A : Disconnected"},
        {"AT90S8515", Timer1, R(42, {{1, 3}, {2, 2}, {4, 3}, {12, 1}, {13, 1}, {15, 1}}),
         "CS : CK / 64\r\nMode : PWM, Phase correct, 10 bit\r\nCOM1A : Clear on compare match when upcounting,\r\n"
         "set on compare match when downcounting\r\nCOMB : Disconnected\r\nInput Capture on falling edge\r\n"
         "Connect OC1A to pinout"},
    };
    for (const TSummaryCase& c : cases) {
        SCOPED_TRACE(c.Chip + " page " + std::to_string(c.Page) + " " + ::testing::PrintToString(c.Data));
        EXPECT_EQ(SummaryOf(Supplied(c.Chip), c.Page, c.Data), c.Expected);
    }
}

TEST(SetterLines, AbsentPeripheralRaisesOnlyWhereThePageChecks) {
    const TAVRSetterForm& form = Supplied("AT90S2313");
    for (int page : {SetterPage::Timer2, SetterPage::ADC, SetterPage::SPI, SetterPage::USART1, SetterPage::SFIOR,
                     SetterPage::TWI, SetterPage::Timer3}) {
        SCOPED_TRACE(page);
        TSetterRecord record(R(form.Setter(page)->RecordLength(), {}));
        try {
            form.Setter(page)->Compile(record);
            ADD_FAILURE() << "no error";
        } catch (const ELineMessage& error) {
            EXPECT_EQ(error.Index(), AlgMsg::kComponentAbsent);
        }
        EXPECT_FALSE(form.IsPageAvailable(page));
    }
    for (int page : {SetterPage::EI, SetterPage::MCU}) EXPECT_TRUE(form.IsPageAvailable(page));
    for (int page : {SetterPage::GIMSK, SetterPage::MCUCR, 19, 0xFFFF}) EXPECT_FALSE(form.IsPageAvailable(page));
    EXPECT_TRUE(form.IsPageAvailable(SetterPage::USART));
    EXPECT_TRUE(Supplied("ATMega128").IsPageAvailable(SetterPage::SFIOR));
    // Without SRAM there is no stack pointer to load.
    EXPECT_FALSE(Supplied("AT90S1200").IsPageAvailable(SetterPage::SP));
}

// --- made-up chips -----------------------------------------------------------------------

struct TMadeUp {
    TLoadedChip Loaded;
    std::unique_ptr<TAVRSetterForm> Form;
    explicit TMadeUp(const TDescription& description) {
        ParseInto(Loaded, GenerateChip(description.Text()), "ATMega8");
        Form = std::make_unique<TAVRSetterForm>(Loaded.Chip);
        Form->UpdateForChip();
    }
};

TEST(SetterLines, MadeUpChips) {
    // URSEL in every UCSRC value; UBRRH a register of its own name at the same address.
    const TMadeUp ursel(URSELChip());
    EXPECT_EQ(LinesOf(*ursel.Form, SetterPage::USART0,
                      R(30, {{1, 1}, {4, 1}, {8, 3}, {9, 1}, {10, 0x33}, {11, 0x12}, {12, 1}, {19, 1}, {22, 1}})),
              (Lines{"$18->r16", "r16->UCSRB", "$86->r16", "r16->UCSRC", "$33->r16", "r16->UBRRL", "$02->r16",
                     "r16->UBRRH", "1->DDD4"}));

    // Two USARTs sharing UBRRHI: each changes its own nibble.
    const TMadeUp shared(SharedUBRRHIChip());
    EXPECT_EQ(LinesOf(*shared.Form, SetterPage::USART0, R(30, {{10, 0x10}, {11, 0x1A}, {12, 1}})),
              (Lines{"$10->r16", "r16->UBRR0", "UBRRHI->r16", "r16 &| $0F", "r16 ! $0A", "r16->UBRRHI"}));
    EXPECT_EQ(LinesOf(*shared.Form, SetterPage::USART1, R(30, {{10, 0x10}, {11, 0x0A}, {12, 1}})),
              (Lines{"$10->r16", "r16->UBRR1", "UBRRHI->r16", "r16 &| $F0", "r16 ! $A0", "r16->UBRRHI"}));
    EXPECT_EQ(shared.Form->GetPageName(SetterPage::USART1), "UART1");

    // The pin-change interrupt beside INT0 and INT1.
    const TMadeUp pin(PinChangeChip());
    const Bytes pinRecord = R(60, {{2, 1}, {41, 1}, {42, 1}, {46, 1}, {47, 1}});
    EXPECT_EQ(LinesOf(*pin.Form, SetterPage::EI, pinRecord),
              (Lines{"$20->r16", "r16->GIFR", "$A0->r16", "r16->GIMSK"}));
    EXPECT_EQ(SummaryOf(*pin.Form, SetterPage::EI, pinRecord),
              "*** MASK : ***\r\n   INT0: Disable\r\n   INT1: Enable\r\n   Pin change: Enable\r\n"
              "*** FLAGS : ***\r\n\r\n   Pin changed");

    // Sense bits of two interrupts sharing a register with other bits: set or update.
    const TMadeUp shares(SharedSenseChip());
    EXPECT_EQ(LinesOf(*shares.Form, SetterPage::EI, R(60, {{25, 3}, {26, 2}, {43, 1}, {45, 1}})),
              (Lines{"MCUCR->r16", "r16 &| $0F", "r16 ! $0B", "r16->MCUCR"}));
    EXPECT_EQ(LinesOf(*shares.Form, SetterPage::EI, R(60, {{25, 3}, {26, 2}, {43, 1}})),
              (Lines{"$0B->r16", "r16->MCUCR"}));
    EXPECT_EQ(SummaryOf(*shares.Form, SetterPage::EI, R(60, {{25, 3}, {26, 2}, {43, 1}})),
              "*** SENCE : ***\r\n   ISC0 : rising edge\r\n   ISC1 : falling edge");

    // Sleep-mode bits in two registers; SE joins its own.
    const TMadeUp twoRegisters(TwoSleepRegistersChip());
    EXPECT_EQ(LinesOf(*twoRegisters.Form, SetterPage::MCU, R(30, {{1, 1}, {2, 5}})),
              (Lines{"MCUCR->r16", "r16 &| $50", "r16 ! $50", "r16->MCUCR", "MCUCSR->r16", "r16 &| $28", "r16 ! $20",
                     "r16->MCUCSR"}));
    EXPECT_EQ(LinesOf(*twoRegisters.Form, SetterPage::MCU, R(30, {{1, 1}, {2, 1}})),
              (Lines{"MCUCR->r16", "r16 &| $50", "r16 ! $50", "r16->MCUCR", "MCUCSR->r16", "r16 &| $28",
                     "r16->MCUCSR"}));
    EXPECT_EQ(LinesOf(*twoRegisters.Form, SetterPage::MCU, R(30, {{1, 1}, {2, 6}, {3, 1}})),
              (Lines{"$40->r16", "r16->MCUCR", "$28->r16", "r16->MCUCSR"}));
}

// --- dispatch -----------------------------------------------------------------------------

// A project page of setter objects, opened; the walker stands on each object in turn.
struct TSetterPage {
    TDB db;
    TSetterPage(const std::string& folder, const std::vector<TTestObject>& objects) {
        const auto dir = WorkFolder(folder);
        TTestPage page{Vertex()};
        page.insert(page.end(), objects.begin(), objects.end());
        db.OpenPage(WritePage(dir, "main.alp", page).string());
    }
    // The walker on object Index (0 is the first setter).
    TPObj At(int index) {
        TEObj object(db.CurrentPageVar());
        object.Reload();
        for (int i = 0; i <= index; ++i) object.Next();
        return object.Cursor;
    }
};

TTestObject SetterObject(uint16_t page, Bytes data) { return {'S', "", 0, "", {}, 0, 0, page, std::move(data)}; }

TEST(SetterDispatch, PageNamesAndThePage11Rewrite) {
    TAVRSetterForm& form = Supplied("ATMega128");
    const std::vector<std::pair<uint32_t, std::string>> names = {
        {0, "SP"}, {4, "TIMSK"}, {7, "Unknown"}, {8, "Unknown"}, {11, "USART"}, {12, "USART0"}, {13, "USART1"},
        {14, "SFIOR"}, {16, "Timer 3"}, {17, "EXT INT"}, {18, "MCU"}, {19, "Unknown"}, {0x10005, "WDT"}, {0xFFFF, "Unknown"}};
    for (const auto& [index, name] : names) EXPECT_EQ(form.GetPageName(index), name) << index;
    EXPECT_EQ(Supplied("AT90S2313").GetPageName(SetterPage::USART0), "UART");

    TSetterPage page("setter_names", {SetterObject(SetterPage::USART, R(30, {{9, 1}})),
                                      SetterObject(SetterPage::USART, R(30, {{9, 1}})),
                                      SetterObject(SetterPage::MCUCR, {}), SetterObject(19, {})});
    TPObj summarised = page.At(0);
    EXPECT_EQ(form.GetSummaryText(summarised),
              "*** RECEIVER: ***\r\n   Disable\r\n   Complete Interrupt Disable\r\n*** TRANSMITTER: ***\r\n"
              "   Disable\r\n   Complete Interrupt Disable\r\n   Data Register Empty Interrupt Disable\r\n"
              "   9-th Data bit is 0");
    EXPECT_EQ(page.At(0).SetterPage(), SetterPage::USART0);
    EXPECT_FALSE(page.db.CurrentPage()->Algorithm.Changed);

    TChip& chip = SuppliedChip("ATMega128").Chip;
    TXStr scanner;
    TExpression expression(scanner);
    TCliche cliche(chip.Model, chip.Mnemonics, scanner, expression);
    for (int index : {2, 3}) {
        TPObj object = page.At(index);
        try {
            form.CompileSetter(object, cliche);
            ADD_FAILURE() << index;
        } catch (const ELineMessage& e) {
            EXPECT_EQ(e.Index(), AlgMsg::kBadSetterType);
        }
    }
    TPObj compiled = page.At(1);
    const int32_t pc = chip.Model.Pgm.PC;
    form.CompileSetter(compiled, cliche);
    EXPECT_EQ(page.At(1).SetterPage(), SetterPage::USART0);
    EXPECT_EQ(chip.Model.Pgm.PC, pc + 2);
}

TEST(SetterDispatch, ChecksCorrectTheStoredRecordInPlace) {
    TAVRSetterForm& form = Supplied("AT90S2313");
    // A short timer record whose clock select is beyond the list: corrected, N kept.
    TSetterPage page("setter_checks", {SetterObject(SetterPage::Timer0, {9, 0, 0, 5}),
                                       SetterObject(SetterPage::USART0, R(11, {{8, 7}, {11, 3}}))});
    const uint32_t size = static_cast<uint32_t>(page.db.CurrentPage()->Algorithm.Size());
    TPObj timer = page.At(0);
    EXPECT_EQ(form.GetSummaryText(timer), "*** Empty ***");
    EXPECT_EQ(page.At(0).SetterData(), (Bytes{0, 0, 0, 0}));
    TPObj usart = page.At(1);
    form.GetSummaryText(usart);
    EXPECT_EQ(page.At(1).SetterData(), R(11, {}));
    EXPECT_EQ(page.db.CurrentPage()->Algorithm.Size(), static_cast<int32_t>(size));
    EXPECT_FALSE(page.db.CurrentPage()->Algorithm.Changed);
}

TEST(SetterDispatch, UpgradeExtendsOlderRecords) {
    struct TUpgrade {
        uint16_t Page;
        Bytes Before;
        Bytes After;
    };
    Bytes timer = R(12, {{1, 1}, {2, 2}, {12, 0}});
    Bytes timerAfter = R(42, {{1, 1}, {2, 2}, {12, 1}, {13, 1}, {14, 1}});
    const std::vector<TUpgrade> cases = {
        {SetterPage::Timer1, timer, timerAfter},
        {SetterPage::Timer3, R(50, {{1, 1}, {2, 2}, {45, 9}}), timerAfter},
        {SetterPage::TIMSK, R(12, {{1, 1}}), R(42, {{1, 1}, {21, 1}, {22, 1}})},
        {SetterPage::USART, R(22, {{22, 1}}), R(30, {{22, 1}})},
        {SetterPage::USART1, R(22, {{22, 1}}), R(30, {{22, 1}})},
        {SetterPage::WDT, R(3, {{1, 1}}), R(3, {{1, 1}})},
        {SetterPage::SP, {}, {}},
    };
    TSetterPage page("setter_upgrade", {});
    for (const TUpgrade& c : cases) {
        SCOPED_TRACE(c.Page);
        TEObj object(page.db.CurrentPageVar());
        object.Kind = 'S';
        object.SetterPage = c.Page;
        object.SetterData = c.Before;
        TAVRSetterForm::UpdateSetterRecord(object);
        EXPECT_EQ(object.SetterData, c.After);
        EXPECT_EQ(object.SetterPage, c.Page);
    }
}

// Marks a page file as written in format 3.
void MakeFormat3(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bytes[1] = 3;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A format-3 page: timer and TIMSK records of N = 12 and objects of pages 11 to 13, and a
// format-3 page it includes.
TEST(SetterDispatch, Format3PagesAreUpgradedOnOpenAndCompile) {
    const auto dir = WorkFolder("setter_format3");
    MakeFormat3(WritePage(dir, "lib.alg", {Vertex(), SetterObject(SetterPage::Timer0, R(12, {{1, 2}}))}));
    const auto file = WritePage(dir, "main.alp",
                                {Vertex(), SetterObject(SetterPage::Timer1, R(12, {{1, 1}})),
                                 SetterObject(SetterPage::TIMSK, R(12, {{5, 1}})),
                                 SetterObject(SetterPage::USART, R(20, {{10, 25}, {12, 1}})),
                                 SetterObject(SetterPage::USART0, R(20, {{4, 1}, {9, 1}})),
                                 SetterObject(SetterPage::USART1, R(20, {{4, 1}, {9, 1}})), Field("Compile: lib")});
    MakeFormat3(file);

    TCompileRun run(file, "ATMega128");
    ASSERT_NO_THROW(run.compiler.Compile()) << run.compiler.LastError().Message;
    // The same code as the statements the upgraded records stand for.
    TTestPage statements{Vertex()};
    for (const char* line : {"$00->r16", "r16->TCCR1A", "$01->r16", "r16->TCCR1B", "$00->r16", "r16->TCCR1C",
                             "$04->r16", "r16->TIMSK", "$00->r16", "r16->ETIMSK", "$19->r16", "r16->UBRR0L",
                             "$00->r16", "r16->UBRR0H", "$08->r16", "r16->UCSR0B", "$08->r16", "r16->UCSR1B",
                             "$02->r16", "r16->TCCR0"})
        statements.push_back(Field(line));
    const TCompiled expected = CompilePage(statements, "ATMega128", "setter_format3_statements");
    ASSERT_EQ(expected.Error, "");
    EXPECT_EQ(run.Words(), expected.Words);
    run.db.SelectPage(0);
    TEObj object(run.db.CurrentPageVar());
    object.Reload();
    std::vector<std::pair<uint16_t, std::size_t>> stored;
    while (object.Next())
        if (object.Kind == 'S') stored.emplace_back(object.SetterPage, object.SetterData.size());
    EXPECT_EQ(stored, (std::vector<std::pair<uint16_t, std::size_t>>{{2, 42}, {4, 42}, {12, 30}, {12, 30}, {13, 30}}));
}

// --- the dialog -----------------------------------------------------------------------------

const TSetterControl& ControlNamed(const std::vector<TSetterControl>& controls, const std::string& name) {
    for (const TSetterControl& control : controls)
        if (control.Name == name) return control;
    static const TSetterControl none;
    ADD_FAILURE() << "no control " << name;
    return none;
}

TEST(SetterDialog, TabsAndTheFirstPage) {
    TChip chip;
    TAVRSetterForm form(chip);
    // Before any chip every page but 7, 8 and 11 has its tab.
    for (const auto& tab : form.Tabs())
        EXPECT_EQ(tab.Visible, tab.Page != 7 && tab.Page != 8 && tab.Page != 11) << tab.Page;
    chip.SetLoadedHook([&] { form.UpdateForChip(); });
    ASSERT_TRUE(chip.Load("AT90S2313"));
    std::vector<int> visible;
    for (const auto& tab : form.Tabs())
        if (tab.Visible) visible.push_back(tab.Page);
    EXPECT_EQ(visible, (std::vector<int>{0, 1, 2, 4, 5, 9, 12, 17, 18}));
    EXPECT_EQ(form.Tabs()[12].Caption, "UART");
    EXPECT_EQ(form.ShownPage(SetterPage::USART), SetterPage::USART0);
    EXPECT_EQ(form.ShownPage(SetterPage::SFIOR), SetterPage::SP);
    EXPECT_EQ(form.ShownPage(SetterPage::ADC), SetterPage::SP);
    ASSERT_TRUE(chip.Load("ATMega128"));
    EXPECT_EQ(form.Tabs()[13].Caption, "USART1");
    EXPECT_TRUE(form.Tabs()[16].Visible);
    EXPECT_FALSE(form.Tabs()[15].Visible);
    EXPECT_EQ(form.ShownPage(SetterPage::TWI), SetterPage::SP);
}

TEST(SetterDialog, TimerPageCouplesTheRegistersAndFollowsTheWriteBoxes) {
    TAVRSetterForm& form = Supplied("ATMega128");
    form.Show(SetterPage::Timer1, R(42, {{1, 3}, {4, 7}, {12, 1}}));
    ASSERT_EQ(form.ActivePage(), SetterPage::Timer1);
    EXPECT_FALSE(ControlNamed(form.Controls(), "CSLabel").Enabled);
    EXPECT_TRUE(ControlNamed(form.Controls(), "COMA_Label").Enabled);
    EXPECT_EQ(ControlNamed(form.Controls(), "COMA_Label").Hint, "COM1A");
    EXPECT_EQ(ControlNamed(form.Controls(), "FOCACheckBox").Caption, "Force Output Compare A");
    EXPECT_EQ(ControlNamed(form.Controls(), "FOCACheckBox").Hint, "FOC1A");
    EXPECT_EQ(ControlNamed(form.Controls(), "OCA_CheckBox").Caption, "OC1A");
    EXPECT_EQ(ControlNamed(form.Controls(), "OCA_CheckBox").Hint, "DDB5");
    // OC1C shares PB7 with OC2: its box connects it too.
    EXPECT_TRUE(ControlNamed(form.Controls(), "OCC_CheckBox").Visible);
    EXPECT_EQ(ControlNamed(form.Controls(), "OCC_CheckBox").Hint, "DDB7");
    EXPECT_FALSE(ControlNamed(form.Controls(), "CTCCheckBox").Visible);
    // The mode bits lie in TCCR1A and TCCR1B: the two boxes go together.
    form.SetByte(TimerByte::WriteB, 1);
    EXPECT_TRUE(form.Buffer().IsSet(TimerByte::WriteA));
    form.SetByte(TimerByte::WriteA, 0);
    EXPECT_FALSE(form.Buffer().IsSet(TimerByte::WriteB));
    EXPECT_EQ(form.Preview(), "");
    form.SetByte(TimerByte::WriteA, 1);
    EXPECT_EQ(form.Preview(), "$03->r16\r\nr16->TCCR1A\r\n$0B->r16\r\nr16->TCCR1B");
    EXPECT_TRUE(ControlNamed(form.Controls(), "CSLabel").Enabled);
    // Another tab reloads that timer from the object and checks its write boxes.
    form.SelectPage(SetterPage::Timer0);
    EXPECT_EQ(ControlNamed(form.Controls(), "FOCACheckBox").Caption, "Force Output Compare");
    // Its mode 7 is beyond its four modes: replaced by 0.
    EXPECT_EQ(form.Preview(), "$03->r16\r\nr16->TCCR0");
    form.SelectPage(SetterPage::Timer1);
    EXPECT_EQ(form.SavedPage(), SetterPage::Timer1);
    EXPECT_EQ(form.SavedData(), R(42, {{1, 3}, {4, 7}, {12, 1}, {13, 1}, {14, 1}}));

    // Timer 0 of the AT90S2313 has one register: no coupling.
    TAVRSetterForm& classic = Supplied("AT90S2313");
    classic.Show(SetterPage::Timer1, R(42, {}));
    classic.SetByte(TimerByte::WriteA, 1);
    EXPECT_FALSE(classic.Buffer().IsSet(TimerByte::WriteB));
}

TEST(SetterDialog, USARTPageCouplesItsBoxesAndShowsTheBaudRate) {
    TAVRSetterForm& form = Supplied("ATMega128");
    form.Show(SetterPage::USART, R(30, {{10, 25}, {3, 7}, {30, 9}}));
    ASSERT_EQ(form.ActivePage(), SetterPage::USART0);
    EXPECT_EQ(ControlNamed(form.Controls(), "USARTBaudRateLabel").Caption, "( Baud Rate = 9615 bps)");
    EXPECT_FALSE(ControlNamed(form.Controls(), "USARTBaudRateLabel").Enabled);
    EXPECT_EQ(ControlNamed(form.Controls(), "USARTGroupBox").Caption,
              " Universal Synchronous and Asynchronous Reseiver and Transmitter USART0 ");
    EXPECT_EQ(ControlNamed(form.Controls(), "DD_XCKCheckBox").Hint, "DDE2");
    // UCSRA goes with UBRR (U2X), UCSRB with UCSRC (the character size is split).
    form.SetByte(USARTByte::WriteA, 1);
    EXPECT_TRUE(form.Buffer().IsSet(USARTByte::WriteUBRR));
    form.SetByte(USARTByte::U2X, 1);
    EXPECT_EQ(ControlNamed(form.Controls(), "USARTBaudRateLabel").Caption, "( Baud Rate = 19230 bps)");
    form.SetByte(USARTByte::WriteC, 1);
    EXPECT_TRUE(form.Buffer().IsSet(USARTByte::WriteB));
    form.SetByte(USARTByte::WriteUBRR, 0);
    EXPECT_FALSE(form.Buffer().IsSet(USARTByte::WriteA));
    EXPECT_EQ(form.Preview(), "$00->r16\r\nr16->UCSR0B\r\n$00->r16\r\nr16->UCSR0C");
    // Bytes the page does not use are stored as 0.
    EXPECT_EQ(form.SavedData(), R(30, {{9, 1}, {10, 25}, {13, 1}, {19, 1}}));
    // A page change starts from the defaults: all four registers, no options.
    form.SelectPage(SetterPage::USART1);
    form.SelectPage(SetterPage::USART0);
    EXPECT_EQ(form.SavedData(), R(30, {{9, 1}, {10, 25}, {12, 1}, {14, 1}, {19, 1}}));

    TAVRSetterForm& classic = Supplied("AT90S2313");
    classic.Show(SetterPage::USART0, R(30, {}));
    classic.SetByte(USARTByte::WriteA, 1);
    EXPECT_FALSE(classic.Buffer().IsSet(USARTByte::WriteUBRR));
    EXPECT_FALSE(ControlNamed(classic.Controls(), "UCSRCCheckBox").Visible);
    EXPECT_EQ(ControlNamed(classic.Controls(), "UCSRACheckBox").Caption, "USR");
}

TEST(SetterDialog, PageChangesProduceTheirRecords) {
    TAVRSetterForm& form = Supplied("ATMega128");
    form.Show(SetterPage::SPI, R(20, {{1, 2}, {4, 1}, {9, 1}}));
    EXPECT_EQ(form.SavedData(), R(20, {{1, 2}, {4, 1}, {9, 1}}));
    form.SelectPage(SetterPage::SPI);
    EXPECT_EQ(form.SavedData(), R(20, {}));
    form.SelectPage(SetterPage::ADC);
    EXPECT_EQ(form.SavedData(), R(20, {{10, 1}, {11, 1}}));
    form.SelectPage(SetterPage::TIMSK);
    EXPECT_EQ(form.SavedData(), R(42, {{21, 1}, {22, 1}}));
    form.SelectPage(SetterPage::EI);
    // EICRA and EICRB hold only sense bits: set them whole.
    EXPECT_EQ(form.SavedData(), R(60, {{41, 1}, {42, 1}, {43, 1}, {44, 1}}));
    EXPECT_FALSE(ControlNamed(form.Controls(), "SetUpdateEICRLabel").Visible);

    // MCUCR holds SE and SM beside the sense bits: offer the update and start with it.
    for (const std::string chip : {"AT90S2313", "ATMega163"}) {
        TAVRSetterForm& other = Supplied(chip);
        other.Show(SetterPage::MCU, R(30, {}));
        other.SelectPage(SetterPage::EI);
        EXPECT_TRUE(ControlNamed(other.Controls(), "SetUpdateEICRLabel").Visible) << chip;
        EXPECT_EQ(other.SavedData(), R(60, {{41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}})) << chip;
    }
    // A stored record keeps its choice.
    TAVRSetterForm& mega163 = Supplied("ATMega163");
    mega163.Show(SetterPage::EI, R(60, {{43, 1}}));
    EXPECT_EQ(mega163.Preview(), "$00->r16\r\nr16->MCUCR");
}

TEST(SetterDialog, ADCClockCheckAndSFIORCaptions) {
    TAVRSetterForm& form = Supplied("ATMega163");
    const auto* adc = static_cast<const TADCSetter*>(form.Setter(SetterPage::ADC));
    struct TClock {
        int Choice;
        std::string Text;
        bool Valid;
    };
    // 4 MHz: CK / 32 is 125 kHz, CK / 64 62.5 kHz; CK / 2 2 MHz, CK / 128 31.25 kHz.
    for (const TClock& c : std::vector<TClock>{{5, "( Valid )", true},
                                               {1, "( Must be between 50 and 200 kHz )", false},
                                               {6, "( Valid )", true},
                                               {7, "( Must be between 50 and 200 kHz )", false}}) {
        const auto check = adc->CheckClock(TSetterRecord(R(20, {{1, c.Choice}})));
        EXPECT_EQ(check.Text, c.Text) << c.Choice;
        EXPECT_EQ(check.Valid, c.Valid) << c.Choice;
    }
    TSupplied limits("ATMega163");
    const auto* limitsADC = static_cast<const TADCSetter*>(limits.Form.Setter(SetterPage::ADC));
    for (const auto& [clock, text] : std::vector<std::pair<int32_t, std::string>>{
             {6400000, "( Valid )"}, {1600000, "( Valid )"}, {1599999, "( Must be between 50 and 200 kHz )"}}) {
        limits.Chip.Components.CPU.ClockFrequency = clock;
        EXPECT_EQ(limitsADC->CheckClock(TSetterRecord(R(20, {{1, 5}}))).Text, text) << clock;
    }
    // A chip whose prescaler choice 0 is invalid.
    TDescription invalid;
    invalid.Registers.insert(invalid.Registers.end(), {"04 ADCL .", "05 ADCH .",
                                                       "06 ADCSR ADEN ADSC ADFR ADIF ADIE ADPS2 ADPS1 ADPS0",
                                                       "07 ADMUX - - - - - MUX2 MUX1 MUX0"});
    const TMadeUp withInvalid(invalid);
    const auto* invalidADC = static_cast<const TADCSetter*>(withInvalid.Form->Setter(SetterPage::ADC));
    EXPECT_EQ(invalidADC->CheckClock(TSetterRecord(R(20, {{1, 0}}))).Text, "( )");

    TSupplied zero("ATMega128");
    zero.Form.SetLanguage('R');
    EXPECT_EQ(ControlNamed(zero.Form.Setter(SetterPage::SFIOR)->Controls(TSetterRecord()), "SFIORGroupBox").Caption,
              CodePage::FromUtf8("Регистр специальных функций ввода-вывода"));
    EXPECT_EQ(SummaryOf(zero.Form, SetterPage::SFIOR, R(15, {{1, 1}, {5, 1}})),
              CodePage::FromUtf8("Сброс пределителя (0)\r\nРезистивная подтяжка всех портов отключена (PUD)"));
    zero.Form.SetLanguage('X');
    EXPECT_EQ(ControlNamed(zero.Form.Setter(SetterPage::SFIOR)->Controls(TSetterRecord()), "PSRCheckBox2").Caption,
              CodePage::FromUtf8("Сброс пределителя (321)"));
    zero.Form.SetLanguage('E');
    EXPECT_EQ(ControlNamed(zero.Form.Setter(SetterPage::SFIOR)->Controls(TSetterRecord()), "PSRCheckBox2").Caption,
              "Prescaler Reset (321)");
}

TEST(SetterDialog, StackPointerValue) {
    TAVRSetterForm& form = Supplied("ATMega163");
    form.Show(SetterPage::SP, {});
    EXPECT_EQ(ControlNamed(form.Controls(), "SP0CheckBox").Caption, "Load end address of SRAM: ($45F)");
    EXPECT_FALSE(ControlNamed(form.Controls(), "SPValueEdit").Visible);
    TXStr scanner;
    form.SetSPValue(scanner, "#h1234");
    EXPECT_EQ(form.SavedData(), (Bytes{0x34, 0x12}));
    EXPECT_EQ(ControlNamed(form.Controls(), "SPValueEdit").Caption, "$1234");
    EXPECT_EQ(form.Preview(), "$34->r16\r\nr16->p61\r\n$12->r16\r\nr16->p62");
    form.SetSPValue(scanner, "70000");
    EXPECT_EQ(form.SavedData(), (Bytes{0x70, 0x11}));
    EXPECT_THROW(form.SetSPValue(scanner, "12 apples"), EMessage);
    EXPECT_EQ(form.SavedData(), (Bytes{0x70, 0x11}));
    form.SetSPEndAddress();
    EXPECT_EQ(form.SavedData(), Bytes{});
    EXPECT_EQ(form.Preview(), "$5F->r16\r\nr16->p61\r\n$04->r16\r\nr16->p62");
}

// A page changed and cancelled leaves nothing for the next show: the dialog holds no state
// the object cannot rebuild.
TEST(SetterDialog, EveryShowStartsFromTheObject) {
    TAVRSetterForm& form = Supplied("ATMega163");
    form.Show(SetterPage::WDT, R(10, {{1, 3}}));
    form.SetByte(2, 1);
    form.SelectPage(SetterPage::AC);
    form.SetByte(3, 1);
    form.Show(SetterPage::ADC, R(20, {}));
    for (int page : {SetterPage::WDT, SetterPage::AC}) {
        form.SelectPage(page);
        EXPECT_EQ(form.Buffer().Data(), Bytes(static_cast<std::size_t>(form.Setter(page)->RecordLength()), 0)) << page;
    }
}

// The value labels carry their names, and the ADC prescaler the clock of each choice.
TEST(SetterDialog, ValueLabelNamesAndComments) {
    TAVRSetterForm& form = Supplied("ATMega163");
    form.Show(SetterPage::ADC, R(20, {{1, 5}}));
    const std::vector<TSetterControl> controls = form.Controls();
    const TSetterControl& prescaler = ControlNamed(controls, "ADPSLabel");
    EXPECT_EQ(prescaler.Hint, "ADPS");
    ASSERT_EQ(prescaler.Comments.size(), prescaler.Texts.size());
    EXPECT_EQ(prescaler.Comments[5], "( Clock frequency is 125 kHz )");
    form.Show(SetterPage::Timer1, R(42, {}));
    EXPECT_EQ(ControlNamed(form.Controls(), "CSLabel").Hint, "CS");
    EXPECT_EQ(ControlNamed(form.Controls(), "WGMLabel").Hint, "");
}

} // namespace
} // namespace zk::test
