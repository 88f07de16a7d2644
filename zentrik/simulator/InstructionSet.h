#pragma once
#include <array>
#include <cstdint>

namespace zk {

// The 92 instructions the simulator's decoder tells apart, in the order of its stages.
enum class TInstruction : uint8_t {
    Undecoded,
    // stage 1, mask 0xFC00
    CPC, SBC, ADD, CPSE, CP, SUB, ADC, AND, EOR, OR, MOV, MUL, BRBS, BRBC,
    // stage 2, mask 0xFF00
    MOVW, MULS, ADIW, SBIW, CBI, SBIC, SBI, SBIS,
    // stage 3, mask 0xF000
    CPI, SBCI, SUBI, ORI, ANDI, RJMP, RCALL, LDI,
    // stage 4, mask 0xFE0F
    LD_Z, LD_Y, ST_Z, ST_Y, LDS, LD_ZInc, LD_ZDec, LPM_Z, LPM_ZInc, ELPM_Z, ELPM_ZInc,
    LD_YInc, LD_YDec, LD_X, LD_XInc, LD_XDec, POP, STS, ST_ZInc, ST_ZDec, ST_YInc, ST_YDec,
    ST_X, ST_XInc, ST_XDec, PUSH, COM, NEG, SWAP, INC, ASR, LSR, ROR, DEC,
    // stage 5, mask 0xF800
    IN, OUT,
    // stage 6, mask 0xD208
    LDD_Z, LDD_Y, STD_Z, STD_Y,
    // stage 7, mask 0xFF8F
    BSET, BCLR,
    // stage 8, mask 0xFE08
    BLD, BST, SBRC, SBRS,
    // stage 9, mask 0xFE0E
    JMP, CALL,
    // stage 10, mask 0xFFFF
    NOP, IJMP, RET, ICALL, RETI, SLEEP, WDR, LPM_R0, ELPM_R0, SPM,
    // stage 11, mask 0xFF88
    MULSU, FMUL, FMULS, FMULSU,
    Count
};

inline constexpr int InstructionCount = static_cast<int>(TInstruction::Count) - 1;

// The decode cascade: the first stage whose mask and value match decides.
TInstruction DecodeInstruction(uint16_t word);

// LDS, STS, JMP and CALL carry a second word; a skip steps over it too.
inline bool IsTwoWordInstruction(uint16_t word) {
    return (word & 0xFC0F) == 0x9000 || (word & 0xFE0C) == 0x940C;
}

// Operand fields of an instruction word (bit 0 lowest).
namespace field {
inline uint8_t Rd5(uint16_t w) { return (w & 0x01F0) >> 4; }
inline uint8_t Rr5(uint16_t w) { return (w & 0x000F) | ((w & 0x0200) >> 5); }
inline uint8_t RdHigh(uint16_t w) { return ((w & 0x00F0) >> 4) + 16; }        // 16..31
inline uint8_t RrHigh(uint16_t w) { return (w & 0x000F) + 16; }                // MULS
inline uint8_t RdMid(uint16_t w) { return ((w & 0x0070) >> 4) + 16; }         // 16..23
inline uint8_t RrMid(uint16_t w) { return (w & 0x0007) + 16; }
inline uint8_t RdPair(uint16_t w) { return ((w & 0x00F0) >> 4) * 2; }         // MOVW
inline uint8_t RrPair(uint16_t w) { return (w & 0x000F) * 2; }
inline uint8_t RdWord(uint16_t w) { return ((w & 0x0030) >> 3) + 24; }        // ADIW, SBIW
inline uint8_t K8(uint16_t w) { return ((w & 0x0F00) >> 4) | (w & 0x000F); }
inline uint8_t K6(uint16_t w) { return (w & 0x000F) | ((w & 0x00C0) >> 2); }
inline int Branch7(uint16_t w) { return static_cast<int8_t>((w & 0x03F8) >> 2) >> 1; }
inline int Jump12(uint16_t w) { return static_cast<int16_t>((w & 0x0FFF) << 4) >> 4; }
inline uint32_t Long22(uint16_t w, uint16_t next) {
    return (static_cast<uint32_t>(w & 0x0001) << 16) | (static_cast<uint32_t>(w & 0x01F0) << 13) | next;
}
inline uint8_t Q6(uint16_t w) { return (w & 0x0007) | ((w & 0x0C00) >> 7) | ((w & 0x2000) >> 8); }
inline uint8_t IO6(uint16_t w) { return (w & 0x000F) | ((w & 0x0600) >> 5); }
inline uint8_t IO5(uint16_t w) { return (w & 0x00F8) >> 3; }
inline uint8_t Bit(uint16_t w) { return w & 0x0007; }
inline uint8_t SBit(uint16_t w) { return (w & 0x0070) >> 4; }
} // namespace field

// An instruction word with the operand fields the frequent instructions read, taken from it
// once, when it is decoded: eight bytes, which a run of whole instructions copies as one.
struct alignas(8) TOpcode {
    uint16_t Word = 0;
    uint8_t Rd5 = 0, Rr5 = 0, RdHigh = 16, K8 = 0, IO6 = 0, Bit = 0;

