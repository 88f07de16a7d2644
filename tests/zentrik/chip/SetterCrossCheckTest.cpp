// Setter objects compiled by zentrik-compile and run in libsimavr: each case states a
// datasheet mode in avr-libc's names, and the registers must hold it after the code ran.
// The driver's error reports for setter objects are checked here too.
#include "AvrLibc.h"
#include "ChipTestSupport.h"
#include "CompilerFixture.h"
#include "SetterChips.h"

#include "zentrik/chip/AVRSetterForm.h"

#include <gtest/gtest.h>

#include <sim_avr.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace zk::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The word of RJMP ., a jump to itself; RunInSimavr stops when the program counter reaches it.
constexpr uint16_t kRjmpSelf = 0xCFFF;

// An N-byte setter record, zero except at the listed positions, which count from 1: R(3, {{1, 5}})
// gives 05 00 00.
Bytes R(int n, std::initializer_list<std::pair<int, int>> set) {
    Bytes bytes(static_cast<std::size_t>(n), 0);
    for (const auto& [k, v] : set) bytes[static_cast<std::size_t>(k - 1)] = static_cast<uint8_t>(v);
    return bytes;
}

// A setter object for Page carrying Data; the other fields stay empty or zero.
TTestObject S(uint16_t page, Bytes data) { return {'S', "", 0, "", {}, 0, 0, page, std::move(data)}; }

// The position of Text in a choice list, as a user picks it.
int Choice(const std::vector<std::string>& texts, const std::string& text) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    ADD_FAILURE() << "no choice \"" << text << "\" in " << ::testing::PrintToString(texts);
    // Returns 0 after recording the failure, so the case still compiles and reports everything
    // else.
    return 0;
}

const std::string kDriver = std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-compile/zentrik-compile";

// Runs zentrik-compile on Page for Chip (a binary image beside the project).
TCommandResult Compile(const fs::path& dir, const TTestPage& page, const std::string& chip) {
    const fs::path project = WritePage(dir, "main.alp", page);
    // Both paths are quoted for the shell.
    return RunCommand("'" + kDriver + "' '" + project.string() + "' --chip " + chip + " --output-type 0");
}

