// Macro statements by family and operand kind, compiled for the ATmega128 and run in this
// simulator and in libsimavr: both must end as a small model of each statement's meaning
// says, or the compiler must refuse the statement with the message the model expects.
#include <gtest/gtest.h>

#include <sim_avr.h>
#include <avr_eeprom.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "SimavrMachine.h"
#include "zentrik/chip/Cliche.h"
#include "zentrik/chip/ClicheMacro.h"
#include "zentrik/simulator/DbgEEPROM.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/XStr.h"

namespace zk::test {
namespace {

constexpr int kWindow = 0x180;   // the data space and the EEPROM bytes compared
constexpr int kSRAM = 0x100;     // the first SRAM byte: V1, V2 and the pointers' bytes lie above
constexpr int kX0 = 0x124, kY0 = 0x134, kZ0 = 0x144;
constexpr int kMarkFrom = 12, kMark = 1;   // a taken branch copies r12 into r1
constexpr uint8_t kMarkValue = 0xA5;

const std::string kRefused = "Such operation can not be created";
const std::string kDoubleIO = "The double I\\O register can not be recipient of result in such macrooperation";
const std::string kFormats = "The format of operands must be equal";
const std::string kUnknown = "Unknown macrooperation";

enum class TSpace { Register, Data, EEPROM, Constant };

uint64_t Mask(int bytes) { return bytes >= 8 ? ~0ull : (1ull << 8 * bytes) - 1; }

// An operand form as written, and where its bytes lie.
struct TForm {
    std::string Text;
    TSpace Space = TSpace::Register;
    int Base = 0;           // register number, data or EEPROM address; the offset for a pointer
    int Pointer = -1;       // 26, 28 or 30 for a form through X, Y or Z
    int Step = 0;           // 1 post-increment, -1 pre-decrement
    bool Up = true, Down = true;   // the directions a multi-byte operand may be stepped in
    std::vector<int> Sizes{1, 2, 4};
    bool Latched = false;   // a 16-bit register written through TEMP
    bool EEPointer() const { return Space == TSpace::EEPROM && Pointer >= 0; }
    bool Moves() const { return Step != 0 || EEPointer(); }
};

TForm Reg(const std::string& text, int number) { return {.Text = text, .Base = number}; }
TForm Data(const std::string& text, int address, std::vector<int> sizes = {1, 2, 4}) {
    return {.Text = text, .Space = TSpace::Data, .Base = address, .Sizes = std::move(sizes)};
}
TForm Pointer(const std::string& text, TSpace space, int pointer, int step, int offset, bool up, bool down) {
    return {.Text = text, .Space = space, .Base = offset, .Pointer = pointer, .Step = step, .Up = up, .Down = down};
}
TForm Latched(const std::string& text, int address, std::vector<int> sizes = {2}) {
    TForm f = Data(text, address, std::move(sizes));
    f.Latched = true;
    return f;
}
TForm EE(const std::string& text, int address) { return {.Text = text, .Space = TSpace::EEPROM, .Base = address, .Down = false}; }
TForm EEPtr(const std::string& text, int pointer, int step) {
    return Pointer(text, TSpace::EEPROM, pointer, step, 0, true, false);
}

// Every kind a first operand (a receiver) may be; its bytes never meet a second operand's.
const std::vector<TForm> kFirstForms{
    Reg("r18", 18), Reg("r2", 2), Data("V1", 0x100), Data("[$108]", 0x108),
    Pointer("[X]", TSpace::Data, 26, 0, 0, false, false), Pointer("[X++]", TSpace::Data, 26, 1, 0, true, false),
    Pointer("[--X]", TSpace::Data, 26, -1, 0, false, true), Pointer("[Y]", TSpace::Data, 28, 0, 0, true, true),
    Pointer("[Y+2]", TSpace::Data, 28, 0, 2, true, true), Pointer("[Y++]", TSpace::Data, 28, 1, 0, true, false),
    Pointer("[--Y]", TSpace::Data, 28, -1, 0, false, true),
    Data("OCR0", 0x51, {1}), Data("DDRF", 0x61, {1}), Latched("OCR1AL", 0x4A), Latched("OCR3AL", 0x86),
    Latched("[$4A]", 0x4A), Latched("[$86]", 0x86), Latched("[$48]", 0x48, {2, 4}), EE("EW", 0x10), EE("EE[$20]", 0x20), EEPtr("EE[X]", 26, 0), EEPtr("EE[X++]", 26, 1), EEPtr("EE[Y]", 28, 0),
    EEPtr("EE[Y++]", 28, 1)};

// Every kind a second operand (a source) may be.
const std::vector<TForm> kSecondForms{
    Reg("r22", 22), Reg("r8", 8), {.Text = "#", .Space = TSpace::Constant, .Sizes = {1}}, Data("V2", 0x110),
    Data("[$118]", 0x118), Pointer("[Z]", TSpace::Data, 30, 0, 0, true, true),
    Pointer("[Z+1]", TSpace::Data, 30, 0, 1, true, true), Pointer("[Z++]", TSpace::Data, 30, 1, 0, true, false),
    Pointer("[--Z]", TSpace::Data, 30, -1, 0, false, true), Data("OCR0", 0x51, {1}), Data("DDRF", 0x61, {1}),
    Latched("OCR1AL", 0x4A), Latched("OCR3AL", 0x86), Latched("[$4A]", 0x4A), Latched("[$86]", 0x86),
    Latched("[$48]", 0x48, {2, 4}), EE("EV", 0x30), EE("EE[$40]", 0x40),
    EEPtr("EE[Z]", 30, 0), EEPtr("EE[Z++]", 30, 1)};

// The few kinds the other operand takes while one operand runs through every kind.
const std::vector<std::string> kFirstAnchors{"r18", "r2", "V1", "EW"};
const std::vector<std::string> kSecondAnchors{"r22", "#", "V2", "EE[Z++]"};

std::string Format(int size) { return size == 1 ? ":Int8" : size == 2 ? ":Int16" : ":Int32"; }

// A statement of the table: family, operator and both operands with their sizes.
struct TCase {
    enum TFamily { Transfer, Binary, Unary, Condition } Family;
    std::string Operator;   // "+" "-" "&" "!" "^"; "++" "--" "-A-" "A>>" ">A>>" "±A>>" "<<A" "<<A<" "A"; relations
    TForm A, B;
    int SizeA = 1, SizeB = 1;
    uint64_t Constant = 0;
    bool Long = false;

