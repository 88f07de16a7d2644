#include "ChipTestSupport.h"

#include "common/CodePage.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <unistd.h>

namespace zk::test {
namespace {

using Texts = std::vector<std::string>;

std::unique_ptr<TLoadedChip> Resolved(const TDescription& description, const std::string& name = "ATMega8") {
    auto loaded = std::make_unique<TLoadedChip>();
    ParseInto(*loaded, GenerateChip(description.Text()), name);
    return loaded;
}

TDescription With(std::vector<std::string> registers, const std::string& pins = {}) {
    TDescription description;
    description.Registers.insert(description.Registers.end(), registers.begin(), registers.end());
    description.Pins = pins;
    return description;
}

// --- ADC ------------------------------------------------------------------------------------

const std::vector<std::string> kADCRegisters = {"04 ADCL .", "05 ADCH .",
                                                "06 ADCSRA ADEN ADSC ADFR ADIF ADIE ADPS2 ADPS1 ADPS0",
                                                "07 ADMUX REFS1 REFS0 ADLAR MUX4 MUX3 MUX2 MUX1 MUX0"};

TEST(CustomADC, StatusRegisterNameGivesTheSuffix) {
    auto registers = kADCRegisters;
    auto loaded = Resolved(With(registers));
    EXPECT_EQ(loaded->Chip.Components.ADC.Suffix, "A");
    EXPECT_EQ(loaded->Chip.Components.ADC.MUXCount, 5);
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty());
    registers[2] = "06 ADCSR ADEN ADSC ADFR ADIF ADIE ADPS2 ADPS1 ADPS0";
    loaded = Resolved(With(registers));
    EXPECT_EQ(loaded->Chip.Components.ADC.Suffix, "");
    EXPECT_GE(loaded->Chip.Components.ADC.ADCSR.Index, 0);
}

TEST(CustomADC, Warnings) {
    struct TCase {
        const char* What;
        std::vector<std::string> Registers;
        Texts Warned;
        int MUXCount;
    };
    const std::vector<TCase> cases = {
        {"no ADCL, no ADC", {"05 ADCH ."}, {}, 0},
        {"a MUX gap", {"04 ADCL .", "05 ADCH .", "06 ADCSR ADEN ADSC ADFR ADIF ADIE ADPS2 ADPS1 ADPS0",
                       "07 ADMUX - - - - MUX3 - MUX1 MUX0"},
         {"Bad MUX sequence (MUX3)"}, 2},
        {"registers and bits missing",
         {"04 ADCL ."},
         {"Can not detect ADCH", "Can not detect ADSCR", "Can not detect ADMUX", "Can not Autodetect \"MUX\"",
          "Can not Autodetect \"ADPS\"", "Can not Autodetect \"ADIE\"", "Can not Autodetect \"ADIF\"",
          "Can not Autodetect \"ADSC\"", "Can not Autodetect \"ADEN\""},
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto loaded = Resolved(With(c.Registers));
        EXPECT_EQ(loaded->Diagnostics.Warnings, c.Warned);
        EXPECT_EQ(loaded->Chip.Components.ADC.MUXCount, c.MUXCount);
    }
}

TEST(CustomADC, PrescalerZeroAndComments) {
    TDescription description = With(kADCRegisters, "1\nPF0\n:in\nADC0\n\n2\nPF7\n:in\nADC7\nTDI\n");
    description.MUX = "ADC0\nADC1\n";
    description.REFS = "AREF, Internal Vref turned off\nAVCC\n";
    auto loaded = Resolved(description);
    const TCustomADC& invalid = loaded->Chip.Components.ADC;
    const TCustomCPU& cpu = loaded->Chip.Components.CPU;
    TValueList list = invalid.PrescalerList(cpu);
    EXPECT_EQ(list.Texts[0], "Invalid");
    EXPECT_EQ(list.Hints[0], "( )");
    EXPECT_EQ(list.Hints[5], "( Clock frequency is 125 kHz )");
    EXPECT_EQ(invalid.ChannelPins[0], 0);
    EXPECT_EQ(invalid.ChannelPins[7], 1);
    EXPECT_EQ(invalid.ChannelPins[1], -1);
    EXPECT_EQ(invalid.MUXList().Texts, (Texts{"ADC0", "ADC1"}));
    EXPECT_EQ(invalid.REFSText(0, true), "AREF, Internal Vref turned\r\noff");
    EXPECT_EQ(invalid.REFSText(0, false), "AREF, Internal Vref turned off");
    EXPECT_EQ(invalid.REFSText(2, false), "");
    EXPECT_EQ(invalid.REFSList().Texts.size(), 2u);

    description.PS0 = "2";
    loaded = Resolved(description);
    list = loaded->Chip.Components.ADC.PrescalerList(loaded->Chip.Components.CPU);
    EXPECT_EQ(list.Texts[0], "CK / 2");
    EXPECT_EQ(list.Hints[0], "( Clock frequency is 2000 kHz )");
}

// --- watchdog -------------------------------------------------------------------------------

TEST(CustomWDT, PrescalerTexts) {
    TCustomCPU cpu;
    cpu.InternalClock5V = 1000;     // time base 488 us
    EXPECT_EQ(TCustomWDT::TimeoutTime(cpu, 0), 7);
    EXPECT_EQ(TCustomWDT::PrescalerText(cpu, 0), "16K cycles (7 ms)");
    EXPECT_EQ(TCustomWDT::TimeoutTime(cpu, 7), 999);
    EXPECT_EQ(TCustomWDT::PrescalerText(cpu, 7), "2048K cycles (1.00 s)");
    EXPECT_EQ(TCustomWDT::PrescalerText(cpu, 3), "128K cycles (62 ms)");
    EXPECT_EQ(TCustomWDT::PrescalerText(cpu, 4), "256K cycles (0.12 s)");
    EXPECT_EQ(TCustomWDT::PrescalerText(cpu, 9), TCustomWDT::PrescalerText(cpu, 0));
    EXPECT_EQ(TCustomWDT::PrescalerList(cpu).Texts.size(), 8u);
    EXPECT_EQ(TCustomWDT::TimeoutCycles(cpu, 0), 16 * 488 * 4);
}

TEST(CustomWDT, TimeoutCyclesDoNotOverflow) {
    TCustomCPU cpu;
    cpu.InternalClock5V = 2000000000;
    cpu.ClockFrequency = 2000000000;
    // 2048 x 976562500 us x 2000 MHz.
    EXPECT_EQ(TCustomWDT::TimeoutCycles(cpu, 7), 2048LL * 976562500LL * 2000LL);
    cpu.ClockFrequency = 3686411;
    cpu.InternalClock5V = 1900;
    EXPECT_EQ(TCustomWDT::TimeoutCycles(cpu, 7), 2048LL * 927 * 3686411 / 1000000);
}

TEST(CustomWDT, ChangeEnableBit) {
    auto loaded = Resolved(With({"21 WDTCR - - - WDCE WDE WDP2 WDP1 WDP0"}));
    EXPECT_GE(loaded->Chip.Components.WDT.ChangeEnable, 0);
    EXPECT_EQ(loaded->Chip.Components.WDT.ChangeEnableIsWDTOE, 0);
    loaded = Resolved(With({"21 WDTCR - - - WDTOE WDE WDP2 WDP1 WDP0"}));
    EXPECT_GE(loaded->Chip.Components.WDT.ChangeEnable, 0);
    EXPECT_EQ(loaded->Chip.Components.WDT.ChangeEnableIsWDTOE, 1);
    loaded = Resolved(With({"21 WDTCR - - - - - - - -"}));
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"IO Bit WDP0 not found", "IO Bit WDE not found"}));
}