// Compiles Objects followed by "RJMP ." for Chip into Dir.
::testing::AssertionResult CompileProgram(const fs::path& dir, const TTestPage& objects, const std::string& chip) {
    // The program starts with a Vertex and ends with the label End jumping to itself, which is the
    // RJMP . loop that the simulator runs to.
    TTestPage page{Vertex()};
    page.insert(page.end(), objects.begin(), objects.end());
    page.push_back(Label("End"));
    page.push_back(Jump("End"));
    const TCommandResult result = Compile(dir, page, chip);
    // On failure, the driver's output becomes the assertion message.
    if (result.Status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Output;
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One OUT of the program: the cycle it ran in and the value written.
struct TWrite {
    uint64_t Cycle;
    uint8_t Value;
};

// The data space after running Flash on Mcu up to its "RJMP ." loop; the OUT writes to
// I/O address Watched go to Writes.
Bytes RunInSimavr(const std::string& mcu, Bytes flash, int watched = -1, std::vector<TWrite>* writes = nullptr) {
    avr_t* avr = avr_make_mcu_by_name(mcu.c_str());
    EXPECT_NE(avr, nullptr) << mcu;
    // An unknown MCU name yields an empty result, which every caller checks.
    if (!avr) return {};
    avr->log = LOG_NONE;
    avr_init(avr);
    // The image is loaded at flash address 0, where execution begins after avr_init.
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    // Joins the two flash bytes at pc, low byte first, into the instruction word.
    const auto wordAt = [&](avr_flashaddr_t pc) { return static_cast<uint16_t>(avr->flash[pc] | avr->flash[pc + 1] << 8); };
    bool stopped = false;
    // At most 100000 steps, so a program that never reaches its loop still ends and fails the
    // check below.
    for (uint64_t guard = 0; guard < 100000; ++guard) {
        const uint16_t word = wordAt(avr->pc);
        if (word == kRjmpSelf) {
            stopped = true;
            break;
        }
        // OUT A,Rr: 1011 1AAr rrrr AAAA.
        const bool out = (word & 0xF800) == 0xB800 && ((word >> 5 & 0x30) | (word & 0x0F)) == watched;
        // The source register is read before avr_run executes the OUT, and the cycle count is
        // taken after it.
        const uint8_t value = avr->data[word >> 4 & 0x1F];
        const int state = avr_run(avr);
        if (out && writes) writes->push_back({avr->cycle, value});
        // A finished or crashed core ends the loop without reaching RJMP ., which the check below
        // then reports.
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    EXPECT_TRUE(stopped) << mcu << " did not reach RJMP .";
    // The data space is copied from address 0 through ramend, so register, I/O and SRAM bytes can
    // be indexed by their data addresses.
    Bytes data(avr->data, avr->data + avr->ramend + 1);
    avr_terminate(avr);
    return data;
}

// WDTCR after Writes on a chip with WDTOE, by its datasheet: WDE clears only within four
// cycles after WDTOE and WDE were written as ones; WDTOE clears itself after four cycles;
// the prescaler bits take any write.
uint8_t WDTOEWatchdog(const std::vector<TWrite>& writes, uint8_t wde, uint8_t wdtoe) {
    uint8_t value = 0;
    std::optional<uint64_t> window;
    // Example with WDE already set: WDTOE|WDE at cycle 100 opens the window, and 0 at cycle 102
    // falls within 4 cycles, so WDE clears. Written at cycle 106 instead, the window has closed
    // and WDE stays set.
    for (const TWrite& w : writes) {
        const bool open = window && w.Cycle - *window <= 4;
        // WDTOE never stays set in the result, since it clears itself.
        uint8_t next = w.Value & static_cast<uint8_t>(~wdtoe);
        if ((value & wde) && !(w.Value & wde) && !open) next |= wde;
        // Only a write with both WDTOE and WDE opens the window, and any other write closes it.
        window = (w.Value & wdtoe) && (w.Value & wde) ? std::optional<uint64_t>(w.Cycle) : std::nullopt;
        value = next;
    }
    return value;
}

// A register and what it must hold: the OR of avr-libc bit values, compared under Mask.
struct TRegisterCheck {
    std::string Register;
    // Names of avr-libc bits whose values are ORed; an empty list means the masked bits must all
    // be zero.
    std::vector<std::string> Bits;
    // Only the masked bits are compared, so status or unrelated bits do not decide a case.
    uint8_t Mask = 0xFF;
    int Value = -1;     // an explicit value instead of bits
};

struct TSimCase {
    std::string Name;
    TTestPage Objects;
    std::vector<TRegisterCheck> Checks;
};

// The chip, its real mcu for avr-libc and the mcu that libsimavr runs in its place.
struct TCore {
    std::string Chip;
    std::string Mcu;
    std::string SimMcu;
};

void RunCases(const TCore& core, const std::vector<TSimCase>& cases) {
    // Addresses and bit numbers come from the real MCU; the simulated MCU only has to agree with
    // it on addresses.
    const TAvrLibc& real = TAvrLibc::Of(core.Mcu);
    const TAvrLibc& stand = TAvrLibc::Of(core.SimMcu);
    for (const TSimCase& c : cases) {
        SCOPED_TRACE(core.Chip + ": " + c.Name);
        // One folder per case, named by its index in Cases, so one case's build does not overwrite
        // another's.
        const fs::path dir = WorkFolder("setter_sim_" + core.Chip + "_" + std::to_string(&c - cases.data()));
        ASSERT_TRUE(CompileProgram(dir, c.Objects, core.Chip));
        const Bytes data = RunInSimavr(core.SimMcu, ReadBytes(dir / "main.bin"));
        ASSERT_FALSE(data.empty());
        for (const TRegisterCheck& check : c.Checks) {
            const auto address = real.Registers().find(check.Register);
            ASSERT_NE(address, real.Registers().end()) << check.Register;
            // The stand-in must have the register where the real chip has it.
            const auto standAddress = stand.Registers().find(check.Register);
            ASSERT_NE(standAddress, stand.Registers().end()) << check.Register;
            ASSERT_EQ(standAddress->second, address->second) << check.Register;
            int expected = check.Value;
            if (expected < 0) {
                expected = 0;
                // Require gives a bit number here, and the expected value is the OR of those bits'
                // powers of two.
                for (const std::string& bit : check.Bits) expected |= 1 << real.Require(bit);
            }
            // Registers are indexed by their avr-libc data-space address.
            EXPECT_EQ(data[static_cast<std::size_t>(address->second)] & check.Mask, expected & check.Mask)
                << check.Register;
        }
    }
}

// The setter pages of the loaded chip, to pick list entries by their texts.
struct TDescriptors {
    TChip Chip;
    explicit TDescriptors(const std::string& name) { EXPECT_TRUE(Chip.Load(name)); }
    const TCustomTimer& Timer(int n) const { return Chip.Components.Timers.Timers[static_cast<std::size_t>(n)]; }
    // Each of these picks a list entry by its text, so a case states a mode as the user reads it
    // rather than by its position in the list.
    int CS(int n, const std::string& text) const { return Choice(Timer(n).ClockSelectList(Chip.Components.CPU).Texts, text); }
    int Mode(int n, const std::string& text) const { return Choice(Timer(n).WaveformModeList().Texts, text); }
    int COM(int n, int mode, const std::string& text) const { return Choice(Timer(n).COMList(mode, 0).Texts, text); }
};

TEST(SetterCrossCheck, ATMega128RegistersHoldTheDatasheetModes) {
    const TDescriptors d("ATMega128");
    const TCustomCPU& cpu = d.Chip.Components.CPU;
    // The entries are resolved once from the loaded chip and then serve as byte values in the
    // records below.
    const int fast10 = d.Mode(1, "Fast PWM, 10 bit");
    const int ctc0 = d.Mode(0, "CTC");
    const int fast2 = d.Mode(2, "Fast PWM");
    const int usartSize8 = Choice(d.Chip.Components.USARTs.USARTs[0].CharacterSizeList().Texts, "8 - bit");
    const TCustomADC& adc = d.Chip.Components.ADC;
    const int adps64 = Choice(adc.PrescalerList(cpu).Texts, "CK / 64");
    const int mux3 = Choice(adc.MUXList().Texts, "ADC3");
    const int falling = Choice(d.Chip.Components.EI.SenseList(0).Texts, "falling edge");
    const int rising = Choice(d.Chip.Components.EI.SenseList(4).Texts, "rising edge");
    const int powerDown = Choice(d.Chip.Components.SM.ModeList().Texts, "Power-down");
    // RAMEND from avr-libc, split into its low and high bytes for SPL and SPH.
    const long long ramend = TAvrLibc::Of("atmega128").Require("RAMEND");
    // The sleep case first stores $40 in MCUCR through r16, so its check shows the setter keeps
    // SRW10 while adding SE and SM1. Two of the watchdog cases place two setter objects in
    // sequence, so the second object must change or clear what the first set.
    const std::vector<TSimCase> cases = {
        {"timer 1 fast PWM 10 bit, COM1A1, clk/64",
         {S(SetterPage::Timer1, R(42, {{1, d.CS(1, "CK / 64")},
                                       {2, d.COM(1, fast10, "Clear on compare match,\r\nset at TOP")},
                                       {4, fast10}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}))},
         {{"TCCR1A", {"COM1A1", "WGM11", "WGM10"}}, {"TCCR1B", {"WGM12", "CS11", "CS10"}}, {"TCCR1C", {}},
          {"DDRB", {"DDB5"}, 1 << 5}}},
        {"timer 1 normal, toggle OC1C on PB7, clk/8",
         {S(SetterPage::Timer1, R(42, {{1, d.CS(1, "CK / 8")}, {11, d.COM(1, 0, "Toggle on compare match")},
                                       {12, 1}, {13, 1}, {14, 1}, {17, 1}}))},
         {{"TCCR1A", {"COM1C0"}}, {"TCCR1B", {"CS11"}}, {"TCCR1C", {}}, {"DDRB", {"DDB7"}, 1 << 7}}},
        {"timer 0 CTC, toggle OC0, clk/8",
         {S(SetterPage::Timer0, R(42, {{1, d.CS(0, "CK / 8")}, {2, d.COM(0, ctc0, "Toggle on compare match")},
                                       {4, ctc0}, {12, 1}, {15, 1}}))},
         {{"TCCR0", {"WGM01", "COM00", "CS01"}}, {"DDRB", {"DDB4"}, 1 << 4}}},
        {"timer 2 fast PWM, clk/8",
         {S(SetterPage::Timer2, R(42, {{1, d.CS(2, "CK / 8")}, {4, fast2}, {12, 1}}))},
         {{"TCCR2", {"WGM21", "WGM20", "CS21"}}}},
        {"timer 3 normal, clk/1024, input capture on the rising edge with noise canceller",
         {S(SetterPage::Timer3, R(42, {{1, d.CS(3, "CK / 1024")}, {6, 1}, {7, 1}, {12, 1}, {13, 1}, {14, 1}}))},
         {{"TCCR3A", {}}, {"TCCR3B", {"ICNC3", "ICES3", "CS32", "CS30"}}}},
        {"timer interrupt masks",
         {S(SetterPage::TIMSK, R(42, {{1, 1}, {6, 1}, {16, 1}, {20, 1}, {21, 1}, {22, 1}}))},
         {{"TIMSK", {"TOIE0", "OCIE1A"}}, {"ETIMSK", {"TICIE3", "OCIE3C"}}}},
        {"USART0 and USART1 8N1, UBRR 25",
         {S(SetterPage::USART0,
            R(30, {{1, 1}, {4, 1}, {8, usartSize8}, {9, 1}, {10, 25}, {12, 1}, {14, 1}, {19, 1}})),
          S(SetterPage::USART1,
            R(30, {{1, 1}, {4, 1}, {8, usartSize8}, {9, 1}, {10, 25}, {12, 1}, {14, 1}, {19, 1}}))},
         {{"UCSR0A", {}, 0x03}, {"UCSR0B", {"RXEN0", "TXEN0"}}, {"UCSR0C", {"UCSZ01", "UCSZ00"}},
          {"UBRR0L", {}, 0xFF, 25}, {"UBRR0H", {}}, {"UCSR1A", {}, 0x03}, {"UCSR1B", {"RXEN1", "TXEN1"}},
          {"UCSR1C", {"UCSZ11", "UCSZ10"}}, {"UBRR1L", {}, 0xFF, 25}, {"UBRR1H", {}}}},
        {"ADC on channel 3 against AVCC, clk/64",
         {S(SetterPage::ADC, R(20, {{1, adps64}, {6, 1}, {7, mux3}, {9, 1}, {10, 1}, {11, 1}}))},
         {{"ADMUX", {"REFS0", "MUX1", "MUX0"}}, {"ADCSRA", {"ADEN", "ADPS2", "ADPS1"}, 0xAF}}},
        {"SPI master, clk/16, with its pins",
         {S(SetterPage::SPI, R(20, {{1, 1}, {4, 1}, {6, 1}, {9, 1}, {10, 1}, {11, 1}}))},
         {{"SPCR", {"SPE", "MSTR", "SPR0"}}, {"SPSR", {}, 0x01}, {"DDRB", {"DDB0", "DDB1", "DDB2"}, 0x0F}}},
        {"INT0 on the falling edge, INT4 on the rising edge",
         {S(SetterPage::EI, R(60, {{1, 1}, {5, 1}, {25, falling}, {29, rising}, {41, 1}, {42, 1}, {43, 1}, {44, 1}}))},
         {{"EICRA", {"ISC01"}}, {"EICRB", {"ISC41", "ISC40"}}, {"EIMSK", {"INT0", "INT4"}}, {"EIFR", {}}}},
        {"sleep mode updated beside other MCUCR bits",
         {Field("$40->r16"), Field("r16->MCUCR"), S(SetterPage::MCU, R(30, {{1, 1}, {2, powerDown}}))},
         {{"MCUCR", {"SRW10", "SE", "SM1"}}}},
        {"stack pointer at RAMEND",
         {S(SetterPage::SP, {})},
         {{"SPL", {}, 0xFF, static_cast<int>(ramend & 0xFF)}, {"SPH", {}, 0xFF, static_cast<int>(ramend >> 8)}}},
        {"comparator interrupt on the falling edge, ADC multiplexer on the negative input",
         {S(SetterPage::AC, R(15, {{1, Choice(TcustomAC::ACISList().Texts, "Falling Output Edge")}, {3, 1}, {7, 1}}))},
         {{"ACSR", {"ACIE", "ACIS1"}, 0xCF}, {"SFIOR", {"ACME"}, 0x08}}},
        {"SFIOR: pull-ups off, ADC multiplexer for the comparator",
         {S(SetterPage::SFIOR, R(15, {{5, 1}, {6, 1}}))},
         {{"SFIOR", {"PUD", "ACME"}, 0x0C}}},
        // TWSR's bits 7:3 are status bits: only the prescaler bits are compared.
        {"two-wire interface: enabled, prescaler 64, bit rate 72, own address $21 with general call",
         {S(SetterPage::TWI, R(23, {{1, 1}, {2, 1}, {11, 1}, {12, 3}, {14, 1}, {15, 72}, {16, 1}, {17, 1}, {18, 0x21}}))},
         {{"TWCR", {"TWEN"}, 0x04}, {"TWSR", {"TWPS1", "TWPS0"}, 0x03}, {"TWBR", {}, 0xFF, 72},
          {"TWAR", {}, 0xFF, 0x43}}},
        {"watchdog on, 2048K cycles",
         {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}}))},
         {{"WDTCR", {"WDE", "WDP2", "WDP1", "WDP0"}}}},
        {"watchdog prescaler changed while running",
         {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}})), S(SetterPage::WDT, R(10, {{1, 3}, {2, 1}}))},
         {{"WDTCR", {"WDE", "WDP1", "WDP0"}}}},
        {"watchdog turned off",
         {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}})), S(SetterPage::WDT, R(10, {{3, 1}}))},
         {{"WDTCR", {}}}},
    };
    // The real atmega128 runs in libsimavr, so the MCU and its simulated counterpart are the same
    // and the address checks pass trivially.
    RunCases({"ATMega128", "atmega128", "atmega128"}, cases);
}