    std::string Operand(const TForm& f, int size) const {
        if (f.Space == TSpace::Constant) return std::to_string(Constant);
        return f.Text + Format(size);
    }
    std::string Text() const {
        const std::string a = Operand(A, SizeA);
        switch (Family) {
        case Transfer: return a + "->" + Operand(B, SizeB);
        case Binary:
        case Condition: return a + Operator + Operand(B, SizeB);
        case Unary: break;
        }
        if (Operator == "++" || Operator == "--") return a + Operator;
        std::string text = Operator;
        return text.replace(text.find('A'), 1, a);
    }
};

// The machine state the model and both simulators share: the data space up to kWindow, the
// EEPROM up to kWindow and the carry going in.
struct TState {
    std::vector<uint8_t> Data = std::vector<uint8_t>(kWindow);
    std::vector<uint8_t> EEPROM = std::vector<uint8_t>(kWindow);
    bool Carry = false;
};

// The I/O registers a statement may name; the program's prologue sets them.
constexpr int kIORegisters[] = {0x51, 0x61, 0x48, 0x49, 0x4A, 0x4B, 0x86, 0x87};

// What a statement does to the state, or the message that refuses it.
class TModel {
public:
    explicit TModel(TState state) : s_(std::move(state)) {}

    std::string Run(const TCase& c) {
        Pointers();
        if (const std::string refused = Refusal(c); !refused.empty()) return refused;
        switch (c.Family) {
        case TCase::Transfer: RunTransfer(c); break;
        case TCase::Binary: RunBinary(c); break;
        case TCase::Unary: RunUnary(c); break;
        case TCase::Condition: RunCondition(c); break;
        }
        return {};
    }
    const TState& State() const { return s_; }

