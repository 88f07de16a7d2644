// Whole avr-gcc programs on our simulator and on libsimavr: the same end state and cycles.
#include <gtest/gtest.h>

#include <avr_adc.h>
#include <avr_eeprom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AvrPrograms.h"
#include "SimavrMachine.h"
#include "tests/support/TestFiles.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk {
namespace {

constexpr uint32_t resultBytes = 96;

struct TEndState {
    uint32_t PC = 0;
    uint64_t Cycles = 0;
    uint8_t SREG = 0;
    uint16_t SP = 0;
    std::vector<uint8_t> Registers;
    std::vector<uint8_t> Result;
    std::vector<uint8_t> EEPROM;
};

// Our simulator with every peripheral model bound, as zentrik-sim runs it.
TEndState RunOurs(const test::TAvrProgram& program, const std::string& chipName = "ATMega128",
                  const std::function<void(TDbgPeripherals&)>& setup = {}) {
    TMessageContext messages;
    TMessageScope scope(messages);
    TChip loaded;
    test::LoadTestChip(loaded, program.Hex, chipName);
    const TWComponents& chip = loaded.Model;
    IDebugHost host;
    TDebug debug(loaded, host);
    TDbgPeripherals peripherals(loaded, debug);
    debug.Start(false);
    if (setup) setup(peripherals);
    debug.StopAddress = static_cast<int32_t>(program.StopWord);
    debug.CycleLimit = 100000000;
    debug.Run();
    EXPECT_FALSE(debug.StoppedByError) << debug.ErrorText;
    TDbgCPU& cpu = debug.CPU();
    TEndState s{cpu.PC, cpu.Cycles, cpu.GetSREG(), cpu.GetSP(), {}, {}, {}};
    s.Registers.assign(chip.SRAM.Values.begin(), chip.SRAM.Values.begin() + 32);
    s.Result.assign(chip.SRAM.Values.begin() + program.Result, chip.SRAM.Values.begin() + program.Result + resultBytes);
    s.EEPROM = chip.EEPROM.Values;
    return s;
}

// setup(avr) runs before the first instruction.
TEndState RunSimavr(const test::TAvrProgram& program, const char* mcu = "atmega128",
                    const std::string& chipName = "ATMega128", const std::function<void(avr_t*)>& setup = {}) {
    avr_t* avr = test::MakeSimavr(program, mcu, chipName);
    if (!avr) return {};
    if (setup) setup(avr);
    uint64_t guard = 0;
    while (avr->pc != program.StopWord * 2 && ++guard < 100000000) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    TEndState s;
    s.PC = avr->pc / 2;
    s.Cycles = avr->cycle;
    for (int i = 0; i < 8; ++i) s.SREG |= (avr->sreg[i] ? 1 : 0) << i;
    s.SP = avr->data[0x5D] | (avr->ramend > 0x5E ? avr->data[0x5E] << 8 : 0);
    s.Registers.assign(avr->data, avr->data + 32);
    s.Result.assign(avr->data + program.Result, avr->data + program.Result + resultBytes);
    s.EEPROM.resize(avr->e2end + 1);
    avr_eeprom_desc_t eeprom{s.EEPROM.data(), 0, static_cast<uint32_t>(s.EEPROM.size())};
    avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &eeprom);   // its result is -1 even when it copied
    avr_terminate(avr);
    return s;
}

class AgainstSimavr : public ::testing::TestWithParam<const char*> {};

TEST_P(AgainstSimavr, SameEndStateAndCycles) {
    const test::TAvrProgram program = test::BuildAvrProgram(GetParam());
    const TEndState ours = RunOurs(program);
    const TEndState theirs = RunSimavr(program);
    EXPECT_EQ(ours.PC, program.StopWord);
    EXPECT_EQ(ours.PC, theirs.PC);
    EXPECT_EQ(ours.Cycles, theirs.Cycles);
    EXPECT_EQ(ours.SREG, theirs.SREG);
    EXPECT_EQ(ours.SP, theirs.SP);
    EXPECT_EQ(ours.Registers, theirs.Registers);
    EXPECT_EQ(ours.Result, theirs.Result);
}

