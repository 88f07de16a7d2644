// The supplied chips against sources no one here wrote: avr-libc's device headers (through
// avr-gcc), avrdude's configuration file and the assembler of binutils-avr.
#include "AvrLibc.h"
#include "ChipTestSupport.h"

#include "zentrik/chip/Mnemonics.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

namespace zk::test {
namespace {

// How a serial interface reaches the high bits of its baud rate.
enum class TBaudHigh { None, OwnUBRRH, UBRRHILow, UBRRHIHigh, URSEL };
enum class TWatchdogChange { None, WDTOE, WDCE };
enum class TStackPointer { None, WithoutSPH, WithSPH };

// What a datasheet says where no tool installed here says it. Document names the datasheet.
struct TDatasheet {
    std::string Document;
    // Watchdog time-out of 2048K oscillator cycles in ms at 5 V and at 3 V.
    int WatchdogClock5V = 0, WatchdogClock3V = 0;
    std::optional<int> Signature;           // byte 1 + 256 x byte 2
    struct TMemories {
        int ProgramWords, DataSpace, EEPROMBytes;
    };
    std::optional<TMemories> Memories;
    std::set<std::string> RegistersDenied;  // registers of the stand-in the chip lacks
    std::map<std::string, int> FuseBits;    // serial-programming bit numbers
    std::vector<std::string> SleepModes;    // in SM order
    // For a chip avrdude.conf lacks: the programmer mode and the lock and fuse patterns.
    std::optional<int> ProgrammerMode;
    std::vector<std::string> WritePatterns, ReadPatterns;
    // avrdude.conf memories whose entry the datasheet contradicts.
    std::set<std::string> AvrdudeWrong;
    // The reset flags of MCUSR from bit 0 up, where avr-libc gives none.
    std::vector<std::string> ResetFlags;
};

struct TChipSource {
    std::string Name{};
    std::string Mcu{};          // avr-gcc and avr-as (a stand-in where the tools lack the chip)
    std::string AvrdudeId{};    // empty: avrdude.conf lacks the chip and the datasheet entries hold
    TDatasheet Datasheet{};
    std::set<std::string> BitsAvrLibcLacks{};
    // Names the descriptors look for, where avr-libc names the register or bit differently.
    std::map<std::string, std::string> AvrLibcNames{};
    // Rows the chip lacks by its datasheet that the assembler still accepts for it.
    std::set<std::string> RowsAssemblerAllows{};

    // The groups the chip belongs to.
    int ProgrammerMode = 0;
    int MonitorGroup = -1;
    std::array<std::string, 3> ISPPortBits{};   // MOSI, SCK, MISO
    TTimerModeFamily TimerFamily = TTimerModeFamily::None;
    std::vector<TTimerClockKind> TimerClocks{};
    std::vector<TBaudHigh> USARTs{};
    TWatchdogChange WatchdogChange = TWatchdogChange::None;
    std::vector<bool> SenseRegistersHoldOtherBits{};
    bool PinChange = false;
    TStackPointer SP = TStackPointer::None;

