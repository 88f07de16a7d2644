// Whole avr-gcc programs on our simulator and on libsimavr: the same end state and cycles.
#include <gtest/gtest.h>

#include <sim_avr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AvrPrograms.h"
#include "tests/support/TestFiles.h"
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
};

TEndState RunOurs(const test::TAvrProgram& program) {
    TMessageContext messages;
    TMessageScope scope(messages);
    TChip loaded;
    test::LoadTestChip(loaded, program.Hex);
    const TWComponents& chip = loaded.Model;
    IDebugHost host;
    TDebug debug(loaded, host);
    debug.Start(false);
    debug.StopAddress = static_cast<int32_t>(program.StopWord);
    debug.CycleLimit = 100000000;
    debug.Run();
    EXPECT_FALSE(debug.StoppedByError) << debug.ErrorText;
    TDbgCPU& cpu = debug.CPU();
    TEndState s{cpu.PC, cpu.Cycles, cpu.GetSREG(), cpu.GetSP(), {}, {}};
    s.Registers.assign(chip.SRAM.Values.begin(), chip.SRAM.Values.begin() + 32);
    s.Result.assign(chip.SRAM.Values.begin() + program.Result, chip.SRAM.Values.begin() + program.Result + resultBytes);
    return s;
}

TEndState RunSimavr(const test::TAvrProgram& program) {
    // Our loader reads the image; libsimavr gets its bytes.
    TChip loaded;
    test::LoadTestChip(loaded, program.Hex);
    const TWComponents& chip = loaded.Model;
    std::vector<uint8_t> flash;
    for (int32_t w = 0; w <= chip.Pgm.Highest; ++w) {
        flash.push_back(chip.Pgm.Words[w] & 0xFF);
        flash.push_back(chip.Pgm.Words[w] >> 8);
    }
    avr_t* avr = avr_make_mcu_by_name("atmega128");
    EXPECT_NE(avr, nullptr);
    if (!avr) return {};
    avr->log = LOG_NONE;
    avr_init(avr);
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    uint64_t guard = 0;
    while (avr->pc != program.StopWord * 2 && ++guard < 100000000) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    TEndState s;
    s.PC = avr->pc / 2;
    s.Cycles = avr->cycle;
    for (int i = 0; i < 8; ++i) s.SREG |= (avr->sreg[i] ? 1 : 0) << i;
    s.SP = avr->data[0x5D] | (avr->data[0x5E] << 8);
    s.Registers.assign(avr->data, avr->data + 32);
    s.Result.assign(avr->data + program.Result, avr->data + program.Result + resultBytes);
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

    EXPECT_EQ(Driver("--chip ATMega128").Status, 1);
    EXPECT_EQ(Driver("--chip ATMega128 --hex " + bad + " --max-cycles 12x").Status, 1);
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
    EXPECT_EQ(Driver("--chip AT90S2313" + hex + " --dump-sram e0:e0").Status, 1);   // beyond its data space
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

} // namespace
} // namespace zk