// --- SPI, analog comparator, EEPROM, sleep modes ------------------------------------------------

TEST(CustomSPI, AbsentWithoutSPDR) {
    auto loaded = Resolved(With({"0D SPCR SPIE SPE DORD MSTR CPOL CPHA SPR1 SPR0"}));
    EXPECT_FALSE(loaded->Chip.Components.SPI.Present);
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty());
    loaded = Resolved(With({"0F SPDR ."}, "1\nPB4\n:in\nSS\n"));
    EXPECT_TRUE(loaded->Chip.Components.SPI.Present);
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"Can not Autodetect SPCR in TCustomSPI", "Can not Autodetect SPSR in TCustomSPI",
                     "Can not find \"SPR0\" for CustomSPI", "Can not find \"SPR1\" for CustomSPI",
                     "Can not find \"CPHA\" for CustomSPI", "Can not find \"CPOL\" for CustomSPI",
                     "Can not find \"MSTR\" for CustomSPI", "Can not find \"DORD\" for CustomSPI",
                     "Can not find \"SPE\" for CustomSPI", "Can not find \"SPIE\" for CustomSPI",
                     "Can not find \"WCOL\" for CustomSPI", "Can not find \"SPIF\" for CustomSPI",
                     "Can not find input \"SCK\" for CustomSPI", "Can not find output \"SCK\" for CustomSPI",
                     "Can not find input \"MOSI\" for CustomSPI", "Can not find output \"MOSI\" for CustomSPI",
                     "Can not find input \"MISO\" for CustomSPI", "Can not find output \"MISO\" for CustomSPI"}));
    EXPECT_EQ(loaded->Chip.Components.SPI.SSPin, 0);
    EXPECT_EQ(loaded->Chip.Components.SPI.SSDDR, -1);   // the chip has no port B
}