    // Test names show the chip, not the bytes of the record.
    friend void PrintTo(const TChipSource& source, std::ostream* out) { *out << source.Name; }
};

// The signature table of the programmer: its names as it spells them, byte 1 + 256 x byte 2.
const std::map<std::string, int> kSignatureTable = {
    {"AT90S1200", 0x0190}, {"AT90S2313", 0x0191}, {"AT90S2323", 0x0291}, {"AT90S2343", 0x0391},
    {"AT90S2333", 0x0591}, {"AT90S4433", 0x0392}, {"AT90S4414", 0x0192}, {"AT90S8515", 0x0193},
    {"AT90S4434", 0x0292}, {"AT90S8535", 0x0393}, {"ATtiny10", 0x0390},  {"ATtiny11", 0x0490},
    {"ATtiny12", 0x0590},  {"ATtiny15", 0x0690},  {"ATtiny22", 0x0691},  {"ATmega161", 0x0194},
    {"ATmega163", 0x0294}, {"ATmega103", 0x0197}, {"ATmega603", 0x0196}, {"ATmega128", 0x0297},
    {"ATmega323", 0x0195}};

using enum TTimerClockKind;
const TTimerModeFamily Classic163 = TTimerModeFamily::Mega163;
const std::set<std::string> kClassicLPM = {"LPM->R", "LPM[Z]->R"};
const std::array<std::string, 3> kIspPB567 = {"PB5", "PB7", "PB6"}, kIspPB345 = {"PB3", "PB5", "PB4"},
                                 kIspPB021 = {"PB0", "PB2", "PB1"};
// avr-libc names the bits of the ATmega161's two UARTs alike, its shared baud register
// UBRRH and its start-up fuse SUT.
std::map<std::string, std::string> Mega161AvrLibcNames() {
    std::map<std::string, std::string> names;
    for (const char* bit : {"RXCIE", "TXCIE", "UDRIE", "RXEN", "TXEN", "CHR9", "RXB8", "TXB8", "RXC", "TXC", "UDRE",
                            "FE", "DOR", "U2X", "MPCM"})
        for (const char* n : {"0", "1"}) names[std::string(bit) + n] = bit;
    names["UBRRHI"] = "UBRRH";
    names["SUT0"] = "SUT";
    return names;
}
const std::set<std::string> kUBRRHIBits = {"UBRR08", "UBRR09", "UBRR010", "UBRR011",
                                           "UBRR18", "UBRR19", "UBRR110", "UBRR111"};
const std::set<std::string> kUBRRHBits = {"UBRR8", "UBRR9", "UBRR10", "UBRR11"};
const std::vector<std::string> kExternalAndPowerOn = {"PORF", "EXTRF"};
const std::vector<std::string> kFourResetFlags = {"PORF", "EXTRF", "BORF", "WDRF"};

TDatasheet Datasheet(const std::string& document, int clock5V = 1900, int clock3V = 6000) {
    TDatasheet d;
    d.Document = document;
    d.WatchdogClock5V = clock5V;
    d.WatchdogClock3V = clock3V;
    return d;
}
template <typename Edit> TDatasheet Datasheet(const std::string& document, Edit edit) {
    TDatasheet d = Datasheet(document);
    edit(d);
    return d;
}

// The 8-pin chips avrdude.conf lacks: byte mode, one clock fuse A beside SPIEN.
TDatasheet EightPinDatasheet(const std::string& document) {
    return Datasheet(document, [](TDatasheet& d) {
        d.ProgrammerMode = 0;
        d.WritePatterns = {"1010 1100|1111 1431|xxxx xxxx|xxxx xxxx", "1010 1100|1011 111A|xxxx xxxx|xxxx xxxx"};
        d.ReadPatterns = {"0101 1000|xxxx xxxx|xxxx xxxx|34Sx xxxA"};
    });
}

TDatasheet WithResetFlags(TDatasheet d, const std::vector<std::string>& flags) {
    d.ResetFlags = flags;
    return d;
}

std::set<std::string> Joined(std::set<std::string> names, const std::vector<std::string>& more) {
    names.insert(more.begin(), more.end());
    return names;
}

const std::vector<TChipSource> kSources = {
    {.Name = "AT90S1200", .Mcu = "at90s1200", .AvrdudeId = "1200",
     .Datasheet = Datasheet("AT90S1200", [](TDatasheet& d) { d.SleepModes = {"Idle", "Power Down"}; }),
     .ISPPortBits = kIspPB567, .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic},
     .SenseRegistersHoldOtherBits = {true}},
    {.Name = "AT90S2313", .Mcu = "at90s2313", .AvrdudeId = "2313", .Datasheet = Datasheet("AT90S2313"),
     .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB567, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic, Classic}, .USARTs = {TBaudHigh::None}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithoutSPH},
    {.Name = "AT90S2323", .Mcu = "at90s2323",
     .Datasheet = WithResetFlags(EightPinDatasheet("AT90S2323"), kExternalAndPowerOn),
     .BitsAvrLibcLacks = {"PORF", "EXTRF"}, .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB021, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true},
     .SP = TStackPointer::WithoutSPH},
    {.Name = "AT90S2343", .Mcu = "at90s2343", .AvrdudeId = "2343", .Datasheet = Datasheet("AT90S2343"),
     .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB021, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true},
     .SP = TStackPointer::WithoutSPH},
    {.Name = "AT90S2333", .Mcu = "at90s2333", .AvrdudeId = "2333",
     .Datasheet = Datasheet("AT90S2333",
                            [](TDatasheet& d) {
                                d.FuseBits = {{"CKSEL0", 0}, {"CKSEL1", 1}, {"CKSEL2", 2}, {"BODEN", 3},
                                              {"BODLEVEL", 4}, {"SPIEN", 5}};
                            }),
     .BitsAvrLibcLacks = kUBRRHBits, .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB345, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic, Classic}, .USARTs = {TBaudHigh::OwnUBRRH}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithoutSPH},
    {.Name = "AT90S4433", .Mcu = "at90s4433", .AvrdudeId = "4433", .Datasheet = Datasheet("AT90S4433"),
     .BitsAvrLibcLacks = kUBRRHBits, .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB345, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic, Classic}, .USARTs = {TBaudHigh::OwnUBRRH}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithoutSPH},
    {.Name = "AT90S4414", .Mcu = "at90s4414", .AvrdudeId = "4414", .Datasheet = Datasheet("AT90S4414"),
     .RowsAssemblerAllows = kClassicLPM, .MonitorGroup = 1, .ISPPortBits = kIspPB567,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic, Classic}, .USARTs = {TBaudHigh::None},
     .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithSPH},
    {.Name = "AT90S8515", .Mcu = "at90s8515", .AvrdudeId = "8515", .Datasheet = Datasheet("AT90S8515"),
     .RowsAssemblerAllows = kClassicLPM, .MonitorGroup = 1, .ISPPortBits = kIspPB567,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic, Classic}, .USARTs = {TBaudHigh::None},
     .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithSPH},
    // avrdude.conf gives the AT90S4434 the lock-reading and fuse commands of the AT90S4433,
    // avr-libc the signature of the AT90S8535; it shares its datasheet with the AT90S8535.
    {.Name = "AT90S4434", .Mcu = "at90s4434", .AvrdudeId = "4434",
     .Datasheet = Datasheet("AT90S4434/8535",
                            [](TDatasheet& d) {
                                d.Signature = 0x0292;
                                d.FuseBits = {{"FSTRT", 0}};
                                d.AvrdudeWrong = {"fuse", "lock"};
                                d.WritePatterns = {"1010 1100|1111 1431|xxxx xxxx|xxxx xxxx",
                                                   "1010 1100|1011 111A|xxxx xxxx|xxxx xxxx"};
                                d.ReadPatterns = {"0101 1000|xxxx xxxx|xxxx xxxx|34xx xxxA"};
                            }),
     .RowsAssemblerAllows = kClassicLPM, .MonitorGroup = 1, .ISPPortBits = kIspPB567,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic, Classic, AS}, .USARTs = {TBaudHigh::None},
     .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithSPH},
    {.Name = "AT90S8535", .Mcu = "at90s8535", .AvrdudeId = "8535",
     .Datasheet = Datasheet("AT90S4434/8535", [](TDatasheet& d) { d.FuseBits = {{"FSTRT", 0}}; }),
     .RowsAssemblerAllows = kClassicLPM, .MonitorGroup = 1, .ISPPortBits = kIspPB567,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic, Classic, AS}, .USARTs = {TBaudHigh::None},
     .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithSPH},
    // The one-time-programmable twin of the ATtiny11; the tools' "attiny10" is a later chip.
    {.Name = "ATtiny10", .Mcu = "attiny11", .AvrdudeId = "t11",
     .Datasheet = Datasheet("ATtiny10/11",
                            [](TDatasheet& d) {
                                d.Signature = 0x0390;
                                d.AvrdudeWrong = {"eeprom"};
                                d.ResetFlags = kExternalAndPowerOn;
                            }),
     .BitsAvrLibcLacks = {"PORF", "EXTRF"}, .RowsAssemblerAllows = kClassicLPM, .ProgrammerMode = -1,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .PinChange = true},
    // avrdude.conf gives the ATtiny11 64 bytes of EEPROM; the chip has none.
    {.Name = "ATtiny11", .Mcu = "attiny11", .AvrdudeId = "t11",
     .Datasheet = Datasheet("ATtiny10/11",
                            [](TDatasheet& d) {
                                d.AvrdudeWrong = {"eeprom"};
                                d.ResetFlags = kExternalAndPowerOn;
                            }),
     .BitsAvrLibcLacks = {"PORF", "EXTRF"}, .RowsAssemblerAllows = kClassicLPM, .ProgrammerMode = -1,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .PinChange = true},
    {.Name = "ATtiny12", .Mcu = "attiny12", .AvrdudeId = "t12",
     .Datasheet = WithResetFlags(Datasheet("ATtiny12"), kFourResetFlags),
     .BitsAvrLibcLacks = {"PORF", "EXTRF", "BORF", "WDRF"}, .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB021,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .PinChange = true},
    {.Name = "ATtiny15", .Mcu = "attiny15", .AvrdudeId = "t15", .Datasheet = Datasheet("ATtiny15"),
     .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB021, .TimerFamily = TTimerModeFamily::Classic,
     .TimerClocks = {Classic, Tiny15}, .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {true},
     .PinChange = true},
    {.Name = "ATtiny22", .Mcu = "attiny22",
     .Datasheet = WithResetFlags(EightPinDatasheet("ATtiny22"), kExternalAndPowerOn),
     .BitsAvrLibcLacks = {"PORF", "EXTRF"}, .AvrLibcNames = {{"RCEN", "CKSEL"}}, .RowsAssemblerAllows = kClassicLPM, .ISPPortBits = kIspPB021,
     .TimerFamily = TTimerModeFamily::Classic, .TimerClocks = {Classic}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithoutSPH},
    {.Name = "ATMega161", .Mcu = "atmega161", .AvrdudeId = "m161",
     .Datasheet = Datasheet("ATmega161",
                            [](TDatasheet& d) {
                                d.SleepModes = {"Idle", "Reserved", "Power Down", "Power Save"};
                                d.ResetFlags = kFourResetFlags;
                            }),
     .BitsAvrLibcLacks = Joined(kUBRRHIBits, kFourResetFlags), .AvrLibcNames = Mega161AvrLibcNames(), .ProgrammerMode = 2, .MonitorGroup = 1,
     .ISPPortBits = kIspPB567, .TimerFamily = Classic163, .TimerClocks = {Classic, Classic, AS},
     .USARTs = {TBaudHigh::UBRRHILow, TBaudHigh::UBRRHIHigh}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true, true}, .SP = TStackPointer::WithSPH},
    {.Name = "ATMega163", .Mcu = "atmega163", .AvrdudeId = "m163", .Datasheet = Datasheet("ATmega163"),
     .BitsAvrLibcLacks = {"UBRR8", "UBRR9", "UBRR10", "UBRR11", "TWA0", "TWA1", "TWA2", "TWA3", "TWA4", "TWA5", "TWA6"},
     .ProgrammerMode = 2, .MonitorGroup = 1, .ISPPortBits = kIspPB567, .TimerFamily = Classic163,
     .TimerClocks = {Classic, Classic, AS}, .USARTs = {TBaudHigh::OwnUBRRH}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true}, .SP = TStackPointer::WithSPH},
    // avr-libc names the waveform bits as the first datasheets did.
    {.Name = "ATMega323", .Mcu = "atmega323",
     .Datasheet = Datasheet("ATmega323",
                            [](TDatasheet& d) {
                                d.WatchdogClock5V = 2100;
                                d.WatchdogClock3V = 2200;
                                d.ProgrammerMode = 2;
                                d.WritePatterns = {"1010 1100|1010 0000|xxxx xxxx|HG11 DCBA",
                                                   "1010 1100|1010 1000|xxxx xxxx|ML11 NKJI",
                                                   "1010 1100|111x xxxx|xxxx xxxx|1187 6543"};
                                d.ReadPatterns = {"0101 0000|0000 0000|xxxx xxxx|HGxx DCBA",
                                                  "0101 1000|0000 1000|xxxx xxxx|MLSx NKJI",
                                                  "0101 1000|0000 0000|xxxx xxxx|xx87 6543"};
                            }),
     .BitsAvrLibcLacks = {"UBRR8", "UBRR9", "UBRR10", "UBRR11", "TWA0", "TWA1", "TWA2", "TWA3", "TWA4", "TWA5", "TWA6"},
     .AvrLibcNames = {{"WGM00", "PWM0"}, {"WGM01", "CTC0"}, {"WGM20", "PWM2"}, {"WGM21", "CTC2"}, {"WGM10", "PWM10"},
                      {"WGM11", "PWM11"}, {"WGM12", "CTC10"}, {"WGM13", "CTC11"}},
     .ProgrammerMode = 2, .MonitorGroup = 1, .ISPPortBits = kIspPB567, .TimerFamily = TTimerModeFamily::Mega128,
     .TimerClocks = {Classic, Classic, AS}, .USARTs = {TBaudHigh::URSEL}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {true, true}, .SP = TStackPointer::WithSPH},
    {.Name = "ATMega103", .Mcu = "atmega103", .AvrdudeId = "m103",
     .Datasheet = Datasheet("ATmega603/103",
                            [](TDatasheet& d) { d.FuseBits = {{"SUT0", 0}, {"SUT1", 1}, {"EESAVE", 3}, {"SPIEN", 5}}; }),
     .RowsAssemblerAllows = {"LPM->R", "LPM[Z]->R", "ELPM->R", "ELPM[Z]->R"}, .ProgrammerMode = 1, .MonitorGroup = 2,
     .ISPPortBits = {"PE0", "PB1", "PE1"}, .TimerFamily = Classic163, .TimerClocks = {AS, Classic, Classic},
     .USARTs = {TBaudHigh::None}, .WatchdogChange = TWatchdogChange::WDTOE, .SenseRegistersHoldOtherBits = {false},
     .SP = TStackPointer::WithSPH},
    // Neither avr-libc, avr-as nor avrdude.conf know the ATmega603: the ATmega103 stands in,
    // with the differences of their common datasheet.
    {.Name = "ATMega603", .Mcu = "atmega103",
     .Datasheet = Datasheet("ATmega603/103",
                            [](TDatasheet& d) {
                                d.Signature = 0x0196;
                                d.Memories = TDatasheet::TMemories{.ProgramWords = 0x8000, .DataSpace = 0x1000, .EEPROMBytes = 0x800};
                                d.RegistersDenied = {"RAMPZ", "AVR_RAMPZ_REG"};
                                d.FuseBits = {{"SUT0", 0}, {"SUT1", 1}, {"EESAVE", 3}, {"SPIEN", 5}};
                                d.ProgrammerMode = 1;
                                d.WritePatterns = {"1010 1100|1111 1431|xxxx xxxx|xxxx xxxx",
                                                   "1010 1100|1011 N1BA|xxxx xxxx|xxxx xxxx"};
                                d.ReadPatterns = {"0101 1000|xxxx xxxx|xxxx xxxx|xxxx x43x",
                                                  "0101 0000|xxxx xxxx|xxxx xxxx|xxSx N1BA"};
                            }),
     .RowsAssemblerAllows = {"LPM->R", "LPM[Z]->R", "ELPM", "ELPM[Z]", "ELPM->R", "ELPM[Z]->R"},
     .ProgrammerMode = 1, .MonitorGroup = 2, .ISPPortBits = {"PE0", "PB1", "PE1"}, .TimerFamily = Classic163,
     .TimerClocks = {AS, Classic, Classic}, .USARTs = {TBaudHigh::None}, .WatchdogChange = TWatchdogChange::WDTOE,
     .SenseRegistersHoldOtherBits = {false}, .SP = TStackPointer::WithSPH},
    {.Name = "ATMega128", .Mcu = "atmega128", .AvrdudeId = "m128", .Datasheet = Datasheet("ATmega128", 1800, 1900),
     .BitsAvrLibcLacks = {"UBRR08", "UBRR09", "UBRR010", "UBRR011", "UBRR18", "UBRR19", "UBRR110", "UBRR111"},
     .ProgrammerMode = 1, .MonitorGroup = 2, .ISPPortBits = {"PE0", "PB1", "PE1"},
     .TimerFamily = TTimerModeFamily::Mega128, .TimerClocks = {AS, Classic, Classic, Classic},
     .USARTs = {TBaudHigh::OwnUBRRH, TBaudHigh::OwnUBRRH}, .WatchdogChange = TWatchdogChange::WDCE,
     .SenseRegistersHoldOtherBits = {false, false}, .SP = TStackPointer::WithSPH},
};

