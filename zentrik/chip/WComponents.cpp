#include "WComponents.h"

#include "FormatFiles.h"
#include "common/FreshMemory.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <span>
#include <stdexcept>
#include <system_error>

namespace zk {

namespace {

using namespace AVRMsg;

constexpr std::array<std::string_view, 31> kReservedWords = {
    "C", "Z", "N", "V", "S", "H", "T", "I", "W", "X", "Y", "JMP", "RJMP", "CALL", "LPM", "WDR",
    "SLEEP", "RET", "RETI", "SKIP", "EE", "VAR", "EEVAR", "Int8", "Int16", "Int24", "Int32",
    "Byte", "Word", "DWord", "SPM"};

constexpr int kLongestReservedWord = 5;

// A name of at most kLongestReservedWord characters in upper case, one byte each.
constexpr uint64_t PackedName(std::string_view name) {
    uint64_t key = 0;
    for (char c : name) key = key << 8 | static_cast<unsigned char>(UpCaseChar(c));
    return key;
}

// The reserved words by a perfect hash of their packed names: each word has a slot of
// its own, so a name is one multiplication and one comparison from the answer.
constexpr int kReservedSlotBits = 7;

constexpr std::size_t ReservedSlot(uint64_t key, uint64_t multiplier) {
    return static_cast<std::size_t>((key * multiplier) >> (64 - kReservedSlotBits));
}

constexpr uint64_t kReservedMultiplier = [] {
    for (uint64_t multiplier = 0x9E3779B97F4A7C15ull;; multiplier += 0x2545F4914F6CDD1Dull * 2) {
        std::array<bool, std::size_t{1} << kReservedSlotBits> taken{};
        bool clash = false;
        for (std::string_view word : kReservedWords) {
            bool& slot = taken[ReservedSlot(PackedName(word), multiplier)];
            clash = clash || slot;
            slot = true;
        }
        if (!clash) return multiplier;
    }
}();

constexpr auto kReservedWordSlots = [] {
    std::array<uint64_t, std::size_t{1} << kReservedSlotBits> slots{};   // 0: no word
    for (std::string_view word : kReservedWords)
        slots[ReservedSlot(PackedName(word), kReservedMultiplier)] = PackedName(word);
    return slots;
}();

// The largest memories an AVR can address: 22-bit program word addresses, 16-bit data
// and EEPROM addresses.
constexpr int32_t kMaxProgramSize = 0x400000;
constexpr int32_t kMaxDataSize = 0x10000;

// Raises an AVRMessages text at the scanner's position, so the editor can point there.
[[noreturn]] void RaiseAt(const TXStr& scanner, int index, const std::string& appended = {}) {
    EAVRMessage error(index, appended);
    error.SetColumn(scanner.Position());
    throw error;
}

// The name at the scanner, empty when no name character stands there.
std::string_view NameAt(const TXStr& scanner) {
    return NamePart(std::string_view(scanner.Line()).substr(static_cast<std::size_t>(scanner.Position())));
}

// Index of the first record whose Name matches the name at the scanner as a whole name
// without regard to case; the scanner stands after it then.
template <class Record>
int32_t MatchName(TXStr& scanner, const TNameTable<Record>& records) {
    // Most tables of a program are empty; every operand position asks each of them.
    if (records.empty()) return -1;
    const std::string_view name = NameAt(scanner);
    const int32_t i = name.empty() ? -1 : records.Find(name);
    if (i >= 0)
        scanner.Advance(static_cast<int>(name.size()));
    return i;
}

// "R16" or "p5": the letter, at once a number, and the number below Limit.
bool MatchNumbered(TXStr& scanner, char letter, int32_t limit, int32_t& number) {
    if (UpCaseChar(scanner.Peek()) != letter)
        return false;
    const int start = scanner.Position();
    scanner.Advance();
    if (!scanner.GetNumber() || scanner.Number() >= limit) {
        scanner.SetPosition(start);
        return false;
    }
    number = static_cast<int32_t>(scanner.Number());
    return true;
}

std::string_view TextFrom(const TXStr& scanner, int start) {
    return std::string_view(scanner.Line()).substr(static_cast<std::size_t>(start),
                                 static_cast<std::size_t>(scanner.Position() - start));
}

// The base name of an image: the first page's name without extension, in its folder.
std::filesystem::path ImageBase(const std::filesystem::path& firstPageFile, const std::string& prefix) {
    std::filesystem::path name = prefix;
    name += firstPageFile.stem();
    return firstPageFile.parent_path() / name;
}

// The address after a variable's last byte, within 32 bits.
int32_t VariableEnd(const TVariableRecord& v) {
    const int64_t end = int64_t{v.Address} + int64_t{v.Size} * v.Count;
    return static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

// The system's reason, or the writer's (a file the run reads or wrote), follows the name.
[[noreturn]] void RaiseCannotSave(const std::filesystem::path& base, const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    throw EAVRMessage(kCanNotSaveFile, FileNameText(base) + " \"" + (system ? " (" + ReasonText(system->code()) + ")" : ""));
}

} // namespace

// ---------------------------------------------------------------- registers and ports

void TWorkingRegisters::Clear() {
    Aliases.clear();
    NextNumber = 0;
}

void TWorkingRegisters::Reset() {
    static const TRegisterAliasRecord kStandard[] = {
        {"W", 24, 2, 0}, {"WL", 24, 1, 0}, {"WH", 25, 1, 0}, {"X", 26, 2, 0},
        {"XL", 26, 1, 0}, {"XH", 27, 1, 0}, {"Y", 28, 2, 0}, {"YL", 28, 1, 0},
        {"YH", 29, 1, 0}, {"Z", 30, 2, 0}, {"ZL", 30, 1, 0}, {"ZH", 31, 1, 0}};
    Aliases.assign(std::begin(kStandard), std::end(kStandard));
    NextNumber = 0;
}

void TWorkingRegisters::Declare(const std::string& name, int64_t first, int size,
                                const std::function<void(const std::string&)>& newPart) {
    if (first < 0 || first > int64_t{RegistersSize} - size)
        throw EAVRMessage(kIndexIs, IndexRangeText(first + size - 1, std::to_string(RegistersSize - 1) + ")"));
    const auto number = static_cast<int32_t>(first);
    Aliases.push_back({name, number, static_cast<uint8_t>(size), 0});
    if (size > 1) {
        for (int part = 0; part < size; ++part) {
            const std::string partName = name + (size == 2 ? (part == 0 ? "L" : "H") : std::to_string(part));
            newPart(partName);
            Aliases.push_back({partName, number + part, 1, 1});
        }
    }
    NextNumber = number + size;
}

void TIORegisters::Clear() {
    Items.clear();
    Latched.clear();
}

void TIORegisters::Reset() {
    if (Items.size() > static_cast<std::size_t>(ChipCount))
        Items.resize(static_cast<std::size_t>(ChipCount));
    Current = {};
}

// ---------------------------------------------------------------- data space

void TSRAM::SetSize(int32_t size, int32_t org) {
    const auto n = static_cast<std::size_t>(size);
    AssignFresh(Values, n, uint8_t{0});
    AssignFresh(ImplementedBits, n, uint8_t{255});
    AssignFresh(WriteOneClears, n, uint8_t{0});
    AssignFresh(ReadActions, n, TReadAction{});
    AssignFresh(WriteActions, n, TWriteAction{});
    SRAMSize = size;
    SRAMOrg = org;
    NextFree = org;
    VariablesEnd = org;
}

void TSRAM::Reset() {
    std::fill(Values.begin(), Values.end(), uint8_t{0});
    NextFree = SRAMOrg;
    VariablesEnd = SRAMOrg;
    Names.clear();
}

void TSRAM::Declare(const TVariableRecord& variable) {
    Names.push_back(variable);
    VariablesEnd = std::max(VariablesEnd, VariableEnd(variable));
}

void TSRAM::WriteValue(int32_t address, int count, uint64_t value) {
    for (int i = 0; i < count && i < 8; ++i, value >>= 8) {
        const int64_t a = int64_t{address} + i;
        if (a >= 0 && a < SRAMSize)
            Values[static_cast<std::size_t>(a)] = static_cast<uint8_t>(value);
    }
}

uint64_t TSRAM::ReadValue(int32_t address, int count) const {
    uint64_t value = 0;
    for (int i = std::min(count, 8) - 1; i >= 0; --i) {
        const int64_t a = int64_t{address} + i;
        value = (value << 8) | (a >= 0 && a < SRAMSize ? Values[static_cast<std::size_t>(a)] : 0);
    }
    return value;
}

void TSRAM::SetReadAction(int32_t address, TReadAction action) {
    if (address < 0 || address >= SRAMSize)
        throw std::out_of_range("read hook outside the data space");
    ReadActions[static_cast<std::size_t>(address)] = action;
}

void TSRAM::SetWriteAction(int32_t address, TWriteAction action) {
    if (address < 0 || address >= SRAMSize)
        throw std::out_of_range("write hook outside the data space");
    WriteActions[static_cast<std::size_t>(address)] = action;
}

void TSRAM::RaiseOutOfLimit(int32_t address) const {
    throw EAVRMessage(kSRAMAddress, OutOfLimitText(address, SRAMSize));
}

// ---------------------------------------------------------------- EEPROM

void TEEPROM::SetSize(int32_t size) {
    Values.assign(static_cast<std::size_t>(size), 255);
    EEPROMSize = size;
    AddressWidth = size <= 256 ? 1 : 2;
    NextFree = 0;
    DeclaredEnd = -1;
}

void TEEPROM::Reset() {
    std::fill_n(Values.begin(), std::min<std::size_t>(Values.size(), static_cast<std::size_t>(AvailableSize())), uint8_t{255});
    NextFree = 0;
    DeclaredEnd = -1;
    Names.clear();
}

void TEEPROM::Declare(const TVariableRecord& variable) {
    Names.push_back(variable);
    DeclaredEnd = std::max(DeclaredEnd, VariableEnd(variable) - 1);
}

int32_t TEEPROM::AvailableSize() const { return std::max(0, EEPROMSize - reservedBytes_); }

int32_t TEEPROM::ImageCount() const {
    const int64_t limit = std::min<int64_t>(AvailableSize(), static_cast<int64_t>(Values.size()));
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{DeclaredEnd} + 1, 0, limit));
}

