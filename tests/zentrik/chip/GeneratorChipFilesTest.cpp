#include "ChipTestSupport.h"

#include "zentrik/chip/GeneratorChipFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace zk::test {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the description");
    return text.replace(at, from.size(), to);
}

// 1-based number of the line that holds Needle.
int LineOf(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::string GenerationError(const std::string& text) {
    try {
        GenerateChip(text);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(GeneratorChipFile, DefaultSyntheticDescriptionGenerates) {
    EXPECT_EQ(GenerationError(TDescription().Text()), "(no error)");
}

struct TErrorCase {
    const char* What;
    std::function<std::string(const std::string&)> Edit;
    std::function<std::string(const std::string&)> Message;   // of the edited text
};

std::function<std::string(const std::string&)> Fixed(const std::string& message) {
    return [message](const std::string&) { return message; };
}

// Message, " in Line " and the number of the line that holds Needle in the edited text.
std::function<std::string(const std::string&)> AtLine(const std::string& message, const std::string& needle) {
    return [message, needle](const std::string& text) { return message + " in Line " + std::to_string(LineOf(text, needle)); };
}

std::function<std::string(const std::string&)> Swap(const std::string& from, const std::string& to) {
    return [from, to](const std::string& text) { return Replace(text, from, to); };
}

TEST(GeneratorChipFile, EachFaultStopsWithItsMessage) {
    const std::string pattern = "1010 1100|111x xxxx|xxxx xxxx|xxxx xxx3\n";
    const std::vector<TErrorCase> cases = {
        {"key alone", Swap("Program Size: 400", "Program Size:"), Fixed("Integer expected at \"Program Size:\"")},
        {"bad hex", Swap("Program Size: 400", "Program Size: 10G0"),
         Fixed("Bad Integer: \"10G0\" at \"Program Size:\"")},
        {"bad decimal", Swap("MonitorChipGroup: -1", "MonitorChipGroup: 1A"),
         Fixed("Bad Integer: \"1A\" at \"MonitorChipGroup:\"")},
        {"missing key", Swap("SRAM Size: E0", "SRAM Sise: E0"), Fixed("\"SRAM Size:\" Expected")},
        {"no register section", Swap("IORegisters:", "Registers:"), Fixed("\"IORegisters:\" Expected")},
        {"unknown mnemonic", Swap("NOP\n", "NOPE\n"), Fixed("Unknown mnemonic: NOPE")},
        {"register outside the I/O space", Swap("3F\nSREG", "40\nSREG"),
         AtLine("IORegisterIndex(64) > IORegistersSize(64)", "40\nSREG")},
        // The reader takes I/O addresses below the ports size: the generator may not write others.
        {"register beyond the ports", Swap("Ports Size: 40", "Ports Size: 3E"),
         AtLine("IORegisterIndex(63) > IORegistersSize(62)", "3F\nSREG")},
        {"16-bit register past the ports", Swap("3F\nSREG\n.", "3F\nSREG\n.."),
         AtLine("IORegisterIndex(64) > IORegistersSize(64)", "3F\nSREG")},
        {"ports beyond the data space", Swap("Ports Org: 20", "Ports Org: C0"),
         AtLine("Bad \"Ports Size:\"", "Ports Size:")},
        {"SRAM start beyond its end", Swap("SRAM Org: 60", "SRAM Org: E1"),
         AtLine("Bad \"SRAM Org:\"", "SRAM Org:")},
        {"negative EEPROM size", Swap("EEPROM Size: 80", "EEPROM Size: FFFFFFFF"),
         AtLine("Bad \"EEPROM Size:\"", "EEPROM Size:")},
        {"register address not hexadecimal", Swap("3F\nSREG", "3G\nSREG"), Fixed("'3G' is not a valid integer value")},
        {"clock not decimal", Swap("InternalClock:\n1900", "InternalClock:\n19A0"),
         Fixed("'19A0' is not a valid integer value")},
        {"bad register kind", Swap("SREG\n.", "SREG\n*"), Fixed("\":\" or \".\" Expected but Readed \"*\"")},
        {"empty register name", Swap("3F\nSREG", "3F\n"), Fixed("no string")},
        {"interrupt level", Swap("+IO", "*IO"),
         AtLine("\"+\" or \"-\" Expected", "*IO")},
        {"interrupt source with a blank", Swap("+IO", "+ IO"),
         AtLine("\"IO\" or \"PIN\" or \"H\" Expected", "+ IO")},
        {"interrupt source H", Swap("+IO", "+H"),
         AtLine("\"IO\" or \"PIN\" or \"H\" Expected", "+H")},
        {"vector outside program memory", Swap("1\nINT0", "400\nINT0"),
         Fixed("Vector address 1024 outside program memory")},
        {"lock bits out of order", Swap("3 LockBit1\n", "3 LockBit2\n4 LockBit1\n"),
         Fixed("Bad Lock Bit: \" 3 LockBit2 \"")},
        {"seventh lock bit",
         Swap("3 LockBit1\n",
              "3 LockBit1\n4 LockBit2\n5 BootLockBit01\n6 BootLockBit02\n7 BootLockBit11\n8 BootLockBit12\n9 LockBit1\n"),
         Fixed("Bad Lock Bit: \" 9 LockBit1 \"")},
        {"bad lock symbol", Swap("3 LockBit1", "2 LockBit1"), Fixed("Bad LockFuse Char in: \" 2 \"")},
        {"S is no lock symbol", Swap("3 LockBit1", "S LockBit1"), Fixed("Bad LockFuse Char in: \" S \"")},
        {"unknown fuse", Swap("Fuse Bits:\n", "Fuse Bits:\nA CKSEL9\n"), Fixed("Bad Fuse Bit: \" A CKSEL9 \"")},
        {"duplicate fuse name", Swap("Fuse Bits:\n", "Fuse Bits:\nA SPIEN\nB SPIEN\n"),
         Fixed("Duplicate Name Fuse Bit: \" B SPIEN \"")},
        {"duplicate fuse symbol", Swap("Fuse Bits:\n", "Fuse Bits:\nA SPIEN\nA BODEN\n"),
         Fixed("Duplicate Char Fuse Bit: \" A BODEN \"")},
        {"short pattern", Swap(pattern, "1010 1100|111x xxxx|xxxx xxxx|xxxx xx3\n"),
         Fixed("Bad length: \" 1010 1100|111x xxxx|xxxx xxxx|xxxx xx3 \"")},
        {"bad separator", Swap(pattern, "1010 1100 111x xxxx|xxxx xxxx|xxxx xxx3\n"),
         Fixed("Bad separator in: 1010 1100 111x xxxx|xxxx xxxx|xxxx xxx3")},
        {"read command in a write pattern", Swap(pattern, "0101 1000|111x xxxx|xxxx xxxx|xxxx xxx3\n"),
         Fixed("Bad Read Bits Command in: 0101 1000|111x xxxx|xxxx xxxx|xxxx xxx3")},
        {"bad pattern character", Swap(pattern, "1010 1100|111x xxxx|xxxx xxxx|xxxx xxy3\n"),
         Fixed("Bad LockFuse Char in: \" 1010 1100|111x xxxx|xxxx xxxx|xxxx xxy3 \"")},
        {"lock bit missing from the write patterns", Swap(pattern, "1010 1100|111x xxxx|xxxx xxxx|xxxx xxxx\n"),
         Fixed("Lock Char: \"3\" not founded in: \"W\"")},
        {"lock bit written twice", Swap(pattern, "1010 1100|111x xxxx|xxxx xxxx|xxxx xx33\n"),
         Fixed("Duplicate Lock Char: \"3: in: \"W\"")},
        {"fuse missing from the read patterns",
         [&](const std::string& t) {
             return Replace(Replace(t, "Fuse Bits:\n", "Fuse Bits:\nA SPIEN\n"), pattern,
                            "1010 1100|111x xxxx|xxxx xxxx|xxxx xxA3\n");
         },
         Fixed("Fuse Char: \"A\" not founded in: \"R\"")},
        {"fuse read twice",
         [&](const std::string& t) {
             return Replace(Replace(Replace(t, "Fuse Bits:\n", "Fuse Bits:\nA SPIEN\n"), pattern,
                                    "1010 1100|111x xxxx|xxxx xxxx|xxxx xxA3\n"),
                            "Read Bits:\n", "Read Bits:\n0101 0000|0000 0000|xxxx xxxx|xxxx xxAA\n");
         },
         Fixed("Duplicate Fuse Char: \"A: in: \"R\"")},
        {"read-only fuse missing from the read patterns",
         Swap("Fuse Bits:\n", "Fuse Bits:\nS SPIEN\n"), Fixed("Fuse Char: \"S\" not founded in: \"R\"")},
        {"sixth pattern", Swap(pattern, pattern + pattern + pattern + pattern + pattern + pattern),
         Fixed("More than 5 patterns in: \"W\"")},
        {"description ends early", [](const std::string& t) { return t.substr(0, t.find("19 (SCK)")); },
         Fixed("Read after end of File")},
        {"CPU section", Swap("InternalClock:", "Clock:"), Fixed("\"InternalClock:\" Expected")},
        {"MUX count", Swap("MUX:\n-----\n", "MUX:\n-----\nADC0\nADC1\nADC2\n"), Fixed("Bad MUX count (3) in ADC")},
        {"REFS count", Swap("REFS:\n-----\n", "REFS:\n-----\nA\nB\nC\n"), Fixed("Bad REFS count (3) in ADC")},
        {"PS=000 value", Swap("PS=000: Invalid", "PS=000: 4"), Fixed("Bad value of PS=000: \"4\"")},
        {"timer section key", Swap("Timer/Counters:", "Timers:"),
         Fixed("\"Timer/Counters:\" expected, but \"Timers:\" read out")},
        {"CTC process", Swap("CTC Process: C000", "CTC Process: CX"),
         Fixed("Unknuwn CTC Process: \"CX\" for Timer/Counters")},
        {"ascending prescaler", Swap("TCPrescalers:\n-----\n", "TCPrescalers:\n-----\n12\n"),
         Fixed("Error in TCPrescalers")},
        {"prescaler of timer 5", Swap("TCPrescalers:\n-----\n", "TCPrescalers:\n-----\n5\n"),
         Fixed("Error in TCPrescalers")},
        {"mode family", Swap("Modes: Classic", "Modes: Tiny"), Fixed("Unknuwn modes: \"Tiny\" for Timer/Counters")},
        {"timer heading", Swap("Count: 0\n", "Count: 1\nTimer/Counter1:\n-----\nClock: Classic\n"),
         Fixed("\"Timer/Counter0:\" expected")},
        {"clock kind", Swap("Count: 0\n", "Count: 1\nTimer/Counter0:\n-----\nClock: Fast\n"),
         Fixed("Unknuwn CS type: \"Fast\" for Timer/Counter0")},
        {"five timers", Swap("Count: 0\n", "Count: 5\n"), Fixed("Bad count of Timer/Counters: 5")},
        {"port bit of port H", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPH0\n\n"),
         Fixed("Error in PortBitName: \"PH0\"")},
        {"lower-case port bit", Swap("PINS:\n-----\n", "PINS:\n-----\n2\npb0\n\n"),
         Fixed("Error in PortBitName: \"pb0\"")},
        {"empty pin name", Swap("PINS:\n-----\n1\n:in\nRESET\n", "PINS:\n-----\n1\n:in\nRESET\n\n\n"),
         Fixed("PinNumberName expected. (Previous is \"1\")")},
        {"pin without port bit or function", Swap("PINS:\n-----\n", "PINS:\n-----\n2\n\n"),
         Fixed("Error in PinNumber: 2")},
        {"stray line after a pin", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB0\n:out\nOC0\nmore\n"),
         Fixed("Error in Pin: 2")},
        {"seventh input function", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB0\n:in\nA\nB\nC\nD\nE\nF\nG\n\n"),
         Fixed("More than six input functions in Pin: 2")},
        {"third output function", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB7\n:out\nA\n:out\nB\n:out\nC\n\n"),
         Fixed("More than two output functions in Pin: 2")},
        {"empty output function", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB7\n:out\nA\n:out\n\n"),
         Fixed("Error in output function of Pin: 2")},
        {"output function with the separator", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB7\n:out\nA/B\n\n"),
         Fixed("Error in output function of Pin: 2")},
        {"end of the section as a second output function",
         Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB7\n:out\nOC2\n:out\n...\n"),
         Fixed("Error in output function of Pin: 2")},
        {"output function that is no name", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB7\n:out\nOC 2\n\n"),
         Fixed("Error in output function of Pin: 2")},
        {"external interrupt type", Swap("Type:\nReserved", "Type:\nSometimes"),
         Fixed("Bad external interrupt type: \"Sometimes\"")},
        {"sleep mode count", Swap("SLEEP MODES:\n-----\n", "SLEEP MODES:\n-----\nIdle\nDown\nSave\n"),
         Fixed("Bad count of Sleep Modes")},
    };
    const std::string base = TDescription().Text();
    for (const TErrorCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string text = c.Edit(base);
        EXPECT_EQ(GenerationError(text), c.Message(text));
    }
}

TEST(GeneratorChipFile, AtMostSixtyVectors) {
    for (int count : {60, 61}) {
        TDescription description;
        description.Interrupts.clear();
        for (int i = 1; i <= count; ++i)
            description.Interrupts +=
                (i > 1 ? "\n" : "") + std::to_string(i) + "\nV" + std::to_string(i) + "\n+IO\nF\nC\n";
        EXPECT_EQ(GenerationError(description.Text()), count == 60 ? "(no error)" : "More than 60 interrupt vectors");
    }
}

TEST(GeneratorChipFile, AcceptedVariants) {
    struct TCase {
        const char* What;
        std::function<std::string(const std::string&)> Edit;
    };
    const std::string pattern = "1010 1100|111x xxxx|xxxx xxxx|xxxx xxx3\n";
    const std::vector<TCase> cases = {
        {"key without blank", Swap("Program Size: 400", "Program Size:400")},
        {"blanks and empty lines before keys", Swap("SRAM Size: E0", "\n\nSRAM Size:    E0")},
        {"register at the top of the I/O space", Swap("3D\nSPL", "3F\nSPL")},
        {"lock symbols a and b need not be written",
         [&](const std::string& t) {
             return Replace(Replace(t, "3 LockBit1\n", "a LockBit1\nb LockBit2\n"), pattern,
                            "1010 1100|111x xxxx|xxxx xxxx|xxxx xxxx\n");
         }},
        {"a read-only fuse is read but never written",
         [&](const std::string& t) {
             return Replace(Replace(t, "Fuse Bits:\n", "Fuse Bits:\nS SPIEN\n"), "Read Bits:\n",
                            "Read Bits:\n0101 1000|0000 1000|xxxx xxxx|xxSx xxxx\n");
         }},
        {"six input functions", Swap("PINS:\n-----\n", "PINS:\n-----\n2\nPB0\n:in\nA\nB\nC\nD\nE\nF\n\n")},
    };
    const std::string base = TDescription().Text();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(GenerationError(c.Edit(base)), "(no error)");
    }
}

TEST(GeneratorChipFile, LineEndsDoNotMatter) {
    for (const std::string& chip : kChipNames) {
        SCOPED_TRACE(chip);
        const std::string lf = ReadTextFile(ChipDescriptionPath(chip));
        std::string crlf;
        for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::string unterminated = lf;
        unterminated.pop_back();
        EXPECT_EQ(GenerateChip(crlf), GenerateChip(lf));
        EXPECT_EQ(GenerateChip(unterminated), GenerateChip(lf));
    }
}

TEST(GeneratorChipFile, RoundTripThroughTheReader) {
    TDescription description;
    description.Header = Replace(description.Header, "Program Size: 400", "Program Size: 1000");
    description.Header = Replace(description.Header, "Chip Code: 191", "Chip Code: 294");
    description.Header = Replace(description.Header, "MonitorChipGroup: -1", "MonitorChipGroup: 7");
    description.Mnemonics = "RET\nNOP\n\xB1R>>\n";
    description.Registers = {"3F SREG .", "3D SPL ..", "38 GIFR - - INTF5 INTF4 INTF3 INTF2 INTF1 INTF0"};
    description.MUX = "ADC0\nADC1\n";
    description.REFS = "AREF\n";
    description.PS0 = "2";
    description.Timers = "CTC Process: CCCC\nTCPrescalers:\n-----\n10\n2\n...\nModes: Mega128\nCount: 2\n"
                         "Timer/Counter0:\n-----\nClock: AS\nTimer/Counter1:\n-----\nClock: Tiny15\n";
    description.Pins = "1\n:in\nRESET\n\n2\nPD2\n:in\nINT0\nT0\n:out\nOC0\n\n3\nPG7\n:out\nTXD\n:out\nOC1C\n";
    description.EIType = "Combination 0";
    description.SleepModes = "Idle\nPower Down\n";
    description.Interrupts = "1\nINT0\n+PIN\nINT0\nExternal 0\n\n2\nINT1\n-IO\nINTF1\nExternal 1\n";
    description.LockBits = "3 LockBit1\n4 LockBit2\n";
    description.FuseBits = "A CKSEL0\nS SPIEN\n";
    description.WriteBits = "1010 1100|111x xxxx|xxxx xxxx|xxxx xx43\n1010 1100|1010 0000|xxxx xxxx|xxxx xxxA\n";
    description.ReadBits = "0101 1000|0000 0000|xxxx xxxx|xxxx xx43\n0101 0000|0000 0000|xxxx xxxx|xxSx xxxA\n";

    TLoadedChip loaded;
    ParseInto(loaded, GenerateChip(description.Text()), "ATtiny15");
    const TChip& chip = loaded.Chip;
    EXPECT_EQ(chip.Family, 1);
    EXPECT_EQ(chip.Model.Pgm.ProgramSize, 4096);
    EXPECT_EQ(chip.Model.SRAM.SRAMSize, 0xE0);
    EXPECT_EQ(chip.ChipCode, 0x294);
    EXPECT_EQ(chip.MonitorChipGroup, 7);
    const auto& ops = chip.Mnemonics.Table(TMnemonicTable::Operations);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].Signature, "RET");
    EXPECT_EQ(ops[2].Signature, "\xB1R>>");

    const auto& registers = chip.Model.IORegisters.Items;
    ASSERT_EQ(registers.size(), 3u);
    EXPECT_EQ(registers[1].Name, "SPL");
    EXPECT_EQ(registers[1].Kind, 2);
    EXPECT_EQ(chip.Model.SRAM.ImplementedBits[0x3D + 0x20], 255);
    EXPECT_EQ(chip.Model.SRAM.ImplementedBits[0x38 + 0x20], 0x3F);
    EXPECT_EQ(chip.Model.SRAM.ImplementedBits[0x30 + 0x20], 0);
    ASSERT_EQ(chip.Model.IOBits.size(), 6u);
    EXPECT_EQ(chip.Model.IOBits[5].Name, "INTF5");
    EXPECT_EQ(chip.Model.IOBits[5].Bit, 5);
    EXPECT_EQ(chip.Model.IOBits[5].RegisterIndex, 2);
    EXPECT_EQ(chip.Model.IORegisters.ChipCount, 3);
    EXPECT_EQ(chip.Model.ChipIOBitCount, 6);

    const TCustomComponents& c = chip.Components;
    EXPECT_EQ(c.CPU.InternalClock5V, 1900);
    EXPECT_EQ(c.CPU.InternalClock3V, 6000);
    EXPECT_EQ(c.ADC.MUXNames, (std::vector<std::string>{"ADC0", "ADC1"}));
    EXPECT_EQ(c.ADC.REFSNames, (std::vector<std::string>{"AREF"}));
    EXPECT_EQ(c.ADC.PrescalerZero, 1);
    EXPECT_EQ(c.Timers.CTCProcess, 1);
    ASSERT_EQ(c.Timers.Prescalers.size(), 2u);
    EXPECT_EQ(c.Timers.Prescalers[1].Text, "2");
    EXPECT_EQ(c.Timers.ModeFamily, TTimerModeFamily::Mega128);
    EXPECT_EQ(c.Timers.Count, 2);
    EXPECT_EQ(c.Timers.Timers[1].ClockKind, TTimerClockKind::Tiny15);
    EXPECT_EQ(c.Timers.Timers[2].ClockKind, TTimerClockKind::None);
    ASSERT_EQ(c.Pins.Pins.size(), 3u);
    EXPECT_EQ(c.Pins.Pins[0].PortBit, "");
    EXPECT_EQ(c.Pins.Pins[0].Inputs[0], "RESET");
    EXPECT_EQ(c.Pins.Pins[0].Inputs[1], "");
    EXPECT_EQ(c.Pins.Pins[0].PortIndex, -1);
    EXPECT_EQ(c.Pins.Pins[0].BitNumber, -1);
    EXPECT_EQ(c.Pins.Pins[1].PortIndex, 3);
    EXPECT_EQ(c.Pins.Pins[1].BitNumber, 2);
    EXPECT_EQ(c.Pins.Pins[1].Inputs[1], "T0");
    EXPECT_EQ(c.Pins.Pins[1].Output, "OC0");
    EXPECT_EQ(c.Pins.Pins[1].SecondOutput, "");
    EXPECT_EQ(c.Pins.Pins[2].Output, "TXD");   // a pin may carry two output functions
    EXPECT_EQ(c.Pins.Pins[2].SecondOutput, "OC1C");
    EXPECT_EQ(c.Pins.FindOutput("OC1C"), 2);
    EXPECT_EQ(c.Pins.FindOutput(""), -1);
    EXPECT_EQ(c.EI.Type, 2);
    EXPECT_EQ(c.SM.Names, (std::vector<std::string>{"Idle", "Power Down"}));

    ASSERT_EQ(chip.Model.Interrupts.size(), 2u);
    const TInterruptRecord& int0 = chip.Model.Interrupts[0];
    EXPECT_EQ(int0.VectorAddress, 1);
    EXPECT_EQ(int0.ActiveLevel, 1);
    EXPECT_EQ(int0.PinFunction, "INT0");
    EXPECT_EQ(int0.FlagName, "");
    EXPECT_EQ(int0.Caption, "External 0");
    EXPECT_EQ(int0.EnableBit, -1);
    EXPECT_EQ(int0.ClearOnEntry, 1);
    EXPECT_EQ(chip.Model.Interrupts[1].ActiveLevel, 0);
    EXPECT_EQ(chip.Model.Interrupts[1].FlagName, "INTF1");
    EXPECT_EQ(chip.Model.VectorTableEnd, 3);

    ASSERT_EQ(chip.Programmer.LockBits.size(), 2u);
    EXPECT_EQ(chip.Programmer.LockBits[1].Symbol, "4");
    EXPECT_EQ(chip.Programmer.LockBits[1].Name, "LockBit2");
    EXPECT_EQ(chip.Programmer.FuseBits[1].Symbol, "S");
    EXPECT_EQ(chip.Programmer.WritePatterns.size(), 2u);
    EXPECT_EQ(chip.Programmer.ReadPatterns[1], "0101 0000|0000 0000|xxxx xxxx|xxSx xxxA");
    EXPECT_EQ(chip.Programmer.Connection[3], "-");
}