TEST(CustomSPI, Texts) {
    EXPECT_EQ(TCustomSPI::ClockDivider(3, false), 128);
    EXPECT_EQ(TCustomSPI::ClockDivider(0, true), 2);
    EXPECT_EQ(TCustomSPI::ClockDivider(4, false), 0);
    EXPECT_EQ(TCustomSPI::ClockList().Texts, (Texts{"CK / 4", "CK / 16", "CK / 64", "CK / 128"}));
    EXPECT_EQ(TCustomSPI::ModeText(true), "Master");
    EXPECT_EQ(TCustomSPI::OrderText(false), "MSB is transmitted first");
}

TEST(CustomAC, BandgapAndTexts) {
    auto loaded = Resolved(With({"08 ACSR ACD AINBG ACO ACI ACIE ACIC ACIS1 ACIS0"}, "1\nPB2\n:in\nAC+\n\n2\nPB3\n:in\nAC-\n"));
    const TcustomAC& ac = loaded->Chip.Components.AC;
    EXPECT_GE(ac.Bandgap, 0);
    EXPECT_EQ(ac.BandgapName, "ACBG");
    EXPECT_EQ(ac.PlusPin, 0);
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty());
    EXPECT_EQ(TcustomAC::ACISText(3), "Interrupt sence : Rising Output Edge");
    EXPECT_EQ(TcustomAC::ACISText(4), "Bad ACIS Value : 4");
    EXPECT_EQ(TcustomAC::ADCChannelList().Texts.back(), "ADC7");
    loaded = Resolved(With({"08 ACSR - - - - - - - -"}));
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"Can not detect ACIS", "Can not detect ACIE", "Can not detect ACI", "Can not detect ACO",
                     "Can not detect ACD", "Can not detect pin \"AC+\"", "Can not detect pin \"AC-\""}));
}

TEST(CustomEEPROM, AddressWidth) {
    auto loaded = Resolved(With({"1E EEARL .", "1F EEARH .", "1D EEDR ."}));
    EXPECT_EQ(loaded->Chip.Components.EEPROM.AddressWidth, 2);
    loaded = Resolved(With({"1E EEAR .", "1D EEDR ."}));
    EXPECT_TRUE(loaded->Chip.Components.EEPROM.Present);
    EXPECT_EQ(loaded->Chip.Components.EEPROM.AddressWidth, 1);
    loaded = Resolved(With({}));
    EXPECT_FALSE(loaded->Chip.Components.EEPROM.Present);
}

TEST(CustomSM, ModeTexts) {
    TDescription description = With({"35 MCUCR - SE SM1 SM0 - - - -"});
    description.SleepModes = "Idle\nADC Noise Reduction\nPower-down\nPower-save\n";
    const auto loaded = Resolved(description);
    const TCustomSM& sm = loaded->Chip.Components.SM;
    EXPECT_EQ(sm.ModeText(2), "SLEEP MODE: Power-down");
    EXPECT_EQ(sm.ModeText(5), "Bad SM Value (5)");
    EXPECT_EQ(sm.ClampMode(5), 0);
    EXPECT_EQ(sm.ClampMode(3), 3);
    EXPECT_EQ(sm.ModeList().Texts.size(), 4u);
}

// --- external interrupts ----------------------------------------------------------------------

TEST(CustomEI, SenseChoicesByType) {
    TDescription description;
    description.Registers = {"3F SREG .", "39 EIMSK INT7 INT6 INT5 INT4 INT3 INT2 INT1 INT0",
                             "38 EIFR INTF7 INTF6 INTF5 INTF4 INTF3 INTF2 INTF1 INTF0",
                             "3A EICRB ISC71 ISC70 ISC61 ISC60 ISC51 ISC50 ISC41 ISC40",
                             "2A EICRA ISC31 ISC30 ISC21 ISC20 ISC11 ISC10 ISC01 ISC00"};
    description.EIType = "Combination 0";
    description.Pins = "1\nPD0\n:in\nINT0\n";
    const auto loaded = Resolved(description);
    const TCustomEI& ei = loaded->Chip.Components.EI;
    EXPECT_EQ(ei.Count, 8);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(ei.Interrupts[n].AnyChange, n >= 4) << n;
    EXPECT_EQ(ei.SenseText(3, 1), "Reserved");
    EXPECT_EQ(ei.SenseText(4, 1), "any logical change");
    EXPECT_EQ(ei.SenseList(0).Texts, (Texts{"low level", "Reserved", "falling edge", "rising edge"}));
    EXPECT_EQ(ei.Interrupts[0].Pin, 0);
    EXPECT_EQ(ei.ISCIOAddress[0], 0x2A);
    EXPECT_EQ(ei.ISCIOAddress[1], 0x3A);
    EXPECT_EQ(ei.ISCOnly[0], 1);
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty());
}