void TEEPROM::SaveImage(const std::filesystem::path& firstPageFile, TOutputType type, TFileGroup* group) const {
    if (AvailableSize() == 0)
        return;
    const std::filesystem::path base = ImageBase(firstPageFile, "EE_");
    const auto count = static_cast<std::size_t>(ImageCount());
    try {
        switch (type) {
        case TOutputType::IntelHex: FormatFiles::WriteHexBytes(Values.data(), count, base, group); break;
        case TOutputType::General: FormatFiles::WriteRomBytes(Values.data(), count, base, group); break;
        default: FormatFiles::WriteBin(Values.data(), count, base, group); break;
        }
    } catch (const std::exception& error) {
        RaiseCannotSave(base, error);
    }
}

// ---------------------------------------------------------------- program memory

void TPgm::SetSize(int32_t size) {
    const auto n = static_cast<std::size_t>(size);
    AssignFresh(Words, n, uint16_t{0});
    ElementRefs.clear();
    Pages.clear();
    Occupied.clear();
    // Reserved, not filled: only the words written take memory.
    ElementRefs.reserve(n);
    Pages.reserve(n);
    Occupied.reserve(n);
    ProgramSize = size;
    PC = 0;
    Highest = -1;
}

// The lists keep their length: the next pass writes the memory this one touched.
void TPgm::Reset() {
    std::fill(Words.begin(), Words.end(), uint16_t{0});
    std::fill(ElementRefs.begin(), ElementRefs.end(), 0);
    std::fill(Pages.begin(), Pages.end(), 0);
    std::fill(Occupied.begin(), Occupied.end(), uint8_t{0});
    PC = 0;
    Highest = -1;
}

