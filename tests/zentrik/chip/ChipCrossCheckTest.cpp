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

struct TChipSource {
    std::string Name;
    std::string Mcu;            // avr-gcc and avr-as
    std::string AvrdudeId;
    std::set<std::string> BitsAvrLibcLacks;
    // Rows the chip lacks by its datasheet that the assembler still accepts for it.
    std::set<std::string> RowsAssemblerAllows;

    // Test names show the chip, not the bytes of the record.
    friend void PrintTo(const TChipSource& source, std::ostream* out) { *out << source.Name; }
};

const std::vector<TChipSource> kSources = {
    {"AT90S2313", "at90s2313", "2313", {}, {"LPM->R", "LPM[Z]->R"}},
    {"ATMega163", "atmega163", "m163",
     {"UBRR8", "UBRR9", "UBRR10", "UBRR11", "TWA0", "TWA1", "TWA2", "TWA3", "TWA4", "TWA5", "TWA6"},
     {}},
    {"ATMega128", "atmega128", "m128",
     {"UBRR08", "UBRR09", "UBRR010", "UBRR011", "UBRR18", "UBRR19", "UBRR110", "UBRR111"},
     {}},
};

class ChipCrossCheck : public ::testing::TestWithParam<TChipSource> {
protected:
    void SetUp() override {
        ParseInto(loaded_, GenerateChip(ReadTextFile(ChipDescriptionPath(GetParam().Name))), GetParam().Name);
        ASSERT_TRUE(loaded_.Diagnostics.Warnings.empty());
    }
    const TChip& Chip() const { return loaded_.Chip; }

    TLoadedChip loaded_;
};

// avr-libc names port bits Pxn where the chip file names them PORTxn.
std::string AvrLibcBitName(const std::string& name) {
    static const std::regex portBit(R"(PORT([A-G])([0-7]))");
    std::smatch m;
    return std::regex_match(name, m, portBit) ? "P" + m[1].str() + m[2].str() : name;
}

