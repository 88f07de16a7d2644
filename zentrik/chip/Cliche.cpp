#include "Cliche.h"

#include "WComponents.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zk {

namespace {

using namespace MnemonicFlag;
using namespace AVRMsg;

constexpr std::size_t kMaxOperands = 2;
constexpr int32_t kNoTarget = -1;

template <class E>
[[noreturn]] void Throw(TXStr& scanner, int column, E error) {
    scanner.SetPosition(column);
    error.SetColumn(column);
    throw error;
}

// Two's-complement negation without signed overflow.
int64_t Negated(int64_t k) { return static_cast<int64_t>(0 - static_cast<uint64_t>(k)); }

std::string Decimal(int64_t value) { return std::to_string(value); }

} // namespace

TCliche::TCliche(TWComponents& chip, const TMnemonics& mnemonics, TXStr& scanner, TExpression& expression)
    : chip_(chip), mnemonics_(mnemonics), scanner_(scanner), expression_(expression) {}

bool TCliche::SecondPass() const { return expression_.CompilerPass() != 0; }

void TCliche::Clear() {
    ClearOperands();
    targetAddress_ = kNoTarget;
}

// The lists keep their room: every statement fills them again.
void TCliche::ClearOperands() {
    signature_.clear();
    operands_.Registers.clear();
    operands_.Ports.clear();
    operands_.Constants.clear();
    operands_.Variables.clear();
    operands_.EEPROMVariables.clear();
    operands_.Formats.clear();
    bitIndex_ = -1;
}

void TCliche::Raise(int column, int index, const std::string& appended) const {
    Throw(scanner_, column, EAVRMessage(index, appended));
}

// ---------------------------------------------------------------- classification

void TCliche::ParseOperands(std::string_view text) {
    ClearOperands();
    scanner_.SetLine(text);
    while (!scanner_.AtEnd())
        if (!MatchOperand()) CopyCharacters();
}

// Reserved words, registers, variables, ports and bits are names; a constant, a bit
// index or a format may start with other characters too. The first character rules
// out the recognisers that cannot match, so each is asked only where it might.
bool TCliche::MatchOperand() {
    const char c = scanner_.Peek();
    if (IsNameChar(c))
        return (IsNameStartChar(c) && MatchReservedWord()) || MatchConstant() || MatchRegister() ||
               MatchSRAMVariable() || MatchEEPROMVariable() || MatchIORegister() || MatchIOBit();
    switch (c) {
    case '.': return MatchBitIndex();
    case ':': return MatchFormat();
    default: return expression_.CanStart() && MatchConstant();
    }
}

bool TCliche::MatchReservedWord() {
    const int start = scanner_.Position();
    if (!TWComponents::IsReservedWord(scanner_)) return false;
    signature_ += scanner_.Line().substr(start, scanner_.Position() - start);
    return true;
}

bool TCliche::MatchConstant() {
    const int start = scanner_.Position();
    if (!expression_.Evaluate()) return false;
    if (operands_.Constants.size() == kMaxOperands) Raise(start, kTooManyImmediateValues);
    operands_.Constants.push_back({expression_.Value(), start});
    signature_ += '#';
    return true;
}

bool TCliche::MatchRegister() {
    const int start = scanner_.Position();
    if (!chip_.ParseRegisterNumber(scanner_) && !chip_.FindRegisterName(scanner_)) return false;
    if (operands_.Registers.size() == kMaxOperands) Raise(start, kTooManyRegisters);
    const TRegisterCurrent& found = chip_.WorkingRegisters.Current;
    operands_.Registers.push_back({found.Number, static_cast<uint8_t>(found.Size), start,
                                   static_cast<int32_t>(signature_.size())});
    signature_ += 'R';
    return true;
}

void TCliche::AddVariable(const TClicheVariable& variable) {
    if (operands_.Variables.size() == kMaxOperands) Raise(variable.Column, kTooManySRAMVariables);
    operands_.Variables.push_back(variable);
    signature_ += "VAR";
}

