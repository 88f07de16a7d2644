#pragma once
#include "Mnemonics.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TExpression;
class TWComponents;
class TXStr;

// Operands of the statement being translated, in statement order. Columns are scanner
// positions in the line.
struct TClicheRegister {
    int32_t Number = -1;
    uint8_t Size = 1;           // 1, 2 for a pair, or a named register's declared size
    int32_t Column = -1;
    int32_t SignaturePos = -1;  // where its "R" stands in the signature
};

struct TClichePort {
    int32_t IOAddress = 0;
    uint8_t Size = 1;           // 2 for a 16-bit I/O register
    bool IsBit = false;         // named by an I/O bit
    int32_t Column = -1;
};

struct TClicheConstant {
    int64_t Value = 0;
    int32_t Column = -1;
};

struct TClicheVariable {
    int32_t Address = 0;        // data address, or EEPROM address for EEPROM variables
    uint8_t Size = 1;
    bool IsIORegister = false;  // a memory-mapped I/O register (I/O address 64 or more)
    int32_t Column = -1;
};

// A statement's operands, each class in statement order.
struct TClicheOperands {
    std::vector<TClicheRegister> Registers;
    std::vector<TClichePort> Ports;
    std::vector<TClicheConstant> Constants;
    std::vector<TClicheVariable> Variables;
    std::vector<TClicheVariable> EEPROMVariables;   // addresses are EEPROM addresses
    std::vector<int32_t> Formats;
};

// The statement translator: classifies one statement's operands into a signature
// ("r16->PORTB" gives "R->P"), finds the first row of a chip table with that signature
// and encodes it into one or two program words at the program counter.
class TCliche {
public:
    TCliche(TWComponents& chip, const TMnemonics& mnemonics, TXStr& scanner, TExpression& expression);

    // The start of an object: no operands and no jump target. Every statement clears its
    // operands itself but keeps the target, so an object's statements share it.
    void Clear();

    // Program word address of the object's jump or branch target, -1 for none. A
    // statement that needs a target and has none is refused with "Vector without address".
    void SetTargetAddress(int32_t address) { targetAddress_ = address; }
    int32_t TargetAddress() const { return targetAddress_; }
    // The first pass gives every constant 0: an address is known in the second pass only.
    bool SecondPass() const;

    // The algorithm object being compiled; stored with every word.
    void SetElementRef(int32_t ref) { elementRef_ = ref; }

    // Classifies Text into the operand lists and the signature; raises on too many
    // operands of a class, a bad bit index or format, or a lone "R"/"P".
    void ParseOperands(std::string_view text);

    // Translates Text with the first row of Table whose signature equals the statement's
    // without regard to case. False (nothing written) when no row has the signature or
    // the row does not fit the operands; raises on operands out of range.
    bool Emit(std::string_view text, TMnemonicTable table = TMnemonicTable::Operations);

    // Writes Row's instruction for the parsed operands; false when the row does not
    // apply (an 8-bit immediate row with a register below r16).
    bool Encode(const TChipMnemonic& row);

    // The last statement does not fall through: RET, RETI, RJMP, JMP or JMP#.
    bool IsJumpOrReturn() const;

    const std::string& Signature() const { return signature_; }
    const TClicheOperands& Operands() const { return operands_; }
    int32_t BitIndex() const { return bitIndex_; }

private:
    void ClearOperands();
    bool MatchOperand();
    bool MatchReservedWord();
    bool MatchConstant();
    bool MatchRegister();
    bool MatchSRAMVariable();
    bool MatchEEPROMVariable();
    bool MatchIORegister();
    bool MatchIOBit();
    bool MatchBitIndex();
    bool MatchFormat();
    void CopyCharacters();
    void AddVariable(const TClicheVariable& variable);
    void SetBitIndex(int32_t bit, int column);
    int32_t TargetOrRefuse() const;
    void WriteWords(uint16_t first, const int32_t* second);

    [[noreturn]] void Raise(int column, int index, const std::string& appended = {}) const;

    TWComponents& chip_;
    const TMnemonics& mnemonics_;
    TXStr& scanner_;
    TExpression& expression_;

    int32_t targetAddress_ = -1;
    int32_t elementRef_ = -1;
    std::string signature_;
    TClicheOperands operands_;
    int32_t bitIndex_ = -1;
};

} // namespace zk