// Stand-ins: atmega16 for the ATMega163, attiny2313 for the AT90S2313, where the registers
// a case touches lie at the same addresses.
TEST(SetterCrossCheck, StandInsHoldTheDatasheetModes) {
    const TDescriptors mega163("ATMega163");
    // The sense list entry is found on the ATMega163's own chip description, not on the
    // atmega16's.
    const int falling = Choice(mega163.Chip.Components.EI.SenseList(0).Texts, "falling edge");
    // In the first case, $60 puts SE and SM1 in MCUCR before the setter runs, and the setter must
    // keep them while adding ISC01.
    RunCases({"ATMega163", "atmega163", "atmega16"},
             {
                 {"EXT INT updated after a statement set SE and SM",
                  {Field("$60->r16"), Field("r16->MCUCR"),
                   S(SetterPage::EI, R(60, {{1, 1}, {25, falling}, {41, 1}, {43, 1}, {45, 1}}))},
                  {{"MCUCR", {"SE", "SM1", "ISC01"}}}},
                 {"timer 1 CTC on OCR1A, clk/8",
                  {S(SetterPage::Timer1, R(42, {{1, mega163.CS(1, "CK / 8")}, {5, 1}, {12, 1}, {13, 1}}))},
                  {{"TCCR1A", {}}, {"TCCR1B", {"CTC1", "CS11"}}}},
             });
    const TDescriptors classic("AT90S2313");
    RunCases({"AT90S2313", "at90s2313", "attiny2313"},
             {
                 {"timer 1 toggling OC1A, clk/8",
                  {S(SetterPage::Timer1,
                     R(42, {{1, classic.CS(1, "CK / 8")}, {2, classic.COM(1, 0, "Toggle on compare match")},
                            {12, 1}, {13, 1}, {15, 1}}))},
                  {{"TCCR1A", {"COM1A0"}}, {"TCCR1B", {"CS11"}}, {"DDRB", {}, 0x08, 0x08}}},
                 {"INT0 and INT1 enabled", {S(SetterPage::EI, R(60, {{1, 1}, {2, 1}, {41, 1}}))},
                  {{"GIMSK", {"INT0", "INT1"}}}},
             });
}