// The name avr-libc gives a register or bit of the chip file.
std::string AvrLibcName(const TChipSource& source, const std::string& name) {
    const auto it = source.AvrLibcNames.find(name);
    return it == source.AvrLibcNames.end() ? name : it->second;
}

class ChipCrossCheck : public ::testing::TestWithParam<TChipSource> {
protected:
    void SetUp() override {
        ParseInto(loaded_, GenerateChip(ReadTextFile(ChipDescriptionPath(GetParam().Name))), GetParam().Name);
        ASSERT_TRUE(loaded_.Diagnostics.Warnings.empty()) << ::testing::PrintToString(loaded_.Diagnostics.Warnings);
    }
    const TChip& Chip() const { return loaded_.Chip; }
    const TDatasheet& Datasheet() const { return GetParam().Datasheet; }

    TLoadedChip loaded_;
};

// avr-libc names port bits Pxn where the chip file names them PORTxn.
std::string AvrLibcBitName(const TChipSource& source, const std::string& name) {
    static const std::regex portBit(R"(PORT([A-G])([0-7]))");
    std::smatch m;
    return std::regex_match(name, m, portBit) ? "P" + m[1].str() + m[2].str() : AvrLibcName(source, name);
}

TEST_P(ChipCrossCheck, MemorySizesAndSignatureMatchAvrLibc) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    const long long sramStart = libc.Require("RAMSTART");
    const long long ramEnd = libc.Require("RAMEND");
    if (const auto& memories = Datasheet().Memories) {
        EXPECT_EQ(model.Pgm.ProgramSize, memories->ProgramWords);
        EXPECT_EQ(model.SRAM.SRAMSize, memories->DataSpace);
        EXPECT_EQ(model.EEPROM.EEPROMSize, memories->EEPROMBytes);
    } else {
        EXPECT_EQ(model.Pgm.ProgramSize * 2, libc.Require("FLASHEND") + 1);
        // A chip without SRAM: avr-libc's RAMEND is the end of the register file.
        EXPECT_EQ(model.SRAM.SRAMSize, ramEnd < sramStart ? sramStart : ramEnd + 1);
        // E2END is 0 also on a chip without EEPROM, which has no EEPROM registers.
        EXPECT_EQ(model.EEPROM.EEPROMSize, libc.Registers().count("EECR") ? libc.Require("E2END") + 1 : 0);
    }
    EXPECT_EQ(model.SRAM.SRAMOrg, sramStart);
    if (Datasheet().Signature) {
        EXPECT_EQ(Chip().ChipCode, *Datasheet().Signature);
    } else if (libc.Value("SIGNATURE_1")) {
        EXPECT_EQ(libc.Require("SIGNATURE_0"), 0x1E);
        EXPECT_EQ(Chip().ChipCode, libc.Require("SIGNATURE_1") + 256 * libc.Require("SIGNATURE_2"));
    } else {
        EXPECT_FALSE(GetParam().AvrdudeId.empty()) << "no source for the signature";
    }
    EXPECT_EQ(model.WorkingRegisters.RegistersSize, 32);
    EXPECT_EQ(model.IORegisters.PortsOrg, libc.Require("__SFR_OFFSET"));
    // The I/O space reaches up to the first SRAM byte.
    EXPECT_EQ(model.IORegisters.PortsOrg + model.IORegisters.PortsSize, model.SRAM.SRAMOrg);
}

