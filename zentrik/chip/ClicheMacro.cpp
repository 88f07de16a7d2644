#include "ClicheMacro.h"

#include "Abort.h"
#include "WComponents.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"
#include "zentrik/workspace/XStr.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zk {

namespace {

using namespace AVRMsg;

constexpr uint32_t kUpward = 0x1;
constexpr uint32_t kDownward = 0x100;

// Operand kinds: single access, read of a read-modify-write, write back, order flags.
struct TMOpRow {
    const char* Templates[3];
    uint32_t Order;
};

enum : int { kSingle = 0, kRead = 1, kWriteBack = 2 };

constexpr std::array<TMOpRow, 28> Ti_MOp{{
    {{"R", "R", "R"}, kUpward | kDownward},
    {{"R", "R", "R"}, kUpward | kDownward},
    {{"#i", "#i", "#i"}, kUpward | kDownward},
    {{"VAR", "VAR", "VAR"}, kUpward | kDownward},
    {{"[#+i]", "[#+i]", "[#+i]"}, kUpward | kDownward},
    {{"[X]", "[X]", "[X]"}, 0},
    {{"[--X]", "[--X]", "[X]"}, kDownward},
    {{"[X++]", "[X]", "[X++]"}, kUpward},
    {{"[Y+i]", "[Y+i]", "[Y+i]"}, kUpward | kDownward},
    {{"[--Y]", "[--Y]", "[Y]"}, kDownward},
    {{"[Y++]", "[Y]", "[Y++]"}, kUpward},
    {{"[Y+#+i]", "[Y+#+i]", "[Y+#+i]"}, kUpward | kDownward},
    {{"[Z+i]", "[Z+i]", "[Z+i]"}, kUpward | kDownward},
    {{"[--Z]", "[--Z]", "[Z]"}, kDownward},
    {{"[Z++]", "[Z]", "[Z++]"}, kUpward},
    {{"[Z+#+i]", "[Z+#+i]", "[Z+#+i]"}, kUpward | kDownward},
    {{"P", "P", "P"}, kUpward | kDownward},
    {{"", "", ""}, 0},
    {{"", "", ""}, 0},
    {{"", "", ""}, 0},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
    {{"", "", ""}, kUpward},
}};

enum : int {
    kLowRegister = 0,
    kHighRegister = 1,
    kConstant = 2,
    kVariable = 3,
    kDataAddress = 4,
    kPort = 16,
    kEEVariable = 20,
    kEEConstant = 21,
    kEEPointerFirst = 22,
    kEEPointerLast = 27,
};

// Operations: A receives the result, B is the second operand; the later-byte form goes
// on from the byte before it, through the carry where the code carries.
struct TMActRow {
    const char* First;
    const char* Later;
    bool Carries;
};

#define PM "\xB1"
constexpr std::array<TMActRow, 19> T_MAct{{
    {"", "", false},  // 0: transfer, expanded by itself
    {"A+B", "A+B+", true},
    {"A-B", "A-B-", true},
    {"A-B", "A-B-", true},
    {"A&B", "A&B", false},
    {"A!B", "A!B", false},
    {"A^B", "A^B", false},
    {"", "", false},
    {"", "", false},
    {"", "", false},
    {"A", "A", false},
    {"A-255", "A-255-", true},
    {"A-1", "A-0-", true},
    {"-A-", "-A-", false},
    {"A>>", ">A>>", true},
    {">A>>", ">A>>", true},
    {PM "A>>", ">A>>", true},
    {"<<A", "<<A<", true},
    {"<<A<", "<<A<", true},
}};

const char* const kRelations[] = {"=", "-=", "<", ">=", PM "<", PM ">="};
const char* const kInverse[] = {"-=", "=", ">=", "<", PM ">=", PM "<"};
#undef PM

constexpr int kEqual = 0, kNotEqual = 1, kDecrementLoop = 6;

bool IsRegisterKind(int kind) { return kind == kLowRegister || kind == kHighRegister; }
bool IsEEPROMKind(int kind) { return kind >= kEEVariable && kind <= kEEPointerLast; }
// EEPROM forms whose address passes through r17.
bool IsDirectEEPROMKind(int kind) { return kind == kEEVariable || kind == kEEConstant; }
bool IsMemoryKind(int kind) { return (kind >= kVariable && kind <= kPort) || IsEEPROMKind(kind); }
// Forms whose size follows the other operand unless a format says otherwise.
bool IsIndirectKind(int kind) { return (kind >= 4 && kind <= 15) || kind == kEEConstant || kind > kEEConstant; }

std::string Decimal(int64_t value) { return std::to_string(value); }
std::string Reg(int number) { return "r" + std::to_string(number); }

// Puts the operand pieces into an operation form.
std::string Fill(std::string_view form, const std::string& a, const std::string& b) {
    std::string text;
    for (char c : form) {
        if (c == 'A') text += a;
        else if (c == 'B') text += b;
        else text += c;
    }
    return text;
}

struct TBracketForm {
    const char* Form;
    int Kind;
};

constexpr TBracketForm kBracketForms[] = {
    {"[#]", 4},     {"[X]", 5},    {"[--X]", 6},  {"[X++]", 7},  {"[Y]", 8},   {"[--Y]", 9},
    {"[Y++]", 10},  {"[Y#]", 11},  {"[Z]", 12},   {"[--Z]", 13}, {"[Z++]", 14}, {"[Z#]", 15},
    {"EE[#]", 21},  {"EE[X]", 22}, {"EE[X++]", 23}, {"EE[Y]", 24}, {"EE[Y++]", 25}, {"EE[Z]", 26},
    {"EE[Z++]", 27},
};

// The pointer pair (26, 28, 30) a form goes through, -1 for none.
int PointerOf(int kind) {
    if (kind >= kEEPointerFirst && kind <= kEEPointerLast) return 26 + 2 * ((kind - kEEPointerFirst) / 2);
    if (kind >= 5 && kind <= 7) return 26;
    if (kind >= 8 && kind <= 11) return 28;
    if (kind >= 12 && kind <= 15) return 30;
    return -1;
}

// Forms that move their pointer: pre-decrement, post-increment and the EEPROM pointers.
bool MovesPointer(int kind) {
    return kind == 6 || kind == 7 || kind == 9 || kind == 10 || kind == 13 || kind == 14 ||
           (kind >= kEEPointerFirst && kind <= kEEPointerLast);
}

bool HasConstant(int kind) { return kind == kConstant || kind == 4 || kind == 11 || kind == 15 || kind == kEEConstant; }

// A register operand with register Number among its bytes from byte From on.
bool Holds(const TMOp& op, int number, int from = 0) {
    return IsRegisterKind(op.Kind) && number >= op.Register + from && number < op.Register + op.Size;
}

} // namespace