// simavr's watchdog of the stand-ins does not follow the ATMega163 and AT90S2313
// datasheets: judge the writes the code makes by the datasheet's rules instead.
TEST(SetterCrossCheck, StandInWatchdogsFollowTheDatasheetRules) {
    struct TWatchdogCase {
        std::string Name;
        TTestPage Objects;
        std::vector<std::string> Bits;
    };
    const std::vector<TWatchdogCase> cases = {
        {"on, 2048K cycles", {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}}))}, {"WDE", "WDP2", "WDP1", "WDP0"}},
        {"prescaler changed while running",
         {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}})), S(SetterPage::WDT, R(10, {{1, 3}, {2, 1}}))},
         {"WDE", "WDP1", "WDP0"}},
        {"turned off", {S(SetterPage::WDT, R(10, {{1, 7}, {2, 1}})), S(SetterPage::WDT, R(10, {{3, 1}}))}, {}},
    };
    // The same three cases run on both pairs of chip and simulated MCU.
    for (const TCore& core : {TCore{"ATMega163", "atmega163", "atmega16"}, TCore{"AT90S2313", "at90s2313", "attiny2313"}}) {
        const TAvrLibc& real = TAvrLibc::Of(core.Mcu);
        // An absolute data address; the OUT writes are watched at this address less 0x20, where
        // I/O space starts among data addresses.
        const long long wdtcr = real.Registers().at("WDTCR");
        // The attiny2313 names it WDTCSR.
        const TAvrLibc& stand = TAvrLibc::Of(core.SimMcu);
        const auto standWDTCR = stand.Registers().count("WDTCR") ? stand.Registers().find("WDTCR")
                                                                  : stand.Registers().find("WDTCSR");
        ASSERT_NE(standWDTCR, stand.Registers().end());
        ASSERT_EQ(standWDTCR->second, wdtcr);
        const auto bit = [&](const std::string& name) { return static_cast<uint8_t>(1 << real.Require(name)); };
        for (const TWatchdogCase& c : cases) {
            SCOPED_TRACE(core.Chip + ": " + c.Name);
            // One folder per chip, reused by each case in turn.
            const fs::path dir = WorkFolder("setter_wdt_" + core.Chip);
            ASSERT_TRUE(CompileProgram(dir, c.Objects, core.Chip));
            std::vector<TWrite> writes;
            // Only the WDTCR writes matter here; the returned data space is not used.
            RunInSimavr(core.SimMcu, ReadBytes(dir / "main.bin"), static_cast<int>(wdtcr - 0x20), &writes);
            uint8_t expected = 0;
            for (const std::string& name : c.Bits) expected |= bit(name);
            // The expected bits are compared with what the datasheet rules make of the writes, not
            // with simavr's register contents.
            EXPECT_EQ(WDTOEWatchdog(writes, bit("WDE"), bit("WDTOE")), expected);
        }
    }
}