TEST_P(ChipCrossCheck, RegistersMatchAvrLibcBothWays) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    std::set<long long> named;
    for (const TIORegisterRecord& reg : model.IORegisters.Items) {
        SCOPED_TRACE(reg.Name);
        const long long address = reg.IOAddress + model.IORegisters.PortsOrg;
        named.insert(address);
        const auto it = libc.Registers().find(AvrLibcName(GetParam(), reg.Name));
        ASSERT_NE(it, libc.Registers().end()) << "avr-libc has no register " << reg.Name;
        EXPECT_EQ(it->second, address);
    }
    for (const auto& [name, address] : libc.Registers()) {
        if (Datasheet().RegistersDenied.count(name)) {
            EXPECT_FALSE(named.count(address)) << name << " is not a register of the chip";
            continue;
        }
        EXPECT_TRUE(named.count(address)) << "no register of the chip file at " << name;
    }
}

// The macro statements write these high byte first: avr-libc's 16-bit timer registers.
TEST_P(ChipCrossCheck, LatchedRegistersAreTheSixteenBitTimerRegisters) {
    static const std::regex timerRegister(R"((TCNT|OCR|ICR)\d[A-C]?)");
    std::set<long long> expected;
    for (const auto& [name, address] : TAvrLibc::Of(GetParam().Mcu).WideRegisters())
        if (std::regex_match(name, timerRegister)) expected.insert(address);
    const std::vector<int32_t>& latched = Chip().Model.IORegisters.Latched;
    EXPECT_EQ(std::set<long long>(latched.begin(), latched.end()), expected);
}

TEST_P(ChipCrossCheck, BitNumbersMatchAvrLibc) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    int checked = 0;
    for (const TIOBitRecord& bit : Chip().Model.IOBits) {
        SCOPED_TRACE(bit.Name);
        const auto value = libc.Value(AvrLibcBitName(GetParam(), bit.Name));
        if (!value) {
            EXPECT_TRUE(GetParam().BitsAvrLibcLacks.count(bit.Name)) << "avr-libc has no bit " << bit.Name;
            continue;
        }
        EXPECT_FALSE(GetParam().BitsAvrLibcLacks.count(bit.Name)) << "avr-libc has the bit";
        EXPECT_EQ(*value, bit.Bit);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST_P(ChipCrossCheck, VectorsMatchAvrLibc) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    const int wordsPerVector = Chip().Family == 2 ? 2 : 1;
    std::set<long long> expected;
    for (long long number : libc.VectorNumbers()) expected.insert(number * wordsPerVector);
    std::set<long long> actual;
    for (const TInterruptRecord& vector : model.Interrupts) {
        actual.insert(vector.VectorAddress);
        // The vector is named after its enable bit; its source is a flag bit or a pin of the chip.
        bool enable = false, flag = false;
        for (const TIOBitRecord& bit : model.IOBits) {
            enable |= bit.Name == vector.Name;
            flag |= bit.Name == vector.FlagName;
        }
        for (const TPinRecord& pin : Chip().Components.Pins.Pins)
            for (const std::string& input : pin.Inputs) flag |= !vector.PinFunction.empty() && input == vector.PinFunction;
        EXPECT_TRUE(enable) << vector.Name;
        EXPECT_TRUE(flag) << vector.Name << " has no source";
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(model.Interrupts.size(), expected.size());
    // The table ends after the last vector (avr-libc's _VECTORS_SIZE leaves out the ATmega323's last).
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(model.VectorTableEnd, *expected.rbegin() + wordsPerVector);
}

// The avr-libc names a vector may have, from the name of its enable bit.
std::set<std::string> AvrLibcVectorNames(const std::string& enable) {
    static const std::vector<std::pair<std::regex, std::vector<std::string>>> rules = {
        {std::regex(R"(INT(\d))"), {"INT$1"}},
        {std::regex(R"(TOIE(\d))"), {"TIMER$1_OVF", "TIMER$1_OVF$1"}},
        {std::regex(R"(OCIE(\d))"), {"TIMER$1_COMP", "TIMER$1_COMP$1"}},
        {std::regex(R"(OCIE(\d)A)"), {"TIMER$1_COMPA", "TIMER$1_COMP$1"}},
        {std::regex(R"(OCIE(\d)([BC]))"), {"TIMER$1_COMP$2"}},
        {std::regex(R"(TICIE(\d))"), {"TIMER$1_CAPT", "TIMER$1_CAPT$1"}},
        {std::regex(R"(RXCIE(\d?))"), {"USART$1_RX", "UART$1_RX", "USART$1_RXC"}},
        {std::regex(R"(UDRIE(\d?))"), {"USART$1_UDRE", "UART$1_UDRE"}},
        {std::regex(R"(TXCIE(\d?))"), {"USART$1_TX", "UART$1_TX", "USART$1_TXC"}},
        {std::regex("SPIE"), {"SPI_STC"}},
        {std::regex("ADIE"), {"ADC"}},
        {std::regex("EERIE"), {"EE_RDY", "EE_READY"}},
        {std::regex("ACIE"), {"ANA_COMP", "ANALOG_COMP"}},
        {std::regex("TWIE"), {"TWI"}},
        {std::regex("SPMIE"), {"SPM_RDY", "SPM_READY"}},
        {std::regex("PCIE"), {"IO_PINS"}}};
    std::set<std::string> names;
    for (const auto& [rule, forms] : rules) {
        std::smatch m;
        if (!std::regex_match(enable, m, rule)) continue;
        for (const std::string& form : forms) names.insert(m.format(form));
    }
    return names;
}

TEST_P(ChipCrossCheck, EachVectorSitsAtItsAvrLibcNumber) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const int wordsPerVector = Chip().Family == 2 ? 2 : 1;
    for (const TInterruptRecord& vector : Chip().Model.Interrupts) {
        SCOPED_TRACE(vector.Name);
        const std::set<std::string> expected = AvrLibcVectorNames(vector.Name);
        ASSERT_FALSE(expected.empty()) << "no avr-libc name for this enable bit";
        const std::set<std::string> actual = libc.VectorNames(vector.VectorAddress / wordsPerVector);
        std::vector<std::string> common;
        std::set_intersection(expected.begin(), expected.end(), actual.begin(), actual.end(),
                              std::back_inserter(common));
        EXPECT_FALSE(common.empty()) << "avr-libc has " << ::testing::PrintToString(actual) << " there";
    }
}

// Letters and digits of a sleep mode's name, in lower case.
std::string SleepModeKey(const std::string& name) {
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(c));
    return key;
}

