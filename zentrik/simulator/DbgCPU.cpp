#include "DbgCPU.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "InstructionSet.h"
#include "zentrik/chip/CustomComponents.h"
#include "zentrik/workspace/MessageExceptions.h"

namespace zk {

namespace {

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// ---- cycle model -------------------------------------------------------------------

// A multi-cycle instruction: its first call sets the count and, when asked, moves PC past
// the instruction word; true on the call of the last cycle, where the work is done.
// Whole, the one call counts the cycles after the first and goes on to the work, leaving
// on an error the state the calls of each cycle leave.
template <bool Whole>
inline bool LastCycle(TDbgCPU& c, uint32_t cycles, bool advance) {
    if (Whole || c.Remaining == 0) {
        c.Remaining = cycles;
        if (advance) c.NextPC();
        if (!Whole) return false;
        c.Cycles += cycles - 1;
        c.Remaining = 1;
        return true;
    }
    return c.Remaining == 1;
}

// A one-cycle instruction ends by moving PC on.
inline void Done(TDbgCPU& c) {
    c.Remaining = 1;
    c.NextPC();
}

// SEI and RETI: one more instruction runs before an interrupt is taken, and the run of whole
// instructions ends after this one, where the dispatcher looks.
inline void HoldInterruptBack(TDbgCPU& c) {
    c.DelayInterrupt = true;
    c.RunLimit = 0;
}

inline uint16_t Pair(TDbgCPU& c, int low) { return c.Reg(low) | (c.Reg(low + 1) << 8); }
inline void SetPair(TDbgCPU& c, int low, uint16_t value) {
    c.Reg(low) = value & 0xFF;
    c.Reg(low + 1) = value >> 8;
}
constexpr int X = 26, Y = 28, Z = 30;

inline bool Carry(TDbgCPU& c) { return c.Sreg() & sreg::C; }

// ---- arithmetic and logic ------------------------------------------------------------

template <bool Immediate, bool WithCarry, bool Store>
void Subtract(TDbgCPU& c) {
    const TOpcode& o = c.Opcode;
    const int rd = Immediate ? o.RdHigh : o.Rd5;
    const uint8_t a = c.Reg(rd);
    const uint8_t b = Immediate ? o.K8 : c.Reg(o.Rr5);
    const unsigned difference = unsigned(a) - b - (WithCarry && Carry(c) ? 1 : 0);
    c.Sreg() = SubFlags(c.Sreg(), a, b, difference, WithCarry);
    if (Store) c.WriteRegister(rd, static_cast<uint8_t>(difference));
    Done(c);
}

template <bool WithCarry>
void Add(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t a = c.Reg(rd), b = c.Reg(c.Opcode.Rr5);
    const unsigned sum = unsigned(a) + b + (WithCarry && Carry(c) ? 1 : 0);
    c.Sreg() = AddFlags(c.Sreg(), a, b, sum);
    c.WriteRegister(rd, static_cast<uint8_t>(sum));
    Done(c);
}

enum class TLogic { And, Or, Eor };

template <TLogic Op, bool Immediate>
void Logic(TDbgCPU& c) {
    const TOpcode& o = c.Opcode;
    const int rd = Immediate ? o.RdHigh : o.Rd5;
    const uint8_t b = Immediate ? o.K8 : c.Reg(o.Rr5);
    const uint8_t a = c.Reg(rd);
    const uint8_t r = Op == TLogic::And ? (a & b) : Op == TLogic::Or ? (a | b) : (a ^ b);
    c.WriteRegister(rd, r);
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, Keep, 0, Keep);
    Done(c);
}

void Com(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t r = 0xFF - c.Reg(rd);
    c.WriteRegister(rd, r);
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, 1, 0, Keep);
    Done(c);
}

void Neg(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t a = c.Reg(rd);
    const uint8_t r = 0 - a;
    const uint8_t h = ((r | a) >> 3) & 1;
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, r != 0, r == 0x80, h);
    c.WriteRegister(rd, r);
    Done(c);
}

void Inc(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t r = c.Reg(rd) + 1;
    c.WriteRegister(rd, r);
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, Keep, r == 0x80, Keep);
    Done(c);
}

void Dec(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t r = c.Reg(rd) - 1;
    c.WriteRegister(rd, r);
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, Keep, r == 0x7F, Keep);
    Done(c);
}

