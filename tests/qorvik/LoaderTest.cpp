/*
 * Tests QorvikMain with its console, port opener and clock all injected, so no device is touched
 * and waits are logged instead of slept. The opener logs each open and either returns a TFakePort
 * that shares log_ or writes an open error and returns null. log_.Events records open, DTR, sleep,
 * write and close in order, and log_.Sent collects the bytes written. The tests compare console
 * text, event order, bytes sent and the program file on disk.
 */
#include "qorvik/Loader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qorvik {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

class LoaderTest : public testing::Test {
protected:
    // Runs the loader; the fake port accepts Accepted bytes, or cannot be opened at all.
    int Run(const std::vector<std::string>& args, const std::string& input = "", bool portOpens = true,
            size_t accepted = SIZE_MAX) {
        std::istringstream in(input);
        std::ostringstream out;
        test::TFakeClock clock(log_);
        // The opener gets the name as it is to be opened, such as COM2 for the number 2.
        auto opener = [&](const std::string& name, int baudRate, std::ostream& msg) -> std::unique_ptr<ISerialPort> {
            log_.Events.push_back("open " + name + " " + std::to_string(baudRate));
            if (!portOpens) {
                msg << "Error at opening port " << name << "\r2: No such file or directory\n";
                return nullptr;
            }
            return std::make_unique<test::TFakePort>(log_, accepted);
        };
        // {in, out} gives QorvikMain its console input and output.
        const int code = QorvikMain(args, {in, out}, opener, clock);
        output_ = out.str();
        return code;
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }

    test::TTempFolder temp_;
    const fs::path dir_ = temp_.Path();
    test::TEventLog log_;
    std::string output_;
};

TEST_F(LoaderTest, UsageWithFewerThanTwoArguments) {
    EXPECT_EQ(Run({"-H"}), 0);
    EXPECT_EQ(output_, "Vantrel: program loader (win32).\n"
                       "QORVIK.EXE  <-H | -HC | -HS | -B> [-COM <num> <speed> ]  <FileName>\n"
                       "    -B : use <FileName> as binary file, transferr\n"
                       "    -H : use <FileName> as HEX file, convert to binary, transferr\n"
                       "    -HC: convert <FileName>-HEX file to binary only\n"
                       "    -HS: transfer <FileName>-HEX file into only\n"
                       "   -COM: <num>: com-port number (1 default), 0 - select\n"
                       "         <speed>:transfer speed baud rate (9600 default)\n");
    // Showing the usage opens no port and starts no waits.
    EXPECT_TRUE(log_.Events.empty());
}

TEST_F(LoaderTest, BinaryTransfer) {
    std::string bytes(100, '\x01');
    test::WriteFile(File("Prog.Bin"), bytes);
    EXPECT_EQ(Run({"-b", "-com", "2", "19200", File("Prog.Bin")}), 0);
    EXPECT_EQ(output_, "File Name: " + File("Prog.Bin") + "\nBaud Rate: 19200\n"
                       "\n: binarry format \r\ntransfer into the device, COM port 2\n"
                       "Reset device\nWaiting bootloader start\nTransfer data\n....\n");
    // The DTR pulse lasts 500 ms, followed by 4000 ms for the bootloader. The 101 bytes (100 plus
    // the checksum) go out as 32 + 32 + 32 + 5, one dot per write, followed by 1000 ms and then
    // the close.
    EXPECT_EQ(log_.Events, (Events{"open COM2 19200", "DTR on", "sleep 500", "DTR off", "sleep 4000", "write 32",
                                   "write 32", "write 32", "write 5", "sleep 1000", "close"}));
    // The image sums to 100 × 1 = 0x64, and 0x100 − 0x64 gives 0x9C.
    EXPECT_EQ(log_.Sent, test::Bytes(bytes + '\x9C'));
    // A binary transfer writes no program file.
    EXPECT_FALSE(fs::exists(File("Prog.prg")));
}

TEST_F(LoaderTest, HexTransferWritesTheProgramFile) {
    test::WriteFile(File("board.hex"), ":0200040055663F\n:00000001FF\n");
    EXPECT_EQ(Run({"-H", "-COM", "/dev/ttyUSB1", "9600", File("board.hex")}), 0);
    EXPECT_EQ(output_, "File Name: " + File("board.hex") + "\nBaud Rate: 9600\n"
                       "\nHEX-format\r\nconvert to binarry file " + File("board.prg") +
                       "\r\ntransfer into the device, COM port /dev/ttyUSB1\n"
                       "Reset device\nWaiting bootloader start\nTransfer data\n.\n");
    EXPECT_EQ(log_.Events.front(), "open /dev/ttyUSB1 9600");
    // The bytes sum to 4 × 0xFF + 0x55 + 0x66 = 0x4B7, whose low byte is 0xB7, and 0x100 − 0xB7
    // gives 0x49.
    EXPECT_EQ(log_.Sent, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x66, 0x49}));
    EXPECT_EQ(test::ReadFile(File("board.prg")), std::string("\xFF\xFF\xFF\xFF\x55\x66", 6)) << "no checksum";
}

