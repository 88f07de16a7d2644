#include "GeneratorChipFiles.h"

#include "Chip.h"
#include "CustomComponents.h"
#include "Mnemonics.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <utility>

namespace zk {

namespace {

constexpr std::array<std::string_view, 6> kLockBitNames = {
    "LockBit1", "LockBit2", "BootLockBit01", "BootLockBit02", "BootLockBit11", "BootLockBit12"};

constexpr std::array<std::string_view, 21> kFuseBitNames = {
    "FSTRT",   "RCEN",    "SPIEN",    "CKSEL0",  "CKSEL1", "CKSEL2", "CKSEL3",
    "BODEN",   "BODLEVEL", "SUT0",    "SUT1",    "EESAVE", "BOOTRST", "BOOTSZ0",
    "BOOTSZ1", "RSTDISBL", "CKOPT",   "JTAGEN",  "OCDEN",  "WDTON",  "M103C"};

constexpr std::size_t kPatternLength = 39;
constexpr int kMaxPatterns = 5;

bool IsPatternSeparatorPosition(std::size_t i) { return (i + 1) % 5 == 0; }

bool ParseInteger(std::string_view text, int base, int32_t& value) {
    if (text.empty()) return false;
    std::string_view digits = text;
    bool negative = false;
    if (base == 10 && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    const int64_t result = negative ? -magnitude : magnitude;
    // Hexadecimal numbers may use all 32 bits, as the class library's conversion does.
    if (base == 16 ? result > 0xFFFFFFFFll : (result > INT32_MAX || result < INT32_MIN)) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(result));
    return true;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string InLine(int32_t line) { return " in Line " + std::to_string(line); }

} // namespace

bool IsLockFuseChar(char c) {
    return c == 'a' || c == 'b' || (c >= '3' && c <= '9') || (c >= 'A' && c <= 'P');
}

bool IsFuseChar(char c) { return IsLockFuseChar(c) || c == kReadOnlyFuseChar; }

void TGeneratorChipFile::Fail(const std::string& text) { throw EChipReadError(text); }

void TGeneratorChipFile::Start(std::string_view description) {
    lines_.clear();
    next_ = 0;
    output_.clear();
    Token.clear();
    IOSpaceSize = 0;
    PortsSize = 0;
    ProgramSize = 0;
    LineNumber = 0;
    LockChars.clear();
    FuseChars.clear();
    std::size_t begin = 0;
    while (begin < description.size()) {
        std::size_t end = description.find('\n', begin);
        const bool last = end == std::string_view::npos;
        if (last) end = description.size();
        std::string_view line = description.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        begin = end + 1;
    }
}

std::string TGeneratorChipFile::ReadLine() {
    if (next_ >= lines_.size()) Fail("Read after end of File");
    ++LineNumber;
    return lines_[next_++];
}

std::string TGeneratorChipFile::ReadNonEmptyLine() {
    std::string line;
    do line = ReadLine();
    while (line.empty());
    return line;
}

const std::string& TGeneratorChipFile::ReadToken() {
    Token = ReadNonEmptyLine();
    return Token;
}

void TGeneratorChipFile::Expect(std::string_view keyword) {
    if (ReadToken() != keyword) Fail(Quoted(keyword) + " Expected");
}

void TGeneratorChipFile::SkipToSection(std::string_view key) {
    ReadNonEmptyLine();
    Expect(key);
    ReadLine();
}

std::string TGeneratorChipFile::RestAfterKey(std::string_view key, bool skipBlanks) {
    const std::string& line = ReadToken();
    if (line.compare(0, key.size(), key) != 0) Fail(Quoted(key) + " Expected");
    std::size_t at = key.size();
    if (!skipBlanks) return at + 1 < line.size() ? line.substr(at + 1) : std::string();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) Fail("Integer expected at " + Quoted(key));
    return line.substr(at);
}

std::string TGeneratorChipFile::ReadKeyString(std::string_view key) { return RestAfterKey(key, false); }

int32_t TGeneratorChipFile::ReadKeyInteger(std::string_view key, int base) {
    const std::string rest = RestAfterKey(key, true);
    int32_t value = 0;
    if (!ParseInteger(rest, base, value)) Fail("Bad Integer: " + Quoted(rest) + " at " + Quoted(key));
    AppendInteger(value);
    return value;
}

int32_t TGeneratorChipFile::ReadKeyHexInteger(std::string_view key) { return ReadKeyInteger(key, 16); }

int32_t TGeneratorChipFile::ReadKeyDecInteger(std::string_view key) { return ReadKeyInteger(key, 10); }

int32_t TGeneratorChipFile::ReadLineInteger(int base) {
    const std::string line = ReadNonEmptyLine();
    int32_t value = 0;
    if (!ParseInteger(line, base, value)) Fail("'" + line + "' is not a valid integer value");
    AppendInteger(value);
    return value;
}

int32_t TGeneratorChipFile::ReadHexInteger() { return ReadLineInteger(16); }

int32_t TGeneratorChipFile::ReadDecInteger() { return ReadLineInteger(10); }

std::string TGeneratorChipFile::ReadString() {
    std::string line = ReadLine();
    if (line.empty()) Fail("no string");
    AppendString(line);
    return line;
}

std::size_t TGeneratorChipFile::AppendInteger(int32_t value) {
    const std::size_t offset = output_.size();
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) output_.push_back(static_cast<uint8_t>(bits >> shift));
    return offset;
}