template <bool Subtracting, bool Whole>
void WordImmediate(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    const int rd = field::RdWord(c.Opcode.Word);
    const uint16_t before = Pair(c, rd);
    const uint16_t w = Subtracting ? before - field::K6(c.Opcode.Word) : before + field::K6(c.Opcode.Word);
    c.WriteRegister(rd, w & 0xFF);
    c.WriteRegister(rd + 1, w >> 8);
    const uint8_t h7 = before >> 15, w15 = w >> 15;
    const uint8_t v = Subtracting ? (h7 & (w15 ^ 1)) : ((h7 ^ 1) & w15);
    const uint8_t carry = Subtracting ? (w15 & (h7 ^ 1)) : ((w15 ^ 1) & h7);
    c.Sreg() = SetFlags(c.Sreg(), w >> 8, w & 0xFF, true, carry, v, Keep);
}

enum class TMul { MUL, MULS, MULSU, FMUL, FMULS, FMULSU };

template <TMul Kind, bool Whole>
void Multiply(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    const uint16_t w = c.Opcode.Word;
    int rd, rr;
    if constexpr (Kind == TMul::MUL) {
        rd = field::Rd5(w), rr = field::Rr5(w);
    } else if constexpr (Kind == TMul::MULS) {
        rd = field::RdHigh(w), rr = field::RrHigh(w);
    } else {
        rd = field::RdMid(w), rr = field::RrMid(w);
    }
    const uint8_t a = c.Reg(rd), b = c.Reg(rr);
    constexpr bool signedA = Kind != TMul::MUL && Kind != TMul::FMUL;
    constexpr bool signedB = Kind == TMul::MULS || Kind == TMul::FMULS;
    const int32_t product = (signedA ? int32_t(int8_t(a)) : int32_t(a)) * (signedB ? int32_t(int8_t(b)) : int32_t(b));
    const uint16_t raw = static_cast<uint16_t>(product);
    constexpr bool fractional = Kind == TMul::FMUL || Kind == TMul::FMULS || Kind == TMul::FMULSU;
    const uint16_t stored = fractional ? static_cast<uint16_t>(raw << 1) : raw;
    c.WriteRegister(0, stored & 0xFF);
    c.WriteRegister(1, stored >> 8);
    // The multiplies change Z and C only: S stays even where it disagrees with N xor V.
    c.Sreg() = static_cast<uint8_t>((c.Sreg() & ~(sreg::Z | sreg::C)) | (stored == 0 ? sreg::Z : 0) | (raw >> 15));
}

enum class TShift { LSR, ROR, ASR };

template <TShift Kind>
void Shift(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t a = c.Reg(rd);
    const uint8_t carry = a & 1;
    const uint8_t top = Kind == TShift::LSR ? 0 : Kind == TShift::ROR ? (Carry(c) ? 0x80 : 0) : (a & 0x80);
    c.WriteRegister(rd, (a >> 1) | top);
    const uint8_t r = c.Reg(rd);
    const uint8_t v = Kind == TShift::LSR ? carry : ((r >> 7) ^ carry);
    c.Sreg() = SetFlags(c.Sreg(), r, 0, true, carry, v, Keep);
    Done(c);
}

void Swap(TDbgCPU& c) {
    const int rd = c.Opcode.Rd5;
    const uint8_t a = c.Reg(rd);
    c.WriteRegister(rd, static_cast<uint8_t>((a << 4) | (a >> 4)));
    Done(c);
}

// ---- data transfer ---------------------------------------------------------------------

void Mov(TDbgCPU& c) {
    c.WriteRegister(c.Opcode.Rd5, c.Reg(c.Opcode.Rr5));
    Done(c);
}

void Movw(TDbgCPU& c) {
    const int rd = field::RdPair(c.Opcode.Word), rr = field::RrPair(c.Opcode.Word);
    c.Reg(rd) = c.Reg(rr);
    c.Reg(rd + 1) = c.Reg(rr + 1);
    Done(c);
}

void Ldi(TDbgCPU& c) {
    c.WriteRegister(c.Opcode.RdHigh, c.Opcode.K8);
    Done(c);
}

enum class TMode { Plain, PostIncrement, PreDecrement, Displacement };

