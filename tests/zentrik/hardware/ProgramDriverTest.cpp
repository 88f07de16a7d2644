#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace zk::test
