/*
 * Checks that chip descriptions, either built in memory through TDescription or read from the
 * supplied description files, come out of GenerateChip and ParseInto as a TLoadedChip whose custom
 * components and warnings match expectations. Each test builds its own chip through one of two
 * helpers and then reads Components fields or Diagnostics.Warnings. A few tests call component
 * methods directly, such as the watchdog and clock texts, ini load and save, or bit-group value
 * splitting.
 */
#include "ChipTestSupport.h"

#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace zk::test {
namespace {

// Turns an in-memory description into chip text and parses it under the given name, "ATMega8" by
// default; every call returns a fresh chip, so warnings never carry over between calls.
std::unique_ptr<TLoadedChip> Resolved(const TDescription& description, const std::string& name = "ATMega8") {
    auto loaded = std::make_unique<TLoadedChip>();
    ParseInto(*loaded, GenerateChip(description.Text()), name);
    return loaded;
}

// Unlike Resolved, reads the named chip's description file from disk, so these tests depend on
// that file's contents.
std::unique_ptr<TLoadedChip> Supplied(const std::string& name) {
    auto loaded = std::make_unique<TLoadedChip>();
    ParseInto(*loaded, GenerateChip(ReadTextFile(ChipDescriptionPath(name))), name);
    return loaded;
}

using Warnings = std::vector<std::string>;

// --- the supplied chips --------------------------------------------------------------------

TEST(SuppliedChips, AT90S2313) {
    const auto loaded = Supplied("AT90S2313");
    const TCustomComponents& c = loaded->Chip.Components;
    const TCustomUSART& uart = c.USARTs.USARTs[0];
    EXPECT_EQ(c.USARTs.Count, 1);
    EXPECT_EQ(uart.Name, "UART");
    EXPECT_EQ(uart.Suffix, "");
    EXPECT_EQ(uart.UCSRAName, "USR");
    EXPECT_EQ(uart.UCSRBName, "UCR");
    EXPECT_EQ(uart.UBRRLName, "UBRR");
    EXPECT_EQ(uart.OverrunName, "DOR");
    EXPECT_EQ(uart.UBRRMax, 255);
    // The UART offers exactly these two character sizes, in this order.
    EXPECT_EQ(uart.CharacterSizeList().Texts, (Warnings{"8 - bit", "9 - bit"}));
    EXPECT_GE(uart.TXDPin, 0);
    EXPECT_EQ(c.Timers.Timers[0].Width, 1);
    EXPECT_EQ(c.Timers.Timers[1].Width, 2);
    EXPECT_EQ(c.Timers.Timers[1].Modes.size(), 4u);
    EXPECT_EQ(c.Timers.Timers[1].OCPins[0], 14);
    EXPECT_EQ(c.Timers.Timers[1].ModeCaption, "Pulse With Modulation Mode:");
    // Written as a negated comparison, this asserts that timer 2 has ClockKind None.
    EXPECT_FALSE(c.Timers.Timers[2].ClockKind != TTimerClockKind::None);
    EXPECT_EQ(c.EI.Count, 2);
    EXPECT_EQ(c.EI.ISCOnly[0], 0);
    EXPECT_EQ(c.SM.SM.Count, 1);
    EXPECT_EQ(c.SM.SM.Bits[0].Name, "SM");
    EXPECT_EQ(c.WDT.ChangeEnableIsWDTOE, 1);
    EXPECT_FALSE(c.ADC.Present);
    EXPECT_FALSE(c.SPI.Present);
    EXPECT_TRUE(c.AC.Present);
    EXPECT_EQ(c.EEPROM.AddressWidth, 1);
    EXPECT_TRUE(c.Ports.Ports[1].Present);
    EXPECT_TRUE(c.Ports.Ports[3].Present);
    // Port D exists but has no bit 7.
    EXPECT_FALSE(c.Ports.Ports[3].Bits[7].HasBit);
    EXPECT_FALSE(c.Ports.Ports[0].Present);
    EXPECT_FALSE(c.PComponents.TWI.Present);
    // An Index of -1 marks a register the chip lacks, as RAMPZ is absent here.
    EXPECT_EQ(c.CPU.RAMPZ.Index, -1);
}

TEST(SuppliedChips, ATMega163) {
    const auto loaded = Supplied("ATMega163");
    const TCustomComponents& c = loaded->Chip.Components;
    const TCustomUSART& uart = c.USARTs.USARTs[0];
    EXPECT_EQ(uart.Name, "UART");
    EXPECT_EQ(uart.UBRRHName, "UBRRHI");
    EXPECT_EQ(uart.SharedUBRRHI, 0);
    // With the UBRRHI high register present, the divisor limit rises from the 255 seen on
    // AT90S2313 to 4095.
    EXPECT_EQ(uart.UBRRMax, 4095);
    EXPECT_GE(uart.U2X, 0);
    EXPECT_EQ(c.ADC.Suffix, "");
    EXPECT_EQ(c.ADC.MUXCount, 5);
    EXPECT_EQ(c.ADC.MUXNames.size(), 32u);
    EXPECT_EQ(c.ADC.Prescalers[0].Text, "CK / 2");
    EXPECT_EQ(c.ADC.ChannelPins[0], 39);
    EXPECT_EQ(c.Timers.Timers[1].Modes.size(), 8u);
    // The last mode-select bit is the same value stored in the timer's CTC field.
    EXPECT_EQ(c.Timers.Timers[1].ModeBits.back(), c.Timers.Timers[1].CTC);
    EXPECT_EQ(c.Timers.Timers[2].ClockKind, TTimerClockKind::AS);
    EXPECT_EQ(c.Timers.Timers[2].Modes.size(), 4u);
    EXPECT_GE(c.Timers.Prescalers[1].Pin, 0);
    EXPECT_TRUE(c.SPI.Present);
    EXPECT_GE(c.SPI.MOSIDDR, 0);
    // The SPI MOSI direction bit resolves to the same entry as port B (index 1) bit 5, so SPI
    // settings point into the port tables.
    EXPECT_EQ(c.SPI.MOSIDDR, c.Ports.Ports[1].Bits[5].DD);
    EXPECT_TRUE(c.PComponents.TWI.Present);
    // TWI counts as present even though TWPS0 was not found (-1).
    EXPECT_EQ(c.PComponents.TWI.TWPS0, -1);
    EXPECT_EQ(c.PComponents.PullUp.PUDAddress, 0x30);
    EXPECT_EQ(c.EI.Type, 1);
    EXPECT_EQ(c.EI.SenseText(0, 1), "any logical change");
    EXPECT_EQ(c.SM.Names.size(), 4u);
    EXPECT_EQ(c.EEPROM.AddressWidth, 2);
    EXPECT_GE(c.AC.Bandgap, 0);
}

TEST(SuppliedChips, ATMega128) {
    const auto loaded = Supplied("ATMega128");
    const TChip& chip = loaded->Chip;
    const TCustomComponents& c = chip.Components;
    EXPECT_EQ(c.USARTs.Count, 2);
    // Both USARTs share one layout; SCOPED_TRACE names the one that fails, and the register names
    // carry the number inside, as in UCSR0C.
    for (int n = 0; n < 2; ++n) {
        const TCustomUSART& usart = c.USARTs.USARTs[n];
        SCOPED_TRACE(usart.Name);
        EXPECT_EQ(usart.Name, "USART" + std::to_string(n));
        EXPECT_EQ(usart.Synchronous, 1);
        EXPECT_EQ(usart.UCSZCount, 3);
        EXPECT_EQ(usart.CharacterSizes.size(), 8u);
        EXPECT_EQ(usart.UCSZSplit, 1);
        EXPECT_EQ(usart.ParityModes.size(), 4u);
        EXPECT_EQ(usart.SharedUBRRHI, 0);
        EXPECT_GE(usart.XCKDDR, 0);
        EXPECT_EQ(usart.UCSRCName, "UCSR" + std::to_string(n) + "C");
    }
    const TCustomTimer& timer1 = c.Timers.Timers[1];
    EXPECT_EQ(timer1.Modes.size(), 16u);
    EXPECT_EQ(timer1.Modes[14].Name, "Fast PWM");
    EXPECT_EQ(timer1.Modes[14].Hint, "(TOP: ICR;  Update of OCR at TOP;  TOV Flag Set on TOP)");
    EXPECT_EQ(timer1.Modes[11].Name, "PWM, Phase correct");
    // Modes is indexed by mode number, so entry 11 is the phase-correct PWM mode with Top 6.
    EXPECT_EQ(timer1.Modes[11].Top, 6);
    EXPECT_GE(timer1.OCRL[2].Index, 0);
    EXPECT_GE(timer1.OCIE[2], 0);
    EXPECT_EQ(c.Timers.Timers[3].Width, 2);
    EXPECT_EQ(c.Timers.Timers[0].ClockKind, TTimerClockKind::AS);
    EXPECT_GE(c.Timers.Timers[0].AS, 0);
    EXPECT_GE(c.Timers.ETIMSK.Index, 0);
    // Address here is the data-space address.
    EXPECT_EQ(c.Timers.ETIMSK.Address, 0x7D);
    EXPECT_GE(c.Timers.Prescalers[0].Pin, 0);
    EXPECT_EQ(c.EI.Count, 8);
    EXPECT_EQ(c.EI.ISCIOAddress[0], 0x4A);
    EXPECT_EQ(c.EI.ISCIOAddress[1], 0x3A);
    EXPECT_EQ(c.EI.ISCOnly[0], 1);
    EXPECT_EQ(c.EI.ISCOnly[1], 1);
    EXPECT_EQ(c.SM.SM.Count, 3);
    EXPECT_EQ(c.SM.SM.Registers.size(), 1u);
    EXPECT_EQ(c.CPU.RAMPZ.Address, 0x5B);
    EXPECT_EQ(c.CPU.SREG.Address, 0x5F);
    EXPECT_EQ(c.SP.SPH.Address, 0x5E);
    EXPECT_EQ(c.ADC.Suffix, "A");
    EXPECT_EQ(c.WDT.ChangeEnableIsWDTOE, 0);
    EXPECT_GE(c.WDT.ChangeEnable, 0);
    EXPECT_EQ(c.EEPROM.AddressWidth, 2);
    // Ports A to G (0 to 6) must all exist; the streamed index shows which port failed.
    for (int port = 0; port < 7; ++port) EXPECT_TRUE(c.Ports.Ports[port].Present) << port;
    EXPECT_EQ(c.Ports.Ports[5].DDR.Address, 0x61);
    EXPECT_EQ(chip.Model.VectorTableEnd, 0x46);
}

// --- CPU, pull-up, TWI ----------------------------------------------------------------------

TEST(CustomCPU, MissingSREGWarnsOnceAndLoads) {
    TDescription description;
    // Dropping the first default register line removes SREG; loading still completes and records
    // exactly one warning.
    description.Registers.erase(description.Registers.begin());
    const auto loaded = Resolved(description);
    EXPECT_EQ(loaded->Diagnostics.Warnings, (Warnings{"Internal Error. Can not find SREG in CustomCPU"}));
}

TEST(CustomCPU, ELPMNeedsRAMPZ) {
    TDescription description;
    // An ELPM mnemonic requires a RAMPZ register; adding a bit-less "3B RAMPZ ." line clears the
    // warning.
    description.Mnemonics = "NOP\nELPM[Z]->R\n";
    EXPECT_EQ(Resolved(description)->Diagnostics.Warnings,
              (Warnings{"Internal error: \"ELPM[Z]->R\" without \"RAMPZ\""}));
    description.Registers.push_back("3B RAMPZ .");
    EXPECT_TRUE(Resolved(description)->Diagnostics.Warnings.empty());
}

TEST(CustomCPU, WatchdogTimeBaseAndTexts) {
    TCustomCPU cpu;
    cpu.InternalClock5V = 1000;
    cpu.InternalClock3V = 3000;
    // With OperatingVoltage 0 the base follows InternalClock5V; switching to 1 uses
    // InternalClock3V, and tripling the clock triples the result (488 to 1464).
    EXPECT_EQ(cpu.WatchdogTimeBase(), 488);
    cpu.OperatingVoltage = 1;
    EXPECT_EQ(cpu.WatchdogTimeBase(), 1464);
    EXPECT_EQ(cpu.VccText(), "( Vcc = 3.0 V )");
    cpu.OperatingVoltage = 2;
    // Any other voltage setting gives a base of 0 and an empty Vcc text.
    EXPECT_EQ(cpu.WatchdogTimeBase(), 0);
    EXPECT_EQ(cpu.VccText(), "");
    // ClockFrequency was never set here, yet the text shows 4000000 Hz.
    EXPECT_EQ(cpu.ClockText(), "( CUP clock frequency is 4000000 Hz )");
}

TEST(CustomCPU, ProjectSettings) {
    // The file name includes the process id so parallel test runs do not share a file, and it is
    // removed first so the load starts from a missing file.
    const auto file = std::filesystem::path(testing::TempDir()) / ("zk_cpu_" + std::to_string(getpid()) + ".ini");
    std::filesystem::remove(file);
    TCustomCPU cpu;
    cpu.ClockFrequency = 1;
    cpu.OperatingVoltage = 1;
    // Loading from a missing file overwrites the 1 values set above with 4000000 and 0.
    cpu.LoadFromIni(TIniFile(file));
    EXPECT_EQ(cpu.ClockFrequency, 4000000);
    EXPECT_EQ(cpu.OperatingVoltage, 0);
    TIniFile ini(file);
    cpu.ClockFrequency = 7372800;
    cpu.OperatingVoltage = 1;
    // SaveToIni writes into the same TIniFile object that a second, fresh TCustomCPU then loads
    // from, which checks the round trip.
    cpu.SaveToIni(ini);
    TCustomCPU other;
    other.LoadFromIni(ini);
    EXPECT_EQ(other.ClockFrequency, 7372800);
    EXPECT_EQ(other.OperatingVoltage, 1);
}

TEST(TWI, WarnsOnlyWhenTheChipHasTWDR) {
    TDescription description;
    // Register lines give a hex I/O address, a name, then bit names from bit 7 down to bit 0, with
    // "-" for an unused bit and "." for a register without named bits.
    description.Registers.push_back("36 TWCR TWINT TWEA TWSTA TWSTO TWWC TWEN - TWIE");
    EXPECT_TRUE(Resolved(description)->Diagnostics.Warnings.empty());
    // TWCR alone causes no warnings; once TWDR exists, each missing TWI register or bit warns in
    // the order listed.
    description.Registers.push_back("03 TWDR .");
    EXPECT_EQ(Resolved(description)->Diagnostics.Warnings,
              (Warnings{"TWAR not detected in TTWI", "TWSR not detected in TTWI", "\"TWGCE\" not detected in TWI",
                        "\"TWS3\" not detected in TWI"}));
}

// --- bit groups -------------------------------------------------------------------------------

TEST(IOBitsGroup, CountsFromBitZeroAndWarnsAboveAGap) {
    struct TCase {
        std::vector<std::string> Registers;
        int Count;
        Warnings Warned;
        std::string FirstName;
    };
    // Group bits are collected upward from SM0 (or a bare SM); a gap stops the count and warns
    // about the first bit above it, and a group with no starting bit gets a count of 0 and a
    // single warning.
    const std::vector<TCase> cases = {
        {{"35 MCUCR - SE SM1 SM0 - SM2 - -"}, 3, {}, "SM0"},
        {{"35 MCUCR - SE - SM0 - SM2 - -"}, 1, {"Error of IOBit sequence for \"SM2\""}, "SM0"},
        {{"35 MCUCR - SE SM - - - - -"}, 1, {}, "SM"},
        {{"35 MCUCR - SE SM1 - - - - -"}, 0, {"Can not find \"SM\" IO Bits"}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Registers[0]);
        TDescription description;
        description.Registers.insert(description.Registers.end(), c.Registers.begin(), c.Registers.end());
        const auto loaded = Resolved(description);
        const TIOBitsGroup& group = loaded->Chip.Components.SM.SM;
        EXPECT_EQ(group.Count, c.Count);
        EXPECT_EQ(loaded->Diagnostics.Warnings, c.Warned);
        if (c.Count) {
            EXPECT_EQ(group.Bits[0].Name, c.FirstName);
        }
    }
}

TEST(IOBitsGroup, SplitValueAcrossRegisters) {
    TDescription description;
    description.Registers.push_back("35 MCUCR - SE SM1 SM0 - - - -");
    description.Registers.push_back("34 MCUCSR - - SM2 - - - - -");
    auto loaded = Resolved(description);
    TIOBitsGroup& group = loaded->Chip.Components.SM.SM;
    ASSERT_EQ(group.Count, 3);
    ASSERT_EQ(group.Registers.size(), 2u);
    // 6 is binary 110, so SM0=0, SM1=1, SM2=1; SM1 and SM0 sit at MCUCR bits 5 and 4 (mask 0x30,
    // value 0x20), and SM2 at MCUCSR bit 5 (mask 0x20, value 0x20).
    group.SplitValue(6);
    EXPECT_EQ(group.Registers[0].Mask, 0x30);
    EXPECT_EQ(group.Registers[0].Value, 0x20);
    EXPECT_EQ(group.Registers[1].IOAddress, 0x34);
    EXPECT_EQ(group.Registers[1].Mask, 0x20);
    EXPECT_EQ(group.Registers[1].Value, 0x20);
}

// --- pins and ports ---------------------------------------------------------------------------

TEST(CustomPins, FunctionsAndPortBits) {
    TDescription description;
    // Each pin block gives the pin number, an optional port bit such as PB3, then ":in" and ":out"
    // function lists; a blank line ends the block.
    description.Pins = "1\n:in\nRESET\n\n2\nPB3\n:in\nAC-\n:out\nOC1\n\n";
    const auto loaded = Resolved(description);
    const TCustomPins& pins = loaded->Chip.Components.Pins;
    // HasFunction matches only input functions: OC1, listed under ":out", is found only by
    // FindOutput; an empty name and an unknown pin both give false.
    EXPECT_TRUE(pins.HasFunction(1, "AC-"));
    EXPECT_FALSE(pins.HasFunction(1, "OC1"));
    EXPECT_FALSE(pins.HasFunction(1, ""));
    EXPECT_FALSE(pins.HasFunction(5, "AC-"));
    EXPECT_EQ(pins.FindOutput("OC1"), 1);
    EXPECT_EQ(pins.Pins[1].PortIndex, 1);
    // PB3 maps to port index 1 (B) and bit 3.
    EXPECT_EQ(pins.Pins[1].BitNumber, 3);
}

TEST(CustomPorts, NamesAndPins) {
    struct TCase {
        const char* What;
        std::vector<std::string> Registers;
        std::string Pins;
        bool Present;
        Warnings Warned;
    };
    const std::string allPins = "2\nPB0\n\n3\nPB1\n\n4\nPB2\n\n5\nPB3\n";
    // Register names match regardless of case, but bit names must match exactly; a port needs its
    // PORT register, while a missing PIN register is allowed, and a port bit with no matching
    // pinout entry warns.
    const std::vector<TCase> cases = {
        {"register names without case", {"18 portb - - - - PORTB3 PORTB2 PORTB1 PORTB0", "17 ddrb .", "16 pinb ."},
         allPins, true, {}},
        {"bit names need their case", {"18 PORTB - - - - portb3 PORTB2 PORTB1 PORTB0"}, allPins, true, {}},
        {"no PINB", {"18 PORTB - - - - PORTB3 PORTB2 PORTB1 PORTB0", "17 DDRB ."}, allPins, true, {}},
        {"only DDRB", {"17 DDRB DDB7 DDB6 DDB5 DDB4 DDB3 DDB2 DDB1 DDB0"}, allPins, false, {}},
        {"a bit without its pin", {"18 PORTB - - - - PORTB3 PORTB2 PORTB1 PORTB0"}, "2\nPB0\n\n3\nPB1\n\n4\nPB2\n",
         true, {"Can not find Pinout: \"PB3\""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TDescription description;
        description.Registers.insert(description.Registers.end(), c.Registers.begin(), c.Registers.end());
        description.Pins = c.Pins;
        const auto loaded = Resolved(description);
        const TCustomPort& port = loaded->Chip.Components.Ports.Ports[1];
        EXPECT_EQ(port.Present, c.Present);
        EXPECT_EQ(loaded->Diagnostics.Warnings, c.Warned);
    }
    TDescription description;
    description.Registers.push_back("18 portb - - - - portb3 PORTB2 PORTB1 PORTB0");
    description.Pins = allPins;
    const auto loaded = Resolved(description);
    const TCustomPort& port = loaded->Chip.Components.Ports.Ports[1];
    // The lowercase portb3 is not recognised, so bit 3 stays unset while the port itself is found.
    EXPECT_FALSE(port.Bits[3].HasBit);
    EXPECT_TRUE(port.Bits[2].HasBit);
    EXPECT_EQ(port.Bits[2].Pin, 2);
    // Address is 0x20 above the listed I/O address (0x18 becomes 0x38).
    EXPECT_EQ(port.PORT.Address, 0x38);
}

} // namespace
} // namespace zk::test