// UCSRC and UBRRH share one address on the ATMega323; libsimavr's atmega32 has the same
// layout but does not tell them apart: judge the writes by URSEL as the datasheet does.
TEST(SetterCrossCheck, ATMega323WritesUCSRCAndUBRRHThroughURSEL) {
    const TAvrLibc& real = TAvrLibc::Of("atmega323");
    const long long shared = real.Registers().at("UCSRC");
    // Both registers carry the same address on the real chip, and the atmega32 has UCSRC there as
    // well.
    ASSERT_EQ(real.Registers().at("UBRRH"), shared);
    ASSERT_EQ(TAvrLibc::Of("atmega32").Registers().at("UCSRC"), shared);
    const auto bit = [&](const std::string& name) { return static_cast<uint8_t>(1 << real.Require(name)); };
    const fs::path dir = WorkFolder("setter_ursel");
    // Receiver and transmitter on, 8 data bits, UBRR $0233.
    ASSERT_TRUE(CompileProgram(
        dir, {S(SetterPage::USART0, R(30, {{1, 1}, {4, 1}, {8, 3}, {9, 1}, {10, 0x33}, {11, 0x02}, {12, 1}, {19, 1}}))},
        "ATMega323"));
    std::vector<TWrite> writes;
    RunInSimavr("atmega32", ReadBytes(dir / "main.bin"), static_cast<int>(shared - 0x20), &writes);
    std::optional<uint8_t> ucsrc, ubrrh;
    // A write with URSEL set goes to UCSRC and any other to UBRRH; URSEL itself is dropped, and
    // the last write of each kind wins.
    for (const TWrite& w : writes) (w.Value & bit("URSEL") ? ucsrc : ubrrh) = static_cast<uint8_t>(w.Value & ~bit("URSEL"));
    // An optional compares equal to a value only when it holds one, so a register never written
    // fails here.
    EXPECT_EQ(ucsrc, static_cast<uint8_t>(bit("UCSZ1") | bit("UCSZ0")));
    // The high byte of UBRR $0233 is 2.
    EXPECT_EQ(ubrrh, 0x02);
}

