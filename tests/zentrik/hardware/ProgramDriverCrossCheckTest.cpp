#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
std::string Tool(const std::string& name) { return Quoted(fs::path(ZK_TOOLS_BINARY_DIR) / name / name); }

// A project of Words distinct instructions and an EEPROM image of EEPROMBytes bytes.
fs::path WriteProject(const fs::path& dir, int words, int eepromBytes) {
    std::string ee;
    for (int i = 0; i < eepromBytes; ++i) ee += static_cast<char>(i * 7 + 3);
    WriteFileBytes(dir / "ee.bin", ee);
    TTestPage page;
    if (eepromBytes > 0) {
        page.push_back(TextHead("EEPROM:"));
        page.push_back(TextLine("Load: ee.bin"));
    }
    page.push_back(Vertex());
    for (int i = 0; i < words; ++i) page.push_back(Field(std::to_string(i % 256) + "->r" + std::to_string(16 + i % 16)));
    return WritePage(dir, "main.alp", page);
}

// The image as avr-objcopy makes it of the HEX file, padded with erased bytes to Size.
std::string Binary(const fs::path& hex, std::size_t size) {
    const fs::path bin = fs::path(hex).replace_extension(".objcopy.bin");
    const TCommandRun run = RunCommandStatus("avr-objcopy -I ihex -O binary " + Quoted(hex) + " " + Quoted(bin) + " 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    std::string bytes = ReadFileBytes(bin);
    bytes.resize(std::max(bytes.size(), size), '\xFF');
    return bytes;
}

struct TDriverCase {
    const char* Chip;
    int Words;
    int EEPROMBytes;
};

class ProgramDriverCrossCheck : public testing::TestWithParam<TDriverCase> {};

// The driver programs what the compiler wrote: flash and EEPROM equal avr-objcopy's binary
// of the same HEX files, and the counter sits in the last two EEPROM bytes.
TEST_P(ProgramDriverCrossCheck, TheChipHoldsTheCompiledImages) {
    const TDriverCase c = GetParam();
    const fs::path dir = FreshTestFolder();
    const fs::path project = WriteProject(dir, c.Words, c.EEPROMBytes);
    const TCommandRun compile = RunCommandStatus(Tool("zentrik-compile") + " " + Quoted(project) + " --chip " + c.Chip + " 2>&1");
    ASSERT_EQ(compile.Status, 0) << compile.Output;
    const TCommandRun program = RunCommandStatus(Tool("zentrik-program") + " --chip " + c.Chip + " " + Quoted(project) +
                                                 " --sim-target --dump " + Quoted(dir / "dump") + " 2>&1");
    ASSERT_EQ(program.Status, 0) << program.Output;
    EXPECT_EQ(program.Output, "counter=1\n");
    const std::string flash = ReadFileBytes(dir / "dump" / "flash.bin");
    EXPECT_EQ(flash.substr(0, 2 * c.Words), Binary(dir / "main.hex", 2 * c.Words).substr(0, 2 * c.Words));
    EXPECT_EQ(flash.find_first_not_of('\xFF', 2 * c.Words), std::string::npos);
    const std::string eeprom = ReadFileBytes(dir / "dump" / "eeprom.bin");
    if (c.EEPROMBytes > 0) { EXPECT_EQ(eeprom.substr(0, c.EEPROMBytes), Binary(dir / "EE_main.hex", c.EEPROMBytes).substr(0, c.EEPROMBytes)); }
    EXPECT_EQ(eeprom.substr(eeprom.size() - 2), std::string("\x01\x00", 2));
}

// With the counter on, the last two EEPROM bytes are the counter's: data that reaches them is
// refused by the compiler instead of being overwritten by the counter.
TEST(ProgramDriverCounter, EEPROMDataMustLeaveTheCounterItsBytes) {
    const fs::path dir = FreshTestFolder();
    const fs::path project = WriteProject(dir, 4, 64);
    const std::string program = Tool("zentrik-program") + " --chip ATtiny12 " + Quoted(project) + " --sim-target";
    const TCommandRun on = RunCommandStatus(program + " 2>&1");
    EXPECT_EQ(on.Status, 1) << on.Output;
    EXPECT_NE(on.Output.find("EEPROM"), std::string::npos) << on.Output;
    const TCommandRun off = RunCommandStatus(program + " --counter off --dump " + Quoted(dir / "d") + " 2>&1");
    EXPECT_EQ(off.Status, 0) << off.Output;
    EXPECT_EQ(ReadFileBytes(dir / "d" / "eeprom.bin"), ReadFileBytes(dir / "ee.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Chips, ProgramDriverCrossCheck,
    testing::Values(TDriverCase{"AT90S1200", 100, 10}, TDriverCase{"AT90S2313", 300, 40}, TDriverCase{"AT90S2323", 60, 5},
                    TDriverCase{"AT90S2343", 60, 5}, TDriverCase{"AT90S2333", 60, 5}, TDriverCase{"AT90S4433", 60, 5},
                    TDriverCase{"AT90S4414", 60, 5}, TDriverCase{"AT90S8515", 300, 40}, TDriverCase{"AT90S4434", 60, 5},
                    TDriverCase{"AT90S8535", 60, 5}, TDriverCase{"ATtiny12", 60, 5}, TDriverCase{"ATtiny15", 60, 5},
                    TDriverCase{"ATtiny22", 60, 5}, TDriverCase{"ATMega161", 130, 5}, TDriverCase{"ATMega163", 200, 40},
                    TDriverCase{"ATMega323", 130, 5}, TDriverCase{"ATMega103", 260, 5}, TDriverCase{"ATMega603", 130, 5},
                    TDriverCase{"ATMega128", 300, 100}),
    [](const auto& info) { return std::string(info.param.Chip); });

} // namespace
} // namespace zk::test

namespace zk::test {
namespace {

// avrdude as the peer on the same simulated chip: its serial bit-banging programmer reaches
// the chip through the preloaded stand-in, which puts the chip's lines on a serial port's
// modem lines (Debian's avrdude has no parallel-port access).
class AvrdudePeer : public testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestFolder();
        WriteFileBytes(dir / "avrdude.conf", "programmer\n  id = \"zkserbb\";\n  desc = \"simulated chip\";\n"
                                             "  type = \"serbb\";\n  connection_type = serial;\n"
                                             "  reset = 4;\n  sck = 7;\n  sdo = 3;\n  sdi = 8;\n;\n");
        WriteFileBytes(dir / "p.hex", ":10000000112233445566778899AABBCCDDEEFF00F8\n:00000001FF\n");
        WriteFileBytes(dir / "e.hex", ":0400000001020304F2\n:00000001FF\n");
    }
    TCommandRun Avrdude(const std::string& operations, const std::string& chip = "ATmega163",
                        const std::string& part = "m163") const {
        return RunCommandStatus("LD_PRELOAD=" + Quoted(ZK_PPDEV_SHIM) + " ZK_SIM_SERIAL=1 ZK_SIM_DEVICE=/dev/ttyZK0 ZK_SIM_CHIP=" +
                                chip + " ZK_SIM_STATE=" + Quoted(dir / "state") + " avrdude -C +" +
                                Quoted(dir / "avrdude.conf") + " -c zkserbb -p " + part + " -P /dev/ttyZK0 -q -q " +
                                operations + " 2>&1");
    }
    TCommandRun Program(const std::string& options) const {
        return RunCommandStatus(Tool("zentrik-program") + " --chip ATMega163 --hex " + Quoted(dir / "p.hex") +
                                " --eeprom " + Quoted(dir / "e.hex") + " --sim-target --sim-state " +
                                Quoted(dir / "state") + " " + options + " 2>&1");
    }
    fs::path dir;
};

TEST_F(AvrdudePeer, AvrdudeVerifiesWhatTheProgrammerWrote) {
    const TCommandRun program = Program("--fuse BODEN=0 --lock 1");
    ASSERT_EQ(program.Status, 0) << program.Output;
    // avrdude reads the bits its part description marks, the others as 0.
    const TCommandRun peer = Avrdude("-U flash:v:" + Quoted(dir / "p.hex") + ":i -U eeprom:v:" + Quoted(dir / "e.hex") +
                                     ":i -U lfuse:v:0x82:m -U hfuse:v:0x07:m -U lock:v:0xFE:m");
    EXPECT_EQ(peer.Status, 0) << peer.Output;
}

// A fuse read while the chip is still writing the last fuse gives the old bits, so avrdude
// waits for each write before it sends the next.
TEST_F(AvrdudePeer, AvrdudeWritesThreeFusesInOneRun) {
    const TCommandRun write = Avrdude("-U lfuse:w:0xe4:m -U hfuse:w:0x89:m -U efuse:w:0xfe:m", "ATmega128", "m128");
    EXPECT_EQ(write.Status, 0) << write.Output;
    const TCommandRun verify = Avrdude("-U lfuse:v:0xe4:m -U hfuse:v:0x89:m -U efuse:v:0xfe:m", "ATmega128", "m128");
    EXPECT_EQ(verify.Status, 0) << verify.Output;
}

TEST_F(AvrdudePeer, TheProgrammerReadsTheFusesAvrdudeWrote) {
    ASSERT_EQ(Program("").Status, 0);
    const TCommandRun peer = Avrdude("-U lfuse:w:0x22:m -U hfuse:w:0x06:m");
    ASSERT_EQ(peer.Status, 0) << peer.Output;
    const TCommandRun fuses = Program("--read-fuses");
    EXPECT_EQ(fuses.Output, "CKSEL0=0\nCKSEL1=1\nCKSEL2=0\nCKSEL3=0\nBODEN=0\nBODLEVEL=0\nBOOTRST=0\nBOOTSZ0=1\nBOOTSZ1=1\n");
}

} // namespace
} // namespace zk::test