INSTANTIATE_TEST_SUITE_P(Programs, AgainstSimavr, ::testing::ValuesIn(test::avrPrograms),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// ---- timers against libsimavr -------------------------------------------------------------

// The ATmega128 itself, and two stand-ins where avr-libc gives every register and bit the
// polled timer program uses the same address as on our chip's own part.
struct TTimerChip {
    const char* Chip;
    const char* Mcu;        // built for
    const char* Simavr;     // libsimavr's part
};
const TTimerChip timerChips[] = {{"ATMega128", "atmega128", "atmega128"},
                                 {"ATMega163", "atmega163", "atmega16"},
                                 {"AT90S2313", "at90s2313", "attiny2313"}};

// What avr-libc's headers make of the names timer_poll.c uses (it takes no interrupt),
// for one part.
std::string HeaderFacts(const std::string& mcu) {
    const std::filesystem::path folder = test::FreshTestFolder();
    const std::string names[] = {"TCNT1", "TCCR1B", "OCR1A", "TIFR", "OCF1A", "TOV1", "WGM12"};
    std::string text = "#include <avr/io.h>\n#ifndef WGM12\n#define WGM12 CTC1\n#endif\n";
    for (const std::string& name : names) text += "FACT_" + name + " = " + name + "\n";
    test::WriteFileBytes(folder / "facts.c", text);
    return test::RunCommand("avr-gcc -mmcu=" + mcu + " -E -P " + (folder / "facts.c").string() +
                            " | grep '^FACT'");
}

TEST(TimerStandIns, HaveTheSameRegistersAndBitsAsOurParts) {
    for (const TTimerChip& c : timerChips) {
        SCOPED_TRACE(c.Chip);
        EXPECT_EQ(HeaderFacts(c.Mcu), HeaderFacts(c.Simavr));
    }
}

// Counts read at fixed points of a program without interrupts. libsimavr restarts its
// prescaler at every TCCR write, ours runs on: the counts agree exactly at CK and within
// one count (divisor - 1 cycles) when prescaled.
TEST(TimersAgainstSimavr, CountsReadWithoutInterrupts) {
    struct TRead {
        int Index;
        int Tolerance;
    };
    const TRead reads[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 1}, {8, 0}};
    for (const TTimerChip& c : timerChips) {
        SCOPED_TRACE(c.Chip);
        const test::TAvrProgram program = test::BuildAvrProgram("timer_poll.c", c.Mcu);
        const TEndState ours = RunOurs(program, c.Chip);
        const TEndState theirs = RunSimavr(program, c.Simavr, c.Chip);
        ASSERT_EQ(ours.PC, program.StopWord);
        for (const TRead& r : reads) {
            const int a = ours.Result[2 * r.Index] | (ours.Result[2 * r.Index + 1] << 8);
            const int b = theirs.Result[2 * r.Index] | (theirs.Result[2 * r.Index + 1] << 8);
            EXPECT_LE(std::abs(a - b), r.Tolerance) << "read " << r.Index << ": " << a << " against " << b;
        }
    }
}

// Three timers interrupting a busy loop record the same counts. libsimavr enters a vector
// without the four entry cycles the datasheet gives, so only the cycle counts differ.
TEST(AgainstSimavr, TimerInterruptProgramRecordsTheSameCounts) {
    const test::TAvrProgram program = test::BuildAvrProgram("timer_interrupts.c");
    const TEndState ours = RunOurs(program);
    const TEndState theirs = RunSimavr(program);
    ASSERT_EQ(ours.PC, program.StopWord);
    ASSERT_EQ(theirs.PC, program.StopWord);
    const std::vector<uint8_t> counts(ours.Result.begin(), ours.Result.begin() + 4);
    EXPECT_EQ(counts, (std::vector<uint8_t>{200, 6, 3, 1}));
    EXPECT_EQ(ours.Result, theirs.Result);
}