// --- the driver's reports -----------------------------------------------------------------

TEST(SetterCrossCheck, DriverCompilesEveryPageOnEveryChip) {
    // The page numbers each chip offers; every page must compile as a setter object whose record
    // is 60 bytes all set to 1.
    const std::vector<std::pair<std::string, std::vector<int>>> chips = {
        {"AT90S2313", {0, 1, 2, 4, 5, 9, 11, 12, 17, 18}},
        {"ATMega163", {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 14, 15, 17, 18}},
        {"ATMega128", {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    };
    for (const auto& [chip, pages] : chips) {
        SCOPED_TRACE(chip);
        TTestPage page{Vertex()};
        for (int p : pages) page.push_back(S(static_cast<uint16_t>(p), Bytes(60, 1)));
        const TCommandResult result = Compile(WorkFolder("setter_every_" + chip), page, chip);
        EXPECT_EQ(result.Status, 0) << result.Output;
    }
}

TEST(SetterCrossCheck, DriverReportsSetterErrors) {
    struct TError {
        std::string Chip;
        uint16_t Page;
        std::string Message;
    };
    // GIMSK, MCUCR and page 19 are refused as setter types on the ATMega128; TWI is a page the
    // AT90S2313 lacks.
    const std::vector<TError> errors = {
        {"ATMega128", SetterPage::GIMSK, "Bad Setter type"},
        {"ATMega128", SetterPage::MCUCR, "Bad Setter type"},
        {"ATMega128", 19, "Bad Setter type"},
        {"AT90S2313", SetterPage::TWI, "This peripherial component does not exist in selected chip"},
    };
    for (const TError& e : errors) {
        SCOPED_TRACE(e.Chip + " page " + std::to_string(e.Page));
        const fs::path dir = WorkFolder("setter_error");
        // Vertex, NOP and the setter make the setter object 3, which the message names together
        // with column 1.
        const TCommandResult result = Compile(dir, {Vertex(), Field("NOP"), S(e.Page, R(30, {{1, 1}}))}, e.Chip);
        EXPECT_EQ(result.Status, 1);
        // The whole output is a single line naming the project file.
        EXPECT_EQ(result.Output, "error: " + (dir / "main.alp").string() + ": object 3, column 1: " + e.Message + "\n");
    }
}

// The instruction rows of the AT90S2313, for the made-up chips.
std::string SuppliedRows() {
    const std::string text = ReadTextFile(ChipDescriptionPath("AT90S2313"));
    // The rows begin after the dashed line that follows MNEMONICS: (its 10 dashes and newline are
    // 11 characters) and run up to the ... that ends them.
    const std::size_t first = text.find("----------\n", text.find("MNEMONICS:")) + 11;
    return text.substr(first, text.find("...", first) - first);
}

// Writes Description with Rows as Name.Chp into Folder.
void WriteChip(const fs::path& folder, const std::string& name, TDescription description, const std::string& rows) {
    // The rows replace any the description had; GenerateChip builds the chip file from the
    // description's text.
    description.Mnemonics = rows;
    const Bytes chip = GenerateChip(description.Text());
    std::ofstream(folder / (name + ".Chp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(chip.data()), static_cast<std::streamsize>(chip.size()));
}

TCommandResult CompileWithData(const fs::path& data, const fs::path& project, const std::string& chip) {
    // ZENTRIK_DATA_DIR points the driver at Data, so it finds the made-up chip files there.
    return RunCommand("ZENTRIK_DATA_DIR='" + data.string() + "' '" + kDriver + "' '" + project.string() +
                      "' --chip " + chip);
}

TEST(SetterCrossCheck, DriverCompilesEveryAvailablePageOnTheMadeUpChips) {
    const fs::path data = WorkFolder("setter_madeup_chips");
    for (const auto& [name, description] : MadeUpChips()) {
        SCOPED_TRACE(name);
        WriteChip(data, name, description, SuppliedRows());
        TChip chip;
        // The chip is loaded here only to ask the setter form which pages it offers.
        ASSERT_TRUE(chip.Load(data, name));
        const TAVRSetterForm setters(chip);
        TTestPage page{Vertex()};
        // Every page the form calls available is compiled, so each made-up chip reaches the setter
        // paths it was built for.
        for (int p = 0; p < SetterPage::Count; ++p)
            if (setters.IsPageAvailable(p)) page.push_back(S(static_cast<uint16_t>(p), Bytes(60, 1)));
        const fs::path project = WritePage(WorkFolder("setter_madeup_" + name), "main.alp", page);
        const TCommandResult result = CompileWithData(data, project, name);
        EXPECT_EQ(result.Status, 0) << result.Output;
    }
}

// A made-up chip without the row that writes an I/O register: the setter's line has no
// template.
TEST(SetterCrossCheck, DriverReportsALineWithoutTemplate) {
    std::string rows = SuppliedRows();
    // Deletes the line R->P with its newline, 5 characters in all.
    rows.erase(rows.find("R->P\n"), 5);
    TDescription description;
    // WDTCR is the only register, which is enough for the watchdog page.
    description.Registers.push_back("21 WDTCR - - - WDTOE WDE WDP2 WDP1 WDP0");
    const fs::path data = WorkFolder("setter_madeup_data");
    WriteChip(data, "MadeUp", description, rows);
    const fs::path project = WritePage(WorkFolder("setter_madeup"), "main.alp", {Vertex(), S(SetterPage::WDT, R(10, {{2, 1}}))});
    const TCommandResult result = CompileWithData(data, project, "MadeUp");
    EXPECT_EQ(result.Status, 1);
    // The setter is object 2, after the Vertex, and the driver exits with status 1.
    EXPECT_EQ(result.Output, "error: " + project.string() + ": object 2, column 1: Template not found\n");
}

} // namespace
} // namespace zk::test