template <int Pointer, TMode Mode, bool Whole>
void Load(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    const int rd = c.Opcode.Rd5;
    uint16_t p = Pair(c, Pointer);
    if constexpr (Mode == TMode::PreDecrement) SetPair(c, Pointer, --p);
    const int32_t address = Mode == TMode::Displacement ? p + field::Q6(c.Opcode.Word) : p;
    c.WriteRegister(rd, c.ReadData(address));
    if constexpr (Mode == TMode::PostIncrement) SetPair(c, Pointer, p + 1);
}

template <int Pointer, TMode Mode, bool Whole>
void Store(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    const uint8_t value = c.Reg(c.Opcode.Rd5);
    uint16_t p = Pair(c, Pointer);
    if constexpr (Mode == TMode::PreDecrement) SetPair(c, Pointer, --p);
    const int32_t address = Mode == TMode::Displacement ? p + field::Q6(c.Opcode.Word) : p;
    c.WriteData(address, value);
    if constexpr (Mode == TMode::PostIncrement) SetPair(c, Pointer, p + 1);
}

// LDS and STS: PC moves to the address word on the first cycle and past it on the last.
template <bool Whole>
void Lds(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    c.WriteRegister(c.Opcode.Rd5, c.ReadData(c.ProgramWord(c.PC)));
    c.NextPC();
}

template <bool Whole>
void Sts(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    c.WriteData(c.ProgramWord(c.PC), c.Reg(c.Opcode.Rd5));
    c.NextPC();
}

uint8_t ProgramByte(TDbgCPU& c, uint32_t address) {
    const uint32_t word = address >> 1;
    c.CheckProgramAddress(word);
    const uint16_t value = c.ProgramWord(word);
    return (address & 1) ? value >> 8 : value & 0xFF;
}

template <bool Extended, bool Increment, bool ToR0, bool Whole>
void LoadProgram(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 3, true)) return;
    const int rd = ToR0 ? 0 : c.Opcode.Rd5;
    const int32_t rampz = c.Binding().RAMPZ;
    const uint32_t high = Extended && rampz >= 0 ? c.Reg(rampz) : 0;
    const uint32_t address = (high << 16) | Pair(c, Z);
    c.WriteRegister(rd, ProgramByte(c, address));
    if constexpr (Increment) {
        SetPair(c, Z, static_cast<uint16_t>(address + 1));
        if (Extended && rampz >= 0) c.Reg(rampz) = static_cast<uint8_t>((address + 1) >> 16);
    }
}

void In(TDbgCPU& c) {
    const int32_t address = c.Opcode.IO6 + c.Chip().IORegisters.PortsOrg;
    c.WriteRegister(c.Opcode.Rd5, c.ReadData(address));
    Done(c);
}

void Out(TDbgCPU& c) {
    const int32_t address = c.Opcode.IO6 + c.Chip().IORegisters.PortsOrg;
    c.WriteData(address, c.Reg(c.Opcode.Rd5));
    Done(c);
}

template <bool Whole>
void Push(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    c.PushByte(c.Reg(c.Opcode.Rd5));
}

template <bool Whole>
void Pop(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    c.WriteRegister(c.Opcode.Rd5, c.PopByte());
}

// ---- bits -------------------------------------------------------------------------------

template <bool Set, bool Whole>
void SetIOBitInstruction(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, true)) return;
    const int32_t address = field::IO5(c.Opcode.Word) + c.Chip().IORegisters.PortsOrg;
    const uint8_t mask = 1 << c.Opcode.Bit;
    // A chip with fewer than 32 I/O registers leaves addresses of SBI and CBI outside the
    // data space; the hooked write refuses those.
    const uint8_t stored = c.StoredIO(address);
    c.WriteData(address, Set ? (stored | mask) : (stored & ~mask));
}

template <bool Set>
void StatusBit(TDbgCPU& c) {
    const uint8_t mask = 1 << field::SBit(c.Opcode.Word);
    c.Sreg() = Set ? (c.Sreg() | mask) : (c.Sreg() & ~mask);
    if (Set && mask == sreg::I) HoldInterruptBack(c);
    Done(c);
}

void Bst(TDbgCPU& c) {
    const bool bit = (c.Reg(c.Opcode.Rd5) >> c.Opcode.Bit) & 1;
    c.Sreg() = bit ? (c.Sreg() | sreg::T) : (c.Sreg() & ~sreg::T);
    Done(c);
}

void Bld(TDbgCPU& c) {
    uint8_t& r = c.Reg(c.Opcode.Rd5);
    const uint8_t mask = 1 << c.Opcode.Bit;
    r = (c.Sreg() & sreg::T) ? (r | mask) : (r & ~mask);
    Done(c);
}

