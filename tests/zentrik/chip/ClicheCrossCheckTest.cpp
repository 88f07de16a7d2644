// Every instruction row the translator knows is checked against the GNU assembler for
// AVR: one source of thousands of statements, assembled and linked at address 0 so that
// jump and branch targets are resolved, must give the very words the translator wrote.
#include "ClicheFixture.h"
#include "CompilerFixture.h"

#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace zk::test {
namespace {

namespace fs = std::filesystem;

const std::string kPM = "\xB1"; // the sign character in statements

// R(5) gives "r5"; N writes a number in decimal.
std::string R(int n) { return "r" + std::to_string(n); }
std::string N(int64_t n) { return std::to_string(n); }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command with its output in Log; the exit code.
int RunTool(const std::string& command, const fs::path& log) {
    // Stdout and stderr both overwrite the log. The result is std::system's raw status, so on
    // POSIX a shell exit code n shows up as n << 8.
    return std::system((command + " >'" + log.string() + "' 2>&1").c_str());
}

// Strings of different lengths never match; otherwise characters are compared after UpCaseChar.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
    return true;
}

// Builds the translator's program and the assembler source side by side. Each accepted statement
// appends its words to the chip program and one line to source, so both outputs put each case at
// the same word addresses as long as the two encodings have equal lengths.
class CrossCheck {
public:
    struct Case {
        std::string Statement;
        std::string Asm;
        int32_t Start;
        int32_t End;
    };

    ClicheChip c;
    std::vector<Case> cases;
    std::string source;
    // Counts the statements aimed at each row, including ones whose signature turned out to be
    // different.
    std::map<std::pair<int, int>, int> covered; // (table, row) -> cases
    // Statements the translator rejected or that selected the wrong row; each one is reported as a
    // failure.
    std::vector<std::string> refused;

    // Translates Statement with the row it must select and notes the assembler line.
    void Add(TMnemonicTable table, int row, const std::string& statement, const std::string& asmLine,
             int32_t target = -1) {
        // PC is taken before Emit, so Start..End spans exactly the words this statement wrote.
        const int32_t start = c.chip.Pgm.PC;
        c.cliche.Clear();
        // A target of -1 means the statement has no jump target.
        c.cliche.SetTargetAddress(target);
        try {
            // A false return and an EMessage both count as a refusal. Neither adds a case or a
            // source line, which keeps the two programs aligned.
            if (!c.cliche.Emit(statement, table)) {
                refused.push_back(statement + " (no row)");
                return;
            }
        } catch (const EMessage& e) {
            refused.push_back(statement + " (" + e.what() + ")");
            return;
        }
        const TChipMnemonic& expected = c.mnemonics.Table(table)[static_cast<std::size_t>(row)];
        // A wrong row is recorded but the case is still kept, so its words are compared as well.
        if (!SameNoCase(c.cliche.Signature(), expected.Signature))
            refused.push_back(statement + " gave " + c.cliche.Signature() + ", not " + std::string(expected.Signature));
        ++covered[{static_cast<int>(table), row}];
        cases.push_back({statement, asmLine, start, c.chip.Pgm.PC});
        source += asmLine + "\n";
    }

    void Op(int row, const std::string& statement, const std::string& asmLine) {
        Add(TMnemonicTable::Operations, row, statement, asmLine);
    }

    // A jump, call or branch to PC + 1 + D, the assembler line naming the byte address.
    void Relative(TMnemonicTable table, int row, const std::string& statement, const std::string& mnemonic,
                  int d, bool targetAsConstant = false) {
        // Targets are word addresses and the assembler expects byte addresses, hence the doubling.
        // For example, PC 3000 and d -2048 give target 953 and "rjmp 1906".
        const int32_t target = c.chip.Pgm.PC + 1 + d;
        // With targetAsConstant, the statement is the target number itself and no target address
        // is set.
        Add(table, row, targetAsConstant ? N(target) : statement, mnemonic + " " + N(2 * int64_t{target}),
            targetAsConstant ? -1 : target);
    }
};

// These values sit on the nibble, sign and byte edges.
const int kConstants[] = {0, 1, 15, 16, 127, 128, 255};
// 31 and 32 straddle the top of the cbi/sbi/sbic/sbis range, and 63 is the last IN/OUT address.
const int kIOAddresses[] = {0, 31, 32, 63};