    // The state with the low Bytes bytes of a condition's operands made equal, so that equal
    // and partly equal operands are tested as often as unequal ones.
    TState Equalized(const TCase& c, int bytes) {
        Pointers();
        const int n = Smaller(c);
        for (int i = 0; i < std::min(bytes, n); ++i) {
            uint8_t& a = Space(c.A)[At(c.A, i, n)];
            if (c.B.Space == TSpace::Constant) a = static_cast<uint8_t>(c.Constant >> 8 * i);
            else Space(c.B)[At(c.B, i, n)] = a;
        }
        return s_;
    }

private:
    static bool Carries(const TCase& c) {
        if (c.Family == TCase::Binary) return c.Operator == "+" || c.Operator == "-";
        return c.Family == TCase::Unary && c.Operator != "-A-" && c.Operator != "A";
    }
    static bool Ordering(const TCase& c) {
        return c.Family == TCase::Condition && c.Operator != "=" && c.Operator != "-=";
    }
    static bool HighFirst(const TCase& c) {
        if (c.Family == TCase::Transfer) return c.B.Latched;
        return c.Family == TCase::Unary && c.Operator.ends_with(">>");
    }
    // The bytes taken from the second operand.
    static int Smaller(const TCase& c) {
        if (c.Family == TCase::Unary) return c.SizeA;
        if (c.B.Space == TSpace::Constant) return c.SizeA;
        return std::min(c.SizeA, c.SizeB);
    }

    static std::string Refusal(const TCase& c) {
        const int n = Smaller(c);
        const bool hasB = c.Family != TCase::Unary;
        const bool constant = hasB && c.B.Space == TSpace::Constant;
        if (c.Family == TCase::Condition && !constant && c.SizeA != c.SizeB) return kFormats;
        // A receiver named by its data address is known as latched in the second pass only,
        // after the first has made the refusals it can.
        const bool intoLatched = (c.Family == TCase::Binary || c.Family == TCase::Unary) && c.A.Latched;
        if (intoLatched && !c.A.Text.starts_with("[")) return kDoubleIO;
        // Each operand as many bytes as it is stepped through.
        const int bytesA = c.Family == TCase::Transfer ? n : c.SizeA;
        const int bytesB = c.Family == TCase::Transfer ? c.SizeB : n;
        // A latched receiver of a source read low byte first: both bytes wait in r16 and r17.
        const bool bothScratch = c.Family == TCase::Transfer && c.B.Latched && c.A.Space != TSpace::Register &&
                                 c.A.Space != TSpace::Constant && n == 2 && c.SizeB == 2 && (c.A.Latched || !c.A.Down);
        // Two latched registers that do not fit in r16 and r17 cannot both keep their order.
        if (c.Family == TCase::Transfer && c.A.Latched && c.B.Latched && !bothScratch) return kRefused;
        const bool high = HighFirst(c) && !bothScratch;
        for (const auto& [form, bytes] : {std::pair{&c.A, bytesA}, std::pair{&c.B, bytesB}}) {
            if (form == &c.B && (!hasB || constant)) continue;
            if (bytes > 1 && !(high ? form->Down : form->Up)) return kRefused;
        }
        if (hasB && c.A.Pointer >= 0 && c.A.Pointer == c.B.Pointer && (c.A.Moves() || c.B.Moves())) return kRefused;
        // A condition leaves at the first unequal byte, past where a plain pointer steps back.
        const bool condition = c.Family == TCase::Condition;
        for (const auto& [form, bytes] : {std::pair{&c.A, bytesA}, std::pair{&c.B, bytesB}})
            if (form->EEPointer() && bytes > 1 && (Carries(c) || (condition && (Ordering(c) || form->Step == 0))))
                return kRefused;
        // The missing bytes of the subtrahend are an immediate 0, which r0 to r15 cannot take.
        if (c.Operator == "-" && c.A.Space == TSpace::Register && c.A.Base < 16 && n < c.SizeA) return kUnknown;
        return intoLatched ? kDoubleIO : std::string();
    }

    void Pointers() {
        for (int r : {26, 28, 30}) ptr0_[r] = s_.Data[r] | s_.Data[r + 1] << 8;
    }
    std::vector<uint8_t>& Space(const TForm& f) { return f.Space == TSpace::EEPROM ? s_.EEPROM : s_.Data; }
    // Where byte i of an operand stepped through Bytes bytes lies.
    int At(const TForm& f, int i, int bytes) const {
        if (f.Pointer < 0) return f.Base + i;
        const int p = ptr0_.at(f.Pointer);
        return f.Step < 0 ? p - bytes + i : p + f.Base + i;
    }
    uint64_t Read(const TForm& f, int bytes, uint64_t constant) {
        if (f.Space == TSpace::Constant) return constant & Mask(bytes);
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | Space(f)[At(f, i, bytes)];
        return v;
    }
    void Write(const TForm& f, int bytes, uint64_t value) {
        for (int i = 0; i < bytes; ++i) Space(f)[At(f, i, bytes)] = static_cast<uint8_t>(value >> 8 * i);
    }
    // A pointer form's pointer after the statement, which stepped it through Bytes bytes.
    void Move(const TForm& f, int bytes) {
        if (f.Pointer < 0 || f.Step == 0) return;
        const int p = ptr0_.at(f.Pointer) + f.Step * bytes;
        s_.Data[f.Pointer] = static_cast<uint8_t>(p);
        s_.Data[f.Pointer + 1] = static_cast<uint8_t>(p >> 8);
    }

