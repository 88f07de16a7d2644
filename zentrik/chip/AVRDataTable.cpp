#include "AVRDataTable.h"

#include "WComponents.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <limits>

namespace zk {

namespace {

using namespace AVRMsg;

// Running addresses stay in 32 bits however large the values written.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Size x count without overflow; anything that large is out of every limit anyway.
int64_t Span(int size, int64_t count) {
    constexpr int64_t kLimit = int64_t{1} << 40;
    return size * std::clamp(count, -kLimit, kLimit);
}

bool IsBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlankChar(c); });
}

} // namespace

TAVRDataTable::TAVRDataTable(TDB& db, TXStr& scanner, TExpression& expression, TWComponents& model,
                             TLineClipboard& clipboard)
    : TDataTable(db, scanner, expression, clipboard), model_(model) {
    AddSection("SRAM:", {"Name", "Address", "Format", "Count", "Commentary"});
    AddSection("Working registers:", {"Name", "Index", "Format", "Commentary"});
    AddSection("EEPROM:", {"Name", "Address", "Format", "Count", "Value", "Commentary"});
    AddSection("I/O registers:", {"Name", "I/O register", "Commentary"});
    AddSection("I/O bits:", {"Name", "I/O bit", "Commentary"});
    AddSection("Constants:", {"Name", "Value", "Commentary"});
}

void TAVRDataTable::SelectPage(TPg* page) {
    for (int i = 0; i < Db().PageCount(); ++i)
        if (Db().Page(i) == page) {
            Db().SelectPage(i);
            return;
        }
}

void TAVRDataTable::DeclareAll() {
    for (TPg* page : Pages()) {
        SelectPage(page);
        Block()->IndexSections();
    }
    // Each further sweep finishes or brings to a later field every waiting line, or
    // raises, so the sweeps end.
    do {
        SweepNeeded = false;
        for (TPg* page : Pages()) {
            SelectPage(page);
            DeclareSRAM();
            DeclareWorkingRegisters();
            DeclareEEPROM();
            DeclareIORegisters();
            DeclareIOBits();
            DeclareConstants();
        }
    } while (SweepNeeded);
    Db().SelectPage(0);
}

void TAVRDataTable::DeclareSRAM() { DeclareSection(SRAM, 4, &TAVRDataTable::ParseSRAM); }
void TAVRDataTable::DeclareWorkingRegisters() { DeclareSection(WorkingRegisters, 3, &TAVRDataTable::ParseWorkingRegister); }
void TAVRDataTable::DeclareEEPROM() { DeclareSection(EEPROM, 5, &TAVRDataTable::ParseEEPROM); }
void TAVRDataTable::DeclareIORegisters() { DeclareSection(IORegisters, 2, &TAVRDataTable::ParseIORegister); }
void TAVRDataTable::DeclareIOBits() { DeclareSection(IOBits, 2, &TAVRDataTable::ParseIOBit); }
void TAVRDataTable::DeclareConstants() { DeclareSection(Constants, 2, &TAVRDataTable::ParseConstant); }

void TAVRDataTable::DeclareSection(int section, int fieldsAfterName, TLineParser parse) {
    TPD* block = Block();
    if (!block || block->Sections.size() <= static_cast<size_t>(section)) return;
    DeclSection = section;
    block->StartSection(section);
    while (DeclEntry().LineIndex < DeclEntry().LineCount) {
        StartLine();
        LineWord = block->ReadLineWord();
        Scanner().SetLine(ReadField());
        if (SkipLine(fieldsAfterName)) continue;
        if (!(this->*parse)()) return;
        FinishLine();
    }
}

bool TAVRDataTable::SkipLine(int fieldsAfterName) {
    if (LineWord & kLineDisabled) {
        for (int i = 0; i < fieldsAfterName; ++i) ReadField();
        FinishLine();
        return true;
    }
    if (!IsBlankText(Scanner().Line())) return false;
    // A nameless line is a comment line: only its comment may hold text.
    for (int i = 0; i + 1 < fieldsAfterName; ++i)
        if (!IsBlankText(ReadField())) {
            DeclEntry().Fields = 1;
            throw ELineMessage(AlgMsg::kNameExpected);
        }
    ReadField();
    FinishLine();
    return true;
}

std::string TAVRDataTable::CheckedName() {
    model_.CheckNewName(Scanner(), false);
    return Scanner().GetName();
}

int TAVRDataTable::FormatSize(const std::string& field) {
    Scanner().SetLine(field);
    return Scanner().GetFormatSize();
}

void TAVRDataTable::RaiseAtField(int field, int index, const std::string& appended) {
    DeclEntry().Fields = field;
    throw EAVRMessage(index, appended);
}

void TAVRDataTable::RaiseAtScanner(int index, const std::string& appended) {
    EAVRMessage error(index, appended);
    error.SetColumn(Scanner().Position());
    throw error;
}

