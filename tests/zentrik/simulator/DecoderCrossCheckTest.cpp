// The decode cascade against avr-objdump for every 16-bit word.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "AvrPrograms.h"
#include "tests/support/TestFiles.h"
#include "zentrik/simulator/InstructionSet.h"

namespace zk {
namespace {

using I = TInstruction;

std::string Format(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Reg(int r) { return "r" + std::to_string(r); }

std::string Relative(int words) {
    const int bytes = words * 2;
    return bytes < 0 ? ".-" + std::to_string(-bytes) : ".+" + std::to_string(bytes);
}

// Our decoding of a word (followed by a zero word) written the way avr-objdump writes it.
std::string Render(uint16_t w) {
    const I i = DecodeInstruction(w);
    const int rd = field::Rd5(w), rr = field::Rr5(w), dh = field::RdHigh(w), k = field::K8(w);
    auto two = [&](const char* m) { return std::string(m) + " " + Reg(rd) + ", " + Reg(rr); };
    auto imm = [&](const char* m) { return std::string(m) + " " + Reg(dh) + ", " + Format("0x%02X", k); };
    auto one = [&](const char* m) { return std::string(m) + " " + Reg(rd); };
    auto load = [&](const char* m, const char* p) { return std::string(m) + " " + Reg(rd) + ", " + p; };
    auto store = [&](const char* p) { return std::string("st ") + p + ", " + Reg(rd); };
    auto io5 = [&](const char* m) { return std::string(m) + Format(" 0x%02x, %d", field::IO5(w), field::Bit(w)); };
    auto bit = [&](const char* m) { return std::string(m) + " " + Reg(rd) + ", " + std::to_string(field::Bit(w)); };
    auto mid = [&](const char* m) { return std::string(m) + " " + Reg(field::RdMid(w)) + ", " + Reg(field::RrMid(w)); };
    auto word = [&](const char* m) {
        return std::string(m) + " " + Reg(field::RdWord(w)) + Format(", 0x%02x", field::K6(w));
    };
    auto longJump = [&](const char* m) {
        const uint32_t bytes = field::Long22(w, 0) * 2;
        return std::string(m) + " " + (bytes ? Format("0x%x", static_cast<int>(bytes)) : std::string("0"));
    };
    static const char* const setNames[] = {"sec", "sez", "sen", "sev", "ses", "seh", "set", "sei"};
    static const char* const clearNames[] = {"clc", "clz", "cln", "clv", "cls", "clh", "clt", "cli"};
    static const char* const branchSet[] = {"brcs", "breq", "brmi", "brvs", "brlt", "brhs", "brts", "brie"};
    static const char* const branchClear[] = {"brcc", "brne", "brpl", "brvc", "brge", "brhc", "brtc", "brid"};
    switch (i) {
    case I::Undecoded: return "";
    case I::CPC: return two("cpc");
    case I::SBC: return two("sbc");
    case I::ADD: return two("add");
    case I::CPSE: return two("cpse");
    case I::CP: return two("cp");
    case I::SUB: return two("sub");
    case I::ADC: return two("adc");
    case I::AND: return two("and");
    case I::EOR: return two("eor");
    case I::OR: return two("or");
    case I::MOV: return two("mov");
    case I::MUL: return two("mul");
    case I::BRBS: return std::string(branchSet[field::Bit(w)]) + " " + Relative(field::Branch7(w));
    case I::BRBC: return std::string(branchClear[field::Bit(w)]) + " " + Relative(field::Branch7(w));
    case I::MOVW: return "movw " + Reg(field::RdPair(w)) + ", " + Reg(field::RrPair(w));
    case I::MULS: return "muls " + Reg(dh) + ", " + Reg(field::RrHigh(w));
    case I::ADIW: return word("adiw");
    case I::SBIW: return word("sbiw");
    case I::CBI: return io5("cbi");
    case I::SBIC: return io5("sbic");
    case I::SBI: return io5("sbi");
    case I::SBIS: return io5("sbis");
    case I::CPI: return imm("cpi");
    case I::SBCI: return imm("sbci");
    case I::SUBI: return imm("subi");
    case I::ORI: return imm("ori");
    case I::ANDI: return imm("andi");
    case I::LDI: return imm("ldi");
    case I::RJMP: return "rjmp " + Relative(field::Jump12(w));
    case I::RCALL: return "rcall " + Relative(field::Jump12(w));
    case I::LD_Z: return load("ld", "Z");
    case I::LD_Y: return load("ld", "Y");
    case I::ST_Z: return store("Z");
    case I::ST_Y: return store("Y");
    case I::LDS: return "lds " + Reg(rd) + ", 0x0000";
    case I::LD_ZInc: return load("ld", "Z+");
    case I::LD_ZDec: return load("ld", "-Z");
    case I::LPM_Z: return load("lpm", "Z");
    case I::LPM_ZInc: return load("lpm", "Z+");
    case I::ELPM_Z: return load("elpm", "Z");
    case I::ELPM_ZInc: return load("elpm", "Z+");
    case I::LD_YInc: return load("ld", "Y+");
    case I::LD_YDec: return load("ld", "-Y");
    case I::LD_X: return load("ld", "X");
    case I::LD_XInc: return load("ld", "X+");
    case I::LD_XDec: return load("ld", "-X");
    case I::POP: return one("pop");
    case I::STS: return "sts 0x0000, " + Reg(rd);
    case I::ST_ZInc: return store("Z+");
    case I::ST_ZDec: return store("-Z");
    case I::ST_YInc: return store("Y+");
    case I::ST_YDec: return store("-Y");
    case I::ST_X: return store("X");
    case I::ST_XInc: return store("X+");
    case I::ST_XDec: return store("-X");
    case I::PUSH: return one("push");
    case I::COM: return one("com");
    case I::NEG: return one("neg");
    case I::SWAP: return one("swap");
    case I::INC: return one("inc");
    case I::ASR: return one("asr");
    case I::LSR: return one("lsr");
    case I::ROR: return one("ror");
    case I::DEC: return one("dec");
    case I::IN: return "in " + Reg(rd) + Format(", 0x%02x", field::IO6(w));
    case I::OUT: return Format("out 0x%02x, ", field::IO6(w)) + Reg(rd);
    case I::LDD_Z: return load("ldd", ("Z+" + std::to_string(field::Q6(w))).c_str());
    case I::LDD_Y: return load("ldd", ("Y+" + std::to_string(field::Q6(w))).c_str());
    case I::STD_Z: return "std Z+" + std::to_string(field::Q6(w)) + ", " + Reg(rd);
    case I::STD_Y: return "std Y+" + std::to_string(field::Q6(w)) + ", " + Reg(rd);
    case I::BSET: return setNames[field::SBit(w)];
    case I::BCLR: return clearNames[field::SBit(w)];
    case I::BLD: return bit("bld");
    case I::BST: return bit("bst");
    case I::SBRC: return bit("sbrc");
    case I::SBRS: return bit("sbrs");
    case I::JMP: return longJump("jmp");
    case I::CALL: return longJump("call");
    case I::NOP: return "nop";
    case I::IJMP: return "ijmp";
    case I::RET: return "ret";
    case I::ICALL: return "icall";
    case I::RETI: return "reti";
    case I::SLEEP: return "sleep";
    case I::WDR: return "wdr";
    case I::LPM_R0: return "lpm";
    case I::ELPM_R0: return "elpm";
    case I::SPM: return "spm";
    case I::MULSU: return mid("mulsu");
    case I::FMUL: return mid("fmul");
    case I::FMULS: return mid("fmuls");
    case I::FMULSU: return mid("fmulsu");
    case I::Count: break;
    }
    return "?";
}

// avr-objdump's text for each word of a file that holds every word followed by a zero.
std::map<uint32_t, std::string> Disassemble() {
    const std::string bin = (test::FreshTestFolder() / "all_words.bin").string();
    {
        std::ofstream out(bin, std::ios::binary);
        for (uint32_t w = 0; w < 65536; ++w) {
            const char bytes[4] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8), 0, 0};
            out.write(bytes, 4);
        }
    }
    std::istringstream lines(test::RunCommand("avr-objdump -D -b binary -m avr:6 " + bin));
    std::map<uint32_t, std::string> texts;
    std::string line;
    while (std::getline(lines, line)) {
        // "   1234:\t0c 94 00 00 \tjmp\t0x20000\t;  0x20000"
        const size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        const uint32_t address = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        if (address % 4 != 0) continue;
        std::istringstream fields(line.substr(colon + 2));
        std::string bytes, mnemonic, operands;
        std::getline(fields, bytes, '\t');
        std::getline(fields, mnemonic, '\t');
        std::getline(fields, operands, '\t');
        while (!operands.empty() && operands.back() == ' ') operands.pop_back();
        texts[address / 4] = operands.empty() ? mnemonic : mnemonic + " " + operands;
    }
    return texts;
}

// Words the cascade leaves alone although avr-objdump knows them: instructions of other
// cores (EIJMP, EICALL, BREAK, SPM Z+, DES and the XMEGA exchanges).
bool ForeignInstruction(const std::string& text) {
    static const std::set<std::string> foreign = {"eijmp", "eicall", "break", "spm Z+"};
    static const std::set<std::string> families = {"des", "xch", "las", "lac", "lat"};
    return foreign.count(text) || families.count(text.substr(0, text.find(' ')));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(DecoderCrossCheck, EveryWordAgreesWithObjdump) {
    const std::map<uint32_t, std::string> texts = Disassemble();
    ASSERT_EQ(texts.size(), 65536u);
    int undecoded = 0, mismatches = 0;
    for (uint32_t w = 0; w < 65536; ++w) {
        const std::string& theirs = texts.at(w);
        const std::string ours = Render(static_cast<uint16_t>(w));
        if (ours.empty()) {
            ++undecoded;
            const bool unknownToObjdump = theirs.rfind(".word", 0) == 0;
            if (!unknownToObjdump && !ForeignInstruction(theirs) && mismatches++ < 20)
                ADD_FAILURE() << "word " << std::hex << w << " left undecoded, objdump: " << theirs;
        } else if (Lower(ours) != Lower(theirs) && mismatches++ < 20) {
            ADD_FAILURE() << "word " << std::hex << w << ": ours " << ours << ", objdump " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(undecoded, 1702);
}

} // namespace
} // namespace zk