int32_t TGeneratorChipFile::CountAt(std::size_t offset) const {
    return static_cast<int32_t>(uint32_t(output_.at(offset)) | uint32_t(output_.at(offset + 1)) << 8 |
                                uint32_t(output_.at(offset + 2)) << 16 | uint32_t(output_.at(offset + 3)) << 24);
}

void TGeneratorChipFile::IncrementCount(std::size_t offset) {
    const auto value = static_cast<uint32_t>(CountAt(offset)) + 1;
    for (int i = 0; i < 4; ++i) output_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void TGeneratorChipFile::AppendString(std::string_view text) {
    // A text ends at its first 0 byte in the file, so none may stand inside it.
    if (text.find('\0') != std::string_view::npos) Fail("no string");
    output_.insert(output_.end(), text.begin(), text.end());
    output_.push_back(0);
}

std::vector<uint8_t> TGeneratorChipFile::Generate(std::string_view description) {
    Start(description);
    GenerateHeader();

    SkipToSection("MNEMONICS:");
    TMnemonics::ReadMnemonicsSection([this] { return ReadLine(); }, output_);

    GenerateIORegisters();
    TCustomComponents::Generate(*this);
    GenerateInterrupts();
    GenerateLockBits();
    GenerateFuseBits();
    GenerateProgrammingBits('W');
    GenerateProgrammingBits('R');
    GenerateProgrammerConnection();
    std::vector<uint8_t> result = std::move(output_);
    output_.clear();
    return result;
}

void TGeneratorChipFile::GenerateFile(const std::filesystem::path& description,
                                      const std::filesystem::path& output) {
    if (IsSameFile(description, output)) Fail("Can not write " + output.string() + " over its description");
    // The chip file is no more open than its description.
    const TInputRun run(description);
    std::string text;
    try {
        text = ReadInputFile(description);
    } catch (const std::system_error& error) {
        Fail(std::string("Can not read ") + error.what());
    }
    const std::vector<uint8_t> bytes = Generate(text);
    try {
        WriteFileReplacing(output, bytes);
    } catch (const std::filesystem::filesystem_error& error) {
        Fail("Can not write " + output.string() + ": " + error.code().message());
    }
}

// The sizes the chip file reader would refuse are refused here, at their line.
void TGeneratorChipFile::GenerateHeader() {
    TChipSizes sizes;
    const std::pair<std::string_view, int32_t*> keys[] = {
        {"Program Size:", &sizes.ProgramSize},     {"SRAM Size:", &sizes.SRAMSize},
        {"SRAM Org:", &sizes.SRAMOrg},             {"EEPROM Size:", &sizes.EEPROMSize},
        {"Registers Size:", &sizes.RegistersSize}, {"Registers Org:", &sizes.RegistersOrg},
        {"Ports Size:", &sizes.PortsSize},         {"Ports Org:", &sizes.PortsOrg}};
    int32_t lines[std::size(keys)] = {};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        *keys[i].second = ReadKeyHexInteger(keys[i].first);
        lines[i] = LineNumber;
    }
    ReadKeyHexInteger("Programmer Mode:");
    ReadKeyHexInteger("Chip Code:");
    ReadKeyDecInteger("MonitorChipGroup:");
    if (const std::string_view bad = BadChipSize(sizes); !bad.empty())
        for (std::size_t i = 0; i < std::size(keys); ++i)
            if (keys[i].first == bad) Fail("Bad " + Quoted(bad) + InLine(lines[i]));
    ProgramSize = sizes.ProgramSize;
    PortsSize = sizes.PortsSize;
    IOSpaceSize = sizes.SRAMOrg - 32;
}