TEST(GeneratorChipFile, InterruptFlagBytes) {
    const std::vector<std::pair<std::string, uint8_t>> cases = {{"+PIN", 129}, {"+IO", 128}, {"-PIN", 1}, {"-IO", 0}};
    for (const auto& [kind, flags] : cases) {
        SCOPED_TRACE(kind);
        TDescription description;
        description.Interrupts = "1\nVEC\n" + kind + "\nSRC\nCaption\n";
        const std::vector<uint8_t> bytes = GenerateChip(description.Text());
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t at = text.find(std::string("VEC") + '\0');
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(bytes[at + 4], flags);
    }
}

class GeneratorFiles : public ::testing::Test {
protected:
    std::filesystem::path Folder() const {
        const auto folder = std::filesystem::path(testing::TempDir()) /
                            ("zk_chipgen_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        return folder;
    }
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
};

TEST_F(GeneratorFiles, BadDescriptionWritesNothingAndKeepsAnOldFile) {
    const auto folder = Folder();
    const auto input = folder / "Bad.txt";
    const auto output = folder / "Bad.Chp";
    Write(input, Replace(TDescription().Text(), "IORegisters:", "Registers:"));
    TGeneratorChipFile generator;
    EXPECT_THROW(generator.GenerateFile(input, output), EChipReadError);
    EXPECT_FALSE(std::filesystem::exists(output));

    Write(output, "old");
    EXPECT_THROW(generator.GenerateFile(input, output), EChipReadError);
    EXPECT_EQ(ReadTextFile(output), "old");
    std::filesystem::remove_all(folder);
}

// However the output is named, it may not be the description itself.
TEST_F(GeneratorFiles, OutputThatIsTheDescriptionIsRefused) {
    const auto folder = Folder();
    const auto input = folder / "Chip.Chp";
    Write(input, TDescription().Text());
    std::filesystem::create_hard_link(input, folder / "Linked.Chp");
    TGeneratorChipFile generator;
    for (const auto& output : {input, folder / "." / "Chip.Chp", folder / "Linked.Chp"}) {
        try {
            generator.GenerateFile(input, output);
            ADD_FAILURE() << output << " written";
        } catch (const EChipReadError& e) {
            EXPECT_EQ(std::string(e.what()), "Can not write " + output.string() + " over its description");
        }
    }
    EXPECT_EQ(ReadTextFile(input), TDescription().Text());
    std::filesystem::remove_all(folder);
}

// A place the chip file cannot go says why.
TEST_F(GeneratorFiles, AnOutputThatCannotBeWrittenGivesTheReason) {
    const auto folder = Folder();
    const auto input = folder / "Chip.txt";
    Write(input, TDescription().Text());
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {folder, "Is a directory"}, {folder / "missing" / "Chip.Chp", "No such file or directory"}};
    TGeneratorChipFile generator;
    for (const auto& [output, reason] : cases) {
        try {
            generator.GenerateFile(input, output);
            ADD_FAILURE() << output << " written";
        } catch (const EChipReadError& e) {
            EXPECT_EQ(std::string(e.what()), "Can not write " + output.string() + ": " + reason);
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(GeneratorFiles, DriverReportsTheErrorAndExitsWithOne) {
    const auto folder = Folder();
    const auto tool = std::filesystem::path(ZK_TOOLS_BINARY_DIR) / "zentrik-chipgen" / "zentrik-chipgen";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;

    Write(folder / "Bad.txt", Replace(TDescription().Text(), "IORegisters:", "Registers:"));
    const std::string bad = "'" + tool.string() + "' '" + (folder / "Bad.txt").string() + "' 2>&1";
    FILE* pipe = popen(bad.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    const int status = pclose(pipe);
    EXPECT_EQ(std::string(line), "\"IORegisters:\" Expected\n");
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "Bad.Chp"));

    Write(folder / "Good.txt", TDescription().Text());
    EXPECT_EQ(std::system(("'" + tool.string() + "' '" + (folder / "Good.txt").string() + "'").c_str()), 0);
    const std::vector<uint8_t> expected = GenerateChip(TDescription().Text());
    EXPECT_EQ(ReadTextFile(folder / "Good.Chp"), std::string(expected.begin(), expected.end()));

    EXPECT_EQ(std::system(("'" + tool.string() + "' '" + (folder / "Good.txt").string() + "' -o '" +
                           (folder / "Other.Chp").string() + "'")
                              .c_str()),
              0);
    EXPECT_TRUE(std::filesystem::exists(folder / "Other.Chp"));
    EXPECT_NE(std::system(("'" + tool.string() + "' 2>/dev/null").c_str()), 0);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zk::test