// libsimavr's PINx follows PORTx at once; the datasheet gives the new level to an IN one
// instruction later, as we do: the PINB read right after OUT PORTB differs.
TEST(AgainstSimavr, PinReadRightAfterThePortWriteDiffers) {
    const test::TAvrProgram program = test::BuildAvrProgram("timers.c");
    const TEndState ours = RunOurs(program);
    const TEndState theirs = RunSimavr(program);
    EXPECT_EQ(ours.Result[6], 0x00);
    EXPECT_EQ(theirs.Result[6], 0x5A);
    EXPECT_EQ(ours.Result[7], 0x5A);
    EXPECT_EQ(theirs.Result[7], 0x5A);
}

// ---- the ADC against libsimavr ------------------------------------------------------------

// The program converts ADC0 against AREF at 5000 mV, right-adjusted, then left-adjusted.
// libsimavr scales by 1023 / AREF; the datasheet gives 1024 / AREF, limited to 1023, and
// rules here: both agree within one step.
TEST(AgainstSimavr, ADCResultsFromMillivolts) {
    const test::TAvrProgram program = test::BuildAvrProgram("analog.c");
    for (const uint32_t millivolts : {0u, 1u, 5u, 1250u, 2500u, 3999u, 4995u, 5000u, 5600u}) {
        SCOPED_TRACE(millivolts);
        const int32_t datasheet = std::min<int32_t>(millivolts * 1024 / 5000, 1023);
        const TEndState ours =
            RunOurs(program, "ATMega128", [&](TDbgPeripherals& models) { models.ADC.Input = datasheet; });
        const TEndState theirs = RunSimavr(program, "atmega128", "ATMega128", [&](avr_t* avr) {
            avr->vcc = avr->avcc = avr->aref = 5000;
            avr_raise_irq(avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0), millivolts);
        });
        ASSERT_EQ(ours.PC, program.StopWord);
        ASSERT_EQ(theirs.PC, program.StopWord);
        const int32_t right = ours.Result[6] | ours.Result[7] << 8;
        const int32_t left = ours.Result[8] | ours.Result[9] << 8;
        const int32_t theirRight = theirs.Result[6] | theirs.Result[7] << 8;
        const int32_t theirLeft = theirs.Result[8] | theirs.Result[9] << 8;
        EXPECT_EQ(right, datasheet);
        EXPECT_EQ(left, datasheet << 6);
        EXPECT_LE(std::abs(right - theirRight), 1) << theirRight;
        EXPECT_EQ(theirLeft, theirRight << 6);
    }
}

// ---- the headless driver --------------------------------------------------------------

test::TCommandRun Driver(const std::string& arguments) {
    return test::RunCommandStatus(std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-sim/zentrik-sim " + arguments +
                                  " 2>/dev/null");
}

std::string Line(const std::string& output, const std::string& key) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<none>";
}

TEST(ZentrikSim, PrintsTheStateItStoppedIn) {
    const test::TAvrProgram program = test::BuildAvrProgram("arith.c");
    const TEndState expected = RunSimavr(program);
    char range[32];
    std::snprintf(range, sizeof range, "%x:%x", program.Result, program.Result + 9);
    const test::TCommandRun run = Driver("--chip ATMega128 --hex " + program.Hex + " --zero-sram --stop-at " +
                                  std::to_string(program.StopWord) + " --dump-sram " + range);
    ASSERT_EQ(run.Status, 0) << run.Output;
    char text[64];
    std::snprintf(text, sizeof text, "0x%04x", program.StopWord);
    EXPECT_EQ(Line(run.Output, "pc"), text);
    EXPECT_EQ(Line(run.Output, "cycles"), std::to_string(expected.Cycles));
    std::snprintf(text, sizeof text, "0x%02x", expected.SREG);
    EXPECT_EQ(Line(run.Output, "sreg"), text);
    std::snprintf(text, sizeof text, "0x%04x", expected.SP);
    EXPECT_EQ(Line(run.Output, "sp"), text);
    std::string regs, sram;
    for (int i = 0; i < 32; ++i) {
        std::snprintf(text, sizeof text, i ? " %02x" : "%02x", expected.Registers[i]);
        regs += text;
    }
    for (int i = 0; i < 10; ++i) {
        std::snprintf(text, sizeof text, i ? " %02x" : "%02x", expected.Result[i]);
        sram += text;
    }
    EXPECT_EQ(Line(run.Output, "regs"), regs);
    EXPECT_EQ(Line(run.Output, "sram"), sram);
    EXPECT_NE(Line(run.Output, "instructions"), "<none>");
}