TEST(CustomEI, CountWarningsAndSingleISCBits) {
    TDescription description;
    description.Registers = {"3F SREG .", "3B GIMSK INT1 INT0 INT2 - - - - -", "3A GIFR INTF1 INTF0 INTF2 - - - - -",
                             "35 MCUCR SRE - - - ISC11 - ISC01 ISC00", "34 MCUCSR - ISC2 - - - - - -",
                             "3B GICR - - - - - - - PCIE"};
    const auto loaded = Resolved(description);
    const TCustomEI& ei = loaded->Chip.Components.EI;
    EXPECT_EQ(ei.Count, 3);
    EXPECT_EQ(ei.Interrupts[2].ISCCount, 1);
    EXPECT_EQ(ei.SenseList(2).Texts, (Texts{"falling edge", "rising edge"}));
    EXPECT_TRUE(ei.SenseList(1).Texts.empty());
    EXPECT_EQ(ei.ISCOnly[0], 0);
    EXPECT_EQ(ei.ISCOnly[1], 1);
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"ISC11 without the ISC10", "Detect Error of PCIF and PCIE",
                     "Can not Detect PinB for PCIE in ExternalInterruptsForm"}));
}

TEST(CustomEI, WithoutINT0) {
    TDescription description;
    description.Registers = {"3F SREG ."};
    const auto loaded = Resolved(description);
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"IO Bit INT0 not found"}));
    EXPECT_EQ(loaded->Chip.Components.EI.Count, 0);
}

// --- USARTs -----------------------------------------------------------------------------------

const std::string kUARTPins = "1\nPD0\n:in\nRXD\n\n2\nPD1\n:out\nTXD\n";

TEST(CustomUSART, ClassicUART) {
    const auto loaded = Resolved(With({"09 UBRR .", "0A UCR RXCIE TXCIE UDRIE RXEN TXEN CHR9 RXB8 TXB8",
                                       "0B USR RXC TXC UDRE FE OR - - -", "0C UDR ."},
                                      kUARTPins));
    const TCustomUSARTs& usarts = loaded->Chip.Components.USARTs;
    const TCustomUSART& uart = usarts.USARTs[0];
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded->Diagnostics.Warnings);
    EXPECT_EQ(usarts.Count, 1);
    EXPECT_FALSE(usarts.USARTs[1].Present);
    EXPECT_EQ(usarts.USARTs[1].Name, "");
    EXPECT_EQ(uart.Name, "UART");
    EXPECT_EQ(uart.Synchronous, 0);
    EXPECT_EQ(uart.UCSRBName, "UCR");
    EXPECT_EQ(uart.UCSRAName, "USR");
    EXPECT_EQ(uart.UBRRLName, "UBRR");
    EXPECT_EQ(uart.OverrunName, "OR");
    EXPECT_EQ(uart.CharacterSizeList().Name, "CHR9");
    EXPECT_EQ(uart.CharacterSizeList().Texts, (Texts{"8 - bit", "9 - bit"}));
    EXPECT_TRUE(uart.ParityList().Texts.empty());
    EXPECT_EQ(uart.UBRRMax, 255);
    TCustomCPU cpu;
    EXPECT_EQ(uart.BaudRate(cpu, 25, false), 9615);
    EXPECT_EQ(uart.BaudRate(cpu, 256, false), uart.BaudRate(cpu, 0, false));
    EXPECT_EQ(uart.BaudRate(cpu, 12, true), uart.BaudRate(cpu, 12, false));   // no U2X
    EXPECT_EQ(uart.BaudRate(cpu, -1, false), uart.BaudRate(cpu, 255, false));
}

const std::vector<std::string> kUSART = {"09 UBRRL .", "20 UBRRH - - - - UBRR11 UBRR10 UBRR9 UBRR8",
                                         "0A UCSRB RXCIE TXCIE UDRIE RXEN TXEN UCSZ2 RXB8 TXB8",
                                         "0B UCSRA RXC TXC UDRE FE DOR UPE U2X MPCM",
                                         "20 UCSRC URSEL UMSEL UPM1 UPM0 USBS UCSZ1 UCSZ0 UCPOL", "0C UDR ."};