// ---- branches, skips, jumps, calls ---------------------------------------------------

// A taken branch jumps on its second cycle.
template <bool WhenSet, bool Whole>
void Branch(TDbgCPU& c) {
    const auto jump = [&c] { c.SetPC((c.PC + field::Branch7(c.Opcode.Word)) & 0xFFFF); };
    if (!Whole && c.Remaining != 0) {
        jump();
        return;
    }
    c.Remaining = 1;
    c.NextPC();
    const bool bit = (c.Sreg() >> c.Opcode.Bit) & 1;
    if (bit != WhenSet) return;
    if (!Whole) {
        c.Remaining += 1;
        return;
    }
    ++c.Cycles;
    jump();
}

// The skips: the test on the first call, one word more on each further call.
template <bool Whole, class Test>
void Skip(TDbgCPU& c, Test test) {
    if (!Whole && c.Remaining != 0) {
        c.NextPC();
        return;
    }
    c.Remaining = 1;
    const bool skip = test();
    c.NextPC();
    if (!skip) return;
    c.SkipNext();
    while (Whole && c.Remaining > 1) {
        --c.Remaining;
        ++c.Cycles;
        c.NextPC();
    }
}

template <bool Whole>
void Cpse(TDbgCPU& c) {
    Skip<Whole>(c, [&c] { return c.Reg(c.Opcode.Rd5) == c.Reg(c.Opcode.Rr5); });
}

template <bool WhenSet, bool Whole>
void SkipRegisterBit(TDbgCPU& c) {
    Skip<Whole>(c, [&c] { return ((c.Reg(c.Opcode.Rd5) >> c.Opcode.Bit) & 1) == WhenSet; });
}

template <bool WhenSet, bool Whole>
void SkipIOBit(TDbgCPU& c) {
    Skip<Whole>(c, [&c] {
        const int32_t address = field::IO5(c.Opcode.Word) + c.Chip().IORegisters.PortsOrg;
        return ((c.ReadData(address) >> c.Opcode.Bit) & 1) == WhenSet;
    });
}

template <bool Whole>
void Rjmp(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, false)) return;
    c.PC = static_cast<uint16_t>(c.PC + field::Jump12(c.Opcode.Word) + 1);
}

template <bool Whole>
void Ijmp(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 2, false)) return;
    c.SetPC(Pair(c, Z));
}

uint32_t LongTarget(TDbgCPU& c) {
    const uint32_t target = field::Long22(c.Opcode.Word, c.ProgramWord(c.PC + 1u));
    c.CheckProgramAddress(target);
    return target;
}

template <bool Whole>
void Jmp(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 3, false)) return;
    c.SetPC(LongTarget(c));
}

template <bool Whole>
void Rcall(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 3, false)) return;
    c.PushReturnAddress(1);
    c.PC = static_cast<uint16_t>(c.PC + field::Jump12(c.Opcode.Word));
    c.CallExecuted = true;
}

template <bool Whole>
void Icall(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 3, false)) return;
    c.PushReturnAddress(1);
    c.SetPC(Pair(c, Z));
    c.CallExecuted = true;
}

template <bool Whole>
void Call(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 4, false)) return;
    const uint32_t target = LongTarget(c);
    c.PushReturnAddress(2);
    c.SetPC(target);
    c.CallExecuted = true;
}

template <bool FromInterrupt, bool Whole>
void Return(TDbgCPU& c) {
    if (!LastCycle<Whole>(c, 4, false)) return;
    c.PopReturnAddress();
    if (FromInterrupt) {
        c.Sreg() = c.Sreg() | sreg::I;
        HoldInterruptBack(c);
    }
    c.ReturnExecuted = true;
}

// ---- processor control ------------------------------------------------------------------

void Nop(TDbgCPU& c) { Done(c); }

void Sleep(TDbgCPU& c) {
    if (c.Chip().GetIOBit(c.Binding().SleepEnableBit)) {
        c.Remaining = 1;
        c.Sleeping = true;
        c.RunLimit = 0;
        c.Handler = nullptr;
        return;
    }
    Done(c);
}

void Wdr(TDbgCPU& c) {
    if (c.OnWatchdogReload) c.OnWatchdogReload();
    Done(c);
}

// ---- the handler of each instruction -----------------------------------------------------