TEST(ZentrikSim, StopsAtTheCycleLimitAndOnErrors) {
    const test::TAvrProgram program = test::BuildAvrProgram("recursion.c");
    const test::TCommandRun limited = Driver("--chip atmega128 --hex " + program.Hex + " --max-cycles 1000");
    EXPECT_EQ(limited.Status, 0);
    const uint64_t cycles = std::stoull(Line(limited.Output, "cycles"));
    EXPECT_GE(cycles, 1000u);
    EXPECT_LE(cycles, 1003u);

    const std::filesystem::path folder = std::filesystem::path(program.Hex).parent_path();
    const std::string bad = (folder / "bad.hex").string();
    test::WriteFileBytes(bad, ":0400000000000100FB\n:00000001FF\n");   // NOP, then the word 0x0001
    const test::TCommandRun failed = Driver("--chip ATMega128 --hex " + bad);
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(Line(failed.Output, "error"), "Bad operation code: 0001 at programm address: 0001");
    EXPECT_EQ(Line(failed.Output, "pc"), "0x0001");

    EXPECT_EQ(Driver("--chip ATMega128").Status, 2);
    EXPECT_EQ(Driver("--chip ATMega128 --hex " + bad + " --max-cycles 12x").Status, 2);
    for (const char* range : {"0:1000", "ff", "20:10", "0:fg"})   // the EEPROM ends at fff
        EXPECT_EQ(Driver("--chip ATMega128 --hex " + bad + " --dump-eeprom " + range).Status, 2) << range;
    EXPECT_EQ(Line(Driver("--chip ATMega128 --hex " + bad + " --max-cycles 0 --dump-eeprom ffe:fff").Output, "eeprom"),
              "ff ff");
    EXPECT_EQ(Driver("--chip ATMega128 --hex " + (folder / "missing.hex").string()).Status, 1);
}

// The driver's standard error alone, the data directory set to folder when given.
test::TCommandRun DriverErrors(const std::string& arguments, const std::filesystem::path& folder = {}) {
    const std::string data = folder.empty() ? "" : "ZENTRIK_DATA_DIR=" + folder.string() + " ";
    return test::RunCommandStatus(data + std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-sim/zentrik-sim " + arguments +
                                  " 2>&1 >/dev/null");
}

std::filesystem::path DataDirectory() {
    const char* data = std::getenv("ZENTRIK_DATA_DIR");
    EXPECT_TRUE(data && *data) << "ZENTRIK_DATA_DIR is not set";
    return data ? data : "";
}

TEST(ZentrikSim, BindsThePeripheralModelsUnlessTold) {
    const test::TAvrProgram program = test::BuildAvrProgram("timers.c");
    char range[32];
    std::snprintf(range, sizeof range, "%x:%x", program.Result, program.Result + 7);
    const std::string common = "--chip ATMega128 --hex " + program.Hex + " --zero-sram --stop-at " +
                               std::to_string(program.StopWord) + " --dump-sram " + range;
    const test::TCommandRun fast = Driver(common);
    const test::TCommandRun plain = Driver(common + " --plain");
    const test::TCommandRun bare = Driver(common + " --no-peripherals");
    ASSERT_EQ(fast.Status, 0) << fast.Output;
    EXPECT_EQ(Line(fast.Output, "sram"), "05 01 06 00 34 12 00 5a");
    EXPECT_EQ(Line(plain.Output, "sram"), Line(fast.Output, "sram"));
    EXPECT_EQ(Line(plain.Output, "cycles"), Line(fast.Output, "cycles"));
    EXPECT_EQ(Line(plain.Output, "instructions"), Line(fast.Output, "instructions"));
    // Without models no timer counts and no pin follows its port.
    EXPECT_EQ(Line(bare.Output, "sram"), "00 00 00 00 34 12 00 00");
}