// Runs every register through every row form of the Operations table, then adds named operands,
// register pairs, bit and flag forms, immediates and absolute jumps.
void OperationRows(CrossCheck& x) {
    for (int r = 0; r < 32; ++r) {
        for (int a : kIOAddresses) {
            x.Op(0, R(r) + "->p" + N(a), "out " + N(a) + "," + R(r));
            x.Op(1, "p" + N(a) + "->" + R(r), "in " + R(r) + "," + N(a));
        }
        // Load rows 2..10 and store rows 14..22 go together by pointer mode.
        const struct { int load, store; const char* pointer; const char* operand; } pointers[] = {
            {2, 14, "[X]", "X"}, {3, 15, "[X++]", "X+"}, {4, 16, "[--X]", "-X"},
            {5, 17, "[Y]", "Y"}, {6, 18, "[Y++]", "Y+"}, {7, 19, "[--Y]", "-Y"},
            {8, 20, "[Z]", "Z"}, {9, 21, "[Z++]", "Z+"}, {10, 22, "[--Z]", "-Z"},
        };
        for (const auto& p : pointers) {
            x.Op(p.load, std::string(p.pointer) + "->" + R(r), "ld " + R(r) + "," + p.operand);
            x.Op(p.store, R(r) + "->" + p.pointer, "st " + std::string(p.operand) + "," + R(r));
        }
        // The addresses reach both ends of SRAM as well as the low data addresses.
        for (int address : {0, 1, 0x200, ClicheChip::kSRAMSize - 1}) {
            x.Op(11, "[" + N(address) + "]->" + R(r), "lds " + R(r) + "," + N(address));
            x.Op(23, R(r) + "->[" + N(address) + "]", "sts " + N(address) + "," + R(r));
        }
        // The SRAM names and memory-mapped I/O registers from ClicheChip must resolve to these
        // data addresses.
        for (const auto& [name, address] : {std::pair{"Counter", 0x200}, {"Last", ClicheChip::kSRAMSize - 1},
                                           {"UDR1", 0xCE}, {"TCNT1", 0x84}}) {
            x.Op(12, std::string(name) + "->" + R(r), "lds " + R(r) + "," + N(address));
            x.Op(13, R(r) + "->" + name, "sts " + N(address) + "," + R(r));
        }
        // Rows 24/25 and rows 26/27 are two spellings of the same push and pop.
        x.Op(24, R(r) + "->", "push " + R(r));
        x.Op(25, R(r) + "->[SP]", "push " + R(r));
        x.Op(26, "->" + R(r), "pop " + R(r));
        x.Op(27, "[SP]->" + R(r), "pop " + R(r));
        for (int b = 0; b < 8; ++b) {
            x.Op(28, R(r) + "." + N(b) + "->", "bst " + R(r) + "," + N(b));
            x.Op(29, R(r) + "." + N(b) + "->T", "bst " + R(r) + "," + N(b));
            x.Op(30, "->" + R(r) + "." + N(b), "bld " + R(r) + "," + N(b));
            x.Op(31, "T->" + R(r) + "." + N(b), "bld " + R(r) + "," + N(b));
        }
        x.Op(32, "-" + R(r) + "-", "com " + R(r));
        x.Op(33, "-" + R(r), "neg " + R(r));
        x.Op(34, R(r) + "++", "inc " + R(r));
        x.Op(35, R(r) + "--", "dec " + R(r));
        x.Op(36, R(r) + ">>", "lsr " + R(r));
        x.Op(37, ">" + R(r) + ">>", "ror " + R(r));
        x.Op(38, kPM + R(r) + ">>", "asr " + R(r));
        x.Op(39, ">>" + R(r) + "<<", "swap " + R(r));
        x.Op(40, R(r) + "?", "tst " + R(r));
        x.Op(41, R(r), "clr " + R(r));
        x.Op(42, "<<" + R(r), "lsl " + R(r));
        x.Op(43, "<<" + R(r) + "<", "rol " + R(r));
        // A displacement of 0..63 is the full reach of ldd/std.
        for (int q = 0; q < 64; ++q) {
            x.Op(44, "[Z+" + N(q) + "]->" + R(r), "ldd " + R(r) + ",Z+" + N(q));
            x.Op(45, "[Y+" + N(q) + "]->" + R(r), "ldd " + R(r) + ",Y+" + N(q));
            x.Op(46, R(r) + "->[Z+" + N(q) + "]", "std Z+" + N(q) + "," + R(r));
            x.Op(47, R(r) + "->[Y+" + N(q) + "]", "std Y+" + N(q) + "," + R(r));
        }
        x.Op(91, "LPM->" + R(r), "lpm " + R(r) + ",Z");
        x.Op(92, "LPM[Z]->" + R(r), "lpm " + R(r) + ",Z");
        x.Op(93, "LPM[Z++]->" + R(r), "lpm " + R(r) + ",Z+");
        x.Op(96, "ELPM->" + R(r), "elpm " + R(r) + ",Z");
        x.Op(97, "ELPM[Z]->" + R(r), "elpm " + R(r) + ",Z");
        x.Op(98, "ELPM[Z++]->" + R(r), "elpm " + R(r) + ",Z+");
    }
    // Names resolve through the fixture: PORTB to I/O 5, OCR0B to 40, SREG to 63, and the alias
    // Acc to r16.
    x.Op(0, "r16->PORTB", "out 5,r16");
    x.Op(0, "r1->OCR0B", "out 40,r1");
    x.Op(1, "SREG->r0", "in r0,63");
    x.Op(41, "Acc", "clr r16");

    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            const std::string ra = R(a), rb = R(b);
            x.Op(48, ra + "->" + rb, "mov " + rb + "," + ra);
            // movw takes only even registers.
            if (a % 2 == 0 && b % 2 == 0) x.Op(49, ra + "->>" + rb, "movw " + rb + "," + ra);
            x.Op(50, ra + "+" + rb, "add " + ra + "," + rb);
            x.Op(51, ra + "+" + rb + "+", "adc " + ra + "," + rb);
            x.Op(52, ra + "-" + rb, "sub " + ra + "," + rb);
            x.Op(53, ra + "-" + rb + "-", "sbc " + ra + "," + rb);
            x.Op(54, ra + "&" + rb, "and " + ra + "," + rb);
            x.Op(55, ra + "!" + rb, "or " + ra + "," + rb);
            x.Op(56, ra + "^" + rb, "eor " + ra + "," + rb);
            x.Op(57, ra + "=" + rb, "cp " + ra + "," + rb);
            x.Op(58, ra + "*" + rb, "mul " + ra + "," + rb);
            x.Op(67, ra + "=" + rb + "=", "cpc " + ra + "," + rb);
            // muls is limited to r16..r31, and the mulsu and fmul family to r16..r23, as the
            // refusal test below also checks.
            if (a >= 16 && b >= 16) x.Op(59, kPM + ra + "*" + kPM + rb, "muls " + ra + "," + rb);
            if (a >= 16 && a <= 23 && b >= 16 && b <= 23) {
                x.Op(60, kPM + ra + "*" + rb, "mulsu " + ra + "," + rb);
                // In row 61 the signed operand comes second in the statement but first for mulsu,
                // so the operands swap.
                x.Op(61, ra + "*" + kPM + rb, "mulsu " + rb + "," + ra);
                x.Op(62, "." + ra + "*." + rb, "fmul " + ra + "," + rb);
                x.Op(63, kPM + "." + ra + "*" + kPM + "." + rb, "fmuls " + ra + "," + rb);
                x.Op(64, kPM + "." + ra + "*." + rb, "fmulsu " + ra + "," + rb);
                x.Op(65, "." + ra + "*" + kPM + "." + rb, "fmulsu " + rb + "," + ra);
            }
        }
    }

    for (int v = 0; v < 2; ++v) {
        const std::string bitOp = v ? "sbi " : "cbi ";
        // Only I/O addresses 0..31 are bit-addressable.
        for (int a : {0, 1, 30, 31})
            for (int b = 0; b < 8; ++b)
                x.Op(66, N(v) + "->p" + N(a) + "." + N(b), bitOp + N(a) + "," + N(b));
        x.Op(66, N(v) + "->PB3", bitOp + "5,3");
        x.Op(66, N(v) + "->EECR.0", bitOp + "31,0");
        // Row 86, which has an empty flag, gives the same instructions as T.
        const struct { int row; const char* flag; const char* clear; const char* set; } flags[] = {
            {79, "C", "clc", "sec"}, {80, "N", "cln", "sen"}, {81, "Z", "clz", "sez"},
            {82, "I", "cli", "sei"}, {83, "S", "cls", "ses"}, {84, "V", "clv", "sev"},
            {85, "T", "clt", "set"}, {86, "", "clt", "set"}, {87, "H", "clh", "seh"},
        };
        for (const auto& f : flags) x.Op(f.row, N(v) + "->" + f.flag, v ? f.set : f.clear);
    }

    for (int r = 16; r < 32; ++r) {
        for (int k : kConstants) {
            // Adding k is written as subtracting its negation: k=1 gives 255, and both 0 and 128
            // map to themselves.
            const std::string rr = R(r), kk = N(k), negated = N((256 - k) & 255);
            x.Op(68, kk + "->" + rr, "ldi " + rr + "," + kk);
            x.Op(69, rr + "-" + kk, "subi " + rr + "," + kk);
            x.Op(69, rr + "+" + kk, "subi " + rr + "," + negated);
            x.Op(70, rr + "-" + kk + "-", "sbci " + rr + "," + kk);
            x.Op(70, rr + "+" + kk + "-", "sbci " + rr + "," + negated);
            x.Op(75, rr + "&" + kk, "andi " + rr + "," + kk);
            x.Op(76, rr + "&|" + kk, "cbr " + rr + "," + kk);
            x.Op(77, rr + "!" + kk, "ori " + rr + "," + kk);
            x.Op(78, rr + "=" + kk, "cpi " + rr + "," + kk);
        }
        // -1 loads as 255.
        x.Op(68, "-1->" + R(r), "ldi " + R(r) + ",255");
    }
    x.Op(68, "Ten->Acc", "ldi r16,10");

    const struct { int row; const char* pair; int reg; } pairs[] = {{71, "W", 24}, {72, "X", 26}, {73, "Y", 28}, {74, "Z", 30}};
    for (const auto& p : pairs) {
        for (int k = 0; k < 64; ++k) {
            x.Op(p.row, std::string(p.pair) + "+" + N(k), "adiw r" + N(p.reg) + "," + N(k));
            // With k = 0 the expected line is adiw, so subtracting zero must encode as adding
            // zero.
            x.Op(p.row, std::string(p.pair) + "-" + N(k), (k ? "sbiw r" : "adiw r") + N(p.reg) + "," + N(k));
        }
    }

    const struct { int row; const char* statement; const char* asmLine; } single[] = {
        {88, "NOP", "nop"}, {89, "LPM", "lpm"}, {90, "LPM[Z]", "lpm"}, {94, "ELPM", "elpm"},
        {95, "ELPM[Z]", "elpm"}, {99, "SPM", "spm"}, {100, "SLEEP", "sleep"}, {101, "WDR", "wdr"},
        {102, "RET", "ret"}, {103, "RETI", "reti"}, {104, "JMP", "ijmp"}, {107, "CALL", "icall"},
        {89, "lpm", "lpm"}, {102, "ret", "ret"},
    };
    for (const auto& s : single) x.Op(s.row, s.statement, s.asmLine);

    // jmp/call take byte addresses. The largest word address, 0x1FFFF, becomes 0x3FFFE.
    for (int64_t k : {0, 1, 0xFFFF, 0x10000, ClicheChip::kProgramSize - 1}) {
        x.Op(105, "JMP " + N(k), "jmp " + N(2 * k));
        x.Op(108, "CALL " + N(k), "call " + N(2 * k));
    }
}