TEST_P(ChipCrossCheck, SleepModeNamesMatchAvrLibc) {
    const TCustomSM& sm = Chip().Components.SM;
    // Where avr-libc gives no SM-bit values, the datasheet's table holds.
    if (!Datasheet().SleepModes.empty()) {
        ASSERT_EQ(sm.Names.size(), Datasheet().SleepModes.size());
        for (std::size_t i = 0; i < sm.Names.size(); ++i)
            EXPECT_EQ(SleepModeKey(sm.Names[i]), SleepModeKey(Datasheet().SleepModes[i]));
        return;
    }
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const std::map<std::string, std::string> names = {{"SLEEP_MODE_IDLE", "idle"},
                                                      {"SLEEP_MODE_ADC", "adcnoisereduction"},
                                                      {"SLEEP_MODE_PWR_DOWN", "powerdown"},
                                                      {"SLEEP_MODE_PWR_SAVE", "powersave"},
                                                      {"SLEEP_MODE_STANDBY", "standby"},
                                                      {"SLEEP_MODE_EXT_STANDBY", "extendedstandby"}};
    int checked = 0;
    for (const auto& [macro, expected] : names) {
        const auto value = libc.Value(macro);
        if (!value) continue;
        int mode = 0;
        for (std::size_t i = 0; i < sm.SM.Bits.size(); ++i)
            if ((*value >> sm.SM.Bits[i].BitNumber) & 1) mode |= 1 << i;
        ASSERT_LT(mode, static_cast<int>(sm.Names.size())) << macro;
        EXPECT_EQ(SleepModeKey(sm.Names[mode]), expected) << macro;
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

// --- avrdude.conf -------------------------------------------------------------------------

struct TAvrdudeMemory {
    std::map<std::string, std::string> Fields;
};

struct TAvrdudePart {
    std::map<std::string, std::string> Fields;
    std::map<std::string, TAvrdudeMemory> Memories;
};

std::string Unquote(std::string value) {
    while (!value.empty() && (value.back() == ';' || value.back() == ' ')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

std::optional<TAvrdudePart> FindAvrdudePart(const std::string& id) {
    std::ifstream in("/etc/avrdude.conf");
    if (!in) return std::nullopt;
    std::vector<TAvrdudePart> parts;
    TAvrdudeMemory* memory = nullptr;
    static const std::regex field(R"(\s*(\w+)\s*=\s*(.*))");
    static const std::regex memoryStart(R"re(\s*memory\s+"(\w+)".*)re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.rfind("part", 0) == 0) {
            parts.emplace_back();
            memory = nullptr;
        } else if (parts.empty()) {
            continue;
        } else if (std::regex_match(line, m, memoryStart)) {
            memory = &parts.back().Memories[m[1]];
        } else if (line.find_first_not_of(' ') != std::string::npos &&
                   line.substr(line.find_first_not_of(' ')) == ";") {
            memory = nullptr;
        } else if (std::regex_match(line, m, field)) {
            (memory ? memory->Fields : parts.back().Fields)[m[1]] = Unquote(m[2]);
        }
    }
    for (const TAvrdudePart& part : parts)
        if (part.Fields.count("id") && part.Fields.at("id") == id) return part;
    return std::nullopt;
}

// avrdude writes a command as 32 bit characters in groups: "1010.1100--111x.xiix--...".
std::string Bits32(const std::string& text) {
    std::string bits;
    for (char c : text)
        if (c != '.' && c != '-' && c != ' ' && c != '|') bits += c;
    return bits;
}

bool SameCommand(const std::string& ours, const std::string& theirs) {
    for (std::size_t i = 0; i < 16; ++i) {
        const char a = ours[i], b = theirs[i];
        if ((b == '0' || b == '1') && a != b) return false;
        if ((a == '0' || a == '1') && (b == '0' || b == '1') && a != b) return false;
    }
    return true;
}

class AvrdudeCrossCheck : public ChipCrossCheck {
protected:
    void SetUp() override {
        ChipCrossCheck::SetUp();
        if (GetParam().AvrdudeId.empty()) return;   // the datasheet entries hold
        const auto part = FindAvrdudePart(GetParam().AvrdudeId);
        ASSERT_TRUE(part.has_value()) << "no part " << GetParam().AvrdudeId << " in /etc/avrdude.conf";
        part_ = *part;
    }
    bool Wrong(const std::string& memory) const { return Datasheet().AvrdudeWrong.count(memory) == 1; }
    std::optional<TAvrdudePart> part_;
};

TEST_P(AvrdudeCrossCheck, SignatureSizesAndProgrammerMode) {
    if (!part_) {
        ASSERT_TRUE(Datasheet().ProgrammerMode.has_value()) << "no source for the programmer mode";
        EXPECT_EQ(Chip().ProgrammerMode, *Datasheet().ProgrammerMode);
        return;
    }
    std::istringstream signature(part_->Fields.at("signature"));
    std::string b0, b1, b2;
    signature >> b0 >> b1 >> b2;
    EXPECT_EQ(std::stoi(b0, nullptr, 16), 0x1E);
    EXPECT_EQ(Chip().ChipCode, Datasheet().Signature.value_or(std::stoi(b1, nullptr, 16) + 256 * std::stoi(b2, nullptr, 16)));

    const TAvrdudeMemory& flash = part_->Memories.at("flash");
    EXPECT_EQ(std::stoll(flash.Fields.at("size"), nullptr, 0), Chip().Model.Pgm.ProgramSize * 2LL);
    const long long eeprom = std::stoll(part_->Memories.at("eeprom").Fields.at("size"), nullptr, 0);
    if (Wrong("eeprom")) {
        EXPECT_NE(eeprom, Chip().Model.EEPROM.EEPROMSize);
    } else {
        EXPECT_EQ(eeprom, Chip().Model.EEPROM.EEPROMSize);
    }
    // Programmer modes: 0 byte mode, 1 pages of 128 words, 2 pages of 64 words; -1 for a chip
    // that serial programming cannot reach.
    if (part_->Fields.at("prog_modes").find("PM_ISP") == std::string::npos) {
        EXPECT_EQ(Chip().ProgrammerMode, -1);
        return;
    }
    const bool paged = flash.Fields.count("paged") && flash.Fields.at("paged") == "yes";
    const int pageBytes = paged ? std::stoi(flash.Fields.at("page_size"), nullptr, 0) : 0;
    const std::map<int, int> modeOfPage = {{0, 0}, {256, 1}, {128, 2}};
    ASSERT_TRUE(modeOfPage.count(pageBytes)) << pageBytes;
    EXPECT_EQ(Chip().ProgrammerMode, modeOfPage.at(pageBytes));
}

TEST_P(AvrdudeCrossCheck, LockAndFusePatternsMatchAvrdude) {
    const TChipProgrammerData& programmer = Chip().Programmer;
    const bool fromDatasheet = !Datasheet().WritePatterns.empty() || !Datasheet().ReadPatterns.empty();
    if (fromDatasheet) {
        EXPECT_EQ(programmer.WritePatterns, Datasheet().WritePatterns);
        EXPECT_EQ(programmer.ReadPatterns, Datasheet().ReadPatterns);
    }
    if (!part_) {
        EXPECT_TRUE(fromDatasheet || Chip().ProgrammerMode < 0) << "no source for the patterns";
        return;
    }
    std::set<char> readOnly, lockSymbols, fuseSymbols;
    for (const TLockFuseBit& fuse : programmer.FuseBits) {
        fuseSymbols.insert(fuse.Symbol[0]);
        if (fuse.Symbol == "S") readOnly.insert('S');
    }
    for (const TLockFuseBit& lock : programmer.LockBits) lockSymbols.insert(lock.Symbol[0]);
    std::multiset<std::string> unused;
    for (const std::string& pattern : programmer.WritePatterns) unused.insert("W" + Bits32(pattern));
    for (const std::string& pattern : programmer.ReadPatterns) unused.insert("R" + Bits32(pattern));

    for (const auto& [memoryName, memory] : part_->Memories) {
        if (memoryName != "lock" && memoryName.find("fuse") == std::string::npos) continue;
        if (Wrong(memoryName)) continue;
        // One command may read the lock and the fuse bits together: each memory names its own.
        const std::set<char>& own = memoryName == "lock" ? lockSymbols : fuseSymbols;
        for (const char* kind : {"read", "write"}) {
            if (!memory.Fields.count(kind)) continue;
            SCOPED_TRACE(memoryName + " " + kind);
            const std::string theirs = Bits32(memory.Fields.at(kind));
            ASSERT_EQ(theirs.size(), 32u);
            const std::vector<std::string>& patterns =
                kind == std::string("read") ? programmer.ReadPatterns : programmer.WritePatterns;
            std::optional<std::string> match;
            for (const std::string& pattern : patterns)
                if (SameCommand(Bits32(pattern), theirs)) match = Bits32(pattern);
            ASSERT_TRUE(match.has_value()) << "no pattern for " << theirs;
            const auto it = unused.find((kind == std::string("read") ? "R" : "W") + *match);
            if (it != unused.end()) unused.erase(it);
            for (std::size_t i = 0; i < 32; ++i) {
                const char a = (*match)[i], b = theirs[i];
                const bool symbol = a != 'x' && a != '0' && a != '1';
                if (b == '0' || b == '1') {
                    EXPECT_EQ(a, b) << "position " << i;
                } else if (b == 'i' || b == 'o') {
                    // A fuse that serial programming cannot write stays 1 in our write pattern.
                    EXPECT_TRUE(symbol || a == 'x' || (a == '1' && b == 'i' && readOnly.count('S'))) << "position " << i;
                } else {
                    EXPECT_FALSE(own.count(a)) << "position " << i;
                }
            }
        }
    }
    if (!fromDatasheet) { EXPECT_TRUE(unused.empty()) << "patterns avrdude does not know: " << ::testing::PrintToString(unused); }
}

// Bit number (7 = most significant) of Symbol in the last byte of the read or write patterns.
int LastByteBit(const std::vector<std::string>& patterns, char symbol) {
    for (const std::string& pattern : patterns) {
        const std::string bits = Bits32(pattern);
        for (int i = 24; i < 32; ++i)
            if (bits[i] == symbol) return 31 - i;
    }
    return -1;
}

TEST_P(ChipCrossCheck, FuseAndLockBitNumbersMatchAvrLibc) {
    const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
    const TChipProgrammerData& programmer = Chip().Programmer;
    for (const TLockFuseBit& fuse : programmer.FuseBits) {
        SCOPED_TRACE(fuse.Name);
        int bit = 0;
        if (const auto it = Datasheet().FuseBits.find(fuse.Name); it != Datasheet().FuseBits.end()) {
            bit = it->second;
        } else {
            const long long value = libc.Require("FUSE_" + AvrLibcName(GetParam(), fuse.Name));
            while (bit < 8 && ((value >> bit) & 1)) ++bit;
        }
        EXPECT_EQ(LastByteBit(programmer.ReadPatterns, fuse.Symbol[0]), bit);
    }
    // avr-libc's lock modes: LB_MODE_2 programs LockBit1, LB_MODE_3 both memory locks, and
    // so on; the lowest cleared bit of each names the bit. Chips that write the lock bits in
    // the second command byte number them otherwise; avrdude.conf checks those.
    const auto cleared = [&libc](const std::string& mode, long long except) {
        const long long bits = ~libc.Require(mode) & 0xFF & ~except;
        for (int b = 0; b < 8; ++b)
            if ((bits >> b) & 1) return b;
        return -1;
    };
    for (const TLockFuseBit& lock : programmer.LockBits) {
        SCOPED_TRACE(lock.Name);
        if (LastByteBit(programmer.WritePatterns, lock.Symbol[0]) < 0) continue;
        const int lb1 = cleared("LB_MODE_2", 0);
        const std::map<std::string, std::function<int()>> expected = {
            {"LockBit1", [&] { return lb1; }},
            {"LockBit2", [&] { return cleared("LB_MODE_3", 1 << lb1); }},
            {"BootLockBit01", [&] { return cleared("BLB0_MODE_2", 0); }},
            {"BootLockBit02", [&] { return cleared("BLB0_MODE_4", 0); }},
            {"BootLockBit11", [&] { return cleared("BLB1_MODE_2", 0); }},
            {"BootLockBit12", [&] { return cleared("BLB1_MODE_4", 0); }}};
        EXPECT_EQ(LastByteBit(programmer.WritePatterns, lock.Symbol[0]), expected.at(lock.Name)());
        EXPECT_EQ(LastByteBit(programmer.ReadPatterns, lock.Symbol[0]), expected.at(lock.Name)());
    }
}

// --- avr-as -----------------------------------------------------------------------------

// One assembler line for each row of the operations table, in table order.
const std::array<const char*, TMnemonics::kOperationCount> kRowAssembly = {
    "out 0x3f, r16", "in r16, 0x3f", "ld r16, X", "ld r16, X+", "ld r16, -X", "ld r16, Y", "ld r16, Y+",
    "ld r16, -Y", "ld r16, Z", "ld r16, Z+", "ld r16, -Z", "lds r16, 0x60", "lds r16, 0x60", "sts 0x60, r16",
    "st X, r16", "st X+, r16", "st -X, r16", "st Y, r16", "st Y+, r16", "st -Y, r16", "st Z, r16",
    "st Z+, r16", "st -Z, r16", "sts 0x60, r16", "push r16", "push r16", "pop r16", "pop r16",
    "bst r16, 3", "bst r16, 3", "bld r16, 3", "bld r16, 3", "com r16", "neg r16", "inc r16", "dec r16",
    "lsr r16", "ror r16", "asr r16", "swap r16", "tst r16", "clr r16", "lsl r16", "rol r16",
    "ldd r16, Z+5", "ldd r16, Y+5", "std Z+5, r16", "std Y+5, r16", "mov r16, r17", "movw r16, r18",
    "add r16, r17", "adc r16, r17", "sub r16, r17", "sbc r16, r17", "and r16, r17", "or r16, r17",
    "eor r16, r17", "cp r16, r17", "mul r16, r17", "muls r16, r17", "mulsu r16, r17", "mulsu r16, r17",
    "fmul r16, r17", "fmuls r16, r17", "fmulsu r16, r17", "fmulsu r16, r17", "sbi 0x18, 3",
    "cpc r16, r17", "ldi r16, 5", "subi r16, 5", "sbci r16, 5", "adiw r24, 5", "adiw r26, 5",
    "adiw r28, 5", "adiw r30, 5", "andi r16, 5", "cbr r16, 5", "ori r16, 5", "cpi r16, 5", "sec", "sen",
    "sez", "sei", "ses", "sev", "set", "set", "seh", "nop", "lpm", "lpm", "lpm r16, Z", "lpm r16, Z",
    "lpm r16, Z+", "elpm", "elpm", "elpm r16, Z", "elpm r16, Z", "elpm r16, Z+", "spm", "sleep", "wdr",
    "ret", "reti", "ijmp", "jmp 0x100", "rjmp .", "icall", "call 0x100", "rcall ."};

TEST(ChipCrossCheckTable, AssemblyRowsFollowTheOperationsTable) {
    const auto rows = TMnemonics::StaticTable(TMnemonicTable::Operations);
    ASSERT_EQ(rows.size(), kRowAssembly.size());
    EXPECT_EQ(rows[49].Signature, "R->>R");
    EXPECT_EQ(std::string(kRowAssembly[49]).rfind("movw", 0), 0u);
    EXPECT_EQ(rows[101].Signature, "WDR");
    EXPECT_EQ(std::string(kRowAssembly[101]), "wdr");
    EXPECT_EQ(rows[109].Signature, "#");
    EXPECT_EQ(std::string(kRowAssembly[109]), "rcall .");
}

TEST_P(ChipCrossCheck, ListedInstructionsAreExactlyThoseTheAssemblerAccepts) {
    const auto rows = TMnemonics::StaticTable(TMnemonicTable::Operations);
    std::set<std::string_view> listed;
    for (const TChipMnemonic& row : Chip().Mnemonics.Table(TMnemonicTable::Operations)) listed.insert(row.Signature);
    // One run for all rows, a row a line: the assembler names each line it refuses and goes on.
    std::string source;
    for (const char* line : kRowAssembly) source += std::string(line) + "\n";
    const TCommandResult result =
        RunCommand("avr-as -mmcu=" + GetParam().Mcu + " -o '" + TempFile("rows.o").string() + "' -", source);
    ASSERT_NE(result.Status, 127) << result.Output;   // the shell found no avr-as
    std::map<std::size_t, std::string> refused;
    std::istringstream messages(result.Output);
    const std::regex error(R"(\{standard input\}:(\d+): Error: (.*))");
    for (std::string message; std::getline(messages, message);) {
        std::smatch m;
        if (std::regex_match(message, m, error)) refused[std::stoul(m[1]) - 1] += m[2].str() + "\n";
    }
    EXPECT_EQ(result.Status == 0, refused.empty()) << result.Output;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i].Signature) + " / " + kRowAssembly[i]);
        const bool isListed = listed.count(rows[i].Signature) == 1;
        if (isListed || !GetParam().RowsAssemblerAllows.count(std::string(rows[i].Signature))) {
            EXPECT_EQ(!refused.count(i), isListed) << refused[i];
        }
    }
}