    void RunTransfer(const TCase& c) {
        const bool constant = c.A.Space == TSpace::Constant;
        const int n = constant ? c.SizeB : std::min(c.SizeA, c.SizeB);
        const uint64_t v = Read(c.A, n, c.Constant);
        Write(c.B, c.SizeB, v);   // the bytes above the source's are cleared
        Move(c.A, n);
        Move(c.B, c.SizeB);
    }
    void RunBinary(const TCase& c) {
        const int n = Smaller(c);
        const uint64_t a = Read(c.A, c.SizeA, 0), b = Read(c.B, n, c.Constant);
        uint64_t r = 0;
        if (c.Operator == "+") r = a + b;
        else if (c.Operator == "-") r = a - b;
        else if (c.Operator == "&") r = a & b;
        else if (c.Operator == "!") r = a | b;
        else r = a ^ b;
        Write(c.A, c.SizeA, r & Mask(c.SizeA));
        Move(c.A, c.SizeA);
        Move(c.B, n);
    }
    void RunUnary(const TCase& c) {
        const int bytes = c.SizeA;
        const uint64_t a = Read(c.A, bytes, 0), top = 1ull << (8 * bytes - 1), carry = s_.Carry ? 1 : 0;
        uint64_t r = 0;
        if (c.Operator == "++") r = a + 1;
        else if (c.Operator == "--") r = a - 1;
        else if (c.Operator == "-A-") r = ~a;
        else if (c.Operator == "A>>") r = a >> 1;
        else if (c.Operator == ">A>>") r = a >> 1 | (carry ? top : 0);
        else if (c.Operator == "\xB1" "A>>") r = a >> 1 | (a & top);
        else if (c.Operator == "<<A") r = a << 1;
        else if (c.Operator == "<<A<") r = a << 1 | carry;
        Write(c.A, bytes, r & Mask(bytes));
        Move(c.A, bytes);
    }
    void RunCondition(const TCase& c) {
        const int n = Smaller(c);
        const uint64_t a = Read(c.A, n, 0), b = Read(c.B, n, c.Constant);
        const auto sign = [&](uint64_t v) { return static_cast<int64_t>(v << (64 - 8 * n)) >> (64 - 8 * n); };
        bool taken = false;
        if (c.Operator == "=") taken = a == b;
        else if (c.Operator == "-=") taken = a != b;
        else if (c.Operator == "<") taken = a < b;
        else if (c.Operator == ">=") taken = a >= b;
        else if (c.Operator == "\xB1<") taken = sign(a) < sign(b);
        else taken = sign(a) >= sign(b);
        if (taken) s_.Data[kMark] = s_.Data[kMarkFrom];
        // An equality test stops at the first unequal byte.
        int compared = n;
        if (!Ordering(c))
            for (int i = 0; i < n; ++i)
                if ((a ^ b) >> 8 * i & 255) {
                    compared = i + 1;
                    break;
                }
        Move(c.A, compared);
        Move(c.B, compared);
    }

    TState s_;
    std::map<int, int> ptr0_;
};

// The statement's program for the ATmega128: the I/O registers and the carry are set, the
// statement runs, and the program ends in a jump to itself; a taken condition marks r1.
class TMacroProgram {
public:
    explicit TMacroProgram(const TEEMacroOptions& options) {
        LoadTestChip(chip_);
        expression_.SetNameCallback(chip_.Model.ReferenceCallback(scanner_));
        chip_.Model.Reset();
        auto& sram = chip_.Model.SRAM.Names;
        sram.push_back({"V1", 0x100, 4, 1});
        sram.push_back({"V2", 0x110, 4, 1});
        chip_.Model.EEPROM.Names.push_back({"EW", 0x10, 4, 1});
        chip_.Model.EEPROM.Names.push_back({"EV", 0x30, 4, 1});
        TEEMacroOptions o = options;
        o.HasEEMWE = chip_.Components.EEPROM.EEMWE >= 0;
        macro_.SetOptions(o);
    }