    TOpcode() = default;
    explicit TOpcode(uint16_t w)
        : Word(w), Rd5(field::Rd5(w)), Rr5(field::Rr5(w)), RdHigh(field::RdHigh(w)), K8(field::K8(w)),
          IO6(field::IO6(w)), Bit(field::Bit(w)) {}
};

// Status register bits.
namespace sreg {
inline constexpr uint8_t C = 0x01, Z = 0x02, N = 0x04, V = 0x08, S = 0x10, H = 0x20, T = 0x40, I = 0x80;
}

// A flag effect: the new value of C, V or H, or Keep to leave it as it is.
inline constexpr uint8_t Keep = 255;

// The status-register update every flag-setting instruction ends with: N from Result
// when asked, C, V and H from their effects, Z from Result and LowByte, S := N xor V.
// I and T are never touched.
inline uint8_t SetFlags(uint8_t s, uint8_t result, uint8_t lowByte, bool setN, uint8_t carry,
                        uint8_t overflow, uint8_t halfCarry) {
    if (setN) s = static_cast<uint8_t>((s & ~sreg::N) | ((result >> 5) & sreg::N));
    if (carry != Keep) s = static_cast<uint8_t>((s & ~sreg::C) | (carry ? sreg::C : 0));
    if (overflow != Keep) s = static_cast<uint8_t>((s & ~sreg::V) | (overflow ? sreg::V : 0));
    if (halfCarry != Keep) s = static_cast<uint8_t>((s & ~sreg::H) | (halfCarry ? sreg::H : 0));
    s = static_cast<uint8_t>((s & ~(sreg::Z | sreg::S)) | ((result | lowByte) == 0 ? sreg::Z : 0));
    return static_cast<uint8_t>(s | ((((s >> 2) ^ (s >> 3)) & 1) << 4));
}

// Z, N, V and S of an 8-bit result R with the overflow V (0 or 1), at V * 256 + R.
inline constexpr auto kZNVS = [] {
    std::array<uint8_t, 512> t{};
    for (unsigned v = 0; v < 2; ++v) {
        for (unsigned r = 0; r < 256; ++r) {
            const unsigned n = r >> 7;
            t[v * 256 + r] = static_cast<uint8_t>(((r == 0) << 1) | (n << 2) | (v << 3) | ((n ^ v) << 4));
        }
    }
    return t;
}();

// SREG after the 8-bit addition Rd + Rr (+ C) of ADD and ADC, from its full sum
// (0..511): C is the carry out of bit 7, H the carry out of bit 3 (bit 4 of
// Rd xor Rr xor sum), V a sign change the operands' signs do not explain. The same flags as
// the instruction set's bit formulas. I and T stay.
inline uint8_t AddFlags(uint8_t s, uint8_t rd, uint8_t rr, unsigned sum) {
    const unsigned v = ~(rd ^ rr) & (rd ^ sum) & 0x80;
    return static_cast<uint8_t>((s & (sreg::I | sreg::T)) | ((sum >> 8) & 1) | ((rd ^ rr ^ sum) & 0x10) << 1 |
                                kZNVS[(v << 1) | (sum & 0xFF)]);
}

// SREG after the 8-bit subtraction Rd - Rr (- C) from its full difference (as an unsigned
// wrap of the signed one); withCarry (SBC, SBCI, CPC) keeps Z only while the result is 0.
inline uint8_t SubFlags(uint8_t s, uint8_t rd, uint8_t rr, unsigned difference, bool withCarry) {
    const unsigned v = (rd ^ rr) & (rd ^ difference) & 0x80;
    uint8_t znvs = kZNVS[(v << 1) | (difference & 0xFF)];
    if (withCarry) znvs &= static_cast<uint8_t>(s | ~sreg::Z);
    return static_cast<uint8_t>((s & (sreg::I | sreg::T)) | ((difference >> 8) & 1) |
                                ((rd ^ rr ^ difference) & 0x10) << 1 | znvs);
}

} // namespace zk