void TPgm::CheckSpace(int32_t count) const {
    const int64_t end = int64_t{PC} + std::max(count, 0);
    if (PC < 0 || end > ProgramSize)
        throw EAVRMessage(kProgramAddress, OutOfLimitText(end, int64_t{ProgramSize} - 1));
    for (int64_t a = PC; a < std::min<int64_t>(end, static_cast<int64_t>(Occupied.size())); ++a)
        if (Occupied[static_cast<std::size_t>(a)])
            throw EAVRMessage(kAddress, std::to_string(a) + AVRText(kAlreadyOccupied));
}

void TPgm::AddWord(uint16_t word, int32_t elementRef) {
    CheckSpace(1);
    Place(PC, word, elementRef);
    ++PC;
}

void TPgm::Place(int32_t address, uint16_t word, int32_t elementRef) {
    const auto a = static_cast<std::size_t>(address);
    if (a >= Occupied.size()) Extend(address + 1);
    Words[a] = word;
    ElementRefs[a] = elementRef;
    Pages[a] = CurrentPage;
    Occupied[a] = 1;
    Highest = std::max(Highest, address);
}

void TPgm::Extend(int32_t end) {
    // Some pages at a time: one growth step per word would cost more than it saves.
    constexpr int64_t kStep = 4096;
    const int64_t rounded = (int64_t{end} + kStep - 1) / kStep * kStep;
    const auto n = static_cast<std::size_t>(std::max<int64_t>(std::min<int64_t>(rounded, ProgramSize), end));
    if (n <= Occupied.size()) return;
    ResizeFresh(ElementRefs, n);
    ResizeFresh(Pages, n);
    ResizeFresh(Occupied, n);
}