using H = TDbgCPU::THandler;
using I = TInstruction;
using M = TMode;

// Whole: each instruction in one call (the fast path); else one call per cycle.
template <bool W>
constexpr std::array<H, static_cast<std::size_t>(I::Count)> Handlers() {
    std::array<H, static_cast<std::size_t>(I::Count)> t{};
    auto set = [&t](I i, H h) { t[static_cast<std::size_t>(i)] = h; };
    set(I::CPC, Subtract<false, true, false>);
    set(I::SBC, Subtract<false, true, true>);
    set(I::ADD, Add<false>);
    set(I::CPSE, Cpse<W>);
    set(I::CP, Subtract<false, false, false>);
    set(I::SUB, Subtract<false, false, true>);
    set(I::ADC, Add<true>);
    set(I::AND, Logic<TLogic::And, false>);
    set(I::EOR, Logic<TLogic::Eor, false>);
    set(I::OR, Logic<TLogic::Or, false>);
    set(I::MOV, Mov);
    set(I::MUL, Multiply<TMul::MUL, W>);
    set(I::BRBS, Branch<true, W>);
    set(I::BRBC, Branch<false, W>);
    set(I::MOVW, Movw);
    set(I::MULS, Multiply<TMul::MULS, W>);
    set(I::ADIW, WordImmediate<false, W>);
    set(I::SBIW, WordImmediate<true, W>);
    set(I::CBI, SetIOBitInstruction<false, W>);
    set(I::SBIC, SkipIOBit<false, W>);
    set(I::SBI, SetIOBitInstruction<true, W>);
    set(I::SBIS, SkipIOBit<true, W>);
    set(I::CPI, Subtract<true, false, false>);
    set(I::SBCI, Subtract<true, true, true>);
    set(I::SUBI, Subtract<true, false, true>);
    set(I::ORI, Logic<TLogic::Or, true>);
    set(I::ANDI, Logic<TLogic::And, true>);
    set(I::RJMP, Rjmp<W>);
    set(I::RCALL, Rcall<W>);
    set(I::LDI, Ldi);
    set(I::LD_Z, Load<Z, M::Plain, W>);
    set(I::LD_Y, Load<Y, M::Plain, W>);
    set(I::ST_Z, Store<Z, M::Plain, W>);
    set(I::ST_Y, Store<Y, M::Plain, W>);
    set(I::LDS, Lds<W>);
    set(I::LD_ZInc, Load<Z, M::PostIncrement, W>);
    set(I::LD_ZDec, Load<Z, M::PreDecrement, W>);
    set(I::LPM_Z, LoadProgram<false, false, false, W>);
    set(I::LPM_ZInc, LoadProgram<false, true, false, W>);
    set(I::ELPM_Z, LoadProgram<true, false, false, W>);
    set(I::ELPM_ZInc, LoadProgram<true, true, false, W>);
    set(I::LD_YInc, Load<Y, M::PostIncrement, W>);
    set(I::LD_YDec, Load<Y, M::PreDecrement, W>);
    set(I::LD_X, Load<X, M::Plain, W>);
    set(I::LD_XInc, Load<X, M::PostIncrement, W>);
    set(I::LD_XDec, Load<X, M::PreDecrement, W>);
    set(I::POP, Pop<W>);
    set(I::STS, Sts<W>);
    set(I::ST_ZInc, Store<Z, M::PostIncrement, W>);
    set(I::ST_ZDec, Store<Z, M::PreDecrement, W>);
    set(I::ST_YInc, Store<Y, M::PostIncrement, W>);
    set(I::ST_YDec, Store<Y, M::PreDecrement, W>);
    set(I::ST_X, Store<X, M::Plain, W>);
    set(I::ST_XInc, Store<X, M::PostIncrement, W>);
    set(I::ST_XDec, Store<X, M::PreDecrement, W>);
    set(I::PUSH, Push<W>);
    set(I::COM, Com);
    set(I::NEG, Neg);
    set(I::SWAP, Swap);
    set(I::INC, Inc);
    set(I::ASR, Shift<TShift::ASR>);
    set(I::LSR, Shift<TShift::LSR>);
    set(I::ROR, Shift<TShift::ROR>);
    set(I::DEC, Dec);
    set(I::IN, In);
    set(I::OUT, Out);
    set(I::LDD_Z, Load<Z, M::Displacement, W>);
    set(I::LDD_Y, Load<Y, M::Displacement, W>);
    set(I::STD_Z, Store<Z, M::Displacement, W>);
    set(I::STD_Y, Store<Y, M::Displacement, W>);
    set(I::BSET, StatusBit<true>);
    set(I::BCLR, StatusBit<false>);
    set(I::BLD, Bld);
    set(I::BST, Bst);
    set(I::SBRC, SkipRegisterBit<false, W>);
    set(I::SBRS, SkipRegisterBit<true, W>);
    set(I::JMP, Jmp<W>);
    set(I::CALL, Call<W>);
    set(I::NOP, Nop);
    set(I::IJMP, Ijmp<W>);
    set(I::RET, Return<false, W>);
    set(I::ICALL, Icall<W>);
    set(I::RETI, Return<true, W>);
    set(I::SLEEP, Sleep);
    set(I::WDR, Wdr);
    set(I::LPM_R0, LoadProgram<false, false, true, W>);
    set(I::ELPM_R0, LoadProgram<true, false, true, W>);
    set(I::SPM, Nop);
    set(I::MULSU, Multiply<TMul::MULSU, W>);
    set(I::FMUL, Multiply<TMul::FMUL, W>);
    set(I::FMULS, Multiply<TMul::FMULS, W>);
    set(I::FMULSU, Multiply<TMul::FMULSU, W>);
    return t;
}