// Relative forms at the edges of their reach; the program counter is far enough from 0
// by now for the backward ones.
void RelativeRows(CrossCheck& x) {
    // The offsets cover the ends of rjmp/rcall's reach of -2048..2047 words.
    for (int d : {-2048, -2047, -1, 0, 1, 2046, 2047}) {
        x.Relative(TMnemonicTable::Operations, 106, "RJMP", "rjmp", d);
        // rcall gets its target as a constant statement, so the statement argument here goes
        // unused.
        x.Relative(TMnemonicTable::Operations, 109, "", "rcall", d, true);
    }
    // Some rows cover both states of a flag; for example, row 2 takes C=0 and C=1 with different
    // mnemonics.
    const struct { int row; const char* statement; const char* mnemonic; } conditions[] = {
        {0, "=", "breq"}, {1, "-=", "brne"}, {2, "C=0", "brcc"}, {2, "C=1", "brcs"},
        {3, ">=", "brsh"}, {4, "<", "brlo"}, {5, "-", "brmi"}, {6, "+", "brpl"},
        {7, "\xB1>=", "brge"}, {8, "\xB1<", "brlt"}, {9, "H=0", "brhc"}, {9, "H=1", "brhs"},
        {10, "T=0", "brtc"}, {10, "T=1", "brts"}, {11, "V=0", "brvc"}, {11, "V=1", "brvs"},
        {12, "I=0", "brid"}, {12, "I=1", "brie"},
    };
    // Branch reach is -64..63 words.
    for (const auto& cond : conditions)
        for (int d : {-64, -63, -1, 0, 1, 62, 63})
            x.Relative(TMnemonicTable::Conditions, cond.row, cond.statement, cond.mnemonic, d);
}