TEST(CustomUSART, USARTWithoutNumber) {
    const auto loaded = Resolved(With(kUSART, kUARTPins));
    const TCustomUSART& usart = loaded->Chip.Components.USARTs.USARTs[0];
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded->Diagnostics.Warnings);
    EXPECT_EQ(usart.Name, "USART");
    EXPECT_EQ(usart.Suffix, "");
    EXPECT_EQ(usart.Synchronous, 1);
    EXPECT_EQ(usart.UBRRMax, 4095);
    ASSERT_EQ(usart.CharacterSizes.size(), 8u);
    EXPECT_EQ(usart.CharacterSizes[4].Text, "(Reserved)");
    EXPECT_EQ(usart.CharacterSizes[7].Text, "9 - bit");
    EXPECT_EQ(usart.CharacterSizeList().Name, "UCSZ");
    EXPECT_EQ(usart.ParityList().Texts, (Texts{"Disabled", "(Reserved)", "Even Parity", "Odd Parity"}));
    EXPECT_EQ(usart.UCSZSplit, 1);
    TCustomCPU cpu;
    EXPECT_EQ(usart.BaudRate(cpu, 12, true), 38461);
    EXPECT_EQ(usart.BaudRate(cpu, 25, false), 9615);
    EXPECT_EQ(usart.BaudRate(cpu, -1, false), 0);
    cpu.ClockFrequency = 2000000000;
    EXPECT_EQ(usart.BaudRate(cpu, 0, true), 250000000);
}

TEST(CustomUSART, EdgeCases) {
    struct TCase {
        const char* What;
        std::vector<std::string> Replace;   // register lines replacing the same address and name
        Texts Warned;
    };
    const std::vector<TCase> cases = {
        {"UCSZ bits in one register", {"0A UCSRB RXCIE TXCIE UDRIE RXEN TXEN - RXB8 TXB8",
                                       "20 UCSRC URSEL UMSEL UPM1 UPM0 UCSZ2 UCSZ1 UCSZ0 UCPOL"},
         {}},
        {"UPM1 without UPM0", {"20 UCSRC URSEL UMSEL UPM1 - USBS UCSZ1 UCSZ0 UCPOL"}, {"Bad UPM sequense in USART"}},
        {"two UCSZ bits", {"0A UCSRB RXCIE TXCIE UDRIE RXEN TXEN - RXB8 TXB8"}, {"Bad UCSZ bits count in USART"}},
        {"no UDRE", {"0B UCSRA RXC TXC - FE DOR UPE U2X MPCM"}, {"Can not detect UDRE in USART"}},
        {"URSEL with separate UBRRH", {"21 UBRRH - - - - UBRR11 UBRR10 UBRR9 UBRR8"},
         {"InternalError.\r\njmUBRRH<>jmUCSRC when jURSEL<>-1"}},
        {"shared address without URSEL", {"20 UCSRC - UMSEL UPM1 UPM0 USBS UCSZ1 UCSZ0 UCPOL"},
         {"InternalError.\r\nURSEL not found when jmUBRRH<>jmUCSRC"}},
        {"no UBRR8", {"20 UBRRH - - - - UBRR11 UBRR10 UBRR9 -"}, {"Can not detect UBRR8 in USART"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> registers = kUSART;
        for (const std::string& line : c.Replace) {
            const std::string name = line.substr(3, line.find(' ', 3) - 3);
            for (std::string& reg : registers)
                if (reg.substr(3, reg.find(' ', 3) - 3) == name) reg = line;
        }
        const auto loaded = Resolved(With(registers, kUARTPins));
        EXPECT_EQ(loaded->Diagnostics.Warnings, c.Warned);
        EXPECT_TRUE(loaded->Chip.Components.USARTs.USARTs[0].Present);
        if (std::string(c.What) == "UCSZ bits in one register") {
            EXPECT_EQ(loaded->Chip.Components.USARTs.USARTs[0].UCSZSplit, 0);
        }
        if (std::string(c.What) == "UPM1 without UPM0") {
            EXPECT_EQ(loaded->Chip.Components.USARTs.USARTs[0].UPMCount, 0);
            EXPECT_TRUE(loaded->Chip.Components.USARTs.USARTs[0].ParityList().Texts.empty());
        }
    }
}

TEST(CustomUSART, NumberedInterfacesAndSharedUBRRHI) {
    const std::string pins = "1\nPD0\n:in\nRXD0\n\n2\nPD1\n:out\nTXD0\n\n3\nPD2\n:in\nRXD1\nXCK1\n\n4\nPD3\n:out\nTXD1\n";
    const auto loaded = Resolved(With({"09 UBRR0 .", "0A UCSR0B RXCIE0 TXCIE0 UDRIE0 RXEN0 TXEN0 CHR90 RXB80 TXB80",
                                       "0B UCSR0A RXC0 TXC0 UDRE0 FE0 OR0 - U2X0 MPCM0", "0C UDR0 .",
                                       "20 UBRRHI UBRR111 UBRR110 UBRR19 UBRR18 UBRR011 UBRR010 UBRR09 UBRR08",
                                       "01 UBRR1 .", "02 UCSR1B RXCIE1 TXCIE1 UDRIE1 RXEN1 TXEN1 CHR91 RXB81 TXB81",
                                       "03 UCSR1A RXC1 TXC1 UDRE1 FE1 OR1 - U2X1 MPCM1", "04 UDR1 ."},
                                      pins));
    const TCustomUSARTs& usarts = loaded->Chip.Components.USARTs;
    EXPECT_EQ(usarts.Count, 2);
    EXPECT_EQ(usarts.USARTs[0].Name, "UART0");
    EXPECT_EQ(usarts.USARTs[1].Name, "UART1");
    EXPECT_EQ(usarts.USARTs[1].SharedUBRRHI, 1);
    EXPECT_EQ(usarts.USARTs[1].UBRRHName, "UBRRHI");
    EXPECT_EQ(usarts.USARTs[1].UBRRLName, "UBRR1");
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"Internal Error.\r\nCan not find output \"XCK\" for UART1"}));

    const auto single = Resolved(With({"09 UBRR .", "0A UCR RXCIE TXCIE UDRIE RXEN TXEN CHR9 RXB8 TXB8",
                                       "0B USR RXC TXC UDRE FE OR - - -", "0C UDR .",
                                       "20 UBRRHI - - - - UBRR11 UBRR10 UBRR9 UBRR8"},
                                      kUARTPins));
    EXPECT_EQ(single->Chip.Components.USARTs.USARTs[0].SharedUBRRHI, 0);
    EXPECT_EQ(single->Chip.Components.USARTs.USARTs[0].UBRRMax, 4095);
}