TClicheMacro::TClicheMacro(TCliche& cliche, TWComponents& chip, TXStr& scanner)
    : cliche_(cliche), chip_(chip), scanner_(scanner) {}

void TClicheMacro::Raise(int index) const {
    scanner_.SetLine(text_);
    scanner_.SetPosition(0);
    EAVRMessage error(index);
    error.SetColumn(0);
    throw error;
}

void TClicheMacro::RaiseLine(int index) const {
    scanner_.SetLine(text_);
    scanner_.SetPosition(0);
    ELineMessage error(index);
    error.SetColumn(0);
    throw error;
}

// ---------------------------------------------------------------- reading the statement

void TClicheMacro::Prepare(std::string_view text) {
    text_ = std::string(text);
    cliche_.ParseOperands(text_);
    signature_ = cliche_.Signature();
    if (signature_.empty())
        throw EAbort();
    operands_ = cliche_.Operands();
    nextRegister_ = nextPort_ = nextConstant_ = nextVariable_ = nextEEPROM_ = nextFormat_ = 0;

    first_ = second_ = TMOp{};
    prefix_.clear();
    infix_.clear();
    code_ = -1;
    highFirst_ = false;
    relation_ = false;
    Normalise();
    Split();
}

// W, X, Y and Z outside brackets are the register pairs r24, r26, r28 and r30.
void TClicheMacro::Normalise() {
    for (std::size_t i = 0; i < signature_.size(); ++i) {
        const char c = UpCaseChar(signature_[i]);
        const char* pair = std::strchr("WXYZ", c);
        if (c == 0 || !pair || (i > 0 && signature_[i - 1] == '[') ||
            (i + 1 < signature_.size() && signature_[i + 1] == ']'))
            continue;
        if (operands_.Registers.size() == 2)
            Raise(kTooManyRegisters);
        signature_[i] = 'R';
        operands_.Registers.push_back({24 + 2 * static_cast<int32_t>(pair - "WXYZ"), 2, -1, static_cast<int32_t>(i)});
    }
    std::stable_sort(operands_.Registers.begin(), operands_.Registers.end(),
                     [](const TClicheRegister& a, const TClicheRegister& b) { return a.SignaturePos < b.SignaturePos; });
}