void TPgm::SaveImage(const std::filesystem::path& firstPageFile, TOutputType type, TFileGroup* group) const {
    const std::filesystem::path base = ImageBase(firstPageFile, "");
    const auto count = static_cast<std::size_t>(std::clamp<int64_t>(int64_t{Highest} + 1, 0, static_cast<int64_t>(Words.size())));
    try {
        switch (type) {
        case TOutputType::IntelHex: FormatFiles::WriteHexWords(Words.data(), count, base, group); break;
        case TOutputType::General: FormatFiles::WriteRomWords(Words.data(), count, base, group); break;
        default: FormatFiles::WriteBinWords(Words.data(), count, base, group); break;
        }
    } catch (const std::exception& error) {
        RaiseCannotSave(base, error);
    }
}

// ---------------------------------------------------------------- the model

std::string_view BadChipSize(const TChipSizes& s) {
    if (s.ProgramSize < 0 || s.ProgramSize > kMaxProgramSize) return "Program Size:";
    if (s.SRAMSize < 0 || s.SRAMSize > kMaxDataSize) return "SRAM Size:";
    if (s.SRAMOrg < 0 || s.SRAMOrg > s.SRAMSize) return "SRAM Org:";
    if (s.EEPROMSize < 0 || s.EEPROMSize > kMaxDataSize) return "EEPROM Size:";
    if (s.RegistersSize < 0 || int64_t{s.RegistersOrg} + s.RegistersSize > s.SRAMSize) return "Registers Size:";
    if (s.RegistersOrg < 0) return "Registers Org:";
    if (s.PortsSize < 0 || int64_t{s.PortsOrg} + s.PortsSize > s.SRAMSize) return "Ports Size:";
    if (s.PortsOrg < 0) return "Ports Org:";
    return {};
}

void TWComponents::ChipLoaded(const TChipSizes& s) {
    if (!BadChipSize(s).empty())
        throw std::invalid_argument("chip sizes do not describe a data space");
    Pgm.SetSize(s.ProgramSize);
    EEPROM.SetSize(s.EEPROMSize);
    SRAM.SetSize(s.SRAMSize, s.SRAMOrg);
    WorkingRegisters.RegistersSize = s.RegistersSize;
    WorkingRegisters.RegistersOrg = s.RegistersOrg;
    IORegisters.PortsSize = s.PortsSize;
    IORegisters.PortsOrg = s.PortsOrg;

    WorkingRegisters.Clear();
    WorkingRegisters.Current = {};
    IORegisters.Clear();
    IORegisters.Current = {};
    IORegisters.ChipCount = 0;
    IOBits.clear();
    ChipIOBitCount = 0;
    Constants.clear();
    Interrupts.clear();
    VectorTableEnd = 0;
    SRAM.Names.clear();
    EEPROM.Names.clear();
}

