#pragma once
#include "NameTable.h"
#include "zentrik/workspace/Expression.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TFileGroup;
class TXStr;

// The eight sizes of a chip file's header. The model keeps its own copy, so the chip
// file buffer may go away or move once they are handed over.
struct TChipSizes {
    int32_t ProgramSize = 0;   // 16-bit words
    int32_t SRAMSize = 0;      // the whole data space: registers, I/O and SRAM
    int32_t SRAMOrg = 0;
    int32_t EEPROMSize = 0;
    int32_t RegistersSize = 0;
    int32_t RegistersOrg = 0;
    int32_t PortsSize = 0;
    int32_t PortsOrg = 0;
};

// The header key ("SRAM Org:" ...) of the first size that makes Sizes no data space,
// empty when they describe one. The model, and so the chip file reader, refuses such
// sizes; the chip-file generator refuses to write them.
std::string_view BadChipSize(const TChipSizes& sizes);

// Data-space hooks. A hook is a plain function pointer with its object, so a hooked
// access costs one indirect call; an empty entry means plain memory.
struct TReadAction {
    uint8_t (*Code)(void* object) = nullptr;
    void* Object = nullptr;
    explicit operator bool() const { return Code != nullptr; }
};

struct TWriteAction {
    void (*Code)(void* object, uint8_t value) = nullptr;
    void* Object = nullptr;
    explicit operator bool() const { return Code != nullptr; }
};

// Binds a member function as a hook: MakeReadAction<&TDbgTimer::ReadTCNT>(this).
template <auto Method, class T>
TReadAction MakeReadAction(T* object) {
    return {[](void* o) -> uint8_t { return (static_cast<T*>(o)->*Method)(); }, object};
}

template <auto Method, class T>
TWriteAction MakeWriteAction(T* object) {
    return {[](void* o, uint8_t value) { (static_cast<T*>(o)->*Method)(value); }, object};
}

// An I/O bit found once by its index: its data address and position, for reads in every
// cycle. An absent bit reads 0 and takes no write.
struct TIOBitRef {
    int32_t Address = -1;
    uint8_t Bit = 0;
    bool Get(const uint8_t* data) const { return Address >= 0 && ((data[Address] >> Bit) & 1); }
    void Set(uint8_t* data, bool value) const {
        if (Address < 0) return;
        const auto mask = static_cast<uint8_t>(1u << Bit);
        data[Address] = value ? data[Address] | mask : data[Address] & ~mask;
    }
    // The field of width bits from this one up, -1 for an absent bit.
    int32_t Field(const uint8_t* data, int width) const {
        return Address >= 0 ? static_cast<int32_t>((data[Address] >> Bit) & ((1u << width) - 1)) : -1;
    }
};

// Name records. Every name is the model's own copy of the declared name.
struct TRegisterAliasRecord {
    std::string Name;
    int32_t Number = 0;     // register of the lowest byte
    uint8_t Size = 1;       // bytes, 1 to 4
    uint8_t PartFlag = 0;   // 1 for the one-byte parts the data table adds for a wider alias
};

struct TIORegisterRecord {
    std::string Name;
    int32_t IOAddress = 0;
    int32_t Kind = 1;       // 1 byte register, 2 16-bit register with its low byte at IOAddress
};

struct TIOBitRecord {
    std::string Name;
    int32_t Bit = 0;        // 0 to 7
    int32_t IOAddress = 0;
    int32_t RegisterIndex = -1;
};

struct TVariableRecord {
    std::string Name;
    int32_t Address = 0;    // data address (SRAM) or EEPROM address of the first byte
    int32_t Size = 1;       // bytes per element
    int32_t Count = 1;
};

struct TConstantRecord {
    std::string Name;
    int32_t Value = 0;
};