TEST_P(ChipCrossCheck, MemorySizesAndSignatureMatchAvrLibc) {
    const TAvrLibc libc(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    EXPECT_EQ(model.Pgm.ProgramSize * 2, libc.Require("FLASHEND") + 1);
    EXPECT_EQ(model.SRAM.SRAMSize, libc.Require("RAMEND") + 1);
    EXPECT_EQ(model.SRAM.SRAMOrg, libc.Require("RAMSTART"));
    EXPECT_EQ(model.EEPROM.EEPROMSize, libc.Require("E2END") + 1);
    EXPECT_EQ(libc.Require("SIGNATURE_0"), 0x1E);
    EXPECT_EQ(Chip().ChipCode, libc.Require("SIGNATURE_1") + 256 * libc.Require("SIGNATURE_2"));
    EXPECT_EQ(model.WorkingRegisters.RegistersSize, 32);
    EXPECT_EQ(model.IORegisters.PortsOrg, libc.Require("__SFR_OFFSET"));
    // The I/O space reaches up to the first SRAM byte.
    EXPECT_EQ(model.IORegisters.PortsOrg + model.IORegisters.PortsSize, model.SRAM.SRAMOrg);
}

TEST_P(ChipCrossCheck, RegistersMatchAvrLibcBothWays) {
    const TAvrLibc libc(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    std::set<long long> named;
    for (const TIORegisterRecord& reg : model.IORegisters.Items) {
        SCOPED_TRACE(reg.Name);
        const long long address = reg.IOAddress + model.IORegisters.PortsOrg;
        named.insert(address);
        const auto it = libc.Registers().find(reg.Name);
        ASSERT_NE(it, libc.Registers().end()) << "avr-libc has no register " << reg.Name;
        EXPECT_EQ(it->second, address);
    }
    for (const auto& [name, address] : libc.Registers())
        EXPECT_TRUE(named.count(address)) << "no register of the chip file at " << name;
}

TEST_P(ChipCrossCheck, BitNumbersMatchAvrLibc) {
    const TAvrLibc libc(GetParam().Mcu);
    int checked = 0;
    for (const TIOBitRecord& bit : Chip().Model.IOBits) {
        SCOPED_TRACE(bit.Name);
        const auto value = libc.Value(AvrLibcBitName(bit.Name));
        if (!value) {
            EXPECT_TRUE(GetParam().BitsAvrLibcLacks.count(bit.Name)) << "avr-libc has no bit " << bit.Name;
            continue;
        }
        EXPECT_EQ(*value, bit.Bit);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST_P(ChipCrossCheck, VectorsMatchAvrLibc) {
    const TAvrLibc libc(GetParam().Mcu);
    const TWComponents& model = Chip().Model;
    const int wordsPerVector = Chip().Family == 2 ? 2 : 1;
    std::set<long long> expected;
    for (long long number : libc.VectorNumbers()) expected.insert(number * wordsPerVector);
    std::set<long long> actual;
    for (const TInterruptRecord& vector : model.Interrupts) {
        actual.insert(vector.VectorAddress);
        // The vector is named after its enable bit; its source is a flag bit of the chip.
        bool enable = false, flag = false;
        for (const TIOBitRecord& bit : model.IOBits) {
            enable |= bit.Name == vector.Name;
            flag |= bit.Name == vector.FlagName;
        }
        EXPECT_TRUE(enable) << vector.Name;
        EXPECT_TRUE(flag) << vector.FlagName;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(model.Interrupts.size(), expected.size());
    EXPECT_EQ(model.VectorTableEnd * 2, libc.Require("_VECTORS_SIZE"));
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
        {std::regex(R"(RXCIE(\d?))"), {"USART$1_RX", "UART$1_RX"}},
        {std::regex(R"(UDRIE(\d?))"), {"USART$1_UDRE", "UART$1_UDRE"}},
        {std::regex(R"(TXCIE(\d?))"), {"USART$1_TX", "UART$1_TX"}},
        {std::regex("SPIE"), {"SPI_STC"}},
        {std::regex("ADIE"), {"ADC"}},
        {std::regex("EERIE"), {"EE_RDY", "EE_READY"}},
        {std::regex("ACIE"), {"ANA_COMP", "ANALOG_COMP"}},
        {std::regex("TWIE"), {"TWI"}},
        {std::regex("SPMIE"), {"SPM_RDY", "SPM_READY"}}};
    std::set<std::string> names;
    for (const auto& [rule, forms] : rules) {
        std::smatch m;
        if (!std::regex_match(enable, m, rule)) continue;
        for (const std::string& form : forms) names.insert(m.format(form));
    }
    return names;
}

TEST_P(ChipCrossCheck, EachVectorSitsAtItsAvrLibcNumber) {
    const TAvrLibc libc(GetParam().Mcu);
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

TEST_P(ChipCrossCheck, SleepModeNamesMatchAvrLibc) {
    const TAvrLibc libc(GetParam().Mcu);
    const TCustomSM& sm = Chip().Components.SM;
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
        std::string name;
        for (char c : sm.Names[mode])
            if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(c));
        EXPECT_EQ(name, expected) << macro;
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
        const auto part = FindAvrdudePart(GetParam().AvrdudeId);
        ASSERT_TRUE(part.has_value()) << "no part " << GetParam().AvrdudeId << " in /etc/avrdude.conf";
        part_ = *part;
    }
    TAvrdudePart part_;
};

TEST_P(AvrdudeCrossCheck, SignatureSizesAndFlashPageSize) {
    std::istringstream signature(part_.Fields.at("signature"));
    std::string b0, b1, b2;
    signature >> b0 >> b1 >> b2;
    EXPECT_EQ(std::stoi(b0, nullptr, 16), 0x1E);
    EXPECT_EQ(Chip().ChipCode, std::stoi(b1, nullptr, 16) + 256 * std::stoi(b2, nullptr, 16));

    const TAvrdudeMemory& flash = part_.Memories.at("flash");
    EXPECT_EQ(std::stoll(flash.Fields.at("size"), nullptr, 0), Chip().Model.Pgm.ProgramSize * 2LL);
    EXPECT_EQ(std::stoll(part_.Memories.at("eeprom").Fields.at("size"), nullptr, 0), Chip().Model.EEPROM.EEPROMSize);
    // Programmer modes: 0 byte mode, 1 pages of 128 words, 2 pages of 64 words.
    const bool paged = flash.Fields.count("paged") && flash.Fields.at("paged") == "yes";
    const int pageBytes = paged ? std::stoi(flash.Fields.at("page_size"), nullptr, 0) : 0;
    const std::map<int, int> modeOfPage = {{0, 0}, {256, 1}, {128, 2}};
    ASSERT_TRUE(modeOfPage.count(pageBytes)) << pageBytes;
    EXPECT_EQ(Chip().ProgrammerMode, modeOfPage.at(pageBytes));
}

TEST_P(AvrdudeCrossCheck, LockAndFusePatternsMatchAvrdude) {
    const TChipProgrammerData& programmer = Chip().Programmer;
    std::set<char> readOnly;
    for (const TLockFuseBit& fuse : programmer.FuseBits)
        if (fuse.Symbol == "S") readOnly.insert('S');
    std::multiset<std::string> unused;
    for (const std::string& pattern : programmer.WritePatterns) unused.insert("W" + Bits32(pattern));
    for (const std::string& pattern : programmer.ReadPatterns) unused.insert("R" + Bits32(pattern));

    for (const auto& [memoryName, memory] : part_.Memories) {
        if (memoryName != "lock" && memoryName.find("fuse") == std::string::npos) continue;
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
            unused.erase(unused.find((kind == std::string("read") ? "R" : "W") + *match));
            for (std::size_t i = 0; i < 32; ++i) {
                const char a = (*match)[i], b = theirs[i];
                const bool symbol = a != 'x' && a != '0' && a != '1';
                if (b == '0' || b == '1') {
                    EXPECT_EQ(a, b) << "position " << i;
                } else if (b == 'i' || b == 'o') {
                    // A fuse that serial programming cannot write stays 1 in our write pattern.
                    EXPECT_TRUE(symbol || a == 'x' || (a == '1' && b == 'i' && readOnly.count('S'))) << "position " << i;
                } else {
                    EXPECT_FALSE(symbol) << "position " << i;
                }
            }
        }
    }
    EXPECT_TRUE(unused.empty()) << "patterns avrdude does not know: " << ::testing::PrintToString(unused);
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
    const TAvrLibc libc(GetParam().Mcu);
    const TChipProgrammerData& programmer = Chip().Programmer;
    for (const TLockFuseBit& fuse : programmer.FuseBits) {
        SCOPED_TRACE(fuse.Name);
        const long long value = libc.Require("FUSE_" + fuse.Name);
        int bit = 0;
        while (bit < 8 && ((value >> bit) & 1)) ++bit;
        EXPECT_EQ(LastByteBit(programmer.ReadPatterns, fuse.Symbol[0]), bit);
    }
    if (Chip().Family != 2) return;
    // avr-libc's lock modes: LB_MODE_2 programs LockBit1, LB_MODE_3 both memory locks, and
    // so on; the lowest cleared bit of each names the bit.
    const auto cleared = [&libc](const std::string& mode, long long except) {
        const long long bits = ~libc.Require(mode) & 0xFF & ~except;
        for (int b = 0; b < 8; ++b)
            if ((bits >> b) & 1) return b;
        return -1;
    };
    const int lb1 = cleared("LB_MODE_2", 0);
    const std::map<std::string, int> expected = {
        {"LockBit1", lb1},
        {"LockBit2", cleared("LB_MODE_3", 1 << lb1)},
        {"BootLockBit01", cleared("BLB0_MODE_2", 0)},
        {"BootLockBit02", cleared("BLB0_MODE_4", 0)},
        {"BootLockBit11", cleared("BLB1_MODE_2", 0)},
        {"BootLockBit12", cleared("BLB1_MODE_4", 0)}};
    for (const TLockFuseBit& lock : programmer.LockBits) {
        SCOPED_TRACE(lock.Name);
        EXPECT_EQ(LastByteBit(programmer.WritePatterns, lock.Symbol[0]), expected.at(lock.Name));
        EXPECT_EQ(LastByteBit(programmer.ReadPatterns, lock.Symbol[0]), expected.at(lock.Name));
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
    const std::string object = TempFile("row.o").string();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i].Signature) + " / " + kRowAssembly[i]);
        const TCommandResult result =
            RunCommand("avr-as -mmcu=" + GetParam().Mcu + " -o '" + object + "' -", std::string(kRowAssembly[i]) + "\n");
        ASSERT_NE(result.Status, 127) << result.Output;   // the shell found no avr-as
        const bool isListed = listed.count(rows[i].Signature) == 1;
        if (isListed || !GetParam().RowsAssemblerAllows.count(std::string(rows[i].Signature))) {
            EXPECT_EQ(result.Status == 0, isListed) << result.Output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipCrossCheck, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return info.param.Name; });
INSTANTIATE_TEST_SUITE_P(Chips, AvrdudeCrossCheck, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace zk::test