void TWComponents::Reset() {
    Pgm.Reset();
    EEPROM.Reset();
    WorkingRegisters.Reset();
    IORegisters.Reset();
    if (IOBits.size() > static_cast<std::size_t>(ChipIOBitCount))
        IOBits.resize(static_cast<std::size_t>(ChipIOBitCount));
    SRAM.Reset();
    Constants.clear();
}

void TWComponents::ClearIORegisters() {
    const auto first = SRAM.Values.begin() + IORegisters.PortsOrg;
    std::fill(first, first + IORegisters.PortsSize, uint8_t{0});
}

void TWComponents::RandomizeSRAM() {
    std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> below255(0, 254);
    for (uint8_t& byte : SRAM.Values)
        byte = static_cast<uint8_t>(below255(generator));
    ClearIORegisters();
}

int32_t TWComponents::AddIORegister(const TIORegisterRecord& record) {
    if (record.IOAddress < 0 || record.IOAddress >= IORegisters.PortsSize)
        throw std::invalid_argument("I/O register outside the I/O space");
    IORegisters.Items.push_back(record);
    return static_cast<int32_t>(IORegisters.Items.size() - 1);
}

int32_t TWComponents::AddIOBit(const TIOBitRecord& record) {
    if (record.IOAddress < 0 || record.IOAddress >= IORegisters.PortsSize || record.Bit < 0 || record.Bit > 7)
        throw std::invalid_argument("I/O bit outside the I/O space");
    IOBits.push_back(record);
    return static_cast<int32_t>(IOBits.size() - 1);
}

// ---------------------------------------------------------------- I/O bits

void TWComponents::WriteBitField(int32_t bitIndex, int width, uint32_t value) {
    const TIOBitRecord* bit = BitAt(bitIndex);
    if (!bit)
        return;
    const unsigned field = (1u << std::clamp(width, 0, 8)) - 1;
    const int32_t address = bit->IOAddress + IORegisters.PortsOrg;
    uint8_t& byte = SRAM.Values[static_cast<std::size_t>(address)];
    byte = static_cast<uint8_t>((byte & ~(field << bit->Bit)) | ((value & field) << bit->Bit));
    byte &= SRAM.ImplementedBits[static_cast<std::size_t>(address)];
}

void TWComponents::WriteBitGroup(std::span<const int32_t> bits, uint32_t value) {
    for (std::size_t i = 0; i < bits.size() && i < 32 && bits[i] != -1; ++i)
        SetIOBit(bits[i], (value >> i) & 1);
}

int32_t TWComponents::ReadRegisterPair(int32_t lowIOAddress, int32_t highIOAddress) const {
    auto inside = [&](int32_t io) { return io >= 0 && io < IORegisters.PortsSize; };
    if (!inside(lowIOAddress))
        return -1;
    int32_t value = SRAM.Values[lowIOAddress + IORegisters.PortsOrg];
    if (highIOAddress > 0 && inside(highIOAddress))
        value += 256 * SRAM.Values[highIOAddress + IORegisters.PortsOrg];
    return value;
}

void TWComponents::WriteRegisterPair(int32_t lowIOAddress, int32_t highIOAddress, uint32_t value) {
    auto inside = [&](int32_t io) { return io >= 0 && io < IORegisters.PortsSize; };
    if (inside(lowIOAddress))
        SRAM.Values[lowIOAddress + IORegisters.PortsOrg] = static_cast<uint8_t>(value);
    if (inside(highIOAddress))
        SRAM.Values[highIOAddress + IORegisters.PortsOrg] = static_cast<uint8_t>(value >> 8);
}

bool TWComponents::BitInRegister(int32_t bitIndex, int32_t registerIndex) const {
    const TIOBitRecord* bit = BitAt(bitIndex);
    if (!bit || registerIndex < 0 || static_cast<std::size_t>(registerIndex) >= IORegisters.Items.size())
        return false;
    return bit->IOAddress == IORegisters.Items[static_cast<std::size_t>(registerIndex)].IOAddress;
}

// ---------------------------------------------------------------- name lookups