TEST_F(LoaderTest, ConvertOnlyAsksForThePortButOpensNone) {
    test::WriteFile(File("only.hex"), ":00000001FF\n");
    // "x" and "0" are refused and " 4 " is accepted. Convert-only still asks for a port but never
    // opens it, and the empty image gives an empty program file.
    EXPECT_EQ(Run({"-hc", File("only.hex")}, "x\n0\n 4 \n"), 0);
    EXPECT_EQ(output_, "File Name: " + File("only.hex") + "\nBaud Rate: 9600\n"
                       "Select COM port > Select COM port > Select COM port > "
                       "\nHEX-format\r\nconvert to binarry file " + File("only.prg") + "\n");
    EXPECT_TRUE(log_.Events.empty());
    EXPECT_TRUE(fs::exists(File("only.prg")));
    EXPECT_EQ(fs::file_size(File("only.prg")), 0u);
}

TEST_F(LoaderTest, PromptTakesADevicePath) {
    test::WriteFile(File("empty.hex"), ":00000001FF\n");
    EXPECT_EQ(Run({"-HS", File("empty.hex")}, "/dev/pts/9\n"), 0);
    EXPECT_EQ(log_.Events.front(), "open /dev/pts/9 9600");
    EXPECT_EQ(log_.Sent, (std::vector<uint8_t>{0x00})) << "an empty image sends the checksum alone";
}

TEST_F(LoaderTest, EndOfInputAtThePromptIsAnError) {
    test::WriteFile(File("a.hex"), ":00000001FF\n");
    // Input ends after the refused 0, so the second prompt gets nothing, the run ends with 1, and
    // no port is opened.
    EXPECT_EQ(Run({"-HS", File("a.hex")}, "0\n"), 1);
    EXPECT_EQ(output_, "File Name: " + File("a.hex") + "\nBaud Rate: 9600\n"
                       "Select COM port > Select COM port > \nNo COM port selected\n");
    EXPECT_TRUE(log_.Events.empty());
}

TEST_F(LoaderTest, PortThatDoesNotOpen) {
    test::WriteFile(File("p.bin"), "abc");
    EXPECT_EQ(Run({"-B", "-COM", "5", "9600", File("p.bin")}, "", false), 1);
    EXPECT_EQ(output_, "File Name: " + File("p.bin") + "\nBaud Rate: 9600\n"
                       "\n: binarry format \r\ntransfer into the device, COM port 5\n"
                       "Error at opening port COM5\r2: No such file or directory\n"
                       "COM5 open error \n");
    EXPECT_EQ(log_.Events, (Events{"open COM5 9600"}));
}

TEST_F(LoaderTest, WriteErrorStillWaitsAndClosesThePort) {
    test::WriteFile(File("p.bin"), std::string(100, 'x'));
    // Only 64 bytes are accepted. The third 32-byte write is logged but fails, so only two dots
    // print, and the 1000 ms wait and the close still follow.
    EXPECT_EQ(Run({"-B", "-COM", "1", "9600", File("p.bin")}, "", true, 64), 1);
    EXPECT_EQ(log_.Events, (Events{"open COM1 9600", "DTR on", "sleep 500", "DTR off", "sleep 4000", "write 32",
                                   "write 32", "write 32", "sleep 1000", "close"}));
    EXPECT_TRUE(output_.ends_with("Transfer data\n..\nCOM1 write error \n")) << output_;
}

TEST_F(LoaderTest, FileErrorsComeBeforeThePortIsOpened) {
    // log_ keeps what all three runs logged, so the empty check below covers every one of them.
    EXPECT_EQ(Run({"-H", "-COM", "1", "9600", File("none.hex")}), 1);
    EXPECT_TRUE(output_.ends_with("File open error: " + File("none.hex") + " at line 0\n")) << output_;
    EXPECT_EQ(Run({"-B", "-COM", "1", "9600", File("none.bin")}), 1);
    EXPECT_TRUE(output_.ends_with("File open error: " + File("none.bin") + "\n")) << output_;
    test::WriteFile(File("bad.hex"), ":0100000011EE\n:01000100\n");
    EXPECT_EQ(Run({"-H", "-COM", "1", "9600", File("bad.hex")}), 1);
    EXPECT_TRUE(output_.ends_with("Invalid record at line 2\n")) << output_;
    // A record error stops the run before any program file is written.
    EXPECT_FALSE(fs::exists(File("bad.prg")));
    EXPECT_TRUE(log_.Events.empty());
}

TEST_F(LoaderTest, InputNamedLikeTheProgramFileIsNotOverwritten) {
    const std::string hex = ":0100000011EE\n:00000001FF\n";
    test::WriteFile(File("image.prg"), hex);
    // The program file name for image.prg is the input itself, so the run is refused and the input
    // stays unchanged.
    EXPECT_EQ(Run({"-HC", "-COM", "1", "9600", File("image.prg")}), 1);
    EXPECT_TRUE(output_.ends_with("Program file would replace the input file: " + File("image.prg") + "\n"))
        << output_;
    EXPECT_EQ(test::ReadFile(File("image.prg")), hex);
}

TEST_F(LoaderTest, BadCommandLine) {
    EXPECT_EQ(Run({"-X", "file"}), 1);
    // A bad command line prints only its message, with no header before it.
    EXPECT_EQ(output_, "Invalid parameter: -X\n");
}

} // namespace
} // namespace qorvik