// The inverted tables use the opposite bit test for the same statement, while register equality
// keeps cpse.
void SkipRows(CrossCheck& x) {
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
            x.Add(TMnemonicTable::Skips, 0, R(a) + "=" + R(b), "cpse " + R(a) + "," + R(b));
            x.Add(TMnemonicTable::InvertedSkips, 0, R(a) + "-=" + R(b), "cpse " + R(a) + "," + R(b));
        }
    for (int v = 0; v < 2; ++v) {
        for (int b = 0; b < 8; ++b) {
            for (int r = 0; r < 32; ++r) {
                const std::string s = R(r) + "." + N(b) + "=" + N(v), operands = " " + R(r) + "," + N(b);
                x.Add(TMnemonicTable::Skips, 1, s, (v ? "sbrs" : "sbrc") + operands);
                x.Add(TMnemonicTable::InvertedSkips, 1, s, (v ? "sbrc" : "sbrs") + operands);
            }
            for (int a : {0, 1, 30, 31}) {
                const std::string s = "p" + N(a) + "." + N(b) + "=" + N(v), operands = " " + N(a) + "," + N(b);
                x.Add(TMnemonicTable::Skips, 2, s, (v ? "sbis" : "sbic") + operands);
                x.Add(TMnemonicTable::InvertedSkips, 2, s, (v ? "sbic" : "sbis") + operands);
            }
        }
        // The named bit PB3 must resolve to I/O 5, bit 3.
        x.Add(TMnemonicTable::Skips, 2, "PB3=" + N(v), (v ? "sbis" : "sbic") + std::string(" 5,3"));
    }
}