bool TCliche::MatchSRAMVariable() {
    const int start = scanner_.Position();
    const int32_t index = chip_.FindSRAMVariable(scanner_);
    if (index < 0) return false;
    const TVariableRecord& record = chip_.SRAM.Names[static_cast<std::size_t>(index)];
    AddVariable({record.Address, static_cast<uint8_t>(record.Size), false, start});
    return true;
}

bool TCliche::MatchEEPROMVariable() {
    const int start = scanner_.Position();
    const int32_t index = chip_.FindEEPROMVariable(scanner_);
    if (index < 0) return false;
    if (operands_.EEPROMVariables.size() == kMaxOperands) Raise(start, kTooManyEEPROMVariables);
    const TVariableRecord& record = chip_.EEPROM.Names[static_cast<std::size_t>(index)];
    operands_.EEPROMVariables.push_back({record.Address, static_cast<uint8_t>(record.Size), false, start});
    signature_ += "EEVAR";
    return true;
}

bool TCliche::MatchIORegister() {
    const int start = scanner_.Position();
    if (!chip_.FindIORegister(scanner_)) return false;
    const TPortCurrent& found = chip_.IORegisters.Current;
    const auto size = static_cast<uint8_t>(found.Kind == 2 ? 2 : 1);
    // IN, OUT, SBI and their kin reach the first 64; above that a register is memory.
    if (found.IOAddress >= 64) {
        AddVariable({found.IOAddress + chip_.IORegisters.PortsOrg, size, true, start});
        return true;
    }
    if (operands_.Ports.size() == kMaxOperands) Raise(start, kTooManyPorts);
    operands_.Ports.push_back({found.IOAddress, size, false, start});
    signature_ += 'P';
    return true;
}

bool TCliche::MatchIOBit() {
    const int start = scanner_.Position();
    const int32_t index = chip_.FindIOBitName(scanner_);
    if (index < 0) return false;
    const TIOBitRecord& bit = chip_.IOBits[static_cast<std::size_t>(index)];
    if (operands_.Ports.size() == kMaxOperands) Raise(start, kTooManyPorts);
    operands_.Ports.push_back({bit.IOAddress, 1, true, start});
    SetBitIndex(bit.Bit, start);
    signature_ += "P.";
    return true;
}

void TCliche::SetBitIndex(int32_t bit, int column) {
    if (bitIndex_ >= 0) Raise(column, kTooManyBitIndexes);
    bitIndex_ = bit;
}

bool TCliche::MatchBitIndex() {
    if (scanner_.Peek() != '.') return false;
    const int start = scanner_.Position();
    scanner_.Advance();
    const int valueStart = scanner_.Position();
    if (!expression_.Evaluate()) {
        scanner_.SetPosition(start);
        return false;
    }
    const int64_t bit = expression_.Value();
    if (bit < 0 || bit > 7) Raise(valueStart, kBitIndexRange);
    SetBitIndex(static_cast<int32_t>(bit), start);
    signature_ += '.';
    return true;
}

bool TCliche::MatchFormat() {
    if (scanner_.Peek() != ':') return false;
    const int start = scanner_.Position();
    scanner_.Advance();
    if (!scanner_.SkipBlanks() || !scanner_.MatchFormat())
        Throw(scanner_, scanner_.Position(), ELineMessage(AlgMsg::kFormatExpected));
    if (operands_.Formats.size() == kMaxOperands) Throw(scanner_, start, ELineMessage(AlgMsg::kTooManyFormats));
    operands_.Formats.push_back(scanner_.FormatSize());
    signature_ += 'F';
    return true;
}