TEST(CustomUSART, PinWarnings) {
    const auto loaded = Resolved(With(kUSART, "1\nPD4\n:out\nXCK\n"));
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"Internal Error.\r\nCan not find pinout \"RXD\" for USART",
                     "Internal Error.\r\nCan not find pinout \"TXD\" for USART",
                     "Internal Error.\r\nCan not find input \"XCK\" for USART"}));
}

// --- timers ---------------------------------------------------------------------------------

TDescription TimerChip(const std::string& family, const std::vector<std::string>& clocks,
                       std::vector<std::string> registers, const std::string& prescalers = {}) {
    TDescription description = With(std::move(registers));
    description.Timers = "CTC Process: C000\nTCPrescalers:\n-----\n" + prescalers + "...\nModes: " + family +
                         "\nCount: " + std::to_string(clocks.size()) + "\n";
    for (std::size_t i = 0; i < clocks.size(); ++i)
        description.Timers += "Timer/Counter" + std::to_string(i) + ":\n-----\nClock: " + clocks[i] + "\n";
    return description;
}

TEST(CustomTimers, WidthFromTheCounterRegisters) {
    const auto loaded = Resolved(TimerChip("Classic", {"Classic", "Classic"},
                                           {"32 TCNT0 .", "33 TCCR0 - - - - - CS02 CS01 CS00", "2C TCNT1L .",
                                            "2D TCNT1H .", "2F TCCR1A COM1A1 COM1A0 - - - - PWM11 PWM10",
                                            "2E TCCR1B ICNC1 ICES1 - - CTC1 CS12 CS11 CS10"}));
    const auto& timers = loaded->Chip.Components.Timers.Timers;
    EXPECT_EQ(timers[0].Width, 1);
    EXPECT_EQ(timers[0].Max, 0xFF);
    EXPECT_EQ(timers[1].Width, 2);
    EXPECT_EQ(timers[1].Max, 0xFFFF);
    EXPECT_EQ(timers[1].CSCount, 3);
    EXPECT_EQ(timers[1].ModeBitsArePWM, 1);
    const TValueList modes = timers[1].WaveformModeList();
    EXPECT_EQ(modes.Name, "Pulse With Modulation Mode:");
    EXPECT_EQ(modes.Texts, (Texts{"Normal", "PWM, Phase correct, 8 bit", "PWM, Phase correct, 9 bit",
                                  "PWM, Phase correct, 10 bit"}));
    EXPECT_EQ(modes.Hints[1], "(TOP: $00FF;  Update of OCR at TOP;  TOV Flag Set on BOTTOM)");
    EXPECT_EQ(timers[1].COMList(1, 0).Texts[2],
              "Clear on compare match when upcounting,\r\nset on compare match when downcounting");
    EXPECT_EQ(timers[1].COMBehaviour(1, 1, 0), COMBehaviourCode::Disconnected);
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded->Diagnostics.Warnings);
}

