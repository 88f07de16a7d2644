#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
std::string Program() { return Quoted(fs::path(ZK_TOOLS_BINARY_DIR) / "zentrik-program" / "zentrik-program"); }

// A HEX file of a few words.
fs::path WriteHex(const fs::path& dir) {
    WriteFileBytes(dir / "p.hex", ":080000000102030405060708D4\n:00000001FF\n");
    return dir / "p.hex";
}

// Intel HEX data records of Bytes from Address, sixteen bytes to a line.
std::string HexData(unsigned address, const std::string& bytes) {
    std::string text;
    char digits[24];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::string line = bytes.substr(at, 16);
        const unsigned start = address + static_cast<unsigned>(at);
        unsigned sum = static_cast<unsigned>(line.size()) + (start >> 8) + (start & 0xFF);
        std::snprintf(digits, sizeof digits, ":%02X%04X00", static_cast<unsigned>(line.size()), start);
        text += digits;
        for (char c : line) {
            std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
            text += digits;
            sum += static_cast<unsigned char>(c);
        }
        std::snprintf(digits, sizeof digits, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += digits;
    }
    return text;
}

const char* const kEndRecord = ":00000001FF\n";

TEST(ProgramDriver, AWrongCommandLineExitsWithTwo) {
    const fs::path dir = FreshTestFolder();
    const std::string hex = " --hex " + Quoted(WriteHex(dir));
    for (const std::string& args : std::vector<std::string>{"", "--chip ATMega128", "--chip ATMega128 a.alp" + hex,
                                   "--chip ATMega128" + hex + " --lock 3", "--chip ATMega128" + hex + " --fuse M103C",
                                   "--chip ATMega128" + hex + " --counter maybe", "--chip ATMega128" + hex + " --dump d",
                                   "--chip ATMega128" + hex + " --port /dev/null --sim-target",
                                   "--chip ATMega128" + hex + " --frobnicate"}) {
        const TCommandRun run = RunCommandStatus(Program() + " " + args + " 2>&1");
        EXPECT_EQ(run.Status, 2) << args << run.Output;
        EXPECT_NE(run.Output.find("usage: zentrik-program"), std::string::npos) << args;
    }
}

// The chip keeps its memories in the state file between runs.
TEST(ProgramDriver, TheStateCarriesTheCounterAndTheFusesBetweenRuns) {
    const fs::path dir = FreshTestFolder();
    const std::string base = Program() + " --chip ATMega128 --hex " + Quoted(WriteHex(dir)) + " --sim-target --sim-state " +
                             Quoted(dir / "chip.state");
    EXPECT_EQ(RunCommandStatus(base + " 2>&1").Output, "counter=1\n");
    EXPECT_EQ(RunCommandStatus(base + " --fuse M103C=1 --fuse CKOPT=0 2>&1").Output, "counter=2\n");
    const TCommandRun fuses = RunCommandStatus(base + " --read-fuses 2>&1");
    EXPECT_EQ(fuses.Status, 0);
    EXPECT_NE(fuses.Output.find("M103C=1\n"), std::string::npos) << fuses.Output;
    EXPECT_NE(fuses.Output.find("CKOPT=0\n"), std::string::npos) << fuses.Output;
    EXPECT_NE(fuses.Output.find("SPIEN=0\n"), std::string::npos) << fuses.Output;
    const TCommandRun back = RunCommandStatus(base + " --fuse M103C=0 --dump " + Quoted(dir / "d") + " --trace " +
                                              Quoted(dir / "trace") + " 2>&1");
    EXPECT_EQ(back.Output, "counter=3\n");
    EXPECT_EQ(ReadFileBytes(dir / "d" / "efuse.bin"), "\xFD");
    EXPECT_EQ(ReadFileBytes(dir / "d" / "flash.bin").substr(0, 8), "\x01\x02\x03\x04\x05\x06\x07\x08");
    EXPECT_EQ(ReadFileBytes(dir / "trace").substr(0, 12), "AC 53 00 00\n");
}

TEST(ProgramDriver, FailuresExitWithOneAndTheDialogsText) {
    const fs::path dir = FreshTestFolder();
    const std::string hex = " --hex " + Quoted(WriteHex(dir));
    struct TCase {
        std::string Args;
        std::string Text;
    };
    for (const TCase& c : {TCase{"--chip ATMega128" + hex + " --port " + Quoted(dir / "none"),
                                 (dir / "none").string() + ": No such file or directory\n"},
                           TCase{"--chip ATtiny10" + hex + " --sim-target", "ATtiny10 cannot be programmed through the serial interface\n"},
                           TCase{"--chip ATMega128" + hex + " --sim-target --inverted --fuse NOSUCH=1",
                                 "the chip has no writable fuse bit NOSUCH\n"}}) {
        const TCommandRun run = RunCommandStatus(Program() + " " + c.Args + " 2>&1");
        EXPECT_EQ(run.Status, 1) << c.Args;
        EXPECT_EQ(run.Output, c.Text) << c.Args;
    }
}

