// Text blocks: section headers, declarations and data lines.
#include "Compiler.h"

#include "common/FileRead.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>

namespace zk {

namespace {

using namespace AVRMsg;

constexpr int32_t kNameBufferSize = 1023;
// Larger counts are cut to this, which every memory limit still refuses, so that
// size x count cannot overflow.
constexpr int64_t kCountLimit = int64_t{1} << 32;
constexpr int32_t kNoObject = -1;

struct THeader {
    const char* Text;
    char Section;
};

constexpr std::array<THeader, 7> kHeaders{{
    {"Working Registers:", 'R'},
    {"I/O Registers:", 'I'},
    {"I/O Bits:", 'B'},
    {"SRAM:", 'M'},
    {"EEPROM:", 'E'},
    {"Constants:", 'C'},
    {"Program:", 'W'},
}};

} // namespace

void TCompiler::CompileText() {
    if (IsEmptyLine())
        return;
    if (ReadSectionHeader() || DeclareWorkingRegisters() || DeclareIORegisters() || DeclareIOBits() ||
        DeclareSRAMVariables() || CompileEEPROMSection() || DeclareConstant() || CompileProgramData())
        return;
    RestartLine();
    RaiseAt(kUndeclaredSection);
}

// The scanner gets the object's text; true when it holds nothing.
bool TCompiler::IsEmptyLine() { return !scanner_.SetLine(objectText_); }

// The scanner back at the first item of the object's text; false when there is none.
bool TCompiler::RestartLine() { return scanner_.Restart(); }

bool TCompiler::ReadSectionHeader() {
    RestartLine();
    for (const THeader& header : kHeaders)
        if (scanner_.MatchTextCI(header.Text)) {
            CheckNoMoreParameters();
            section_ = header.Section;
            return true;
        }
    return false;
}

int64_t TCompiler::FormatSizeOrDefault() {
    if (!scanner_.SkipBlanks() || !scanner_.MatchFormat())
        return 1;
    const int64_t size = scanner_.FormatSize();
    scanner_.SkipBlanks();
    return size;
}

int64_t TCompiler::ReadCount() {
    const int countColumn = scanner_.Position();
    if (!expression_.Evaluate() || expression_.Value() < 0) {
        scanner_.SetPosition(countColumn);
        RaiseAt(kLengthExpected);
    }
    return std::min(expression_.Value(), kCountLimit);
}

void TCompiler::AddRegisterName(const std::string& name) {
    if (nameBufferUsed_ + static_cast<int32_t>(name.size()) + 1 >= kNameBufferSize)
        throw EAVRMessage::WithText("Too Long names of Double Registers");
    nameBufferUsed_ += static_cast<int32_t>(name.size()) + 1;
}

bool TCompiler::DeclareWorkingRegisters() {
    if (section_ != 'R')
        return false;
    RestartLine();
    TWorkingRegisters& registers = model_.WorkingRegisters;
    const int32_t count = registers.RegistersSize;
    const int numberColumn = scanner_.Position();
    int64_t first = registers.NextNumber;
    if (scanner_.GetNumber()) {
        first = scanner_.Number();
        if (first >= count) {
            scanner_.SetPosition(numberColumn);
            RaiseAt(kIndexIs, IndexRangeText(first, std::to_string(count - 1) + ")"));
        }
    }
    model_.CheckNewName(scanner_, false);
    const int nameColumn = scanner_.Position();
    const std::string name = scanner_.GetName();
    const int size = static_cast<int>(FormatSizeOrDefault());
    CheckNoMoreParameters();
    // An alias past the last register points at its name.
    scanner_.SetPosition(nameColumn);
    registers.Declare(name, first, size, [this](const std::string& part) { AddRegisterName(part); });
    return true;
}

bool TCompiler::DeclareIORegisters() {
    if (section_ != 'I')
        return false;
    RestartLine();
    const int addressColumn = scanner_.Position();
    int64_t address = 0;
    int32_t kind = 1;
    if (model_.FindIORegister(scanner_)) {
        address = model_.IORegisters.Current.IOAddress;
        kind = model_.IORegisters.Current.Kind == 2 ? 2 : 1;
    } else if (expression_.Evaluate()) {
        address = expression_.Value();
    } else {
        RaiseAt(kIORegisterNameExpected);
    }
    const int32_t ports = model_.IORegisters.PortsSize;
    if (address < 0 || address >= ports) {
        scanner_.SetPosition(addressColumn);
        RaiseAt(kIndexIs, IndexRangeText(address, std::to_string(ports - 1) + ")"));
    }
    model_.CheckNewName(scanner_, false);
    const std::string name = scanner_.GetName();
    CheckNoMoreParameters();
    model_.AddIORegister({name, static_cast<int32_t>(address), kind});
    return true;
}

bool TCompiler::DeclareIOBits() {
    if (section_ != 'B')
        return false;
    RestartLine();
    if (!model_.FindIORegister(scanner_))
        RaiseAt(kIORegisterExpected);
    const int32_t address = model_.IORegisters.Current.IOAddress;
    if (scanner_.Peek() != '.')
        RaiseAt(kDotExpected);
    scanner_.Advance();
    const int bitColumn = scanner_.Position();
    if (!expression_.Evaluate())
        RaiseAt(kBitIndexExpected);
    const int64_t bit = expression_.Value();
    if (bit < 0 || bit > 7) {
        scanner_.SetPosition(bitColumn);
        RaiseAt(kIndexIs, IndexRangeText(bit, "7 )"));
    }
    model_.CheckNewName(scanner_, false);
    const std::string name = scanner_.GetName();
    CheckNoMoreParameters();
    model_.AddIOBit({name, static_cast<int32_t>(bit), address, model_.IORegisterIndex(address)});
    return true;
}

bool TCompiler::DeclareSRAMVariables() {
    if (section_ != 'M')
        return false;
    RestartLine();
    TSRAM& sram = model_.SRAM;
    const int addressColumn = scanner_.Position();
    if (expression_.Evaluate()) {
        const int64_t address = expression_.Value();
        // The first pass gives every value 0; the register and I/O space is refused in the second.
        const int64_t lowest = expression_.CompilerPass() != 0 ? sram.SRAMOrg : 0;
        if (address < lowest || address >= sram.SRAMSize) {
            scanner_.SetPosition(addressColumn);
            RaiseAt(kSRAMAddress, AddressRangeText(address, sram.SRAMOrg, sram.SRAMSize - 1));
        }
        sram.NextFree = static_cast<int32_t>(address);
    }
    model_.CheckNewName(scanner_, false);
    const std::string name = scanner_.GetName();
    const int64_t size = FormatSizeOrDefault();
    const int64_t count = scanner_.SkipBlanks() ? ReadCount() : 1;
    CheckNoMoreParameters();
    const int64_t next = sram.NextFree + size * count;
    if (next > sram.SRAMSize) {
        scanner_.SetPosition(addressColumn);
        RaiseAt(kSRAMAddress, OutOfLimitText(next - 1, sram.SRAMSize - 1));
    }
    sram.Declare({name, sram.NextFree, static_cast<int32_t>(size), static_cast<int32_t>(count)});
    sram.NextFree = static_cast<int32_t>(next);
    return true;
}

bool TCompiler::CompileEEPROMSection() {
    if (section_ != 'E')
        return false;
    RestartLine();
    if (CompileEEPROMData())
        return true;
    TEEPROM& eeprom = model_.EEPROM;
    const int32_t available = eeprom.AvailableSize();
    const int addressColumn = scanner_.Position();
    if (expression_.Evaluate()) {
        const int64_t address = expression_.Value();
        if (address < 0 || address >= available) {
            scanner_.SetPosition(addressColumn);
            RaiseAt(kEEPROMAddress, AddressRangeText(address, 0, available - 1));
        }
        eeprom.NextFree = static_cast<int32_t>(address);
        if (!scanner_.SkipBlanks())
            RaiseAt(kNameOrArrayExpected);
        if (CompileEEPROMData())
            return true;
    }
    model_.CheckNewName(scanner_, false);
    const std::string name = scanner_.GetName();
    const int64_t size = FormatSizeOrDefault();
    const int32_t address = eeprom.NextFree;
    int64_t count = 1;
    if (scanner_.SkipBlanks()) {
        if (CompileEEPROMData()) {
            count = (eeprom.NextFree - address) / size;
            eeprom.Declare({name, address, static_cast<int32_t>(size), static_cast<int32_t>(count)});
            return true;
        }
        count = ReadCount();
        CheckNoMoreParameters();
    }
    const int64_t next = address + size * count;
    if (next > available) {
        scanner_.SetPosition(addressColumn);
        RaiseAt(kEEPROMAddress, OutOfLimitText(next - 1, available - 1));
    }
    eeprom.Declare({name, address, static_cast<int32_t>(size), static_cast<int32_t>(count)});
    eeprom.NextFree = static_cast<int32_t>(next);
    return true;
}

bool TCompiler::DeclareConstant() {
    if (section_ != 'C')
        return false;
    RestartLine();
    if (!expression_.Evaluate())
        RaiseAt(kExpressionOrValueExpected);
    const int64_t value = expression_.Value();
    model_.CheckNewName(scanner_, false);
    const std::string name = scanner_.GetName();
    CheckNoMoreParameters();
    model_.Constants.push_back({name, static_cast<int32_t>(static_cast<uint32_t>(value))});
    return true;
}

// ---------------------------------------------------------------- data lines

bool TCompiler::CompileProgramData() {
    if (section_ != 'W')
        return false;
    RestartLine();
    return CompileEEPROMData();
}

// A data line at the scanner; the scanner stays where it was when there is none.
bool TCompiler::CompileEEPROMData() {
    // "Load:", "DB:", "DW:" and "String:": most lines are told apart by their first letter.
    const char first = UpCaseChar(scanner_.Peek());
    if (first != 'L' && first != 'D' && first != 'S')
        return false;
    const int start = scanner_.Position();
    if (LoadFile() || CompileDataLine() || CompileString())
        return true;
    scanner_.SetPosition(start);
    return false;
}

// Byte after byte: the first that finds no room names its own address.
void TCompiler::AddEEPROMBytes(const uint8_t* bytes, std::size_t count) {
    TEEPROM& eeprom = model_.EEPROM;
    const int64_t available = eeprom.AvailableSize();
    const int64_t end = int64_t{eeprom.NextFree} + static_cast<int64_t>(count);
    if (end > available)
        RaiseAt(kEEPROMAddress, OutOfLimitText(std::max<int64_t>(eeprom.NextFree, available), available - 1));
    std::copy(bytes, bytes + count, eeprom.Values.begin() + eeprom.NextFree);
    eeprom.NextFree = static_cast<int32_t>(end);
    eeprom.DeclaredEnd = std::max<int32_t>(eeprom.DeclaredEnd, eeprom.NextFree - 1);
}

// Low byte first in each word; an odd last byte gets a high byte of 0.
void TCompiler::AddProgramBytes(const uint8_t* bytes, std::size_t count) {
    const std::size_t words = (count + 1) / 2;
    model_.Pgm.CheckSpace(static_cast<int32_t>(std::min<std::size_t>(words, INT32_MAX)));
    for (std::size_t i = 0; i < words; ++i) {
        const uint8_t high = 2 * i + 1 < count ? bytes[2 * i + 1] : 0;
        model_.Pgm.AddWord(static_cast<uint16_t>(bytes[2 * i] | (high << 8)), kNoObject);
    }
}

bool TCompiler::LoadFile() {
    if (!scanner_.MatchTextCI("Load:"))
        return false;
    if (!scanner_.SkipBlanks())
        RaiseAt(kFileNameExpected);
    const int nameColumn = scanner_.Position();
    const std::string name = scanner_.GetWord();
    CheckNoMoreParameters();
    scanner_.SetPosition(nameColumn);
    const std::filesystem::path file = ProjectFile(name);
    std::string text;
    try {
        text = ReadInputFile(file);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory)
            RaiseAt(kFileNotFound);
        RaiseAt(kCanNotLoadFile, name + " (" + ReasonText(error.code()) + ")");
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const std::size_t size = bytes.size();
    if (section_ == 'E') {
        TEEPROM& eeprom = model_.EEPROM;
        const uint64_t end = uint64_t(eeprom.NextFree) + size;
        if (end > uint64_t(eeprom.AvailableSize()))
            RaiseAt(kEEPROMAddress, OutOfLimitText(static_cast<int64_t>(std::min<uint64_t>(end, INT64_MAX)) - 1,
                                              eeprom.AvailableSize() - 1));
    } else {
        model_.Pgm.CheckSpace(static_cast<int32_t>(std::min<uint64_t>((size + 1) / 2, INT32_MAX)));
    }
    if (section_ == 'E')
        AddEEPROMBytes(bytes.data(), bytes.size());
    else
        AddProgramBytes(bytes.data(), bytes.size());
    return true;
}

bool TCompiler::CompileDataLine() {
    const int start = scanner_.Position();
    const bool program = section_ == 'W';
    int64_t room = program ? (int64_t{model_.Pgm.ProgramSize} - model_.Pgm.PC) * 2
                           : int64_t{model_.EEPROM.AvailableSize()} - model_.EEPROM.NextFree;
    // One buffer for every data line: clearing room for the rest of the memory at each
    // statement cost more than the statements.
    const auto size = static_cast<std::size_t>(std::max<int64_t>(room, 0));
    if (dataBuffer_.size() < size) dataBuffer_.resize(size);
    const std::span<uint8_t> buffer(dataBuffer_.data(), size);
    if (!dataLine_.ParseDataLine(buffer, program)) {
        scanner_.SetPosition(start);
        return false;
    }
    const auto count = static_cast<std::size_t>(dataLine_.ByteCount());
    if (program)
        AddProgramBytes(buffer.data(), count);
    else
        AddEEPROMBytes(buffer.data(), count);
    return true;
}

bool TCompiler::CompileString() {
    if (!scanner_.MatchTextCI("String:"))
        return false;
    const std::string text = scanner_.Line().substr(static_cast<std::size_t>(scanner_.Position()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (section_ == 'E')
        AddEEPROMBytes(bytes, text.size());
    else
        AddProgramBytes(bytes, text.size());
    return true;
}

} // namespace zk