bool TClicheMacro::ReadOperand(std::size_t& position, TMOp& op) {
    std::string upper = signature_.substr(position);
    for (char& c : upper) c = UpCaseChar(c);
    auto starts = [&](std::string_view s) { return upper.compare(0, s.size(), s) == 0; };

    TMOp found;
    std::size_t length = 0;
    int64_t address = -1;   // data address of an I/O or memory operand known here
    if (starts("EEVAR")) {
        if (nextEEPROM_ >= operands_.EEPROMVariables.size()) return false;
        found.Kind = kEEVariable;
        found.Index = static_cast<int32_t>(nextEEPROM_++);
        found.Size = operands_.EEPROMVariables[static_cast<std::size_t>(found.Index)].Size;
        length = 5;
    } else if (starts("VAR")) {
        if (nextVariable_ >= operands_.Variables.size()) return false;
        found.Kind = kVariable;
        found.Index = static_cast<int32_t>(nextVariable_++);
        const TClicheVariable& v = operands_.Variables[static_cast<std::size_t>(found.Index)];
        found.Size = v.Size;
        found.IO16 = v.IsIORegister && v.Size == 2;
        if (v.IsIORegister) address = v.Address;
        length = 3;
    } else if (starts("[") || starts("EE[")) {
        const std::size_t close = upper.find(']');
        if (close == std::string::npos) return false;
        const std::string form = upper.substr(0, close + 1);
        const auto row = std::find_if(std::begin(kBracketForms), std::end(kBracketForms),
                                      [&](const TBracketForm& f) { return form == f.Form; });
        if (row == std::end(kBracketForms)) return false;
        found.Kind = row->Kind;
        if (HasConstant(found.Kind)) {
            if (nextConstant_ >= operands_.Constants.size()) return false;
            found.Index = static_cast<int32_t>(nextConstant_++);
            if (found.Kind == kDataAddress) {
                address = operands_.Constants[static_cast<std::size_t>(found.Index)].Value;
                found.AddressUnknown = !cliche_.SecondPass();
            }
        }
        length = form.size();
    } else if (starts("R")) {
        if (nextRegister_ >= operands_.Registers.size()) return false;
        const TClicheRegister& r = operands_.Registers[nextRegister_];
        found.Index = static_cast<int32_t>(nextRegister_++);
        found.Kind = r.Number < 16 ? kLowRegister : kHighRegister;
        found.Size = r.Size;
        found.Register = r.Number;
        length = 1;
    } else if (starts("#")) {
        if (nextConstant_ >= operands_.Constants.size()) return false;
        found.Kind = kConstant;
        found.Index = static_cast<int32_t>(nextConstant_++);
        found.Size = 1;
        length = 1;
    } else if (starts("P")) {
        if (nextPort_ >= operands_.Ports.size()) return false;
        found.Kind = kPort;
        found.Index = static_cast<int32_t>(nextPort_++);
        const TClichePort& port = operands_.Ports[static_cast<std::size_t>(found.Index)];
        found.Size = port.Size;
        found.IO16 = found.Size == 2;
        address = int64_t{port.IOAddress} + chip_.IORegisters.PortsOrg;
        length = 1;
    } else {
        return false;
    }
    found.EEPROM = IsEEPROMKind(found.Kind);
    position += length;
    if (position < signature_.size() && UpCaseChar(signature_[position]) == 'F' &&
        nextFormat_ < operands_.Formats.size()) {
        found.Size = operands_.Formats[nextFormat_++];
        ++position;
    }
    // A register latched through TEMP is one 16-bit register, however it is named.
    if (address >= 0 && found.Size >= 2)
        found.IO16 = found.IO16 || std::any_of(chip_.IORegisters.Latched.begin(), chip_.IORegisters.Latched.end(),
                                               [&](int32_t low) { return low >= address && low + 1 < address + found.Size; });
    op = found;
    return true;
}