// Every operand asks: the name is packed while it is read and looked up as one number.
bool TWComponents::IsReservedWord(TXStr& scanner) {
    uint64_t key = 0;
    int length = 0;
    for (char c; IsNameChar(c = scanner.Peek(length)); ++length) {
        if (length == kLongestReservedWord) return false;
        key = key << 8 | static_cast<unsigned char>(UpCaseChar(c));
    }
    if (length == 0 || kReservedWordSlots[ReservedSlot(key, kReservedMultiplier)] != key)
        return false;
    scanner.Advance(length);
    return true;
}

bool TWComponents::ParseRegisterNumber(TXStr& scanner) {
    const int start = scanner.Position();
    int32_t number = 0;
    if (!MatchNumbered(scanner, 'R', WorkingRegisters.RegistersSize, number))
        return false;
    WorkingRegisters.Current.Set(TextFrom(scanner, start), number, 1, scanner.Position());
    return true;
}

bool TWComponents::FindRegisterName(TXStr& scanner) {
    const int32_t i = MatchName(scanner, WorkingRegisters.Aliases);
    if (i < 0)
        return false;
    const TRegisterAliasRecord& alias = WorkingRegisters.Aliases[static_cast<std::size_t>(i)];
    WorkingRegisters.Current.Set(alias.Name, alias.Number, alias.Size, scanner.Position());
    return true;
}

bool TWComponents::ParsePortNumber(TXStr& scanner) {
    const int start = scanner.Position();
    int32_t number = 0;
    if (!MatchNumbered(scanner, 'P', IORegisters.PortsSize, number))
        return false;
    IORegisters.Current.Set(TextFrom(scanner, start), number, 1, scanner.Position());
    return true;
}

bool TWComponents::FindPortName(TXStr& scanner) {
    const int32_t i = MatchName(scanner, IORegisters.Items);
    if (i < 0)
        return false;
    const TIORegisterRecord& item = IORegisters.Items[static_cast<std::size_t>(i)];
    IORegisters.Current.Set(item.Name, item.IOAddress, item.Kind, scanner.Position());
    return true;
}

bool TWComponents::FindIORegister(TXStr& scanner) { return ParsePortNumber(scanner) || FindPortName(scanner); }

int32_t TWComponents::IORegisterIndex(int32_t ioAddress) const {
    const auto& items = IORegisters.Items;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const TIORegisterRecord& r) { return r.IOAddress == ioAddress; });
    return found == items.end() ? -1 : static_cast<int32_t>(found - items.begin());
}

int32_t TWComponents::FindIOBitName(TXStr& scanner) const { return MatchName(scanner, IOBits); }
int32_t TWComponents::FindSRAMVariable(TXStr& scanner) const { return MatchName(scanner, SRAM.Names); }
int32_t TWComponents::FindEEPROMVariable(TXStr& scanner) const { return MatchName(scanner, EEPROM.Names); }
int32_t TWComponents::FindConstantName(TXStr& scanner) const { return MatchName(scanner, Constants); }
int32_t TWComponents::FindInterruptName(TXStr& scanner) const { return MatchName(scanner, Interrupts); }

int32_t TWComponents::FindLabelName(TXStr& scanner) const {
    if (!Labels || !Labels->HasLabelNames())
        return -1;
    const std::string_view name = NameAt(scanner);
    const int32_t i = name.empty() ? -1 : Labels->FindLabel(name);
    if (i >= 0)
        scanner.Advance(static_cast<int>(name.size()));
    return i;
}