struct TInterruptRecord {
    int32_t VectorAddress = 0;  // program word address
    int32_t EnableBit = -1;     // I/O-bit indices and pin index, bound by the interrupts window
    int32_t FlagBit = -1;
    int32_t Pin = -1;
    std::string Name;           // also the name of the enable bit
    std::string FlagName;       // empty unless the source is an I/O flag
    std::string PinFunction;    // empty unless the source is a pin
    uint8_t ActiveLevel = 0;
    uint8_t ClearOnEntry = 1;
    std::string Caption;
};

// The last register or port a name operation found. Set fills it in place: every
// operand of every statement sets it, and the name keeps its room.
struct TRegisterCurrent {
    std::string Name;
    int32_t Number = -1;
    int32_t Size = 0;
    int32_t Position = 0;       // scanner position after the name

    void Set(std::string_view name, int32_t number, int32_t size, int32_t position) {
        Name.assign(name);
        Number = number;
        Size = size;
        Position = position;
    }
};

struct TPortCurrent {
    std::string Name;
    int32_t IOAddress = -1;
    int32_t Kind = 0;
    int32_t Position = 0;

    void Set(std::string_view name, int32_t ioAddress, int32_t kind, int32_t position) {
        Name.assign(name);
        IOAddress = ioAddress;
        Kind = kind;
        Position = position;
    }
};

// The program labels and vertices of the branch web, as the name checks see them.
class ILabelTable {
public:
    virtual ~ILabelTable() = default;
    virtual int32_t LabelCount() const = 0;
    virtual std::string_view LabelName(int32_t index) const = 0;
    // The first label whose name equals Name without regard to case, -1 when none.
    virtual int32_t FindLabel(std::string_view name) const = 0;
    // False when FindLabel finds nothing whatever the name: every name an expression
    // meets is asked for, and most programs name no label.
    virtual bool HasLabelNames() const { return LabelCount() > 0; }
    virtual int32_t LabelAddress(int32_t index) const = 0;   // program word address
};

// The form of the image files, as the environment options list them.
enum class TOutputType { Binary = 0, IntelHex = 1, General = 2 };

class TWorkingRegisters {
public:
    TNameTable<TRegisterAliasRecord> Aliases;
    int32_t RegistersSize = 0;
    int32_t RegistersOrg = 0;
    // The register the next declaration takes when it names none. The data table and
    // the text blocks share it, so each goes on after the other.
    int32_t NextNumber = 0;
    TRegisterCurrent Current;

    void Clear();
    // Empties the table and appends the twelve standard aliases W, WL, WH ... ZL, ZH;
    // declarations start again at r0.
    void Reset();

    // Declares Name as an alias of Size bytes (1 to 4) from register First, then for a
    // wider alias its one-byte parts: NameL and NameH for two bytes, Name0, Name1 ... for
    // more. Each part's name goes to NewPart first, which may check or keep it, or raise.
    // NextNumber then follows the alias. An alias that does not lie within the registers
    // raises "Index is" with its last register before anything is declared; the caller
    // says where it points.
    void Declare(const std::string& name, int64_t first, int size,
                 const std::function<void(const std::string&)>& newPart);
};

class TIORegisters {
public:
    TNameTable<TIORegisterRecord> Items;
    int32_t ChipCount = 0;      // records that came from the chip file
    int32_t PortsSize = 0;
    int32_t PortsOrg = 0;
    TPortCurrent Current;
    // Data addresses of the low bytes of the registers written through TEMP, high byte first.
    std::vector<int32_t> Latched;

    void Clear();
    // Drops the user's aliases: the table keeps the chip's ChipCount records.
    void Reset();
};

// The whole data space, indexed by data address.
class TSRAM {
public:
    std::vector<uint8_t> Values;
    std::vector<uint8_t> ImplementedBits;   // 1 bits exist
    std::vector<uint8_t> WriteOneClears;    // 1 bits are cleared by writing 1
    std::vector<TReadAction> ReadActions;
    std::vector<TWriteAction> WriteActions;
    TNameTable<TVariableRecord> Names;
    int32_t SRAMSize = 0;
    int32_t SRAMOrg = 0;
    int32_t NextFree = 0;
    // The first free data address after the highest declared variable (SRAMOrg while
    // none is): the stack limit and the statistics' measure.
    int32_t VariablesEnd = 0;
    int32_t LastWritten = -1;