void TClicheMacro::Split() {
    std::size_t p = 0;
    while (p < signature_.size() && !ReadOperand(p, first_))
        prefix_ += signature_[p++];
    while (p < signature_.size() && !ReadOperand(p, second_))
        infix_ += signature_[p++];
    if (p < signature_.size())
        Raise(kUnknownMacroOperation);

    // A pointer or address form without a format is as wide as the other operand.
    auto fit = [](TMOp& op, const TMOp& other) {
        if (op.Kind >= 0 && op.Size == 0)
            op.Size = IsIndirectKind(op.Kind) && other.Kind >= 0 && other.Size > 0 ? other.Size : 1;
    };
    fit(first_, second_);
    fit(second_, first_);
    if (second_.Kind < 0 || second_.Kind == kConstant)
        smallerSize_ = first_.Size;
    else if (first_.Kind == kConstant)
        smallerSize_ = second_.Size;
    else
        smallerSize_ = std::min(first_.Size, second_.Size);
}

void TClicheMacro::ClassifyOperation() {
    if (first_.Kind < 0)
        Raise(kUnknownMacroOperation);
    if (second_.Kind >= 0) {
        if (!prefix_.empty())
            Raise(kUnknownMacroOperation);
        if (infix_ == "->") code_ = 0;
        else if (infix_ == "+") code_ = 1;
        else if (infix_ == "-") code_ = 2;
        else if (infix_ == "&") code_ = 4;
        else if (infix_ == "!") code_ = 5;
        else if (infix_ == "^") code_ = 6;
        else if (infix_.empty() && second_.Kind == kConstant) {
            code_ = 3;
            infix_ = "-";
            int64_t& k = operands_.Constants[static_cast<std::size_t>(second_.Index)].Value;
            k = static_cast<int64_t>(0 - static_cast<uint64_t>(k));
        }
    } else {
        const std::string pm = "\xB1";
        if (prefix_.empty() && infix_.empty()) code_ = 10;
        else if (prefix_.empty() && infix_ == "++") code_ = 11;
        else if (prefix_.empty() && infix_ == "--") code_ = 12;
        else if (prefix_ == "-" && infix_ == "-") code_ = 13;
        else if (prefix_.empty() && infix_ == ">>") code_ = 14;
        else if (prefix_ == ">" && infix_ == ">>") code_ = 15;
        else if (prefix_ == pm && infix_ == ">>") code_ = 16;
        else if (prefix_ == "<<" && infix_.empty()) code_ = 17;
        else if (prefix_ == "<<" && infix_ == "<") code_ = 18;
    }
    if (code_ < 0)
        Raise(kUnknownMacroOperation);
    highFirst_ = (code_ >= 14 && code_ <= 16) || (code_ == 0 && second_.IO16);
    if (code_ != 0 && first_.IO16)
        Raise(kDoubleIORecipient);
}

// One operand would move the pointer the other goes through between their accesses.
void TClicheMacro::CheckPointers() const {
    const int pointer = PointerOf(first_.Kind);
    if (pointer >= 0 && pointer == PointerOf(second_.Kind) && (MovesPointer(first_.Kind) || MovesPointer(second_.Kind)))
        RaiseLine(AlgMsg::kCanNotBeCreated);
}

void TClicheMacro::CheckOrder(const TMOp& op) const {
    if (op.Kind < 0 || op.Size <= 1)
        return;
    // A stepping direction the operand cannot follow.
    if (!(Ti_MOp[static_cast<std::size_t>(op.Kind)].Order & (highFirst_ ? kDownward : kUpward)))
        RaiseLine(AlgMsg::kCanNotBeCreated);
}

std::vector<int> TClicheMacro::ByteOrder(int count) const {
    std::vector<int> order;
    for (int i = 0; i < count; ++i) order.push_back(highFirst_ ? count - 1 - i : i);
    return order;
}

// ---------------------------------------------------------------- templates