TEST(ZentrikSim, PinOptionSetsAUserLevelAfterTheReset) {
    // NOP, then PINB into r16 and PIND into r17.
    const std::filesystem::path folder = test::FreshTestFolder();
    test::WriteFileBytes(folder / "pins.S", "nop\nin r16, 0x16\nin r17, 0x10\ndone: rjmp done\n");
    const std::string base = (folder / "pins").string();
    test::RunCommand("avr-gcc -mmcu=atmega128 -nostdlib -o " + base + ".elf " + base + ".S");
    test::RunCommand("avr-objcopy -O ihex " + base + ".elf " + base + ".hex");
    const std::string common = "--chip ATMega128 --hex " + base + ".hex --zero-sram --stop-at 3";
    struct TCase {
        const char* Pins;
        const char* R16;
        const char* R17;
    };
    const TCase cases[] = {{"", "00", "00"},
                           {" --pin PB0=1 --pin PB7=1", "81", "00"},
                           {" --pin PD1=A600 --pin PB2=A511", "00", "02"},
                           {" --pin 26=1", "00", "02"}};   // pin 26 of the package is PD1
    for (const TCase& c : cases) {
        const test::TCommandRun run = Driver(common + c.Pins);
        ASSERT_EQ(run.Status, 0) << c.Pins;
        const std::string regs = Line(run.Output, "regs");
        EXPECT_EQ(regs.substr(16 * 3, 2), c.R16) << c.Pins;
        EXPECT_EQ(regs.substr(17 * 3, 2), c.R17) << c.Pins;
    }
    for (const char* bad : {" --pin PZ9=1", " --pin PB0=2", " --pin PB0=A1024", " --pin PB0", " --pin PB0=1 --no-peripherals"})
        EXPECT_EQ(Driver(common + bad).Status, 2) << bad;
}

TEST(ZentrikSim, AdcOptionSetsTheConvertedInput) {
    const test::TAvrProgram program = test::BuildAvrProgram("analog.c");
    char range[32];
    std::snprintf(range, sizeof range, "%x:%x", program.Result + 6, program.Result + 9);
    const std::string common = "--chip ATMega128 --hex " + program.Hex + " --zero-sram --stop-at " +
                               std::to_string(program.StopWord) + " --dump-sram " + range;
    const test::TCommandRun run = Driver(common + " --adc 700");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(Line(run.Output, "sram"), "bc 02 00 af");   // 700, then 700 << 6
    EXPECT_EQ(Line(Driver(common + " --adc 0x3ff").Output, "sram"), "ff 03 c0 ff");
    EXPECT_EQ(Line(Driver(common).Output, "sram"), "00 00 00 00");
    for (const char* bad : {" --adc 1024", " --adc -1", " --adc 7x", " --adc", " --adc 5 --no-peripherals"})
        EXPECT_EQ(Driver(common + bad).Status, 2) << bad;
    const test::TAvrProgram small = test::BuildAvrProgram("analog.c", "at90s2313");
    const test::TCommandRun noADC = DriverErrors("--chip AT90S2313 --hex " + small.Hex + " --adc 5");
    EXPECT_EQ(noADC.Status, 2);
    EXPECT_NE(noADC.Output.find("--adc needs a chip with an ADC"), std::string::npos) << noADC.Output;
}