    // Appends a variable; VariablesEnd follows the highest one.
    void Declare(const TVariableRecord& variable);

    // All masks 255, no write-one-to-clear bits, no hooks, every byte 0.
    void SetSize(int32_t size, int32_t org);
    void Reset();

    // The CPU's access: bound check, hooks, write-one-to-clear and implemented bits.
    uint8_t ReadByte(int32_t address) const;
    void WriteByte(int32_t address, uint8_t value);

    // The windows' access: direct, no hook, no mask. Bytes outside the data space are
    // skipped on writing and read as 0.
    void WriteValue(int32_t address, int count, uint64_t value);
    uint64_t ReadValue(int32_t address, int count) const;

    // Install or (with an empty action) remove the hook of one data address.
    void SetReadAction(int32_t address, TReadAction action);
    void SetWriteAction(int32_t address, TWriteAction action);

    [[noreturn]] void RaiseOutOfLimit(int32_t address) const;
};

class TEEPROM {
public:
    std::vector<uint8_t> Values;
    int32_t NextFree = 0;
    TNameTable<TVariableRecord> Names;
    int32_t EEPROMSize = 0;
    // The highest used EEPROM address, -1 while none is: the image's and the
    // statistics' measure.
    int32_t DeclaredEnd = -1;
    int32_t LastWritten = -1;
    int32_t AddressWidth = 1;   // 1 up to 256 bytes of EEPROM, else 2

    void SetSize(int32_t size);
    // Appends a variable; DeclaredEnd follows the highest one.
    void Declare(const TVariableRecord& variable);
    // Erased (255) contents, nothing declared.
    void Reset();
    int32_t AvailableSize() const;
    // Keeps the last Count bytes out of the program's data (the programmer's counter).
    void ReserveBytes(int32_t count) { reservedBytes_ = count; }

    // Writes "EE_" + the first page's name, in its folder, when the chip has EEPROM.
    // Raises AVRMessages text 62 with the base name on any file error. Given a group,
    // the image joins it (see FormatFiles).
    void SaveImage(const std::filesystem::path& firstPageFile, TOutputType type, TFileGroup* group = nullptr) const;
    // Bytes the image holds: up to the highest used address, never more than the EEPROM has.
    int32_t ImageCount() const;

private:
    int32_t reservedBytes_ = 0;
};

class TPgm {
public:
    std::vector<uint16_t> Words;
    int32_t PC = 0;
    int32_t Highest = -1;
    // ElementRefs, Pages and Occupied end soon after the highest word placed since the
    // chip was loaded, so the memory of the words a program leaves empty is never
    // touched; an address past their end is an empty word.
    std::vector<int32_t> ElementRefs;
    std::vector<int32_t> Pages;
    // 1 for every word placed since Reset, whatever its value.
    std::vector<uint8_t> Occupied;
    int32_t ProgramSize = 0;
    // The open project's current page number, stored with every word: 1 for the first
    // page, 0 for words that no record made.
    int32_t CurrentPage = 0;

    void SetSize(int32_t size);
    void Reset();
    // Raises AVRMessages 28/21 when Count words do not fit at PC, 30/31 when one of
    // them was placed before.
    void CheckSpace(int32_t count) const;
    // Every word placed at PC goes through here.
    void AddWord(uint16_t word, int32_t elementRef);
    // Places a word of the current page at an address inside the program memory.
    void Place(int32_t address, uint16_t word, int32_t elementRef);
    // ElementRefs, Pages and Occupied cover at least the first End words.
    void Extend(int32_t end);

    // Writes the first page's name, in its folder, with Highest + 1 words; as above.
    void SaveImage(const std::filesystem::path& firstPageFile, TOutputType type, TFileGroup* group = nullptr) const;
};