std::string TClicheMacro::ExpandTemplate(std::string_view pattern, int byteIndex, int operandIndex) const {
    const auto at = static_cast<std::size_t>(operandIndex);
    std::size_t nextRegister = at;
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::string_view rest = pattern.substr(i);
        if (rest.starts_with("VAR")) {
            if (at >= operands_.Variables.size()) Raise(kUnknownMacroOperation);
            text += "[" + Decimal(int64_t{operands_.Variables[at].Address} + byteIndex) + "]";
            i += 2;
        } else if (rest[0] == 'R') {
            if (nextRegister >= operands_.Registers.size()) Raise(kUnknownMacroOperation);
            text += Reg(operands_.Registers[nextRegister++].Number + byteIndex);
        } else if (rest[0] == 'P') {
            if (at >= operands_.Ports.size()) Raise(kUnknownMacroOperation);
            text += "p" + Decimal(int64_t{operands_.Ports[at].IOAddress} + byteIndex);
        } else if (rest.starts_with("#i")) {
            if (at >= operands_.Constants.size()) Raise(kUnknownMacroOperation);
            const int shift = 8 * std::clamp(byteIndex, 0, 8);
            text += Decimal(shift >= 64 ? 0 : (static_cast<uint64_t>(operands_.Constants[at].Value) >> shift) & 255);
            ++i;
        } else if (rest[0] == '#') {
            if (at >= operands_.Constants.size()) Raise(kUnknownMacroOperation);
            text += Decimal(operands_.Constants[at].Value);
        } else if (rest[0] == 'i') {
            text += Decimal(byteIndex);
        } else {
            text += rest[0];
        }
    }
    return text;
}

void TClicheMacro::Statement(const std::string& text, TMnemonicTable table) {
    if (!cliche_.Emit(text, table))
        Raise(kUnknownMacroOperation);
}

std::string TClicheMacro::Piece(const TMOp& op, int templateColumn, int byteIndex) const {
    return ExpandTemplate(Ti_MOp[static_cast<std::size_t>(op.Kind)].Templates[templateColumn], byteIndex, op.Index);
}

void TClicheMacro::ReadInto(const TMOp& op, int templateColumn, int byteIndex, int registerNumber) {
    // The read of a read-modify-write leaves the pointer where the write back needs it.
    if (op.EEPROM)
        ExpandEEPROMTransfer(op, byteIndex, true, registerNumber, templateColumn != kRead);
    else
        Statement(Piece(op, templateColumn, byteIndex) + "->" + Reg(registerNumber));
}

void TClicheMacro::WriteFrom(const TMOp& op, int byteIndex, int registerNumber) {
    if (op.EEPROM)
        ExpandEEPROMTransfer(op, byteIndex, false, registerNumber);
    else
        Statement(Reg(registerNumber) + "->" + Piece(op, code_ == 0 ? kSingle : kWriteBack, byteIndex));
}

// ---------------------------------------------------------------- operations

void TClicheMacro::CompileMacroOperation(std::string_view text) {
    Prepare(text);
    ClassifyOperation();
    if (code_ == 0)
        CompileTransfer();
    else
        CompileOperation();
}

void TClicheMacro::CompileTransfer() {
    const TMOp& a = first_;
    const TMOp& b = second_;
    if (b.Kind == kConstant)
        Raise(kConstantReceiver);
    // The source is as wide as the bytes taken from it: a plain EEPROM pointer steps back by these.
    if (a.Kind != kConstant)
        first_.Size = std::min(a.Size, smallerSize_);
    const bool useR16 = (!IsRegisterKind(a.Kind) && !IsRegisterKind(b.Kind)) ||
                        (a.Kind == kConstant && b.Kind == kLowRegister);
    const int n = smallerSize_;
    // A latched receiver takes its high byte first; a source that is latched too, or can
    // only be stepped upward, is read low byte first, both bytes waiting in r16 and r17.
    const bool readUp = a.IO16 || (Ti_MOp[static_cast<std::size_t>(a.Kind)].Order & kDownward) == 0;
    const bool bothScratch = b.IO16 && useR16 && a.Kind != kConstant && n == 2 && b.Size == 2 && readUp;
    if (a.IO16 && b.IO16 && !bothScratch)
        RaiseLine(AlgMsg::kCanNotBeCreated);
    if (bothScratch)
        highFirst_ = false;   // the source is stepped upward
    // Whether a receiver named by its data address is latched, and so the order its source
    // is read in, the second pass knows: the first places the same number of words.
    if (!b.AddressUnknown) CheckOrder(a);
    CheckOrder(b);
    CheckPointers();
    if (bothScratch) {
        ReadInto(a, kSingle, 0, 16);
        ReadInto(a, kSingle, 1, 17);
        WriteFrom(b, 1, 17);
        WriteFrom(b, 0, 16);
        return;
    }
    const bool clearUpper = a.Kind != kConstant && b.Size > n;
    bool zeroLoaded = false;
    // Upper bytes are cleared in the stepping order too, so a 16-bit I/O register still
    // gets its high byte first; the zero then goes through r17 when the source is r16.
    std::vector<int> order = ByteOrder(clearUpper ? b.Size : n);
    const int zero = highFirst_ && Holds(a, 16) ? 17 : 16;
    // A register byte in a scratch register is moved so that it is not overwritten: a
    // source byte in r17 goes to EEPROM before an address passes through r17, a receiver
    // byte in r17 is read from EEPROM last, a receiver byte in r16 takes its constant last.
    auto at = [&order](const TMOp& op, int number, bool first) {
        std::stable_partition(order.begin(), order.end(), [&](int i) { return (op.Register + i == number) == first; });
    };
    if (!useR16 && IsDirectEEPROMKind(b.Kind) && Holds(a, 17)) at(a, 17, true);
    if (IsDirectEEPROMKind(a.Kind) && Holds(b, 17)) at(b, 17, false);
    if (useR16 && Holds(b, 16)) at(b, 16, false);
    for (int i : order) {
        if (i < n) {
            if (useR16) {
                ReadInto(a, kSingle, i, 16);
                WriteFrom(b, i, 16);
            } else if (a.EEPROM) {
                ExpandEEPROMTransfer(a, i, true, b.Register + i);
            } else if (b.EEPROM) {
                ExpandEEPROMTransfer(b, i, false, a.Register + i);
            } else {
                Statement(Piece(a, kSingle, i) + "->" + Piece(b, kSingle, i));
            }
        } else if (b.Kind == kHighRegister) {
            Statement("0->" + Piece(b, kSingle, i));
        } else {
            // An EEPROM write passes its address through r17 only, so r16 keeps the 0.
            if (!zeroLoaded) Statement("0->" + Reg(zero));
            zeroLoaded = true;
            WriteFrom(b, i, zero);
        }
    }
}