    // The words, or the message that refused the statement.
    std::string Compile(const TCase& c, const TState& start, std::vector<uint16_t>& words, int32_t& stop) {
        try {
            expression_.SetCompilerPass(0);
            Emit(c, start, 0);
            const int32_t target = chip_.Model.Pgm.PC + 1;
            expression_.SetCompilerPass(1);
            Emit(c, start, target);
            stop = target + 2;
        } catch (const EMessage& e) {
            return e.what();
        }
        const TPgm& pgm = chip_.Model.Pgm;
        words.assign(pgm.Words.begin(), pgm.Words.begin() + stop + 1);
        return {};
    }

private:
    void Plain(const std::string& text, int32_t target = -1) {
        cliche_.Clear();
        cliche_.SetTargetAddress(target);
        ASSERT_TRUE(cliche_.Emit(text)) << text;
    }
    void Emit(const TCase& c, const TState& start, int32_t target) {
        TPgm& pgm = chip_.Model.Pgm;
        pgm.Reset();
        // The high byte of a latched register first.
        for (const auto& [name, address] : std::vector<std::pair<std::string, int>>{
                 {"OCR0", 0x51}, {"DDRF", 0x61}, {"OCR1BH", 0x49}, {"OCR1BL", 0x48}, {"OCR1AH", 0x4B},
                 {"OCR1AL", 0x4A}, {"OCR3AH", 0x87}, {"OCR3AL", 0x86}}) {
            Plain(std::to_string(start.Data[address]) + "->r16");
            Plain("r16->" + name);
        }
        Plain(start.Carry ? "1->C" : "0->C");
        cliche_.Clear();
        cliche_.SetTargetAddress(target);
        if (c.Family == TCase::Condition) macro_.CompileMacroCondition(c.Text(), c.Long);
        else macro_.CompileMacroOperation(c.Text());
        const int32_t end = target + 2;
        Plain("RJMP", end);
        if (target == 0) return;
        pgm.PC = target;
        Plain("r" + std::to_string(kMarkFrom) + "->r" + std::to_string(kMark));
        Plain("RJMP", end);
        Plain("RJMP", end);
    }