// The chip model: memories, I/O registers and bits, names, constants and vectors.
class TWComponents {
public:
    TWorkingRegisters WorkingRegisters;
    TIORegisters IORegisters;
    TNameTable<TIOBitRecord> IOBits;
    int32_t ChipIOBitCount = 0;
    TSRAM SRAM;
    TEEPROM EEPROM;
    TNameTable<TConstantRecord> Constants;
    TPgm Pgm;
    TNameTable<TInterruptRecord> Interrupts;
    bool InterruptLabelsUsed = false;
    int32_t VectorTableEnd = 0;
    // The branch web's labels; none until the owner hands them in.
    const ILabelTable* Labels = nullptr;

    // Sizes every memory from the chip file's header and empties every name table.
    // Throws std::invalid_argument for sizes that do not describe a data space.
    void ChipLoaded(const TChipSizes& sizes);
    // The start of a compiler pass: memories cleared, user names gone, chip names kept.
    void Reset();
    void ClearIORegisters();
    // Random 0..254 in every data byte, then the I/O registers cleared.
    void RandomizeSRAM();

    // Appends a record of the chip file or a user's alias and gives its index.
    // Throws std::invalid_argument for an I/O address outside the I/O space or a bit
    // number outside 0..7.
    int32_t AddIORegister(const TIORegisterRecord& record);
    int32_t AddIOBit(const TIOBitRecord& record);

    // I/O-bit operations: direct, no hook. An index of -1 (or any index the table
    // lacks) means the chip has no such bit.
    void SetIOBit(int32_t bitIndex, bool value);
    bool GetIOBit(int32_t bitIndex) const;
    // The bit's place in its register's byte; 0 for no bit.
    uint8_t IOBitMask(int32_t bitIndex) const;
    TIOBitRef IOBitRef(int32_t bitIndex) const;
    int32_t ReadBitField(int32_t bitIndex, int width) const;         // -1 for no bit
    void WriteBitField(int32_t bitIndex, int width, uint32_t value);
    uint32_t ReadBitGroup(std::span<const int32_t> bits) const;
    void WriteBitGroup(std::span<const int32_t> bits, uint32_t value); // -1 ends the list
    // I/O addresses, not indices; a high address of 0 or less is absent.
    int32_t ReadRegisterPair(int32_t lowIOAddress, int32_t highIOAddress) const;
    void WriteRegisterPair(int32_t lowIOAddress, int32_t highIOAddress, uint32_t value);
    bool BitInRegister(int32_t bitIndex, int32_t registerIndex) const;

    // Lookups at the scanner position. On success the scanner stands after the name;
    // on failure it has not moved.
    bool ParseRegisterNumber(TXStr& scanner);   // r16, R$1F; sets WorkingRegisters.Current
    bool FindRegisterName(TXStr& scanner);      // sets WorkingRegisters.Current
    bool ParsePortNumber(TXStr& scanner);       // p5; sets IORegisters.Current
    bool FindPortName(TXStr& scanner);          // sets IORegisters.Current
    bool FindIORegister(TXStr& scanner);        // either of the two above
    // The first I/O register record at IOAddress, -1 when none.
    int32_t IORegisterIndex(int32_t ioAddress) const;
    // Index of the first matching record, -1 when none.
    int32_t FindIOBitName(TXStr& scanner) const;
    int32_t FindSRAMVariable(TXStr& scanner) const;
    int32_t FindEEPROMVariable(TXStr& scanner) const;
    int32_t FindConstantName(TXStr& scanner) const;
    int32_t FindLabelName(TXStr& scanner) const;
    int32_t FindInterruptName(TXStr& scanner) const;

    // Raises when the name at the scanner may not be declared; otherwise the scanner
    // stands at the name (blanks skipped).
    void CheckNewName(TXStr& scanner, bool interruptLabel);

