#pragma once
#include "zentrik/workspace/DataTable.h"

#include <cstdint>

namespace zk {

class TWComponents;

// The AVR family's data table: SRAM variables, working-register aliases, EEPROM variables
// with initial values, I/O register and I/O bit aliases and constants, declared into the
// chip model page by page before each compiler pass.
class TAVRDataTable : public TDataTable {
public:
    enum TSectionIndex { SRAM, WorkingRegisters, EEPROM, IORegisters, IOBits, Constants };

    TAVRDataTable(TDB& db, TXStr& scanner, TExpression& expression, TWComponents& model, TLineClipboard& clipboard);

    // Declares every listed page, sweeping again while a value waited for a later name.
    // On an error the failing page stays current and its declaration record points at
    // the section, line and field.
    void DeclareAll();

    void DeclareSRAM();
    void DeclareWorkingRegisters();
    void DeclareEEPROM();
    void DeclareIORegisters();
    void DeclareIOBits();
    void DeclareConstants();

    // With the line word read and the name given to the scanner: true when the line is
    // disabled or nameless (it is then read to its end); FieldsAfterName counts the comment.
    bool SkipLine(int fieldsAfterName);

private:
    // Parses the line after its name; false when it waits for the next sweep.
    using TLineParser = bool (TAVRDataTable::*)();
    void DeclareSection(int section, int fieldsAfterName, TLineParser parse);
    std::string CheckedName();
    int FormatSize(const std::string& field);
    // Where a variable goes: the running address of its memory (a given address
    // replaces it), the addresses it may take and the message for any other.
    struct TPlacement {
        int32_t& NextFree;
        int32_t Lowest;
        int32_t Limit;
        int Message;
        int Size = 1;
        int64_t Count = 1;
    };
    // A variable's Address, Format and Count fields. An address outside the memory or
    // a negative count raises Message at its cell; false when the line waits for the
    // next sweep.
    bool ReadPlacement(TPlacement& place);
    // Moves NextFree past the variable and returns it; beyond Limit raises Message with
    // the last address at the Address column.
    int64_t Advance(const TPlacement& place);
    void SelectPage(TPg* page);
    // Points the error at column Field (1-based) of the line.
    [[noreturn]] void RaiseAtField(int field, int index, const std::string& appended);
    [[noreturn]] void RaiseAtScanner(int index, const std::string& appended = {});

    bool ParseSRAM();
    bool ParseWorkingRegister();
    bool ParseEEPROM();
    bool ParseIORegister();
    bool ParseIOBit();
    bool ParseConstant();

    TWComponents& model_;
};

} // namespace zk