// Punctuation and unknown words go into the signature as written, a word whole.
void TCliche::CopyCharacters() {
    char c = 0;
    do {
        c = scanner_.Peek();
        // A lone class letter would read as an operand class in the signature.
        if ((c == 'R' || c == 'r' || c == 'P' || c == 'p') && !IsNameChar(scanner_.Peek(-1)) &&
            !IsNameChar(scanner_.Peek(1)))
            Raise(scanner_.Position(), kUndeclaredName, std::string(" \"") + c + "\"");
        if (!IsBlankChar(c)) signature_ += c;
        scanner_.Advance();
    } while (IsNameChar(c) && IsNameChar(scanner_.Peek()));
}

// ---------------------------------------------------------------- translation

bool TCliche::Emit(std::string_view text, TMnemonicTable table) {
    ParseOperands(text);
    const TChipMnemonic* row = mnemonics_.Find(table, signature_);
    return row && Encode(*row);
}

bool TCliche::IsJumpOrReturn() const {
    for (std::string_view s : {"RET", "RJMP", "RETI", "JMP#", "JMP"})
        if (EqualNoCase(signature_, s)) return true;
    return false;
}

int32_t TCliche::TargetOrRefuse() const {
    if (targetAddress_ == kNoTarget) Raise(0, kVectorWithoutAddress);
    return targetAddress_;
}

void TCliche::WriteWords(uint16_t first, const int32_t* second) {
    chip_.Pgm.CheckSpace(second ? 2 : 1);
    chip_.Pgm.AddWord(first, elementRef_);
    if (second) chip_.Pgm.AddWord(static_cast<uint16_t>(*second), elementRef_);
}

