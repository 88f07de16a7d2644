#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"
#include "common/CodePage.h"
#include "zentrik/hardware/PpdevPort.h"
#include "zentrik/workspace/MessageContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }
std::string Program() { return Quoted(fs::path(ZK_TOOLS_BINARY_DIR) / "zentrik-program" / "zentrik-program"); }

TEST(PpdevPort, AMissingDeviceIsNotReadyAndSaysWhy) {
    const fs::path dir = FreshTestFolder();
    TPpdevPort port((dir / "parport9").string());
    EXPECT_FALSE(port.Ready());
    EXPECT_EQ(port.Reason(), (dir / "parport9").string() + ": No such file or directory");
    EXPECT_THROW(port.Claim(), EPortFailure);
}

TEST(PpdevPort, ADeviceThatIsNoParallelPortIsNotReady) {
    TPpdevPort port("/dev/null");
    EXPECT_FALSE(port.Ready());
    EXPECT_EQ(port.Reason().rfind("/dev/null: ", 0), 0u) << port.Reason();
}

// The reason speaks the language of the messages in force when it is asked for, also after
// a switch, and so does the refusal of an access.
TEST(PpdevPort, TheReasonFollowsTheInterfaceLanguage) {
    const fs::path dir = FreshTestFolder();
    const std::string missing = (dir / "parport9").string();
    TPpdevPort absent(missing), wrong("/dev/null");
    TMessageContext context;
    TMessageScope scope(context);
    context.SetLanguage('R');
    EXPECT_EQ(CodePage::ToUtf8(absent.Reason()), missing + ": Нет такого файла или каталога");
    EXPECT_EQ(CodePage::ToUtf8(wrong.Reason()), "/dev/null: Неприемлемый ioctl для устройства");
    try {
        absent.Claim();
        ADD_FAILURE() << "claimed";
    } catch (const EPortFailure& failure) {
        EXPECT_EQ(failure.what(), absent.Reason());
    }
    context.SetLanguage('E');
    EXPECT_EQ(absent.Reason(), missing + ": No such file or directory");
}

// The ppdev back end itself, on the simulated chip that the preloaded shim puts behind
// /dev/parport0; the chip's memories travel to the simulated target in the state file.
TEST(PpdevPort, TheProgrammerWritesThroughPpdev) {
    const fs::path dir = FreshTestFolder();
    WriteFileBytes(dir / "p.hex", ":080000000102030405060708D4\n:00000001FF\n");
    const std::string shim = "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quoted(ZK_PPDEV_SHIM) +
                             " ZK_SIM_CHIP=ATmega163 ZK_SIM_STATE=" + Quoted(dir / "state") + " ";
    const std::string args = " --chip ATMega163 --hex " + Quoted(dir / "p.hex");
    const TCommandRun run = RunCommandStatus(shim + Program() + args + " --fuse BODEN=0 2>&1");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output, "counter=1\n");
    const TCommandRun dump =
        RunCommandStatus(Program() + args + " --sim-target --sim-state " + Quoted(dir / "state") + " --dump " +
                         Quoted(dir / "d") + " 2>&1");
    ASSERT_EQ(dump.Status, 0) << dump.Output;
    EXPECT_EQ(ReadFileBytes(dir / "d" / "flash.bin").substr(0, 10), "\x01\x02\x03\x04\x05\x06\x07\x08\xFF\xFF");
    EXPECT_EQ(ReadFileBytes(dir / "d" / "lfuse.bin"), "\xB2");
}

} // namespace
} // namespace zk::test
