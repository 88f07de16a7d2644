#include "AvrPrograms.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "zentrik/chip/ChipDiagnostics.h"
#include "zentrik/simulator/HexImage.h"

namespace zk::test {

std::string RunCommand(const std::string& command) {
    const TCommandRun run = RunCommandStatus(command + " 2>&1");
    if (run.Status != 0) throw std::runtime_error(command + " failed:\n" + run.Output);
    return run.Output;
}

namespace {

uint32_t SymbolAddress(const std::string& elf, const std::string& name) {
    std::istringstream lines(RunCommand("avr-nm " + elf));
    std::string address, kind, symbol;
    while (lines >> address >> kind >> symbol)
        if (symbol == name) return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    throw std::runtime_error(name + " not found in " + elf);
}

} // namespace

TAvrProgram BuildAvrProgram(const std::string& file, const std::string& mcu, const std::string& flags) {
    const std::string source = std::string(ZK_TEST_SOURCE_DIR) + "/programs/" + file;
    const std::string base = (FreshTestFolder() / file.substr(0, file.find('.'))).string();
    RunCommand("avr-gcc -mmcu=" + mcu + " -Os " + flags + " -Wl,--section-start=.fartable=0x10000 -o " + base + ".elf " + source);
    RunCommand("avr-objcopy -O ihex " + base + ".elf " + base + ".hex");
    TAvrProgram program;
    program.Hex = base + ".hex";
    program.StopWord = SymbolAddress(base + ".elf", "__stop_program") / 2;
    program.Result = SymbolAddress(base + ".elf", "result") & 0xFFFF;
    return program;
}

void LoadTestChip(TChip& chip, const std::string& hexFile, const std::string& name) {
    TCollectedDiagnostics diagnostics;
    chip.SetDiagnostics(&diagnostics);
    const bool loaded = chip.Load(name);
    chip.SetDiagnostics(nullptr);
    if (!loaded) throw std::runtime_error(diagnostics.Errors.empty() ? "cannot load " + name : diagnostics.Errors.back());
    if (!hexFile.empty()) LoadHexImage(hexFile, chip.Model.Pgm);
}

} // namespace zk::test