bool TCliche::Encode(const TChipMnemonic& row) {
    const uint32_t f = row.Flags;
    uint32_t w = row.Template;
    // Classification keeps at most two registers.
    std::array<TClicheRegister, kMaxOperands> regs;
    std::size_t registers = std::min(operands_.Registers.size(), kMaxOperands);
    std::copy_n(operands_.Registers.begin(), registers, regs.begin());
    const bool secondPass = SecondPass();

    // The constant, or the object's target when the statement writes none.
    bool kIsTarget = operands_.Constants.empty();
    int64_t k = kIsTarget ? int64_t{targetAddress_} : operands_.Constants.front().Value;
    const int kColumn = kIsTarget ? 0 : operands_.Constants.front().Column;

    if ((f & SwapRegisters) && registers == 2) std::swap(regs[0], regs[1]);

    if (registers == 2 && (f & (UpperRegisters | MiddleRegisters | RegisterPairs))) {
        const int32_t r1 = regs[0].Number, r2 = regs[1].Number;
        if (f & UpperRegisters) {
            for (const TClicheRegister& r : regs)
                if (r.Number < 16) Raise(r.Column, kRegister16To31Only);
            w ^= ((r1 & 15) << 4) | (r2 & 15);
        } else if (f & MiddleRegisters) {
            for (const TClicheRegister& r : regs)
                if (r.Number < 16 || r.Number > 23) Raise(r.Column, kRegister16To23Only);
            w ^= ((r1 & 7) << 4) | (r2 & 7);
        } else {
            for (const TClicheRegister& r : regs)
                if (r.Number % 2 != 0) Raise(r.Column, kEvenRegisterOnly);
            w ^= ((r1 / 2) << 4) | (r2 / 2);
        }
        WriteWords(static_cast<uint16_t>(w), nullptr);
        return true;
    }

    if ((f & SameRegister) && registers == 1) {
        regs[1] = regs[0];
        registers = 2;
    }
    if (registers == 1 && (f & Immediate8)) {
        if (regs[0].Number < 16) return false;
        regs[0].Number %= 16;
    }

    if (registers > 0) w ^= static_cast<uint32_t>(regs[0].Number) << 4;
    if (registers == 2) w ^= (regs[1].Number & 15) + ((regs[1].Number & 16) << 5);

    if (f & Immediate8) {
        if (f & Complement) k = Negated(k) - 1;
        if (f & Negate) k = Negated(k);
        const uint32_t byte = static_cast<uint32_t>(k) & 0xFF; // 300->r16 loads 44, -1 loads 255
        w ^= (byte & 15) + ((byte & 0xF0) << 4);
    }

    if (f & Displacement) {
        if (k < 0 || k > 63) Raise(kColumn, kConstantIs, Decimal(k) + AVRText(kAtMost63));
        const uint32_t q = static_cast<uint32_t>(k);
        w ^= (q & 7) + ((q & 0x18) << 7) + ((q & 0x20) << 8);
    }

    if (f & Immediate6) {
        if (k < -63 || k > 63) Raise(kColumn, kConstantIs, Decimal(k) + AVRText(kAtMost63));
        if (k < 0) {
            w ^= 0x100; // SBIW
            k = -k;
        }
        const uint32_t value = static_cast<uint32_t>(k);
        w ^= (value & 15) + ((value & 0x30) << 2);
    }

    if (!operands_.Ports.empty()) {
        const TClichePort& port = operands_.Ports.front();
        const uint32_t a = static_cast<uint32_t>(port.IOAddress);
        if (bitIndex_ < 0) {
            w ^= (a & 15) + ((a & 0x30) << 5);
        } else {
            if (a > 31) Raise(port.Column, kPortIndexIs, Decimal(a) + AVRText(kAtMost31Here));
            w ^= (a & 31) << 3;
        }
    }

    if (f & (SelectBit9 | SelectBit10 | SelectBit7)) {
        if (k != 0 && k != 1) Raise(kColumn, kConstantIs, Decimal(k) + AVRText(kZeroOrOne));
        const int shift = (f & SelectBit9) ? 9 : (f & SelectBit10) ? 10 : 7;
        w ^= static_cast<uint32_t>(k) << shift;
        k = targetAddress_; // a flag branch such as C=1 goes to the target
        kIsTarget = true;
    }

    if (bitIndex_ >= 0) w ^= static_cast<uint32_t>(bitIndex_);

    // A label's origin may lie past the program memory; nothing may jump there.
    const auto checkTarget = [&](int column) {
        const int32_t last = chip_.Pgm.ProgramSize - 1;
        if (k < 0 || k > last)
            Raise(column, kProgramAddress, AddressRangeText(k, 0, last));
    };
    if (f & LongJump) {
        checkTarget(kColumn);
        const uint32_t h = static_cast<uint32_t>(k / 65536);
        w ^= (h & 1) + ((h & 0x3E) << 3);
    }

    if (f & (Relative | Branch)) {
        if (kIsTarget) TargetOrRefuse();
        if (secondPass) {
            const int64_t d = k - chip_.Pgm.PC - 1;
            if (f & Relative) {
                if (d < -2048 || d > 2047) Raise(kColumn, kVectorTooLong);
                w ^= static_cast<uint32_t>(d) & 0xFFF;
            } else {
                if (d < -64 || d > 63) Raise(0, kVectorTooLong);
                w ^= (static_cast<uint32_t>(d) & 0x7F) << 3;
            }
            checkTarget(kIsTarget ? 0 : kColumn);
        }
    }

    int32_t second = 0;
    const bool twoWords = (f & (DataAddress | LongJump)) != 0;
    if (f & DataAddress) {
        const bool fromVariable = !operands_.Variables.empty();
        const int64_t address = fromVariable ? int64_t{operands_.Variables.front().Address} : k;
        const int32_t last = chip_.SRAM.SRAMSize - 1;
        if (address < 0 || address > last)
            Raise(fromVariable ? operands_.Variables.front().Column : kColumn, kSRAMAddress,
                  AddressRangeText(address, 0, last));
        second = static_cast<int32_t>(address);
    }
    if (f & LongJump) second = static_cast<int32_t>(k % 65536);

    WriteWords(static_cast<uint16_t>(w), twoWords ? &second : nullptr);
    return true;
}

} // namespace zk