void TWComponents::CheckNewName(TXStr& scanner, bool interruptLabel) {
    if (!scanner.SkipBlanks() || !IsNameStartChar(scanner.Peek()))
        RaiseAt(scanner, kNameExpected);
    const int start = scanner.Position();
    // Each test that finds the name puts the scanner back on it before raising.
    auto found = [&](bool hit) {
        scanner.SetPosition(start);
        return hit;
    };
    auto declaredAs = [&](int what) { RaiseAt(scanner, kAlreadyDeclaredAs, " " + AVRText(what)); };
    if (found(IsReservedWord(scanner)))
        RaiseAt(scanner, kReservedWord);
    if (found(MatchName(scanner, WorkingRegisters.Aliases) >= 0))
        declaredAs(kRegisterName);
    if (found(MatchName(scanner, IORegisters.Items) >= 0))
        declaredAs(kPortName);
    if (found(FindIOBitName(scanner) >= 0))
        declaredAs(kIOBitName);
    if (found(FindSRAMVariable(scanner) >= 0))
        declaredAs(kSRAMName);
    if (found(FindEEPROMVariable(scanner) >= 0))
        declaredAs(kEEPROMName);
    if (found(FindConstantName(scanner) >= 0))
        declaredAs(kConstantName);
    if (found(FindLabelName(scanner) >= 0))
        declaredAs(kLabelName);
    if (!interruptLabel && found(FindInterruptName(scanner) >= 0))
        RaiseAt(scanner, kStandardInterruptName);
    int32_t number = 0;
    if (found(MatchNumbered(scanner, 'R', WorkingRegisters.RegistersSize, number)))
        RaiseAt(scanner, kStandardRegisterName);
    if (found(MatchNumbered(scanner, 'P', IORegisters.PortsSize, number)))
        RaiseAt(scanner, kStandardPortName);
}

// ---------------------------------------------------------------- expression names

int64_t TWComponents::SelectByte(TXStr& scanner, int64_t value) {
    if (scanner.Peek() != '.')
        return value;
    scanner.Advance();
    if (!scanner.GetNumber())
        RaiseAt(scanner, kByteNumberExpected);
    const int64_t n = scanner.Number();
    if (n >= 8)
        RaiseAt(scanner, kByteNumberRange);
    return n < 4 ? (static_cast<uint32_t>(value) >> (8 * n)) & 255 : 0;
}

namespace {

// "@" and a variable of Table; the scanner goes back to the "@" when none follows.
template <class Find>
bool ParseAtReference(TXStr& scanner, const std::vector<TVariableRecord>& table, Find find, int64_t& address) {
    if (scanner.Peek() != '@')
        return false;
    const int start = scanner.Position();
    scanner.Advance();
    const int32_t i = find(scanner);
    if (i < 0) {
        scanner.SetPosition(start);
        return false;
    }
    address = static_cast<uint32_t>(table[static_cast<std::size_t>(i)].Address);
    return true;
}

} // namespace

bool TWComponents::ParseSRAMReference(TXStr& scanner, TNameValue& result) {
    int64_t address = 0;
    if (!ParseAtReference(scanner, SRAM.Names, [this](TXStr& x) { return FindSRAMVariable(x); }, address))
        return false;
    result = {SelectByte(scanner, address), false};
    return true;
}

bool TWComponents::ParseEEPROMReference(TXStr& scanner, TNameValue& result) {
    int64_t address = 0;
    if (!ParseAtReference(scanner, EEPROM.Names, [this](TXStr& x) { return FindEEPROMVariable(x); }, address))
        return false;
    result = {SelectByte(scanner, address), false};
    return true;
}

bool TWComponents::FindConstant(TXStr& scanner, TNameValue& result) {
    const int32_t i = FindConstantName(scanner);
    if (i < 0)
        return false;
    result = {SelectByte(scanner, static_cast<uint32_t>(Constants[static_cast<std::size_t>(i)].Value)), false};
    return true;
}

bool TWComponents::FindLabel(TXStr& scanner, TNameValue& result) {
    const int32_t i = FindLabelName(scanner);
    if (i < 0)
        return false;
    result = {SelectByte(scanner, static_cast<uint32_t>(Labels->LabelAddress(i))), true};
    return true;
}

// A reference starts with "@", a constant or a label with a name character.
bool TWComponents::ResolveReference(TXStr& scanner, TNameValue& result) {
    if (scanner.Peek() == '@')
        return ParseSRAMReference(scanner, result) || ParseEEPROMReference(scanner, result);
    return FindConstant(scanner, result) || FindLabel(scanner, result);
}

TNameCallback TWComponents::ReferenceCallback(TXStr& scanner) {
    return [this, &scanner](TNameValue& result) { return ResolveReference(scanner, result); };
}

} // namespace zk