constexpr auto handlers = Handlers<false>();
constexpr auto wholeHandlers = Handlers<true>();

} // namespace

void THardwareStack::Push(uint32_t address) {
    if (Count >= Capacity) throw EAVRMessage(106);
    Items[Count++] = address;
}

uint32_t THardwareStack::Pop() {
    if (Count == 0) throw EAVRMessage(107);
    return Items[--Count];
}

TCPUBinding TCPUBinding::Of(const TCustomComponents& components) {
    TCPUBinding binding;
    binding.SREG = components.CPU.SREG.Address;
    binding.RAMPZ = components.CPU.RAMPZ.Address;
    if (components.SP.Present) {
        binding.SPL = components.SP.SPL.Address;
        binding.SPH = components.SP.SPH.Address;
    }
    binding.SleepEnableBit = components.SM.SE;
    return binding;
}

// Word 0 is NOP.
TDbgCPU::TDbgCPU(TWComponents& chip) : decoded_(65536, TDecoded{Nop, TOpcode()}), chip_(chip) {}

void TDbgCPU::Bind(const TCPUBinding& binding) {
    const int32_t size = chip_.SRAM.SRAMSize;
    if (size < 32) throw std::invalid_argument("the data space has no working registers");
    if (binding.SREG < 0) throw std::invalid_argument("the chip has no SREG");
    if (chip_.IORegisters.PortsOrg < 32) throw std::invalid_argument("the I/O space overlaps the working registers");
    if (chip_.Pgm.ProgramSize > kPCWords)
        throw std::invalid_argument("the program memory of " + std::to_string(chip_.Pgm.ProgramSize) +
                                    " words lies beyond the " + std::to_string(kPCWords) +
                                    " words a 16-bit program counter reaches");
    auto inside = [size](int32_t a) { return a >= 0 && a < size; };
    auto optional = [&](int32_t a) { return a == -1 || inside(a); };
    if (!inside(binding.SREG) || !optional(binding.SPL) || !optional(binding.SPH) || !optional(binding.RAMPZ) ||
        (binding.SPL < 0 && binding.SPH >= 0))
        throw std::invalid_argument("the CPU's registers lie outside the data space");
    binding_ = binding;
    TakeMemory();
}

// The model's memory moves when a chip is loaded.
void TDbgCPU::TakeMemory() {
    Enter();
    const auto size = static_cast<uint32_t>(chip_.SRAM.SRAMSize);
    ioFirst_ = std::min(static_cast<uint32_t>(std::max(chip_.IORegisters.PortsOrg, 0)), size);
    ioEnd_ = std::min(ioFirst_ + static_cast<uint32_t>(std::max(chip_.IORegisters.PortsSize, 0)), size);
}

void TDbgCPU::Reset() {
    PC = 0;
    Sleeping = false;
    Remaining = 0;
    Stall = 0;
    Cycles = 0;
    DelayInterrupt = false;
    IOTouched = true;
    TakeMemory();
    chip_.SRAM.LastWritten = -1;
    HardwareStack.Clear();
}