// --- the source table and the groups ----------------------------------------------------

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(ChipSourceTable, CoversTheDescriptionsAndTheSignatureTable) {
    std::set<std::string> rows, descriptions, signatures;
    for (const TChipSource& source : kSources) {
        EXPECT_TRUE(rows.insert(source.Name).second) << "two rows for " << source.Name;
        EXPECT_FALSE(source.Datasheet.Document.empty()) << source.Name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(ChipDescriptionPath("x").parent_path()))
        if (entry.path().extension() == ".txt") descriptions.insert(entry.path().stem().string());
    EXPECT_EQ(rows, descriptions);
    EXPECT_EQ(std::set<std::string>(kChipNames.begin(), kChipNames.end()), descriptions);
    // The signature table spells the names its own way; each row's chip carries its code.
    for (const auto& [name, code] : kSignatureTable) signatures.insert(Upper(name));
    std::set<std::string> upperRows;
    for (const std::string& row : rows) upperRows.insert(Upper(row));
    EXPECT_EQ(upperRows, signatures);
}

TEST_P(ChipCrossCheck, ChipCodeIsItsRowOfTheSignatureTable) {
    for (const auto& [name, code] : kSignatureTable)
        if (Upper(name) == Upper(GetParam().Name)) { EXPECT_EQ(Chip().ChipCode, code); }
}