void TGeneratorChipFile::GenerateIORegisters() {
    Expect("IORegisters:");
    const std::size_t count = AppendCount();
    // The I/O space ends below the SRAM and within the ports the reader accepts.
    const int32_t limit = std::min(IOSpaceSize, PortsSize);
    for (;;) {
        if (CountAt(count) >= TChip::kMaxIORegisters)
            Fail("More than " + std::to_string(TChip::kMaxIORegisters) + " I/O registers" + InLine(LineNumber + 1));
        const int32_t address = ReadHexInteger();
        const int32_t addressLine = LineNumber;
        if (address < 0 || address >= limit)
            Fail("IORegisterIndex(" + std::to_string(address) + ") > IORegistersSize(" + std::to_string(limit) + ")" +
                 InLine(addressLine));
        ReadString();
        const std::string kind = ReadLine();
        AppendString(kind);
        if (kind.empty() || (kind[0] != ':' && kind[0] != '.'))
            Fail("\":\" or \".\" Expected but Readed " + Quoted(kind));
        if (kind.starts_with("..") && address + 1 >= limit)
            Fail("IORegisterIndex(" + std::to_string(address + 1) + ") > IORegistersSize(" + std::to_string(limit) +
                 ")" + InLine(addressLine));
        if (kind[0] == ':')
            for (int bit = 0; bit < 8; ++bit) ReadString();
        IncrementCount(count);
        if (ReadLine() == "End.") break;
    }
}

void TGeneratorChipFile::GenerateInterrupts() {
    Expect("Interrupts:");
    const std::size_t count = AppendCount();
    for (;;) {
        if (CountAt(count) >= kMaxVectors)
            Fail("More than " + std::to_string(kMaxVectors) + " interrupt vectors");
        const int32_t address = ReadHexInteger();
        if (address < 0 || address >= ProgramSize)
            Fail("Vector address " + std::to_string(address) + " outside program memory");
        ReadString();
        const std::size_t flagAt = output_.size();
        AppendByte(0);
        const std::string kind = ReadLine();
        uint8_t flags = 0;
        if (!kind.empty() && kind[0] == '+') flags = 128;
        else if (kind.empty() || kind[0] != '-') Fail("\"+\" or \"-\" Expected in Line " + std::to_string(LineNumber));
        const std::string source = kind.substr(1);
        if (source == "PIN") flags += 1;
        else if (source != "IO") Fail("\"IO\" or \"PIN\" or \"H\" Expected in Line " + std::to_string(LineNumber));
        output_[flagAt] = flags;
        ReadString();
        ReadString();
        IncrementCount(count);
        if (ReadLine() == "End.") break;
    }
}

void TGeneratorChipFile::GenerateLockBits() {
    Expect("Lock Bits:");
    const std::size_t count = AppendCount();
    for (std::size_t i = 0;; ++i) {
        const std::string line = ReadLine();
        if (line == "End.") break;
        const char symbol = line.empty() ? '\0' : line[0];
        if (!IsLockFuseChar(symbol)) Fail("Bad LockFuse Char in: \" " + line.substr(0, 1) + " \"");
        AppendString(std::string(1, symbol));
        LockChars += symbol;
        const std::string name = line.size() > 2 ? line.substr(2) : std::string();
        if (i >= kLockBitNames.size() || name != kLockBitNames[i]) Fail("Bad Lock Bit: \" " + line + " \"");
        AppendString(name);
        IncrementCount(count);
    }
}