void TDbgCPU::Decode() {
    if (PC >= chip_.Pgm.Words.size()) throw EAVRMessage(101);
    Handler = nullptr;
    Opcode = TOpcode(chip_.Pgm.Words[PC]);
    const TInstruction instruction = DecodeInstruction(Opcode.Word);
    if (instruction == TInstruction::Undecoded)
        throw EAVRMessage::WithText(LanguageText("Bad operation code: ", "Неверный код операции: ") + Hex(Opcode.Word, 4) +
                                    LanguageText(" at programm address: ", " по адресу программы: ") + Hex(PC, 4));
    Handler = handlers[static_cast<std::size_t>(instruction)];
}

bool TDbgCPU::Step() {
    Enter();
    ++Cycles;
    if (Sleeping) return true;
    if (Remaining == 0) {
        if (Stall != 0) {
            --Stall;
            return false;
        }
        Decode();
    }
    CallExecuted = false;
    ReturnExecuted = false;
    chip_.SRAM.LastWritten = -1;
    if (Handler) Handler(*this);
    return --Remaining == 0;
}

// A fresh instruction, its handler called once for all its cycles. The program's words
// stay where they are while instructions run.
inline uint32_t TDbgCPU::ExecuteFresh(const uint16_t* words, size_t count) {
    const uint64_t start = Cycles++;
    const uint32_t pc = PC;
    TDecoded& entry = decoded_[pc];
    if (pc < count && entry.Opcode.Word == words[pc]) [[likely]] {
        Opcode = entry.Opcode;
    } else {
        Decode();
        entry = {wholeHandlers[static_cast<std::size_t>(DecodeInstruction(Opcode.Word))], Opcode};
    }
    CallExecuted = false;
    ReturnExecuted = false;
    chip_.SRAM.LastWritten = -1;
    try {
        entry.Handler(*this);
    } catch (...) {
        // Step goes on with an instruction an error left unfinished one cycle at a time.
        Handler = handlers[static_cast<std::size_t>(DecodeInstruction(Opcode.Word))];
        throw;
    }
    Remaining = 0;
    return static_cast<uint32_t>(Cycles - start);
}

uint32_t TDbgCPU::Execute() {
    if (Sleeping || Remaining != 0 || Stall != 0) {
        uint32_t n = 1;
        while (!Step()) ++n;
        return n;
    }
    Enter();
    return ExecuteFresh(chip_.Pgm.Words.data(), chip_.Pgm.Words.size());
}

void TDbgCPU::RunUntil(const uint8_t* breaks, uint64_t cycleLimit, uint32_t maxInstructions, uint64_t& instructions) {
    // Counted here and added on the way out, an error's way too.
    struct TCount {
        TDbgCPU& CPU;
        uint64_t& Total;
        uint32_t N = 0;
        ~TCount() {
            Total += N;
            CPU.RunLimit = 0;
        }
    } done{*this, instructions};
    Enter();
    const uint16_t* const words = chip_.Pgm.Words.data();
    const size_t count = chip_.Pgm.Words.size();
    RunLimit = DelayInterrupt || IOTouched ? 0 : cycleLimit;
    // An instruction left unfinished, a sleep cycle or a stall goes first; after it the CPU
    // is neither asleep nor busy nor stalled while the run goes on.
    if (done.N < maxInstructions && (Sleeping || Remaining != 0 || Stall != 0)) {
        Execute();
        ++done.N;
        AfterAccess();
        if (!RunGoesOn(breaks)) return;
    }
    while (done.N < maxInstructions) {
        ExecuteFresh(words, count);
        ++done.N;
        if (breaks[PC] || Cycles >= RunLimit) [[unlikely]] {
            if (!RunGoesOn(breaks)) return;
        }
    }
}

bool TDbgCPU::RunGoesOn(const uint8_t* breaks) {
    if (breaks[PC]) return false;
    if (Cycles < RunLimit) return true;
    if (RunEnds() || !OnRunLimit || !OnRunLimit(IOAccessObject)) return false;
    AfterAccess();   // the models settled pins
    return true;
}

// SREG and the stack pointer belong to the core: no peripheral model reads or writes them,
// so the models need not catch up for them.
bool TDbgCPU::CoreRegister(int32_t address) const {
    return address == binding_.SREG || address == binding_.SPL || address == binding_.SPH;
}