TEST(ZentrikSim, LoadsTheNamedChipFile) {
    // AT90S2313: 224 data bytes and an 8-bit stack pointer.
    const std::filesystem::path folder = test::FreshTestFolder();
    test::WriteFileBytes(folder / "stack.S", "ldi r16, 0xDF\nout 0x3D, r16\nrcall sub\ndone: rjmp done\nsub: ret\n");
    const std::string base = (folder / "stack").string();
    test::RunCommand("avr-gcc -mmcu=at90s2313 -nostdlib -o " + base + ".elf " + base + ".S");
    test::RunCommand("avr-objcopy -O ihex " + base + ".elf " + base + ".hex");
    const std::string hex = " --hex " + base + ".hex --zero-sram --stop-at 4";
    const test::TCommandRun run = Driver("--chip at90s2313" + hex + " --dump-sram de:df");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(Line(run.Output, "sp"), "0x00dd");
    EXPECT_EQ(Line(run.Output, "sram"), "00 03");
    EXPECT_EQ(Driver("--chip AT90S2313" + hex + " --dump-sram e0:e0").Status, 2);   // beyond its data space
    EXPECT_EQ(Driver("--chip ATMega128" + hex + " --dump-sram e0:e0").Status, 0);

    // ZENTRIK_DATA_DIR names the folder; the file is found without regard to case.
    std::filesystem::copy_file(DataDirectory() / "AT90S2313.Chp", folder / "Small.chp");
    const test::TCommandRun moved =
        test::RunCommandStatus("ZENTRIK_DATA_DIR=" + folder.string() + " " + std::string(ZK_TOOLS_BINARY_DIR) +
                               "/zentrik-sim/zentrik-sim --chip SMALL" + hex + " 2>/dev/null");
    EXPECT_EQ(moved.Status, 0);
    EXPECT_EQ(Line(moved.Output, "sp"), "0x00dd");
}

TEST(ZentrikSim, UnknownOrDamagedChipGivesOneErrorLine) {
    const std::filesystem::path folder = test::FreshTestFolder();
    test::WriteFileBytes(folder / "nop.hex", ":020000000000FE\n:00000001FF\n");
    const std::string good = test::ReadFileBytes(DataDirectory() / "ATMega128.Chp");
    test::WriteFileBytes(folder / "Broken.Chp", good.substr(0, good.size() / 2));
    test::WriteFileBytes(folder / "Empty.Chp", "");
    const std::string hex = " --hex " + (folder / "nop.hex").string();
    struct TCase {
        const char* Chip;
        const char* Names;     // the file the line names
        const char* Reason;
    };
    const TCase cases[] = {
        {"NoSuchChip", "NoSuchChip.Chp", "File not found"},
        {"Broken", "Broken.Chp", "Error in Chip File"},
        {"empty", "Empty.Chp", "Error in Chip File"},
        {"../Broken", "Broken.Chp", "Bad chip name"},
    };
    for (const TCase& c : cases) {
        const test::TCommandRun run = DriverErrors(std::string("--chip ") + c.Chip + hex, folder);
        EXPECT_EQ(run.Status, 1) << c.Chip;
        EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 1) << run.Output;
        EXPECT_EQ(run.Output.rfind("zentrik-sim: ", 0), 0u) << run.Output;
        EXPECT_NE(run.Output.find(c.Names), std::string::npos) << run.Output;
        EXPECT_NE(run.Output.find(c.Reason), std::string::npos) << run.Output;
    }
}

// ---- EEPROM and watchdog against libsimavr ------------------------------------------------

std::string HexBytes(const std::vector<uint8_t>& bytes, size_t first, size_t last) {
    std::string text;
    char byte[4];
    for (size_t a = first; a <= last; ++a) {
        std::snprintf(byte, sizeof byte, a == first ? "%02x" : " %02x", bytes[a]);
        text += byte;
    }
    return text;
}