// The pin name a connection text begins with: "6 (MOSI)" names pin 6.
const TPinRecord* PinOfText(const TChip& chip, const std::string& text) {
    const std::string name = text.substr(0, text.find(' '));
    for (const TPinRecord& pin : chip.Components.Pins.Pins)
        if (pin.Name == name) return &pin;
    return nullptr;
}

TEST_P(ChipCrossCheck, ConnectionTextsNameTheProgrammingPins) {
    const std::array<std::string, 4>& texts = Chip().Programmer.Connection;
    if (GetParam().ProgrammerMode < 0) {
        for (const std::string& text : texts) EXPECT_EQ(text, "-");
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        const TPinRecord* pin = PinOfText(Chip(), texts[i]);
        ASSERT_NE(pin, nullptr) << "no such pin";
        EXPECT_EQ(pin->PortBit, GetParam().ISPPortBits[i]);
    }
    EXPECT_EQ(texts[3] == "-", GetParam().MonitorGroup < 0) << texts[3];
}

// The chips whose monitor link a group number stands for.
const std::map<int, std::string> kMonitorGroupChips = {{1, "ATMega163"}, {2, "ATMega128"}};

TEST_P(ChipCrossCheck, MonitorGroupSharesItsChipsLink) {
    EXPECT_EQ(Chip().MonitorChipGroup, GetParam().MonitorGroup);
    if (GetParam().MonitorGroup < 0) return;
    EXPECT_GE(Chip().ProgrammerMode, 0);
    EXPECT_GT(Chip().Model.SRAM.SRAMSize, Chip().Model.SRAM.SRAMOrg) << "the monitor needs SRAM";
    ASSERT_TRUE(kMonitorGroupChips.count(GetParam().MonitorGroup));
    TLoadedChip reference;
    const std::string referenceName = kMonitorGroupChips.at(GetParam().MonitorGroup);
    ParseInto(reference, GenerateChip(ReadTextFile(ChipDescriptionPath(referenceName))), referenceName);
    for (std::size_t i = 0; i < 4; ++i) {
        const TPinRecord* ours = PinOfText(Chip(), Chip().Programmer.Connection[i]);
        const TPinRecord* theirs = PinOfText(reference.Chip, reference.Chip.Programmer.Connection[i]);
        ASSERT_TRUE(ours && theirs) << i;
        EXPECT_EQ(ours->PortBit, theirs->PortBit) << Chip().Programmer.Connection[i];
    }
}

TBaudHigh BaudHighOf(const TCustomUSART& usart) {
    if (usart.URSEL >= 0) return TBaudHigh::URSEL;
    if (!usart.UBRRH.Present()) return TBaudHigh::None;
    if (!usart.SharedUBRRHI) return TBaudHigh::OwnUBRRH;
    return usart.UBRR8 >= 0 && usart.Number == 1 ? TBaudHigh::UBRRHIHigh : TBaudHigh::UBRRHILow;
}

TEST_P(ChipCrossCheck, GroupsMatchTheDescriptors) {
    const TChipSource& source = GetParam();
    const TCustomComponents& components = Chip().Components;
    EXPECT_EQ(Chip().ProgrammerMode, source.ProgrammerMode);

    EXPECT_EQ(components.Timers.ModeFamily, source.TimerFamily);
    std::vector<TTimerClockKind> clocks;
    for (int32_t t = 0; t < components.Timers.Count; ++t) clocks.push_back(components.Timers.Timers[t].ClockKind);
    EXPECT_EQ(clocks, source.TimerClocks);

    std::vector<TBaudHigh> usarts;
    for (const TCustomUSART& usart : components.USARTs.USARTs)
        if (usart.Present) usarts.push_back(BaudHighOf(usart));
    EXPECT_EQ(usarts, source.USARTs);
    // A shared register gives interface 0 its low nibble and interface 1 its high nibble.
    for (const TCustomUSART& usart : components.USARTs.USARTs)
        if (usart.Present && usart.SharedUBRRHI) {
            EXPECT_EQ(Chip().Model.IOBits.at(usart.UBRR8).Bit, usart.Number == 0 ? 0 : 4) << usart.Name;
        }

    const TCustomWDT& wdt = components.WDT;
    EXPECT_TRUE(wdt.Present);
    const TWatchdogChange change = wdt.ChangeEnable < 0   ? TWatchdogChange::None
                                   : wdt.ChangeEnableIsWDTOE ? TWatchdogChange::WDTOE
                                                             : TWatchdogChange::WDCE;
    EXPECT_EQ(change, source.WatchdogChange);

    const TCustomEI& ei = components.EI;
    std::vector<bool> holdOthers;
    for (int i = 0; i < 2; ++i)
        if (ei.ISCIOAddress[i] >= 0) holdOthers.push_back(!ei.ISCOnly[i]);
    EXPECT_EQ(holdOthers, source.SenseRegistersHoldOtherBits);
    EXPECT_EQ(ei.PCIE >= 0 && ei.PCIF >= 0, source.PinChange);

    const TCustomSP& sp = components.SP;
    const TStackPointer kind = !sp.Present ? TStackPointer::None
                               : sp.SPH.Present() ? TStackPointer::WithSPH
                                                  : TStackPointer::WithoutSPH;
    EXPECT_EQ(kind, source.SP);
    // Sixteen bits of stack pointer exactly when the data space goes beyond one byte.
    EXPECT_EQ(kind == TStackPointer::WithSPH, Chip().Model.SRAM.SRAMSize > 0x100);
}