// Assembles Source at address 0 and gives the words, or fails with the tools' output.
std::vector<uint16_t> Assemble(const std::string& source, const fs::path& dir) {
    std::ofstream(dir / "cases.s") << source;
    const fs::path log = dir / "tools.log";
    // d opens a single quote around the folder, and each file name closes it, so the paths survive
    // the shell.
    const std::string d = "'" + dir.string() + "/";
    // atmega2560/avr6 accepts jmp, call, elpm and the whole 128K-word range. -Ttext=0 puts the
    // code at 0 so byte offsets match program counters.
    const char* steps[] = {
        "avr-as -mmcu=atmega2560 -o ", "avr-ld -mavr6 -Ttext=0 -o ", "avr-objcopy -O binary -j .text ",
    };
    const std::string commands[] = {
        steps[0] + d + "cases.o' " + d + "cases.s'",
        steps[1] + d + "cases.elf' " + d + "cases.o'",
        steps[2] + d + "cases.elf' " + d + "cases.bin'",
    };
    // Stops at the first failing step, reports up to 4000 characters of the log, and returns
    // empty, which the test's ASSERT catches.
    for (const std::string& command : commands) {
        const int rc = RunTool(command, log);
        if (rc != 0) {
            ADD_FAILURE() << command << " failed (" << rc << "):\n" << ReadText(log).substr(0, 4000);
            return {};
        }
    }
    const std::string bytes = ReadText(dir / "cases.bin");
    // The words are little-endian; an odd trailing byte is dropped.
    std::vector<uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return words;
}

std::string Hex(const std::vector<uint16_t>& words, int32_t start, int32_t end) {
    std::string text;
    char buffer[8];
    for (int32_t a = start; a < end; ++a) {
        // When the assembler output is shorter, the text ends with " (none)" so the range compares
        // unequal.
        if (static_cast<std::size_t>(a) >= words.size()) return text + " (none)";
        std::snprintf(buffer, sizeof buffer, " %04X", words[static_cast<std::size_t>(a)]);
        text += buffer;
    }
    return text;
}