void TGeneratorChipFile::GenerateFuseBits() {
    Expect("Fuse Bits:");
    const std::size_t count = AppendCount();
    std::vector<std::string> names;
    for (;;) {
        const std::string line = ReadLine();
        if (line == "End.") break;
        const char symbol = line.empty() ? '\0' : line[0];
        if (!IsFuseChar(symbol)) Fail("Bad LockFuse Char in: \" " + line.substr(0, 1) + " \"");
        AppendString(std::string(1, symbol));
        const std::string name = line.size() > 2 ? line.substr(2) : std::string();
        bool known = false;
        for (std::string_view candidate : kFuseBitNames) {
            if (candidate != name) continue;
            for (const std::string& earlier : names)
                if (earlier == name) Fail("Duplicate Name Fuse Bit: \" " + line + " \"");
            if (FuseChars.find(symbol) != std::string::npos) Fail("Duplicate Char Fuse Bit: \" " + line + " \"");
            known = true;
            break;
        }
        if (!known) Fail("Bad Fuse Bit: \" " + line + " \"");
        FuseChars += symbol;
        names.push_back(name);
        AppendString(name);
        IncrementCount(count);
    }
}

void TGeneratorChipFile::GenerateProgrammingBits(char kind) {
    const std::string kindText(1, kind);
    Expect(kind == 'W' ? "Write Bits:" : "Read Bits:");
    const std::size_t count = AppendCount();
    std::vector<std::string> patterns;
    for (;;) {
        const std::string line = ReadLine();
        if (line == "End.") break;
        if (static_cast<int>(patterns.size()) >= kMaxPatterns)
            Fail("More than " + std::to_string(kMaxPatterns) + " patterns in: \"" + kindText + "\"");
        if (line.size() != kPatternLength) Fail("Bad length: \" " + line + " \"");
        for (std::size_t i = 0; i < kPatternLength; ++i) {
            if (!IsPatternSeparatorPosition(i)) continue;
            const char expected = (i + 1) % 10 == 0 ? '|' : ' ';
            if (line[i] != expected) Fail("Bad separator in: " + line);
        }
        const std::string command = line.substr(0, 9);
        const bool goodCommand = kind == 'W' ? command == "1010 1100" : (command == "0101 0000" || command == "0101 1000");
        if (!goodCommand) Fail("Bad Read Bits Command in: " + line);
        for (std::size_t i = 0; i < kPatternLength; ++i) {
            if (IsPatternSeparatorPosition(i)) continue;
            const char c = line[i];
            if (c != 'x' && c != '0' && c != '1' && !IsFuseChar(c)) Fail("Bad LockFuse Char in: \" " + line + " \"");
        }
        AppendString(line);
        patterns.push_back(line);
        IncrementCount(count);
    }

    const auto occurrences = [&patterns](char symbol) {
        int n = 0;
        for (const std::string& pattern : patterns)
            for (std::size_t i = 0; i < pattern.size(); ++i)
                if (!IsPatternSeparatorPosition(i) && pattern[i] == symbol) ++n;
        return n;
    };
    for (char symbol : LockChars) {
        const int n = occurrences(symbol);
        if (n > 1) Fail("Duplicate Lock Char: \"" + std::string(1, symbol) + ": in: \"" + kindText + "\"");
        if (kind == 'W' && n == 0 && symbol != 'a' && symbol != 'b')
            Fail("Lock Char: \"" + std::string(1, symbol) + "\" not founded in: \"" + kindText + "\"");
    }
    for (char symbol : FuseChars) {
        const int n = occurrences(symbol);
        if (n > 1) Fail("Duplicate Fuse Char: \"" + std::string(1, symbol) + ": in: \"" + kindText + "\"");
        if (n == 0 && !(kind == 'W' && symbol == kReadOnlyFuseChar))
            Fail("Fuse Char: \"" + std::string(1, symbol) + "\" not founded in: \"" + kindText + "\"");
    }
}

void TGeneratorChipFile::GenerateProgrammerConnection() {
    Expect("Programmer Connection:");
    for (int i = 0; i < 4; ++i) ReadString();
    ReadNonEmptyLine();
}

} // namespace zk