void TClicheMacro::CompileOperation() {
    const TMOp& a = first_;
    const TMOp& b = second_;
    if (a.Kind == kConstant)
        Raise(kConstantReceiver);
    // The second operand is as wide as the bytes taken from it.
    if (b.Kind >= 0 && b.Kind != kConstant)
        second_.Size = std::min(b.Size, smallerSize_);
    CheckOrder(a);
    CheckOrder(b);
    CheckPointers();
    const bool hasSecond = b.Kind >= 0;
    const bool useR16 = !IsRegisterKind(a.Kind) || (a.Kind == kLowRegister && (code_ == 11 || code_ == 12));
    const bool useR17 = hasSecond && (IsMemoryKind(b.Kind) || (b.Kind == kConstant && code_ == 6) ||
                                      (b.Kind == kConstant && a.Kind == kLowRegister));
    const int n = smallerSize_;
    const int total = hasSecond && b.Size < a.Size ? std::max(n, a.Size) : n;
    const bool zeroExtended = total > n && code_ != 2 && code_ != 3;
    // An operand kept in r16 or r17 would be overwritten before it is used.
    if ((useR16 && (Holds(a, 16) || Holds(b, 16))) || ((useR17 || zeroExtended) && Holds(a, 17)) ||
        (IsDirectEEPROMKind(a.Kind) && Holds(b, 17)))
        RaiseLine(AlgMsg::kCanNotBeCreated);
    const TMActRow& row = T_MAct[static_cast<std::size_t>(code_)];
    bool firstByte = true;
    bool zeroInR17 = false;
    for (int i : ByteOrder(total)) {
        if (useR16) ReadInto(a, kRead, i, 16);
        std::string second;
        if (hasSecond && i >= n) {
            if (code_ == 2 || code_ == 3) {
                second = "0";
            } else {
                // An EEPROM write back passes its address through r17: load the 0 again.
                if (!zeroInR17 || a.EEPROM) Statement("0->r17");
                zeroInR17 = true;
                second = "r17";
            }
        } else if (useR17) {
            ReadInto(b, kSingle, i, 17);
            second = "r17";
        } else if (hasSecond) {
            second = Piece(b, kSingle, i);
        }
        const std::string first = useR16 ? "r16" : Piece(a, kSingle, i);
        Statement(Fill(firstByte ? row.First : row.Later, first, second));
        if (useR16) WriteFrom(a, i, 16);
        firstByte = false;
    }
}

// ---------------------------------------------------------------- conditions

void TClicheMacro::ClassifyCondition() {
    if (first_.Kind < 0 || !prefix_.empty())
        Raise(kUnknownMacroOperation);
    if (second_.Kind < 0) {
        if (infix_ == "--") code_ = kDecrementLoop;
    } else {
        for (int i = 0; i < 6; ++i)
            if (infix_ == kRelations[i]) code_ = i;
    }
    if (code_ < 0)
        Raise(kUnknownMacroOperation);
}