// The bits of the chip no descriptor finds by name, and its registers of no bit that none
// finds.
struct TUnfound {
    std::set<std::string> Bits, Registers;
};
TUnfound NamesNoDescriptorFinds(const TChip& chip) {
    TResolveContext::TFound trace;
    std::vector<uint8_t>& found = trace.Bits;
    TCollectedDiagnostics diagnostics;
    TResolveContext context(chip.Model, chip.Mnemonics, diagnostics);
    context.Found = &trace;
    TCustomComponents components = chip.Components;
    components.Resolve(context);
    const auto& bits = chip.Model.IOBits;
    found.resize(bits.size());
    // A field is read from its lowest bit up: WDP1 and WDP2 go with WDP0, UBRR9 with UBRR8.
    const auto stem = [](const std::string& name) { return name.substr(0, name.find_last_not_of("0123456789") + 1); };
    for (std::size_t i = 0; i < bits.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (found[j] && !found[i] && bits[j].IOAddress == bits[i].IOAddress && bits[j].Bit + 1 == bits[i].Bit &&
                stem(bits[j].Name) == stem(bits[i].Name) && stem(bits[i].Name) != bits[i].Name)
                found[i] = 1, j = 0;
    TUnfound missed;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (!found[i]) missed.Bits.insert(bits[i].Name);
    const auto& registers = chip.Model.IORegisters.Items;
    trace.Registers.resize(registers.size());
    for (std::size_t r = 0; r < registers.size(); ++r) {
        const bool hasBits = std::any_of(bits.begin(), bits.end(),
                                         [&](const TIOBitRecord& bit) { return bit.IOAddress == registers[r].IOAddress; });
        if (!trace.Registers[r] && !hasBits) missed.Registers.insert(registers[r].Name);
    }
    return missed;
}

// What no descriptor models: reset flags beside the watchdog's, external memory, self-
// programming, the TWI's own address, vector placement, JTAG and on-chip debug, the clock
// divider, the high bits of RAMPZ and the AT90S2333/4433's ADC bandgap input (the simulated
// ADC converts the one value the user sets, whatever its input).
const std::set<std::string> kBitsNoDescriptorModels = {
    "ACDBG",
    "PORF",  "EXTRF", "BORF",  "JTRF",  "SRE",   "SRW",   "SRL0",  "SRL1",   "SRL2",  "SRW00", "SRW01", "SRW10",
    "SRW11", "XMBK",  "XMM0",  "XMM1",  "XMM2",  "BLBSET", "PGERS", "PGWRT", "SPMEN", "SPMIE", "RWWSB", "RWWSRE",
    "ASB",   "ASRE",  "TWA0",  "TWA1",  "TWA2",  "TWA3",  "TWA4",  "TWA5",   "TWA6",  "IVCE",  "IVSEL", "JTD",
    "IDRD",  "OCDR0", "OCDR1", "OCDR2", "OCDR3", "OCDR4", "OCDR5", "OCDR6",  "XDIV0", "XDIV1", "XDIV2", "XDIV3",
    "XDIV4", "XDIV5", "XDIV6", "XDIVEN", "RAMPZ0"};

// A descriptor that looks for a name the chip spells otherwise takes the bit for missing:
// every other bit of every chip must reach a descriptor by its name.
TEST_P(ChipCrossCheck, EveryModelledBitReachesADescriptorByItsName) {
    const TUnfound unfound = NamesNoDescriptorFinds(Chip());
    for (const std::string& name : unfound.Bits)
        EXPECT_TRUE(kBitsNoDescriptorModels.count(name)) << name << " is found by no descriptor";
    // A register of no bit is read whole: a descriptor must find it, the oscillator
    // calibration and the TWI bit rate aside.
    for (const std::string& name : unfound.Registers)
        EXPECT_TRUE(name == "OSCCAL" || name == "TWBR") << name << " is found by no descriptor";
}

// The reset flags of MCUSR (MCUCSR) from bit 0 up: the datasheet's where avr-libc gives none.
TEST_P(ChipCrossCheck, ResetFlagsOfTheDatasheet) {
    std::vector<std::string> expected = Datasheet().ResetFlags;
    if (expected.empty()) {
        const TAvrLibc& libc = TAvrLibc::Of(GetParam().Mcu);
        for (const char* flag : {"PORF", "EXTRF", "BORF", "WDRF", "JTRF"})
            if (libc.Value(flag)) expected.push_back(flag);
    }
    std::map<int, std::string> flags;
    for (const TIORegisterRecord& reg : Chip().Model.IORegisters.Items) {
        if (reg.Name != "MCUSR" && reg.Name != "MCUCSR") continue;
        for (const TIOBitRecord& bit : Chip().Model.IOBits)
            if (bit.IOAddress == reg.IOAddress && bit.Name.ends_with("RF")) flags[bit.Bit] = bit.Name;
    }
    std::vector<std::string> actual;
    for (const auto& [number, name] : flags) {
        EXPECT_EQ(number, static_cast<int>(actual.size())) << name;
        actual.push_back(name);
    }
    EXPECT_EQ(actual, expected);
    const bool wdrf = std::find(expected.begin(), expected.end(), "WDRF") != expected.end();
    EXPECT_EQ(Chip().Components.WDT.WDRF >= 0, wdrf);
}

// Each compare register of the chip, however many channels its timer has, is its timer's.
TEST_P(ChipCrossCheck, EveryCompareRegisterReachesItsTimer) {
    static const std::regex compare(R"(OCR(\d)[ABC]?[LH]?)");
    const TCustomTimers& timers = Chip().Components.Timers;
    for (int32_t r = 0; r < static_cast<int32_t>(Chip().Model.IORegisters.Items.size()); ++r) {
        const std::string& name = Chip().Model.IORegisters.Items[r].Name;
        std::smatch m;
        if (!std::regex_match(name, m, compare)) continue;
        SCOPED_TRACE(name);
        const int32_t number = std::stoi(m[1]);
        const TCustomTimer* timer = nullptr;
        for (int32_t t = 0; t < timers.Count; ++t)
            if (timers.Timers[t].NumberText == m[1].str()) timer = &timers.Timers[t];
        ASSERT_NE(timer, nullptr) << "no timer " << number;
        bool found = false;
        for (std::size_t c = 0; c < timer->OCRL.size(); ++c) found |= timer->OCRL[c].Index == r || timer->OCRH[c].Index == r;
        EXPECT_TRUE(found);
    }
}

// A USART with parity has its parity error flag, however the datasheet spells it.
TEST_P(ChipCrossCheck, ParityErrorFlagOfEachUSARTWithParity) {
    for (const TCustomUSART& usart : Chip().Components.USARTs.USARTs) {
        if (!usart.Present || usart.UPMBits[0] < 0) continue;
        SCOPED_TRACE(usart.Name);
        ASSERT_GE(usart.UPE, 0);
        const std::string name = Chip().Model.IOBits[usart.UPE].Name;
        EXPECT_TRUE(name == "UPE" + usart.Suffix || name == "PE" + usart.Suffix) << name;
        EXPECT_EQ(Chip().Model.IOBits[usart.UPE].IOAddress + Chip().Model.IORegisters.PortsOrg, usart.UCSRA.Address);
    }
}

TEST_P(ChipCrossCheck, WatchdogOscillatorFromTheDatasheet) {
    EXPECT_EQ(Chip().Components.CPU.InternalClock5V, Datasheet().WatchdogClock5V);
    EXPECT_EQ(Chip().Components.CPU.InternalClock3V, Datasheet().WatchdogClock3V);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipCrossCheck, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return info.param.Name; });
INSTANTIATE_TEST_SUITE_P(Chips, AvrdudeCrossCheck, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace zk::test