TEST(CustomTimers, Mega128SixteenModes) {
    const auto loaded = Resolved(TimerChip("Mega128", {"Classic", "Classic"},
                                           {"32 TCNT0 .", "33 TCCR0 FOC0 WGM00 COM01 COM00 WGM01 CS02 CS01 CS00",
                                            "2C TCNT1L .", "2D TCNT1H .",
                                            "2F TCCR1A COM1A1 COM1A0 COM1B1 COM1B0 COM1C1 COM1C0 WGM11 WGM10",
                                            "2E TCCR1B ICNC1 ICES1 - WGM13 WGM12 CS12 CS11 CS10"}));
    const TCustomTimer& timer = loaded->Chip.Components.Timers.Timers[1];
    ASSERT_EQ(timer.Modes.size(), 16u);
    EXPECT_EQ(timer.ModeCount, 16);
    EXPECT_EQ(timer.Modes[14].Name, "Fast PWM");
    EXPECT_EQ(timer.Modes[14].Hint, "(TOP: ICR;  Update of OCR at TOP;  TOV Flag Set on TOP)");
    EXPECT_EQ(timer.Modes[11].Name, "PWM, Phase correct");
    EXPECT_EQ(timer.Modes[11].Hint, "(TOP: OCRA;  Update of OCR at TOP;  TOV Flag Set on BOTTOM)");
    EXPECT_EQ(timer.Modes[13].Name, "Reserved");
    EXPECT_EQ(timer.COMBehaviour(99, 1, 0), 0);
    // The compare-output-mode tables of the ATmega128 datasheet for Timer1, per WGM: what
    // COM = 1, 2, 3 do on channel A, and COM = 1 on B and C (COM 2 and 3 act alike on all).
    namespace C = COMBehaviourCode;
    struct TRow {
        uint8_t A1, Other1, Two, Three;
    };
    const TRow normal{C::Toggle, C::Toggle, C::Clear, C::Set};
    const TRow phase{C::Disconnected, C::Disconnected, C::ClearUpSetDown, C::SetUpClearDown};
    const TRow phaseA{C::ToggleA, C::Disconnected, C::ClearUpSetDown, C::SetUpClearDown};
    const TRow fast{C::Disconnected, C::Disconnected, C::ClearSetTop, C::SetClearTop};
    const TRow fastA{C::ToggleA, C::Disconnected, C::ClearSetTop, C::SetClearTop};
    const TRow datasheet[16] = {normal, phase,  phase, phase,  normal, fast,   fast, fast,
                                phase,  phaseA, phase, phaseA, normal, normal, fast, fastA};
    for (int32_t wgm = 0; wgm < 16; ++wgm) {
        if (wgm == 13) continue;   // reserved: the datasheet gives no table
        SCOPED_TRACE("WGM " + std::to_string(wgm));
        const TRow& row = datasheet[wgm];
        EXPECT_EQ(timer.COMBehaviour(wgm, 0, 0), C::Disconnected);
        EXPECT_EQ(timer.COMBehaviour(wgm, 1, 0), row.A1);
        for (int32_t channel = 0; channel < 3; ++channel) {
            if (channel > 0) {
                EXPECT_EQ(timer.COMBehaviour(wgm, 1, channel), row.Other1);
            }
            EXPECT_EQ(timer.COMBehaviour(wgm, 2, channel), row.Two);
            EXPECT_EQ(timer.COMBehaviour(wgm, 3, channel), row.Three);
        }
    }
    EXPECT_EQ(timer.COMList(15, 0).Texts[1], "Toggle OCA on compare match");
    EXPECT_EQ(timer.COMList(15, 1).Texts[1], "Disconnected");
    EXPECT_EQ(timer.ModeCaption, "Waveform Generation Mode:");
    EXPECT_EQ(timer.COMCaption, "Compare Output Mode WGM :");
    EXPECT_EQ(loaded->Chip.Components.Timers.Timers[0].Modes[2].Name, "CTC");
    EXPECT_TRUE(loaded->Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded->Diagnostics.Warnings);
}