// OperationRows and SkipRows run first to push PC past 2048. Then the -2048 jumps in RelativeRows
// still land at word 2 or above.
TEST(ClicheCrossCheck, EveryRowEncodesAsTheAssemblerDoes) {
    CrossCheck x;
    OperationRows(x);
    SkipRows(x);
    ASSERT_GT(x.c.chip.Pgm.PC, 2048);
    RelativeRows(x);

    for (const std::string& r : x.refused) ADD_FAILURE() << "translator refused " << r;
    // Every Operations row, all 13 condition rows and the 3 rows of each skip table must have been
    // aimed at by at least one case.
    for (int row = 0; row < static_cast<int>(TMnemonics::kOperationCount); ++row)
        EXPECT_TRUE(x.covered.count({0, row})) << "operations row " << row << " untested";
    for (int row = 0; row < 13; ++row) EXPECT_TRUE(x.covered.count({1, row})) << "condition " << row;
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(x.covered.count({2, row})) << "skip " << row;
        EXPECT_TRUE(x.covered.count({3, row})) << "inverted skip " << row;
    }

    const std::vector<uint16_t> ours = x.c.Words();
    const std::vector<uint16_t> theirs = Assemble(x.source, WorkFolder("cliche_crosscheck"));
    ASSERT_FALSE(theirs.empty());
    // Total sizes must agree, and each case is then compared over its own word range.
    EXPECT_EQ(theirs.size(), ours.size());
    int mismatches = 0;
    for (const auto& k : x.cases) {
        const std::string a = Hex(ours, k.Start, k.End), b = Hex(theirs, k.Start, k.End);
        // Every mismatch is counted, but only the first 40 are printed.
        if (a != b && ++mismatches <= 40)
            ADD_FAILURE() << k.Statement << "  vs  " << k.Asm << " at " << k.Start << ":" << a << " !=" << b;
    }
    EXPECT_EQ(mismatches, 0) << "of " << x.cases.size() << " cases";
    std::printf("%zu statements, %d words compared\n", x.cases.size(), x.c.chip.Pgm.PC);
}

// Register classes: the translator and the assembler refuse the same operands.
TEST(ClicheCrossCheck, RegisterClassRefusalsAgree) {
    // Each statement must be refused, either by Emit returning false with no message or by
    // throwing exactly the given message, and the assembler must reject the matching line too.
    const struct { const char* statement; const char* asmLine; const char* message; } cases[] = {
        {"5->r5", "ldi r5,5", ""},
        {"r15&3", "andi r15,3", ""},
        {"r0=1", "cpi r0,1", ""},
        {"\xB1r5*\xB1r16", "muls r5,r16", "Register index can be from 16 to 31 only"},
        {"\xB1r16*\xB1r15", "muls r16,r15", "Register index can be from 16 to 31 only"},
        {"\xB1r24*r16", "mulsu r24,r16", "Register index can be from 16 to 23 only"},
        {".r16*.r15", "fmul r16,r15", "Register index can be from 16 to 23 only"},
        {"r1->>r2", "movw r2,r1", "Register index can be 0,2,4...30"},
        {"r2->>r31", "movw r31,r2", "Register index can be 0,2,4...30"},
    };
    std::string source;
    for (const auto& c : cases) {
        // Each case gets a fresh chip, so PC 0 shows that nothing was written.
        ClicheChip chip;
        std::string message;
        bool emitted = false;
        try {
            emitted = chip.cliche.Emit(c.statement);
        } catch (const EMessage& e) {
            message = e.what();
        }
        EXPECT_FALSE(emitted) << c.statement;
        EXPECT_EQ(message, c.message) << c.statement;
        EXPECT_EQ(chip.chip.Pgm.PC, 0) << c.statement;
        source += std::string(c.asmLine) + "\n";
    }
    const fs::path dir = WorkFolder("cliche_refusals");
    std::ofstream(dir / "refused.s") << source;
    // All lines are assembled in one run, so every line reports its own error.
    const int rc = RunTool("avr-as -mmcu=atmega2560 -o '" + (dir / "refused.o").string() + "' '" +
                           (dir / "refused.s").string() + "'",
                       dir / "tools.log");
    ASSERT_NE(rc, 0);
    // A status of 127 << 8 is the shell's "command not found", which tells a missing tool apart
    // from rejected lines.
    ASSERT_NE(rc, 127 << 8) << "avr-as is missing";
    const std::string log = ReadText(dir / "tools.log");
    // Error lines are 1-based and in the same order as cases.
    for (std::size_t line = 1; line <= std::size(cases); ++line)
        EXPECT_NE(log.find("refused.s:" + std::to_string(line) + ": Error"), std::string::npos)
            << cases[line - 1].asmLine << "\n" << log;
}

} // namespace
} // namespace zk::test