void TClicheMacro::CompileMacroCondition(std::string_view text, bool longBranch) {
    Prepare(text);
    relation_ = true;
    ClassifyCondition();
    if (code_ == kDecrementLoop)
        CompileDecrementLoop(longBranch);
    else
        CompileRelation(longBranch);
}

int32_t TClicheMacro::Reserve() {
    chip_.Pgm.CheckSpace(1);
    return chip_.Pgm.PC++;
}

void TClicheMacro::BranchTo(std::string_view relation, int32_t target) {
    const int32_t saved = cliche_.TargetAddress();
    cliche_.SetTargetAddress(target);
    Statement(std::string(relation), TMnemonicTable::Conditions);
    cliche_.SetTargetAddress(saved);
}

void TClicheMacro::JumpToTarget() { Statement("RJMP"); }

void TClicheMacro::FillReserved(const std::vector<int32_t>& words, std::string_view relation, int32_t target) {
    const int32_t pc = chip_.Pgm.PC;
    for (int32_t word : words) {
        chip_.Pgm.PC = word;
        BranchTo(relation, target);
    }
    chip_.Pgm.PC = pc;
}

void TClicheMacro::CompileRelation(bool longBranch) {
    const TMOp& a = first_;
    const TMOp& b = second_;
    if (a.Kind != kConstant && b.Kind != kConstant && a.Size != b.Size)
        Raise(kFormatsMustBeEqual);
    const bool ordering = code_ >= 2;
    const bool useR16 = !IsRegisterKind(a.Kind);
    const bool useR17 = IsMemoryKind(b.Kind) || (b.Kind == kConstant && a.Kind == kLowRegister);
    highFirst_ = false;
    CheckOrder(a);
    CheckOrder(b);
    CheckPointers();
    const int n = smallerSize_;
    // Moving an EEPROM pointer between the bytes would lose the carry of CPC; a plain
    // pointer steps back after its last byte, which an unequal byte branches past.
    for (const TMOp* op : {&a, &b}) {
        const bool plain = (op->Kind - kEEPointerFirst) % 2 == 0;
        if (n > 1 && op->Kind >= kEEPointerFirst && (ordering || plain))
            RaiseLine(AlgMsg::kCanNotBeCreated);
    }
    // An operand kept in r16 or r17 would be overwritten before it is compared.
    if ((useR16 && Holds(b, 16)) || (useR17 && Holds(a, 17)) || (ordering && b.Kind == kConstant && Holds(a, 17, 1)) ||
        (IsDirectEEPROMKind(a.Kind) && Holds(b, 17)))
        RaiseLine(AlgMsg::kCanNotBeCreated);

    const int32_t target = cliche_.TargetAddress();
    std::vector<int32_t> reserved;
    int32_t jumpAddress = -1;
    for (int i = 0; i < n; ++i) {
        if (useR16) ReadInto(a, kSingle, i, 16);
        std::string second;
        if (useR17) {
            ReadInto(b, kSingle, i, 17);
            second = "r17";
        } else if (ordering && i > 0 && b.Kind == kConstant) {
            Statement(Piece(b, kSingle, i) + "->r17");
            second = "r17";
        } else {
            second = Piece(b, kSingle, i);
        }
        const std::string first = useR16 ? "r16" : Piece(a, kSingle, i);
        Statement(first + "=" + second + (ordering && i > 0 ? "=" : ""));
        const bool last = i == n - 1;
        if (code_ == kEqual) {
            if (!last || longBranch) reserved.push_back(Reserve());
        } else if (code_ == kNotEqual) {
            if (!longBranch) {
                BranchTo("-=", target);
            } else if (!last) {
                reserved.push_back(Reserve());
            } else {
                BranchTo("=", chip_.Pgm.PC + 2);
                jumpAddress = chip_.Pgm.PC;
                JumpToTarget();
            }
        }
    }
    if (code_ == kEqual) {
        if (longBranch) JumpToTarget();
        else BranchTo("=", target);
        FillReserved(reserved, "-=", chip_.Pgm.PC);
    } else if (code_ == kNotEqual) {
        FillReserved(reserved, "-=", jumpAddress);
    } else if (longBranch) {
        BranchTo(kInverse[code_], chip_.Pgm.PC + 2);
        JumpToTarget();
    } else {
        BranchTo(kRelations[code_], target);
    }
}