TEST(CustomTimers, Tiny15ClockSelectAndPeriods) {
    const auto loaded = Resolved(TimerChip("Classic", {"Classic", "Tiny15"},
                                           {"32 TCNT0 .", "33 TCCR0 - - - - - CS02 CS01 CS00", "2F TCNT1 .",
                                            "30 TCCR1 - - - - CS13 CS12 CS11 CS10"}));
    const auto& timers = loaded->Chip.Components.Timers.Timers;
    EXPECT_EQ(timers[1].CSCount, 4);
    ASSERT_EQ(timers[1].ClockSelects.size(), 16u);
    EXPECT_EQ(timers[1].ClockSelects[1].Text, "CK * 16");
    EXPECT_EQ(timers[1].ClockSelects[15].Text, "CK / 1024");
    const TCustomCPU& cpu = loaded->Chip.Components.CPU;
    EXPECT_EQ(timers[0].PeriodText(cpu, 2), "CK / 8 ( Perios is: 2000 ns;  Overflow period is:  512.000 mcs )");
    EXPECT_EQ(timers[0].PeriodText(cpu, 6), "External pin T, falling adge");
    EXPECT_EQ(timers[0].PeriodText(cpu, 0), "Stopped");
    EXPECT_EQ(timers[1].PeriodText(cpu, 1), "CK * 16 ( Perios is: 15 ns;  Overflow period is: 3.840 mcs )");
    EXPECT_EQ(timers[0].ClockSelectList(cpu).Hints.size(), 8u);
}

TEST(CustomTimers, WarningsAndErrors) {
    auto loaded = Resolved(TimerChip("Classic", {"Classic"}, {"32 TCNT0 ."}));
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"Can not detect TCCRA"}));

    loaded = Resolved(TimerChip("Mega128", {"Classic"}, {"2C TCNT0L .", "2D TCNT0H .", "33 TCCR0 - - - - - - - -"}));
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"Internal error: 0 WGM bit for 16 bit Timer for Timer/Counter0"}));

    loaded = Resolved(TimerChip("Classic", {"Classic"},
                                {"32 TCNT0 .", "33 TCCR0 - - - - - - PWM01 PWM00"}));
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"Internal error: 2 WGM bit for 8 bit Timer for Timer/Counter0"}));

    loaded = Resolved(TimerChip("Mega163", {"Classic"}, {"32 TCNT0 .", "33 TCCR0 - - - - - - - PWM0"}));
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Texts{"Unknown count of WGM bits for Timer/Counter0"}));
    EXPECT_TRUE(loaded->Chip.Components.Timers.Timers[0].Modes.empty());

    loaded = Resolved(TimerChip("Mega128", {"AS"}, {"32 TCNT0 .", "30 ASSR - - - - AS0 TCN0UB OCR0UB TCR0UB"}, "0\n"));
    EXPECT_EQ(loaded->Diagnostics.Warnings,
              (Texts{"\" T0 \" not found in CustomTCPrescaler", "Can not detect TCCRA"}));

    TLoadedChip gap;
    EXPECT_THROW(ParseInto(gap, GenerateChip(TimerChip("Mega128", {"Classic"},
                                                       {"32 TCNT0 .", "33 TCCR0 - - - - WGM01 - - -"}).Text()),
                           "ATMega8"),
                 ELineMessage);
}

TEST(CustomTimers, LoadingAChipWithAWGMGapLeavesNoChip) {
    const auto folder = std::filesystem::path(testing::TempDir()) / ("zk_wgm_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto write = [&folder](const std::string& name, const TDescription& description) {
        const std::vector<uint8_t> bytes = GenerateChip(description.Text());
        std::ofstream out(folder / (name + ".Chp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("Good", TDescription());
    write("Gap", TimerChip("Mega128", {"Classic"}, {"32 TCNT0 .", "33 TCCR0 - - - - WGM01 - - -"}));
    TCollectedDiagnostics diagnostics;
    TChip chip(&diagnostics);
    ASSERT_TRUE(chip.Load(folder, "Good"));
    EXPECT_FALSE(chip.Load(folder, "Gap"));
    EXPECT_EQ(chip.GetChipName(), "");
    ASSERT_EQ(diagnostics.Errors.size(), 1u);
    EXPECT_NE(diagnostics.Errors[0].find("WGM1 without low WGM in Timer/Counter0"), std::string::npos);
    TMessageContext russian;
    russian.SetLanguage('R');
    TMessageScope scope(russian);
    EXPECT_FALSE(chip.Load(folder, "Gap"));
    ASSERT_EQ(diagnostics.Errors.size(), 2u);
    EXPECT_NE(CodePage::ToUtf8(diagnostics.Errors[1]).find("WGM1 без младших WGM в Timer/Counter0"), std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zk::test