    // Name values for expressions, each with its optional ".n" byte selector.
    bool ParseSRAMReference(TXStr& scanner, TNameValue& result);
    bool ParseEEPROMReference(TXStr& scanner, TNameValue& result);
    bool FindConstant(TXStr& scanner, TNameValue& result);
    bool FindLabel(TXStr& scanner, TNameValue& result);
    int64_t SelectByte(TXStr& scanner, int64_t value);
    // The expression evaluator's name callback.
    bool ResolveReference(TXStr& scanner, TNameValue& result);
    // ResolveReference bound to Scanner, for TExpression::SetNameCallback.
    TNameCallback ReferenceCallback(TXStr& scanner);

    static bool IsReservedWord(TXStr& scanner);

private:
    uint8_t& IOByte(const TIOBitRecord& bit) { return SRAM.Values[bit.IOAddress + IORegisters.PortsOrg]; }
    const TIOBitRecord* BitAt(int32_t bitIndex) const;
};

// The peripheral models ask for bits in every event cycle: kept inline.
inline const TIOBitRecord* TWComponents::BitAt(int32_t bitIndex) const {
    if (bitIndex < 0 || static_cast<std::size_t>(bitIndex) >= IOBits.size())
        return nullptr;
    return &IOBits[static_cast<std::size_t>(bitIndex)];
}

inline uint8_t TWComponents::IOBitMask(int32_t bitIndex) const {
    const TIOBitRecord* bit = BitAt(bitIndex);
    return bit ? static_cast<uint8_t>(1u << bit->Bit) : 0;
}

inline void TWComponents::SetIOBit(int32_t bitIndex, bool value) {
    if (const TIOBitRecord* bit = BitAt(bitIndex)) {
        uint8_t& byte = IOByte(*bit);
        const auto mask = static_cast<uint8_t>(1u << bit->Bit);
        byte = value ? byte | mask : byte & ~mask;
    }
}

inline bool TWComponents::GetIOBit(int32_t bitIndex) const {
    const TIOBitRecord* bit = BitAt(bitIndex);
    return bit && ((SRAM.Values[bit->IOAddress + IORegisters.PortsOrg] >> bit->Bit) & 1);
}

inline TIOBitRef TWComponents::IOBitRef(int32_t bitIndex) const {
    const TIOBitRecord* bit = BitAt(bitIndex);
    if (!bit) return {};
    return {bit->IOAddress + IORegisters.PortsOrg, static_cast<uint8_t>(bit->Bit)};
}

inline int32_t TWComponents::ReadBitField(int32_t bitIndex, int width) const {
    const TIOBitRecord* bit = BitAt(bitIndex);
    if (!bit)
        return -1;
    const unsigned field = (1u << std::clamp(width, 0, 8)) - 1;
    return static_cast<int32_t>((SRAM.Values[bit->IOAddress + IORegisters.PortsOrg] >> bit->Bit) & field);
}

inline uint32_t TWComponents::ReadBitGroup(std::span<const int32_t> bits) const {
    uint32_t value = 0;
    for (std::size_t i = 0; i < bits.size() && i < 32; ++i)
        if (GetIOBit(bits[i]))
            value |= 1u << i;
    return value;
}

// The CPU path, kept inline: one bound check, one mask and one hook test per access.
inline uint8_t TSRAM::ReadByte(int32_t address) const {
    if (static_cast<uint32_t>(address) >= static_cast<uint32_t>(SRAMSize))
        RaiseOutOfLimit(address);
    const TReadAction& action = ReadActions[address];
    return action.Code ? action.Code(action.Object) : Values[address];
}

inline void TSRAM::WriteByte(int32_t address, uint8_t value) {
    LastWritten = address;
    if (static_cast<uint32_t>(address) >= static_cast<uint32_t>(SRAMSize))
        RaiseOutOfLimit(address);
    uint8_t& stored = Values[address];
    if (const uint8_t clears = WriteOneClears[address])
        value = static_cast<uint8_t>((value & ~clears) | (stored & clears & ~value));
    const TWriteAction& action = WriteActions[address];
    if (action.Code) {
        stored &= ImplementedBits[address];
        action.Code(action.Object, value);
    } else {
        stored = value & ImplementedBits[address];
    }
}

} // namespace zk