// Before an access of the I/O space the models catch up, unless the register is the core's
// own or, before the run's limit, one no model's quiet cycles read or change.
void TDbgCPU::BeforeAccess(int32_t address, bool core, uint8_t direct) {
    if (OnIOAccess && !core && !(direct & kNoCatchUp)) OnIOAccess(IOAccessObject, address);
}

uint8_t TDbgCPU::ReadIO(int32_t address) {
    BeforeAccess(address, CoreRegister(address), DirectFlags(address));
    const uint8_t value = chip_.SRAM.ReadByte(address);
    if (chip_.SRAM.ReadActions[address].Code) IOTouched = true;
    AfterAccess();
    return value;
}

uint8_t TDbgCPU::StoredIO(int32_t address) {
    BeforeAccess(address, CoreRegister(address), DirectFlags(address));
    AfterAccess();
    return static_cast<uint8_t>(chip_.SRAM.ReadValue(address, 1));
}

// Of the core's registers only SREG's I bit enables interrupts: a write that leaves it
// clear lets no interrupt in.
void TDbgCPU::WriteIO(int32_t address, uint8_t value, uint8_t direct) {
    const bool core = CoreRegister(address);
    BeforeAccess(address, core, direct);
    const uint8_t old = chip_.SRAM.Values[address];
    chip_.SRAM.WriteByte(address, value);
    if (!core && OnIOWritten)
        OnIOWritten(IOAccessObject, address, old);
    else if (!core || (GetSREG() & sreg::I))
        IOTouched = true;
    AfterAccess();
}

uint16_t TDbgCPU::GetSP() const {
    uint16_t sp = binding_.SPL >= 0 ? chip_.SRAM.Values[binding_.SPL] : 0;
    if (binding_.SPH >= 0) sp |= chip_.SRAM.Values[binding_.SPH] << 8;
    return sp;
}

void TDbgCPU::SetSP(uint16_t value) {
    if (binding_.SPL >= 0) chip_.SRAM.Values[binding_.SPL] = value & 0xFF;
    if (binding_.SPH >= 0) chip_.SRAM.Values[binding_.SPH] = value >> 8;
}

void TDbgCPU::RaiseStack(uint32_t sp, int message, uint32_t bound) const {
    throw EAVRMessage(102, std::to_string(sp) + AVRText(message) + std::to_string(bound));
}

void TDbgCPU::CheckStack(uint32_t sp) const {
    const auto size = static_cast<uint32_t>(chip_.SRAM.SRAMSize);
    if (sp >= size) RaiseStack(sp, 104, size - 1);
    if (sp <= SPLimit) RaiseStack(sp, 103, SPLimit);
}

void TDbgCPU::PushByte(uint8_t value) {
    const uint16_t sp = GetSP();
    CheckStack(sp);
    WriteData(sp, value);
    SetSP(sp - 1);
}

uint8_t TDbgCPU::PopByte() {
    SetSP(GetSP() + 1);
    const uint16_t sp = GetSP();
    CheckStack(sp);
    return ReadData(sp);
}

// Return addresses lie as the hardware stores them: high byte at the lower address.
void TDbgCPU::PushReturnAddress(uint32_t length) {
    const uint16_t saved = PC;
    PC = static_cast<uint16_t>(PC + length);
    try {
        if (binding_.SPL >= 0) {
            PushByte(PC & 0xFF);
            PushByte(PC >> 8);
        } else {
            HardwareStack.Push(PC);
        }
    } catch (...) {
        PC = saved;
        throw;
    }
}

void TDbgCPU::PopReturnAddress() {
    const uint16_t saved = PC;
    try {
        uint32_t address;
        if (binding_.SPL >= 0) {
            address = PopByte() << 8;
            address |= PopByte();
        } else {
            address = HardwareStack.Pop();
        }
        const auto size = static_cast<uint32_t>(chip_.Pgm.Words.size());
        if (address >= size)
            throw EAVRMessage(101, Hex(address, 1) + AVRText(105) + Hex(size - 1, 1));
        PC = static_cast<uint16_t>(address);
    } catch (...) {
        PC = saved;
        throw;
    }
}

void TDbgCPU::RaiseBeyondProgram(uint32_t address) const {
    throw EAVRMessage(101, std::to_string(address) + AVRText(105) + std::to_string(chip_.Pgm.Highest));
}

void TDbgCPU::SkipNext() {
    Remaining += IsTwoWordInstruction(ProgramWord(PC)) ? 2 : 1;
}

} // namespace zk
