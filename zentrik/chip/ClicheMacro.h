#pragma once
#include "Cliche.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TWComponents;
class TXStr;

// The project's EEPROM write options and what the chip's EEPROM offers.
struct TEEMacroOptions {
    bool WaitEEWEBefore = false;      // wait for EEWE = 0 before a write, else after it
    bool LockGlobalInterrupt = false; // CLI ... SEI around the write strobe
    bool HasEEMWE = true;             // the chip's EEPROM has the master write enable bit
};

// One operand of a macro statement.
struct TMOp {
    int32_t Size = 0;       // bytes
    int32_t Kind = -1;      // row of Ti_MOp, -1 none
    int32_t Index = 0;      // into its operand list
    bool EEPROM = false;
    bool IO16 = false;      // a 16-bit I/O register, or one latched through TEMP: written high byte first
    int32_t Register = -1;  // register kinds: the number of the lowest byte
    bool AddressUnknown = false;  // a data address the first pass does not know yet
};

// Macro operations and macro conditions: a statement on operands of one to four bytes
// expands into ordinary statements, each translated by the translator. r16 and r17 carry
// operands that an instruction cannot take directly.
class TClicheMacro {
public:
    TClicheMacro(TCliche& cliche, TWComponents& chip, TXStr& scanner);

    void SetOptions(const TEEMacroOptions& options) { options_ = options; }

    // A field with the macro form. An empty statement raises EAbort.
    void CompileMacroOperation(std::string_view text);
    // A condition with the macro form; branches to the translator's target address.
    void CompileMacroCondition(std::string_view text, bool longBranch);

    // Template with the byte index and the operands at OperandIndex filled in.
    std::string ExpandTemplate(std::string_view pattern, int byteIndex, int operandIndex) const;
    // One byte of an EEPROM operand read into, or written from, register Register; a
    // pointer form then moves its pointer unless MovePointer is false.
    void ExpandEEPROMTransfer(const TMOp& op, int byteIndex, bool read, int registerNumber, bool movePointer = true);

private:
    void Prepare(std::string_view text);
    void Normalise();
    bool ReadOperand(std::size_t& position, TMOp& op);
    void Split();
    void ClassifyOperation();
    void ClassifyCondition();
    void CheckOrder(const TMOp& op) const;
    void CheckPointers() const;
    std::vector<int> ByteOrder(int count) const;

    void CompileTransfer();
    void CompileOperation();
    void CompileRelation(bool longBranch);
    void CompileDecrementLoop(bool longBranch);

    std::string Piece(const TMOp& op, int templateColumn, int byteIndex) const;
    void ReadInto(const TMOp& op, int templateColumn, int byteIndex, int registerNumber);
    void WriteFrom(const TMOp& op, int byteIndex, int registerNumber);
    void Statement(const std::string& text, TMnemonicTable table = TMnemonicTable::Operations);
    void BranchTo(std::string_view relation, int32_t target);
    void JumpToTarget();
    int32_t Reserve();
    void FillReserved(const std::vector<int32_t>& words, std::string_view relation, int32_t target);
    void WaitForWrite();
    std::string IOName(std::string_view name) const;
    std::string BitName(std::string_view name) const;

    [[noreturn]] void Raise(int index) const;
    [[noreturn]] void RaiseLine(int index) const;

    TCliche& cliche_;
    TWComponents& chip_;
    TXStr& scanner_;
    TEEMacroOptions options_;

    // The working area of the statement.
    std::string text_;
    std::string signature_;
    TClicheOperands operands_;
    std::size_t nextRegister_ = 0, nextPort_ = 0, nextConstant_ = 0, nextVariable_ = 0, nextEEPROM_ = 0,
                nextFormat_ = 0;
    TMOp first_, second_;
    std::string prefix_, infix_;
    int32_t code_ = -1;
    int32_t smallerSize_ = 0;
    bool highFirst_ = false;
    bool relation_ = false;     // a macro condition: codes are relations
};

} // namespace zk