// libsimavr writes a byte at once, we after the write time: the contents agree, not the
// timing. zentrik-sim's dump shows the same bytes.
TEST(EEPROMAgainstSimavr, LibcBlockRoutinesLeaveTheSameContents) {
    for (const TTimerChip& c : timerChips) {
        SCOPED_TRACE(c.Chip);
        const test::TAvrProgram program = test::BuildAvrProgram("eeprom.c", c.Mcu);
        const TEndState ours = RunOurs(program, c.Chip);
        const TEndState theirs = RunSimavr(program, c.Simavr, c.Chip);
        ASSERT_EQ(ours.PC, program.StopWord);
        ASSERT_EQ(theirs.PC, program.StopWord);
        EXPECT_EQ(ours.EEPROM, theirs.EEPROM);
        EXPECT_EQ(std::vector<uint8_t>(ours.Result.begin(), ours.Result.begin() + 18),
                  std::vector<uint8_t>(theirs.Result.begin(), theirs.Result.begin() + 18));
        EXPECT_EQ(HexBytes(theirs.EEPROM, 0x10, 0x13), "00 11 22 33");
        const size_t end = theirs.EEPROM.size() - 1;
        char range[32];
        std::snprintf(range, sizeof range, "10:%zx", end);
        const test::TCommandRun run = Driver(std::string("--chip ") + c.Chip + " --hex " + program.Hex +
                                             " --stop-at " + std::to_string(program.StopWord) + " --dump-eeprom " + range);
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(Line(run.Output, "eeprom"), HexBytes(theirs.EEPROM, 0x10, end));
    }
}

// libsimavr models its own watchdog oscillator: only the resets and WDRF are compared. The
// program counts a reset only when it finds WDRF set.
TEST(WatchdogAgainstSimavr, ProgramSeesResetsWithWDRF) {
    const test::TAvrProgram program = test::BuildAvrProgram("watchdog.c");
    avr_t* avr = test::MakeSimavr(program, "atmega128", "ATMega128");
    ASSERT_NE(avr, nullptr);
    for (uint64_t guard = 0; avr->data[program.Result] < 2 && guard < 20000000; ++guard) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    EXPECT_EQ(avr->data[program.Result], 2);
    avr_terminate(avr);
}

// The timed sequence that switches the watchdog off, with one to six cycles between its
// two writes. The datasheet takes the write within the four cycles after the first, as we
// do; libsimavr clears its change bit one cycle sooner: it differs at four.
TEST(WatchdogAgainstSimavr, SequenceTakesTheWriteForFourCycles) {
    for (int gap = 1; gap <= 6; ++gap) {
        SCOPED_TRACE(gap);
        const test::TAvrProgram program = test::BuildAvrProgram("wdt_window.S", "atmega128", "-DGAP=" + std::to_string(gap));
        const TEndState ours = RunOurs(program);
        const TEndState theirs = RunSimavr(program);
        ASSERT_EQ(ours.PC, program.StopWord);
        ASSERT_EQ(theirs.PC, program.StopWord);
        const uint8_t wde = 1 << 3;
        EXPECT_EQ(ours.Result[0] & wde, gap <= 4 ? 0 : wde);
        EXPECT_EQ(theirs.Result[0] & wde, gap <= 3 ? 0 : wde);
    }
}

// A program the watchdog resets over and over ends at the cycle limit, counted from the
// start: the cycles printed are those since the last reset.
TEST(ZentrikSim, CycleLimitEndsAWatchdogResetLoop) {
    const test::TAvrProgram program = test::BuildAvrProgram("watchdog.c");
    TMessageContext messages;
    TMessageScope scope(messages);
    TChip chip;
    test::LoadTestChip(chip, {}, "ATMega128");
    const int64_t timeout = TCustomWDT::TimeoutCycles(chip.Components.CPU, 0);
    const test::TCommandRun run =
        Driver("--chip ATMega128 --hex " + program.Hex + " --max-cycles " + std::to_string(3 * timeout + 1000));
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_LT(std::stoll(Line(run.Output, "cycles")), timeout);
}

} // namespace
} // namespace zk
