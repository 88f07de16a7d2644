/*
 * Tests the qorvik command line: ParseCommandLine, the usage text, WholeNumber and ParsePort.
 * ParseCommandLine gives an empty optional when it gets fewer than two arguments, which asks for
 * the usage. Otherwise it gives a command holding mode flags, a port, a baud rate and a file name.
 * Bad input is thrown, and test::ErrorText turns it into message text for comparison. Without -COM
 * no port is chosen and the baud rate is 9600.
 */
#include "qorvik/CommandLine.h"
#include "qorvik/Text.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace qorvik {
namespace {

using Args = std::vector<std::string>;

// Runs the parse only for what it throws; the returned command is dropped.
std::string ParseError(const Args& args) {
    return test::ErrorText([&] { ParseCommandLine(args); });
}

TEST(CommandLineTest, FewerThanTwoArgumentsAskForTheUsage) {
    EXPECT_FALSE(ParseCommandLine({}));
    EXPECT_FALSE(ParseCommandLine({"-H"}));
    // The usage has eight lines, and the second is the syntax line.
    ASSERT_EQ(UsageLines().size(), 8u);
    EXPECT_EQ(UsageLines()[1], "QORVIK.EXE  <-H | -HC | -HS | -B> [-COM <num> <speed> ]  <FileName>");
}

TEST(CommandLineTest, OptionsSetTheModeInAnyLetterCase) {
    struct Case {
        const char* option;
        bool hex, transfer, write;
    } cases[] = {
        {"-H", true, true, true}, {"-b", false, true, false}, {"-hC", true, false, true}, {"-Hs", true, true, false},
    };
    // -H sets all three flags, -B only transfers, -HC converts and writes without a transfer, and
    // -HS reads hex and transfers without writing the program file.
    for (const Case& c : cases) {
        auto command = ParseCommandLine({c.option, "Image.Hex"});
        ASSERT_TRUE(command) << c.option;
        EXPECT_EQ(command->Mode.HexInput, c.hex) << c.option;
        EXPECT_EQ(command->Mode.Transfer, c.transfer) << c.option;
        EXPECT_EQ(command->Mode.WriteProgram, c.write) << c.option;
        // The option's letter case is ignored, but the file name's case is kept.
        EXPECT_EQ(command->FileName, "Image.Hex") << "the file name keeps its letter case";
        EXPECT_FALSE(command->Port.Chosen());
        EXPECT_EQ(command->BaudRate, 9600);
    }
}

TEST(CommandLineTest, PortSwitchTakesNumberOrDeviceAndSpeed) {
    // The lower-case -com switch is accepted; port number 3 is opened as COM3 but shown as the
    // bare number.
    auto command = ParseCommandLine({"-b", "-com", "3", "115200", "prog.Bin"});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Port.Number, 3);
    EXPECT_EQ(command->Port.Name(), "COM3");
    EXPECT_EQ(command->Port.Shown(), "3");
    EXPECT_EQ(command->BaudRate, 115200);
    EXPECT_EQ(command->FileName, "prog.Bin");

    // A device path is used whole, both for opening and for showing.
    command = ParseCommandLine({"-B", "-COM", "/dev/ttyUSB0", "57600", "a.bin"});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Port.Name(), "/dev/ttyUSB0");
    EXPECT_EQ(command->Port.Shown(), "/dev/ttyUSB0");

    command = ParseCommandLine({"-B", "-COM", "0", "9600", "a.bin"});
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->Port.Chosen()) << "0 asks for the port";
}

// The case with port x and speed y names y, while port one with speed 9600 names one, so the speed
// is checked before the port. An unknown switch is echoed in upper case, a missing or empty file
// name is reported as "File name", and -COM without its speed names an empty argument.
TEST(CommandLineTest, BadArgumentsNameTheArgument) {
    struct Case {
        Args args;
        const char* message;
    } cases[] = {
        {{"-hx", "f"}, "Invalid parameter: -hx"},
        {{"-H", "-port", "1", "9600", "f"}, "Invalid parameter: -PORT"},
        {{"-H", "-COM", "1", "fast", "f"}, "Invalid parameter: fast"},
        {{"-H", "-COM", "one", "9600", "f"}, "Invalid parameter: one"},
        {{"-H", "-COM", "x", "y", "f"}, "Invalid parameter: y"},
        {{"-H", "-COM", "1", "9600"}, "Invalid parameter: File name"},
        {{"-H", "-COM", "1"}, "Invalid parameter: "},
        {{"-H", ""}, "Invalid parameter: File name"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.args), c.message) << c.args.size();
}

// Only an optional single sign followed by decimal digits is a whole number. Empty text, a lone
// sign, two signs, a fraction, a leading space, a 0x prefix and a value too large to hold all give
// an empty optional.
TEST(CommandLineTest, WholeNumbers) {
    EXPECT_EQ(WholeNumber("42"), 42);
    EXPECT_EQ(WholeNumber("-3"), -3);
    EXPECT_EQ(WholeNumber("+7"), 7);
    for (const char* text : {"", "+", "-", "+-1", "1.5", " 1", "0x10", "99999999999"})
        EXPECT_FALSE(WholeNumber(text)) << text;
}

// A bare number gives Number and a device path gives Device; text with a COM prefix, or empty
// text, is refused.
TEST(CommandLineTest, PortTexts) {
    EXPECT_EQ(ParsePort("2")->Number, 2);
    EXPECT_EQ(ParsePort("/dev/pts/4")->Device, "/dev/pts/4");
    EXPECT_FALSE(ParsePort("COM2"));
    EXPECT_FALSE(ParsePort(""));
}

} // namespace
} // namespace qorvik