void TClicheMacro::CompileDecrementLoop(bool longBranch) {
    if (!IsRegisterKind(first_.Kind) || first_.Size != 1)
        Raise(kOneByteRegisterExpected);
    Statement(Reg(first_.Register) + "--");
    if (longBranch) {
        BranchTo("=", chip_.Pgm.PC + 2);
        JumpToTarget();
    } else {
        BranchTo("-=", cliche_.TargetAddress());
    }
}

// ---------------------------------------------------------------- EEPROM

std::string TClicheMacro::IOName(std::string_view name) const {
    for (const TIORegisterRecord& r : chip_.IORegisters.Items)
        if (EqualNoCase(r.Name, name)) return r.Name;
    return std::string(name);
}

std::string TClicheMacro::BitName(std::string_view name) const {
    for (const TIOBitRecord& b : chip_.IOBits)
        if (EqualNoCase(b.Name, name)) return b.Name;
    return std::string(name);
}

void TClicheMacro::WaitForWrite() {
    const int32_t skip = chip_.Pgm.PC;
    Statement(BitName("EEWE") + "=0", TMnemonicTable::Skips);
    const int32_t saved = cliche_.TargetAddress();
    cliche_.SetTargetAddress(skip);
    Statement("RJMP");
    cliche_.SetTargetAddress(saved);
}

void TClicheMacro::ExpandEEPROMTransfer(const TMOp& op, int byteIndex, bool read, int registerNumber,
                                        bool movePointer) {
    // Without the wait after each write, a read waits too: it would move the address of
    // the pending write, and the chip reads nothing during a write.
    if (options_.WaitEEWEBefore)
        WaitForWrite();
    const bool wide = chip_.EEPROM.AddressWidth != 1;
    const bool direct = IsDirectEEPROMKind(op.Kind);
    // The address goes through r17: data in r17 must reach EEDR first.
    const bool dataFirst = !read && direct && registerNumber == 17;
    if (dataFirst)
        Statement(Reg(17) + "->" + IOName("EEDR"));

    if (direct) {
        const auto at = static_cast<std::size_t>(op.Index);
        const int64_t base = op.Kind == kEEVariable ? operands_.EEPROMVariables.at(at).Address
                                                    : operands_.Constants.at(at).Value;
        const int64_t address = base + byteIndex;
        if (!wide) {
            Statement(Decimal(address) + "->r17");
            Statement("r17->" + IOName("EEAR"));
        } else {
            Statement(Decimal(address & 255) + "->r17");
            Statement("r17->" + IOName("EEARL"));
            Statement(Decimal((address >> 8) & 255) + "->r17");
            Statement("r17->" + IOName("EEARH"));
        }
    } else {
        const int pointer = (op.Kind - kEEPointerFirst) / 2;   // X, Y, Z
        const bool postIncrement = (op.Kind - kEEPointerFirst) % 2 == 1;
        const int low = 26 + 2 * pointer;
        const std::string letter(1, "XYZ"[pointer]);
        // Moving the pointer between the bytes would lose the carry.
        if (!relation_ && code_ > 0 && T_MAct[static_cast<std::size_t>(code_)].Carries && op.Size > 1)
            RaiseLine(AlgMsg::kCanNotBeCreated);
        if (!wide) {
            Statement(Reg(low) + "->" + IOName("EEAR"));
        } else {
            Statement(Reg(low) + "->" + IOName("EEARL"));
            Statement(Reg(low + 1) + "->" + IOName("EEARH"));
        }
        if (movePointer)
            Statement(postIncrement || byteIndex < op.Size - 1 ? letter + "+1" : letter + "-" + Decimal(op.Size - 1));
    }

    if (read) {
        Statement("1->" + BitName("EERE"));
        Statement(IOName("EEDR") + "->" + Reg(registerNumber));
        return;
    }
    if (!dataFirst)
        Statement(Reg(registerNumber) + "->" + IOName("EEDR"));
    if (options_.LockGlobalInterrupt) Statement("0->I");
    if (options_.HasEEMWE) Statement("1->" + BitName("EEMWE"));
    Statement("1->" + BitName("EEWE"));
    if (options_.LockGlobalInterrupt) Statement("1->I");
    if (!options_.WaitEEWEBefore)
        WaitForWrite();
}

} // namespace zk