// Only the bytes the files give reach the chip: the byte after an odd-length program stays
// erased, and a run without an erase over a programmed chip leaves the gaps of its files,
// flash and EEPROM, as the chip held them.
TEST(ProgramDriver, OnlyTheBytesTheFilesGiveAreWritten) {
    for (const char* chip : {"AT90S8515", "ATMega128"}) {
        const fs::path dir = FreshTestFolder();
        std::string low, high;
        for (int i = 0; i < 301; ++i) low += static_cast<char>(i * 3 + 1);
        for (int i = 0; i < 64; ++i) high += static_cast<char>(0x40 + i);
        WriteFileBytes(dir / "low.hex", HexData(0, low) + kEndRecord);
        WriteFileBytes(dir / "high.hex", HexData(0x800, high) + kEndRecord);
        WriteFileBytes(dir / "e1.hex", HexData(0, std::string(100, '\x22')) + kEndRecord);
        WriteFileBytes(dir / "e2.hex", HexData(100, "0123456789") + kEndRecord);
        const std::string base = Program() + " --chip " + chip + " --sim-target --counter off --sim-state " +
                                 Quoted(dir / "chip.state") + " --dump " + Quoted(dir / "d");
        const TCommandRun first = RunCommandStatus(base + " --hex " + Quoted(dir / "low.hex") + " --eeprom " +
                                                   Quoted(dir / "e1.hex") + " 2>&1");
        ASSERT_EQ(first.Status, 0) << chip << first.Output;
        EXPECT_EQ(ReadFileBytes(dir / "d" / "flash.bin").substr(0, 302), low + '\xFF') << chip;
        const TCommandRun second = RunCommandStatus(base + " --no-erase --hex " + Quoted(dir / "high.hex") + " --eeprom " +
                                                    Quoted(dir / "e2.hex") + " 2>&1");
        ASSERT_EQ(second.Status, 0) << chip << second.Output;
        const std::string flash = ReadFileBytes(dir / "d" / "flash.bin");
        EXPECT_EQ(flash.substr(0, 302), low + '\xFF') << chip;
        EXPECT_EQ(flash.find_first_not_of('\xFF', 302), 0x800u) << chip;
        EXPECT_EQ(flash.substr(0x800, 65), high + '\xFF') << chip;
        EXPECT_EQ(ReadFileBytes(dir / "d" / "eeprom.bin").substr(0, 111), std::string(100, '\x22') + "0123456789\xFF") << chip;
    }
}

// Both images go through one strict reader, and every file the run reads is named when it
// is refused; an output never replaces an input.
TEST(ProgramDriver, InputFilesAreReadStrictlyAndNeverReplaced) {
    const fs::path dir = FreshTestFolder();
    const fs::path hex = WriteHex(dir);
    WriteFileBytes(dir / "cut.hex", ":040000001122334452\n");
    WriteFileBytes(dir / "type7.hex", ":0400000001020304F2\n:00000007F9\n:00000001FF\n");
    WriteFileBytes(dir / "enddata.hex", ":0400000001020304F2\n:0100000100FE\n");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string base = Program() + " --chip ATMega128 --sim-target";
    const std::string withHex = base + " --hex " + Quoted(hex);
    struct TCase {
        std::string Args;
        std::string Text;
    };
    for (const TCase& c :
         {TCase{withHex + " --eeprom " + Quoted(dir / "cut.hex"), (dir / "cut.hex").string() + ": HEX file has no end record"},
          TCase{base + " --hex " + Quoted(dir / "cut.hex"), (dir / "cut.hex").string() + ": HEX file has no end record"},
          TCase{base + " --hex " + Quoted(dir / "type7.hex"), (dir / "type7.hex").string() + ": HEX line 2: unknown record type"},
          TCase{withHex + " --eeprom " + Quoted(dir / "enddata.hex"),
                (dir / "enddata.hex").string() + ": HEX line 2: end record with data"},
          TCase{base + " --hex " + Quoted(dir / "enddata.hex"),
                (dir / "enddata.hex").string() + ": HEX line 2: end record with data"},
          TCase{withHex + " --sim-state /dev/zero", "/dev/zero: not a regular file"},
          TCase{withHex + " --sim-state " + Quoted(dir / "folder"), (dir / "folder").string() + ": not a regular file"},
          TCase{withHex + " --sim-state " + Quoted(dir / "fifo"), (dir / "fifo").string() + ": not a regular file"},
          TCase{withHex + " --trace " + Quoted(hex), "would replace an input"},
          TCase{withHex + " --trace " + Quoted(dir / "twice") + " --sim-state " + Quoted(dir / "." / "twice"),
                "would replace an output"}}) {
        const TCommandRun run = RunCommandStatus(c.Args + " 2>&1");
        EXPECT_EQ(run.Status, 1) << c.Args << run.Output;
        EXPECT_NE(run.Output.find(c.Text), std::string::npos) << c.Args << "\n" << run.Output;
    }
    EXPECT_EQ(ReadFileBytes(hex), ":080000000102030405060708D4\n:00000001FF\n");
    EXPECT_FALSE(fs::exists(dir / "twice"));
}

} // namespace
} // namespace zk::test