    TChip chip_;
    TXStr scanner_;
    TExpression expression_{scanner_};
    TCliche cliche_{chip_.Model, chip_.Mnemonics, scanner_, expression_};
    TClicheMacro macro_{cliche_, chip_.Model, scanner_};
};

// The state a run ended in, read back from this simulator.
TState RunHere(TBench& bench, const std::vector<uint16_t>& words, int32_t stop, const TState& start) {
    TWComponents& chip = bench.Chip;
    std::copy(words.begin(), words.end(), chip.Pgm.Words.begin());
    chip.Pgm.Highest = static_cast<int32_t>(words.size()) - 1;
    bench.Debug->Reset();
    std::copy_n(start.Data.begin(), 32, chip.SRAM.Values.begin());
    std::copy(start.Data.begin() + kSRAM, start.Data.end(), chip.SRAM.Values.begin() + kSRAM);
    std::copy(start.EEPROM.begin(), start.EEPROM.end(), chip.EEPROM.Values.begin());
    bench.Debug->StopAddress = stop;
    bench.Debug->CycleLimit = bench.Cycles() + 5000000;
    bench.Debug->Run();
    EXPECT_EQ(bench.Debug->CPU().PC, static_cast<uint32_t>(stop)) << bench.Debug->ErrorText;
    // A write the program did not wait for lands while it loops at its end.
    bench.Debug->StopAddress = -1;
    bench.Debug->CycleLimit = bench.Cycles() + 2 * TDbgEEPROM::kDefaultCyclesForWrite;
    bench.Debug->Run();
    TState end;
    std::copy_n(chip.SRAM.Values.begin(), kWindow, end.Data.begin());
    std::copy_n(chip.EEPROM.Values.begin(), kWindow, end.EEPROM.begin());
    return end;
}

// The same in libsimavr.
TState RunInSimavr(avr_t* avr, const std::vector<uint16_t>& words, int32_t stop, const TState& start) {
    avr_reset(avr);
    std::vector<uint8_t> flash;
    for (uint16_t w : words) {
        flash.push_back(static_cast<uint8_t>(w));
        flash.push_back(static_cast<uint8_t>(w >> 8));
    }
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    std::copy_n(start.Data.begin(), 32, avr->data);
    std::copy(start.Data.begin() + kSRAM, start.Data.end(), avr->data + kSRAM);
    std::vector<uint8_t> eeprom = start.EEPROM;
    avr_eeprom_desc_t set{eeprom.data(), 0, static_cast<uint32_t>(eeprom.size())};
    avr_ioctl(avr, AVR_IOCTL_EEPROM_SET, &set);
    for (uint64_t guard = 0; avr->pc != static_cast<avr_flashaddr_t>(stop * 2) && guard < 5000000; ++guard) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    EXPECT_EQ(avr->pc, static_cast<avr_flashaddr_t>(stop * 2));
    TState end;
    std::copy_n(avr->data, kWindow, end.Data.begin());
    avr_eeprom_desc_t get{nullptr, 0, kWindow};
    avr_ioctl(avr, AVR_IOCTL_EEPROM_GET, &get);
    if (get.ee) std::copy_n(get.ee, kWindow, end.EEPROM.begin());
    return end;
}

// The bytes a run is judged by: the registers but the scratch r16 and r17, the named I/O
// registers, the SRAM window and the EEPROM window.
std::string Differences(const TState& expected, const TState& got) {
    std::string text;
    const auto compare = [&](const char* space, int address, uint8_t e, uint8_t g) {
        if (e != g) text += std::string(space) + "[" + std::to_string(address) + "] " + std::to_string(g) + " (model " +
                            std::to_string(e) + "); ";
    };
    for (int r = 0; r < 32; ++r)
        if (r != 16 && r != 17) compare("data", r, expected.Data[r], got.Data[r]);
    for (int a : kIORegisters) compare("data", a, expected.Data[a], got.Data[a]);
    for (int a = kSRAM; a < kWindow; ++a) compare("data", a, expected.Data[a], got.Data[a]);
    for (int a = 0; a < kWindow; ++a) compare("EEPROM", a, expected.EEPROM[a], got.EEPROM[a]);
    return text;
}

const TForm& Named(const std::vector<TForm>& forms, const std::string& text) {
    return *std::find_if(forms.begin(), forms.end(), [&](const TForm& f) { return f.Text == text; });
}

// The table: each family with one operand through every kind, the other one of a few
// anchors; the operators, and a condition's short and long branch, take turns.
std::vector<TCase> Table() {
    std::vector<TCase> cases;
    std::mt19937_64 random(20261216);
    // Equal sizes, and a smaller and a larger second operand.
    const std::vector<std::pair<int, int>> sizePairs{{1, 1}, {2, 2}, {4, 4}, {2, 1}, {1, 2}, {4, 2}};
    const auto has = [](const std::vector<int>& sizes, int size) {
        return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    };
    const auto pairs = [&](TCase::TFamily family, const std::vector<std::string>& operators) {
        std::size_t turn = 0;
        // A transfer's source is the table's second form, its receiver the first.
        const auto add = [&](const TForm& first, const TForm& second) {
            for (const auto& [sa, sb] : sizePairs) {
                const bool constant = second.Space == TSpace::Constant;
                if (!has(first.Sizes, sa) || (constant ? sb != sa : !has(second.Sizes, sb))) continue;
                const std::string& op = operators[turn % operators.size()];
                TCase c{family, op, first, second, sa, sb, random() & Mask(sa)};
                if (family == TCase::Transfer) c = {family, op, second, first, sb, sa, c.Constant};
                c.Long = family == TCase::Condition && turn / operators.size() % 2 == 1;
                ++turn;
                cases.push_back(c);
            }
        };
        for (const TForm& first : kFirstForms)
            for (const std::string& anchor : kSecondAnchors) add(first, Named(kSecondForms, anchor));
        for (const std::string& anchor : kFirstAnchors)
            for (const TForm& second : kSecondForms)
                if (std::find(kSecondAnchors.begin(), kSecondAnchors.end(), second.Text) == kSecondAnchors.end())
                    add(Named(kFirstForms, anchor), second);
    };
    pairs(TCase::Transfer, {"->"});
    // Both operands through one pointer.
    for (const TForm& first : kFirstForms)
        for (const TForm& second : kFirstForms)
            if (first.Pointer == 26 && second.Pointer == 26)
                for (TCase::TFamily family : {TCase::Transfer, TCase::Binary, TCase::Condition})
                    cases.push_back({family, family == TCase::Transfer ? "->" : family == TCase::Binary ? "+" : "=",
                                     first, second, 1, 1});
    // Every source into every latched receiver, however each is named: a receiver named by
    // its data address is known as latched in the second pass only.
    for (const TForm& first : kFirstForms)
        for (const TForm& second : kSecondForms) {
            const bool overlap = second.Space == TSpace::Data && second.Pointer < 0 &&
                                 second.Base < first.Base + 4 && first.Base < second.Base + 4;
            if (!first.Latched || overlap) continue;
            for (int sa : first.Sizes)
                for (int sb : second.Space == TSpace::Constant ? std::vector<int>{sa} : second.Sizes)
                    cases.push_back({TCase::Transfer, "->", second, first, sb, sa, random() & Mask(sa)});
        }
    pairs(TCase::Binary, {"+", "-", "&", "!", "^"});
    pairs(TCase::Condition, {"=", "-=", "<", ">=", "\xB1<", "\xB1>="});
    for (const char* op : {"++", "--", "-A-", "A>>", ">A>>", "\xB1" "A>>", "<<A", "<<A<", "A"})
        for (const TForm& first : kFirstForms)
            for (int size : first.Sizes) cases.push_back({TCase::Unary, op, first, {}, size, 0, 0});
    return cases;
}

class MacroModelCrossCheck : public ::testing::TestWithParam<bool> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

// The start of a case: random registers, SRAM and EEPROM, the pointers at their bytes.
TState Start(std::mt19937_64& random) {
    TState s;
    for (int a = 0; a < 32; ++a) s.Data[a] = static_cast<uint8_t>(random());
    for (int a : kIORegisters) s.Data[a] = static_cast<uint8_t>(random());
    for (int a = kSRAM; a < kWindow; ++a) s.Data[a] = static_cast<uint8_t>(random());
    for (uint8_t& b : s.EEPROM) b = static_cast<uint8_t>(random());
    for (const auto& [r, p] : {std::pair{26, kX0}, std::pair{28, kY0}, std::pair{30, kZ0}}) {
        s.Data[r] = static_cast<uint8_t>(p);
        s.Data[r + 1] = static_cast<uint8_t>(p >> 8);
    }
    s.Data[kMark] = 0;
    s.Data[kMarkFrom] = kMarkValue;
    s.Carry = random() & 1;
    return s;
}

// Each statement of the table in both simulators, with the wait for EEWE after each EEPROM
// write or before each access.
TEST_P(MacroModelCrossCheck, StatementsDoWhatTheModelSays) {
    const bool waitBefore = GetParam();
    TMacroProgram program({waitBefore, false, true});
    TBench bench("ATMega128", true);
    avr_t* avr = MakeSimavrPart("atmega128");
    ASSERT_NE(avr, nullptr);
    std::mt19937_64 random(waitBefore ? 2 : 1);
    int failures = 0;
    for (const TCase& c : Table()) {
        const bool eeprom = c.A.Space == TSpace::EEPROM || c.B.Space == TSpace::EEPROM;
        if (waitBefore && !eeprom) continue;
        SCOPED_TRACE(c.Text() + (c.Long ? " (long)" : ""));
        TState start = Start(random);
        if (c.Family == TCase::Condition && random() % 2) start = TModel(start).Equalized(c, 1 + random() % 4);
        TModel model(start);
        const std::string expected = model.Run(c);
        std::vector<uint16_t> words;
        int32_t stop = 0;
        const std::string refused = program.Compile(c, start, words, stop);
        EXPECT_EQ(refused, expected);
        if (!refused.empty() || !expected.empty()) continue;
        const std::string here = Differences(model.State(), RunHere(bench, words, stop, start));
        const std::string simavr = Differences(model.State(), RunInSimavr(avr, words, stop, start));
        EXPECT_EQ(here, "");
        EXPECT_EQ(simavr, "");
        if (!here.empty() || !simavr.empty()) ++failures;
        ASSERT_LT(failures, 2000) << "more failures left out";
    }
    avr_terminate(avr);
}

INSTANTIATE_TEST_SUITE_P(WaitForEEWE, MacroModelCrossCheck, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Before" : "After"; });

}  // namespace
}  // namespace zk::test
