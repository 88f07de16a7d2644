/*
 * Decodes a 16-bit instruction word by trying stages in order: each stage masks the word and
 * compares the result with its own values, and the first match decides. Because overlapping
 * patterns are settled by this order, the stage order matters: 0x8000 is LD_Z in stage 4, while
 * 0x8001 misses stage 4 and becomes LDD_Z in stage 6. The cascade runs once for each of the 65536
 * words into a table built on first use, so a decode is one lookup.
 */
#include "InstructionSet.h"

#include <array>
#include <cstddef>

namespace zk {

namespace {

using I = TInstruction;

struct TCase {
    uint16_t Value;
    TInstruction Instruction;
};

// First points into one of the constexpr case arrays, and Count is its length.
struct TStage {
    uint16_t Mask;
    const TCase* First;
    int Count;
};

constexpr TCase stage1[] = {
    {0x0400, I::CPC}, {0x0800, I::SBC}, {0x0C00, I::ADD}, {0x1000, I::CPSE}, {0x1400, I::CP},
    {0x1800, I::SUB}, {0x1C00, I::ADC}, {0x2000, I::AND}, {0x2400, I::EOR}, {0x2800, I::OR},
    {0x2C00, I::MOV}, {0x9C00, I::MUL}, {0xF000, I::BRBS}, {0xF400, I::BRBC}};
constexpr TCase stage2[] = {
    {0x0100, I::MOVW}, {0x0200, I::MULS}, {0x9600, I::ADIW}, {0x9700, I::SBIW},
    {0x9800, I::CBI}, {0x9900, I::SBIC}, {0x9A00, I::SBI}, {0x9B00, I::SBIS}};
constexpr TCase stage3[] = {
    {0x3000, I::CPI}, {0x4000, I::SBCI}, {0x5000, I::SUBI}, {0x6000, I::ORI},
    {0x7000, I::ANDI}, {0xC000, I::RJMP}, {0xD000, I::RCALL}, {0xE000, I::LDI}};
constexpr TCase stage4[] = {
    {0x8000, I::LD_Z}, {0x8008, I::LD_Y}, {0x8200, I::ST_Z}, {0x8208, I::ST_Y},
    {0x9000, I::LDS}, {0x9001, I::LD_ZInc}, {0x9002, I::LD_ZDec}, {0x9004, I::LPM_Z},
    {0x9005, I::LPM_ZInc}, {0x9006, I::ELPM_Z}, {0x9007, I::ELPM_ZInc}, {0x9009, I::LD_YInc},
    {0x900A, I::LD_YDec}, {0x900C, I::LD_X}, {0x900D, I::LD_XInc}, {0x900E, I::LD_XDec},
    {0x900F, I::POP}, {0x9200, I::STS}, {0x9201, I::ST_ZInc}, {0x9202, I::ST_ZDec},
    {0x9209, I::ST_YInc}, {0x920A, I::ST_YDec}, {0x920C, I::ST_X}, {0x920D, I::ST_XInc},
    {0x920E, I::ST_XDec}, {0x920F, I::PUSH}, {0x9400, I::COM}, {0x9401, I::NEG},
    {0x9402, I::SWAP}, {0x9403, I::INC}, {0x9405, I::ASR}, {0x9406, I::LSR},
    {0x9407, I::ROR}, {0x940A, I::DEC}};
constexpr TCase stage5[] = {{0xB000, I::IN}, {0xB800, I::OUT}};
constexpr TCase stage6[] = {
    {0x8000, I::LDD_Z}, {0x8008, I::LDD_Y}, {0x8200, I::STD_Z}, {0x8208, I::STD_Y}};
constexpr TCase stage7[] = {{0x9408, I::BSET}, {0x9488, I::BCLR}};
constexpr TCase stage8[] = {
    {0xF800, I::BLD}, {0xFA00, I::BST}, {0xFC00, I::SBRC}, {0xFE00, I::SBRS}};
constexpr TCase stage9[] = {{0x940C, I::JMP}, {0x940E, I::CALL}};
constexpr TCase stage10[] = {
    {0x0000, I::NOP}, {0x9409, I::IJMP}, {0x9508, I::RET}, {0x9509, I::ICALL},
    {0x9518, I::RETI}, {0x9588, I::SLEEP}, {0x95A8, I::WDR}, {0x95C8, I::LPM_R0},
    {0x95D8, I::ELPM_R0}, {0x95E8, I::SPM}};
constexpr TCase stage11[] = {
    {0x0300, I::MULSU}, {0x0308, I::FMUL}, {0x0380, I::FMULS}, {0x0388, I::FMULSU}};

// N is taken from the array type, so a stage's count always matches its array.
template <std::size_t N>
constexpr TStage Stage(uint16_t mask, const TCase (&cases)[N]) {
    return {mask, cases, static_cast<int>(N)};
}

constexpr TStage stages[] = {
    Stage(0xFC00, stage1), Stage(0xFF00, stage2), Stage(0xF000, stage3), Stage(0xFE0F, stage4),
    Stage(0xF800, stage5), Stage(0xD208, stage6), Stage(0xFF8F, stage7), Stage(0xFE08, stage8),
    Stage(0xFE0E, stage9), Stage(0xFFFF, stage10), Stage(0xFF88, stage11)};

// A word that no stage matches is Undecoded: 0xFFFF misses every mask and value pair, in stage 8
// for example 0xFFFF & 0xFE08 = 0xFE08, which is not a case.
TInstruction Cascade(uint16_t word) {
    for (const TStage& stage : stages) {
        const uint16_t masked = word & stage.Mask;
        for (int i = 0; i < stage.Count; ++i)
            if (stage.First[i].Value == masked) return stage.First[i].Instruction;
    }
    return I::Undecoded;
}

// The cascade once for every word, so that decoding costs one table read.
const std::array<TInstruction, 65536>& DecodeTable() {
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe.
    static const auto table = [] {
        std::array<TInstruction, 65536> t{};
        // The counter is 32-bit because a 16-bit one would wrap after 0xFFFF and the loop would
        // never end.
        for (uint32_t w = 0; w < t.size(); ++w) t[w] = Cascade(static_cast<uint16_t>(w));
        return t;
    }();
    return table;
}

} // namespace

// Any uint16_t is a valid index into the 65536 entries.
TInstruction DecodeInstruction(uint16_t word) { return DecodeTable()[word]; }

} // namespace zk