bool TAVRDataTable::ReadPlacement(TPlacement& place) {
    if (EvaluateField(ReadField())) {
        if (CheckUnresolved()) return false;
        // The first pass gives every value 0, so the layout is checked in the second.
        const int64_t address = FieldValue();
        if (Expression().CompilerPass() != 0 && (address < place.Lowest || address >= place.Limit))
            RaiseAtField(2, place.Message, AddressRangeText(address, place.Lowest, int64_t{place.Limit} - 1));
        place.NextFree = Clamp32(address);
    }
    place.Size = FormatSize(ReadField());
    place.Count = 1;
    if (EvaluateField(ReadField())) {
        if (CheckUnresolved()) return false;
        place.Count = FieldValue();
        if (place.Count < 0)
            RaiseAtField(4, place.Message, OutOfLimitText(place.NextFree + Span(place.Size, place.Count) - 1,
                                                          int64_t{place.Limit} - 1));
    }
    return true;
}

int64_t TAVRDataTable::Advance(const TPlacement& place) {
    const int64_t next = place.NextFree + Span(place.Size, place.Count);
    place.NextFree = Clamp32(next);
    if (next > place.Limit) RaiseAtField(2, place.Message, OutOfLimitText(next - 1, int64_t{place.Limit} - 1));
    return next;
}

bool TAVRDataTable::ParseSRAM() {
    const std::string name = CheckedName();
    TSRAM& sram = model_.SRAM;
    TPlacement place{sram.NextFree, sram.SRAMOrg, sram.SRAMSize, kSRAMAddress};
    if (!ReadPlacement(place)) return false;
    ReadField();
    sram.Declare({name, sram.NextFree, place.Size, Clamp32(place.Count)});
    Advance(place);
    return true;
}

bool TAVRDataTable::ParseWorkingRegister() {
    const std::string name = CheckedName();
    TWorkingRegisters& registers = model_.WorkingRegisters;
    int64_t first = registers.NextNumber;
    if (Scanner().SetLine(ReadField())) {
        if (!Scanner().GetNumber()) Scanner().RaiseLineMessage(AlgMsg::kCanNotDefineConstant);
        first = Scanner().Number();
    }
    const int size = FormatSize(ReadField());
    ReadField();
    // A register past the last points at the Index column; the parts' names come from
    // the name, so their errors point there.
    DeclEntry().Fields = 2;
    registers.Declare(name, first, size, [this](const std::string& part) {
        DeclEntry().Fields = 1;
        Scanner().SetLine(part);
        CheckedName();
    });
    return true;
}

bool TAVRDataTable::ParseEEPROM() {
    const std::string name = CheckedName();
    TEEPROM& eeprom = model_.EEPROM;
    const int32_t usable = eeprom.AvailableSize();
    TPlacement place{eeprom.NextFree, 0, usable, kEEPROMAddress};
    if (!ReadPlacement(place)) return false;
    const int32_t address = eeprom.NextFree;
    const std::string values = ReadField();
    if (Scanner().SetLine(values)) {
        // The values go straight into the image: the address must lie inside it first.
        if (address < 0 || address >= usable)
            RaiseAtField(2, kEEPROMAddress, AddressRangeText(address, 0, int64_t{usable} - 1));
        // The list leaves the last byte of the memory alone.
        const std::span<uint8_t> room(eeprom.Values.data() + address, static_cast<size_t>(usable - address - 1));
        EvaluateDataField(values, room, place.Size);
        if (CheckUnresolved()) return false;
        place.Count = std::max<int64_t>(place.Count, ByteCount() / place.Size);
    }
    ReadField();
    eeprom.Declare({name, address, place.Size, Clamp32(place.Count)});
    Advance(place);
    return true;
}

bool TAVRDataTable::ParseIORegister() {
    const std::string name = CheckedName();
    Scanner().SetLine(ReadField());
    if (!model_.FindIORegister(Scanner())) RaiseAtScanner(kIORegisterNameExpected);
    const TPortCurrent& port = model_.IORegisters.Current;
    ReadField();
    model_.AddIORegister({name, port.IOAddress, port.Kind});
    return true;
}

bool TAVRDataTable::ParseIOBit() {
    const std::string name = CheckedName();
    TXStr& scanner = Scanner();
    scanner.SetLine(ReadField());
    if (!model_.FindIORegister(scanner)) RaiseAtScanner(kIORegisterExpected);
    const int32_t io = model_.IORegisters.Current.IOAddress;
    scanner.SkipBlanks();
    if (scanner.Peek() != '.') RaiseAtScanner(kDotExpected);
    scanner.Advance();
    scanner.SkipBlanks();
    if (!Expression().Evaluate()) RaiseAtScanner(kBitIndexExpected);
    const int64_t bit = FieldValue();
    if (bit < 0 || bit > 7) RaiseAtScanner(kIndexIs, IndexRangeText(bit, "7 )"));
    ReadField();
    model_.AddIOBit({name, static_cast<int32_t>(bit), io, model_.IORegisterIndex(io)});
    return true;
}

bool TAVRDataTable::ParseConstant() {
    const std::string name = CheckedName();
    if (!EvaluateField(ReadField())) Scanner().RaiseLineMessage(AlgMsg::kValueExpected);
    if (CheckUnresolved()) return false;
    const int64_t value = FieldValue();
    ReadField();
    model_.Constants.push_back({name, static_cast<int32_t>(value)});
    return true;
}

} // namespace zk
