#include <gtest/gtest.h>

#include "CpuFixture.h"
#include "zentrik/simulator/InstructionSet.h"
#include "common/CodePage.h"

namespace zk {
namespace {

using Cpu = test::CpuFixture;

TEST_F(Cpu, UndecodedWordStopsWithItsTextAndCountsTheCycle) {
    Program({0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x9598});
    cpu->PC = 5;
    EXPECT_EQ(ErrorOfInstruction(), "Bad operation code: 9598 at programm address: 0005");
    EXPECT_EQ(cpu->Cycles, 1u);
    Program({0x0001});
    cpu->PC = 0;
    EXPECT_EQ(ErrorOfInstruction(), "Bad operation code: 0001 at programm address: 0000");
    messages.SetLanguage('R');
    EXPECT_EQ(CodePage::ToUtf8(ErrorOfInstruction()), "Неверный код операции: 0001 по адресу программы: 0000");
}

TEST(Decoder, StageOrderDecides) {
    EXPECT_EQ(DecodeInstruction(0x8000), TInstruction::LD_Z);
    EXPECT_EQ(DecodeInstruction(0x8008), TInstruction::LD_Y);
    EXPECT_EQ(DecodeInstruction(0x8001), TInstruction::LDD_Z);
    EXPECT_EQ(DecodeInstruction(0x9419), TInstruction::Undecoded);   // EIJMP
    EXPECT_EQ(InstructionCount, 92);
}

TEST_F(Cpu, EveryDecodedInstructionCompletes) {
    // The first word of each instruction, followed by NOPs; pointers at 0x201, stack below
    // zeros.
    std::vector<uint16_t> first(static_cast<size_t>(TInstruction::Count), 0);
    std::vector<bool> seen(first.size(), false);
    for (uint32_t w = 0; w < 65536; ++w) {
        const auto i = static_cast<size_t>(DecodeInstruction(static_cast<uint16_t>(w)));
        if (!seen[i]) seen[i] = true, first[i] = static_cast<uint16_t>(w);
    }
    for (size_t i = 1; i < first.size(); ++i) {
        ASSERT_TRUE(seen[i]) << i;
        SetUp();
        Program({first[i], 0, 0, 0});
        Program({0}, 0x1000);
        for (int r : {26, 28, 30}) R(r) = 0x01, R(r + 1) = 0x02;
        cpu->SetSP(0x10F0);
        int steps = 1;
        try {
            while (!cpu->Step() && steps < 5) ++steps;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "instruction " << i << ", word " << std::hex << first[i] << ": " << e.what();
            continue;
        }
        EXPECT_LT(steps, 5) << "instruction " << i << ", word " << std::hex << first[i];
        EXPECT_EQ(cpu->Remaining, 0u) << "instruction " << i;
    }
}

struct TTiming {
    const char* Name;
    std::vector<uint16_t> Words;
    int Cycles;
};

TEST_F(Cpu, CycleCountsFollowTheChipsTiming) {
    const TTiming timings[] = {
        {"LDS", {0x9100, 0x0200}, 2},  {"STS", {0x9300, 0x0200}, 2},  {"CALL", {0x940E, 0x0004}, 4},
        {"RCALL", {0xD000}, 3},        {"ICALL", {0x9509}, 3},        {"JMP", {0x940C, 0x0003}, 3},
        {"RJMP", {0xC000}, 2},         {"IJMP", {0x9409}, 2},         {"LPM", {0x95C8}, 3},
        {"ELPM", {0x95D8}, 3},         {"PUSH", {0x930F}, 2},         {"POP", {0x911F}, 2},
        {"ADIW", {0x9601}, 2},         {"MUL", {0x9F01}, 2},          {"FMUL", {0x0309}, 2},
        {"SBI", {0x9A00}, 2},          {"LD X", {0x910C}, 2},         {"STD", {0x8301}, 2},
        {"ADD", {0x0F01}, 1},          {"SPM", {0x95E8}, 1},          {"MOVW", {0x0101}, 1},
    };
    for (const TTiming& t : timings) {
        SetUp();
        cpu->SetSP(0x10F0);
        R(26) = 0x00;
        R(27) = 0x02;
        R(30) = 0x00;
        R(31) = 0x00;
        for (size_t i = 0; i < t.Words.size(); ++i) chip.Pgm.Words[i] = t.Words[i];
        Program({0, 0, 0, 0}, static_cast<uint32_t>(t.Words.size()));
        EXPECT_EQ(Instruction(), t.Cycles) << t.Name;
        EXPECT_EQ(cpu->Cycles, static_cast<uint64_t>(t.Cycles)) << t.Name;
    }
    SetUp();
    Program({0x9508, 0x9518});
    R(0x10FF) = 0x00;
    R(0x10FE) = 0x00;
    cpu->SetSP(0x10FD);
    EXPECT_EQ(Instruction(), 4);
    EXPECT_TRUE(cpu->ReturnExecuted);
}

TEST_F(Cpu, SkipsTakeOneCycleMorePerSkippedWord) {
    // CPSE r0,r0 over a one-word instruction, then over JMP.
    Program({0x1000, 0x0000, 0x1000, 0x940C, 0x0000, 0x0000, 0x1001, 0x0000});
    R(0) = 5;
    R(1) = 6;
    EXPECT_EQ(Instruction(), 2);
    EXPECT_EQ(cpu->PC, 2);
    EXPECT_EQ(Instruction(), 3);
    EXPECT_EQ(cpu->PC, 5);
    cpu->PC = 6;   // CPSE r0,r1: not equal, no skip
    EXPECT_EQ(Instruction(), 1);
    EXPECT_EQ(cpu->PC, 7);
}

TEST_F(Cpu, BranchesTakeTwoCyclesWhenTaken) {
    Program({0xF3F9, 0x0000});   // BREQ .-2: loops on itself
    cpu->SetSREG(sreg::Z);
    EXPECT_EQ(Instruction(), 2);
    EXPECT_EQ(cpu->PC, 0);
    EXPECT_EQ(Instruction(), 2);
    cpu->SetSREG(0);
    EXPECT_EQ(Instruction(), 1);
    EXPECT_EQ(cpu->PC, 1);
}

TEST_F(Cpu, BusyCyclesRunNoHandler) {
    Program({0x0000});
    cpu->SetBusy(4);
    EXPECT_FALSE(cpu->Step());
    EXPECT_FALSE(cpu->Step());
    EXPECT_FALSE(cpu->Step());
    EXPECT_TRUE(cpu->Step());
    EXPECT_EQ(cpu->PC, 0);
    EXPECT_EQ(cpu->Cycles, 4u);
}

TEST_F(Cpu, SleepWaitsOnlyWhenEnabled) {
    Program({0x9588, 0x9588, 0x0000});
    EXPECT_EQ(Instruction(), 1);   // SE clear: as NOP
    EXPECT_EQ(cpu->PC, 1);
    EXPECT_FALSE(cpu->Sleeping);
    chip.SetIOBit(binding.SleepEnableBit, true);
    Instruction();
    EXPECT_TRUE(cpu->Sleeping);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(cpu->Step());
    EXPECT_EQ(cpu->PC, 1);
    EXPECT_EQ(cpu->Cycles, 5u);
}

TEST_F(Cpu, ReturnAddressLiesHighByteFirstAsTheHardwareStoresIt) {
    // CALL 0x0100 at 0x0123: the return address 0x0125 goes on the stack.
    Program({0x940E, 0x0100}, 0x123);
    Program({0x910F, 0x911F, 0x0000}, 0x100);   // POP r16; POP r17
    cpu->PC = 0x123;
    EXPECT_EQ(Instruction(), 4);
    EXPECT_TRUE(cpu->CallExecuted);
    EXPECT_EQ(cpu->PC, 0x100);
    EXPECT_EQ(cpu->GetSP(), 0x10FD);
    EXPECT_EQ(R(0x10FE), 0x01);   // high byte at the lower address
    EXPECT_EQ(R(0x10FF), 0x25);
    Instruction();
    Instruction();
    EXPECT_EQ(R(16), 0x01);
    EXPECT_EQ(R(17), 0x25);
}

TEST_F(Cpu, RcallWithZeroOffsetAndReturn) {
    Program({0xD000, 0x9508, 0x0000});
    EXPECT_EQ(Instruction(), 3);
    EXPECT_EQ(cpu->PC, 1);
    EXPECT_EQ(Instruction(), 4);   // RET pops the address of the word after RCALL
    EXPECT_EQ(cpu->PC, 1);
    EXPECT_EQ(cpu->GetSP(), 0x10FF);
}

TEST_F(Cpu, HardwareStackOfChipsWithoutStackPointer) {
    binding.SPL = binding.SPH = -1;
    cpu->Bind(binding);
    cpu->Reset();
    Program({0xD000, 0xD000, 0xD000, 0xD000, 0x0000});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ErrorOfInstruction(), "");
    EXPECT_EQ(ErrorOfInstruction(), "Hardware stack is full");
    EXPECT_EQ(cpu->PC, 3);
    cpu->HardwareStack.Clear();
    Program({0x9508}, 5);
    cpu->PC = 5;
    cpu->Remaining = 0;   // the failed call stays unfinished
    EXPECT_EQ(ErrorOfInstruction(), "Hardware stack is empty");
    EXPECT_EQ(cpu->PC, 5);
}

TEST_F(Cpu, StackLimits) {
    Program({0x930F, 0x0000});   // PUSH r16
    cpu->SPLimit = 0x60;
    cpu->SetSP(0x60);
    EXPECT_EQ(ErrorOfInstruction(), "Stack pointer: 96, less then Stack limit: 96");
    EXPECT_EQ(cpu->GetSP(), 0x60);
    cpu->PC = 0;
    cpu->Remaining = 0;
    cpu->SetSP(0x61);
    R(16) = 0x77;
    EXPECT_EQ(ErrorOfInstruction(), "");
    EXPECT_EQ(R(0x61), 0x77);
    EXPECT_EQ(cpu->GetSP(), 0x60);
    cpu->PC = 0;
    cpu->SetSP(0x1100);
    EXPECT_EQ(ErrorOfInstruction(), "Stack pointer: 4352, out of SRAM space: 4351");
}

TEST_F(Cpu, RunningOffTheProgramStopsOnTheLastInstruction) {
    Program({0x0000, 0x0000});
    Instruction();
    EXPECT_EQ(ErrorOfInstruction(), "Program Counter: 2, out of end of program: 1");
    EXPECT_EQ(cpu->PC, 1);
    Program({0x940C, 0x0040}, 2);   // JMP beyond the program
    cpu->PC = 2;
    cpu->Remaining = 0;
    EXPECT_EQ(ErrorOfInstruction(), "Program Counter: 64, out of end of program: 3");
}

struct TFlagCase {
    const char* Name;
    uint16_t Word;
    uint8_t R16, R17, SREGIn;
    uint8_t WantR16;   // or R0 for the multiplies
    uint8_t WantSREG;
};

TEST_F(Cpu, FlagEdgeCases) {
    using namespace sreg;
    const TFlagCase cases[] = {
        {"SUB r16,r16 C set", 0x1B00, 0x42, 0, C, 0x00, Z},
        {"SBC r16,r16 C set", 0x0B00, 0x42, 0, C, 0xFF, C | H | N | S},
        {"COM 0", 0x9500, 0x00, 0, 0, 0xFF, C | N | S},
        {"NEG 0x80", 0x9501, 0x80, 0, 0, 0x80, C | V | N},
        {"NEG 0x08", 0x9501, 0x08, 0, 0, 0xF8, C | H | N | S},
        {"NEG 0", 0x9501, 0x00, 0, 0, 0x00, Z},
        {"INC 0x7F keeps C", 0x9503, 0x7F, 0, C, 0x80, C | V | N},
        {"DEC 0x80", 0x950A, 0x80, 0, 0, 0x7F, V | S},
        {"LSR 1", 0x9506, 0x01, 0, 0, 0x00, C | V | Z | S},
        {"ROR 2 with C", 0x9507, 0x02, 0, C, 0x81, N | V},
        {"ASR 0x81", 0x9505, 0x81, 0, 0, 0xC0, C | N | S},
        {"SWAP keeps flags", 0x9502, 0x5A, 0, 0xFF, 0xA5, 0xFF},
        {"AND clears V only", 0x2301, 0xF0, 0x0F, C | V | H, 0x00, C | H | Z},
        {"MUL FF*FF keeps N,V", 0x9F01, 0xFF, 0xFF, N | V, 0x01, N | V | C},
        {"FMUL 80*80", 0x0309, 0x80, 0x80, C, 0x00, 0},
        {"MULS 80*80", 0x0201, 0x80, 0x80, 0, 0x00, 0},
        {"MULSU 81*FF", 0x0301, 0x81, 0xFF, 0, 0x7F, C},
    };
    for (const TFlagCase& c : cases) {
        SetUp();
        Program({c.Word, 0x0000});
        R(16) = c.R16;
        R(17) = c.R17;
        cpu->SetSREG(c.SREGIn);
        Instruction();
        const bool product = (c.Word & 0xFC00) == 0x9C00 || (c.Word & 0xFF00) == 0x0200 || (c.Word & 0xFF00) == 0x0300;
        EXPECT_EQ(product ? R(0) : R(16), c.WantR16) << c.Name;
        EXPECT_EQ(SREG(), c.WantSREG) << c.Name;
    }
}

TEST_F(Cpu, WordArithmetic) {
    Program({0x9601, 0x9701, 0x0000});   // ADIW r24,1; SBIW r24,1
    R(24) = 0xFF;
    R(25) = 0xFF;
    Instruction();
    EXPECT_EQ(R(24), 0);
    EXPECT_EQ(R(25), 0);
    EXPECT_EQ(SREG(), sreg::Z | sreg::C);
    Instruction();
    EXPECT_EQ(R(24), 0xFF);
    EXPECT_EQ(R(25), 0xFF);
    EXPECT_EQ(SREG(), sreg::C | sreg::N | sreg::S);
}

TEST_F(Cpu, MultiplyProductGoesToR1R0) {
    Program({0x9F01, 0x0000});
    R(16) = 0xFF;
    R(17) = 0xFF;
    Instruction();
    EXPECT_EQ(R(0), 0x01);
    EXPECT_EQ(R(1), 0xFE);
    Program({0x0309, 0x0000});
    cpu->PC = 0;
    R(16) = 0x80;
    R(17) = 0x80;
    Instruction();
    EXPECT_EQ(R(1), 0x80);
    EXPECT_EQ(R(0), 0x00);
}

TEST_F(Cpu, ElpmPostIncrementCarriesIntoRampz) {
    chip.Pgm.Words[0x7FFF] = 0xAB12;
    Program({0x9007, 0x0000});
    Program({0x0000}, 0x8000);
    R(30) = 0xFF;
    R(31) = 0xFF;
    EXPECT_EQ(Instruction(), 3);
    EXPECT_EQ(R(0), 0xAB);
    EXPECT_EQ(R(30), 0);
    EXPECT_EQ(R(31), 0);
    EXPECT_EQ(chip.SRAM.Values[binding.RAMPZ], 1);
}

TEST_F(Cpu, ElpmWithoutRampzReadsTheFirst64K) {
    binding.RAMPZ = -1;
    cpu->Bind(binding);
    chip.SRAM.Values[0x3B + 32] = 1;   // a byte that is not RAMPZ on this chip
    Program({0x95D8, 0x1234});
    R(30) = 2;
    R(31) = 0;
    Instruction();
    EXPECT_EQ(R(0), 0x34);
}

TEST_F(Cpu, LpmBeyondTheProgramStops) {
    Program({0x95C8, 0x0000});
    R(30) = 0x10;
    R(31) = 0x00;
    EXPECT_EQ(ErrorOfInstruction(), "Program Counter: 8, out of end of program: 1");
}

TEST_F(Cpu, LoadPostIncrementIntoThePointerKeepsTheIncrement) {
    Program({0x91AD, 0x0000});   // LD r26, X+
    R(26) = 0x00;
    R(27) = 0x02;
    chip.SRAM.Values[0x200] = 0x99;
    Instruction();
    EXPECT_EQ(R(26), 0x01);
    EXPECT_EQ(R(27), 0x02);
}

TEST_F(Cpu, StoresAreHookedWritesAndMarkLastWritten) {
    struct TCase {
        uint16_t Address;
        uint8_t Stored;
        bool IOTouched;
    };
    const TCase cases[] = {
        {0x0040, 0x0F, true},    // an I/O address: implemented bits apply
        {0x0005, 0xFF, false},   // a working register
        {0x0200, 0xFF, false},   // SRAM
        {0x0300, 0x3C, true},    // SRAM with a hook, which stores the value's low nibble doubled
    };
    for (const TCase& c : cases) {
        SetUp();
        Program({0x930C, 0x0000});   // ST X, r16
        R(26) = c.Address & 0xFF;
        R(27) = c.Address >> 8;
        R(16) = 0xFF;
        chip.SRAM.ImplementedBits[0x40] = 0x0F;
        chip.SRAM.SetWriteAction(0x300, {[](void* data, uint8_t value) {
                                             static_cast<uint8_t*>(data)[0x300] = (value & 0x0F) * 4;
                                         },
                                         chip.SRAM.Values.data()});
        cpu->IOTouched = false;
        Instruction();
        EXPECT_EQ(chip.SRAM.Values[c.Address], c.Stored) << c.Address;
        EXPECT_EQ(chip.SRAM.LastWritten, c.Address) << c.Address;
        EXPECT_EQ(cpu->IOTouched, c.IOTouched) << c.Address;
    }
}

TEST_F(Cpu, DataBeyondTheDataSpaceStops) {
    Program({0x9100, 0x1100, 0x0000});   // LDS r16, 0x1100
    EXPECT_EQ(ErrorOfInstruction(), "SRAM address: 4352, out of limit: 4352");
}

TEST(CpuOnASmallChip, BitInstructionsBeyondTheDataSpaceStop) {
    // 16 I/O registers end the data space at 48: SBI and CBI on I/O address 31 miss it.
    TMessageContext messages;
    TMessageScope scope(messages);
    TWComponents chip;
    TChipSizes sizes;
    sizes.ProgramSize = 64;
    sizes.SRAMSize = 48;
    sizes.RegistersSize = 32;
    sizes.PortsOrg = 32;
    sizes.PortsSize = 16;
    chip.ChipLoaded(sizes);
    TCPUBinding binding;
    binding.SREG = 47;
    TDbgCPU cpu(chip);
    cpu.Bind(binding);
    cpu.Reset();
    for (uint16_t word : {uint16_t(0x9AF8), uint16_t(0x98F8)}) {   // SBI 0x1F,0; CBI 0x1F,0
        chip.Pgm.Words[0] = word;
        chip.Pgm.Highest = 1;
        cpu.PC = 0;
        cpu.Remaining = 0;
        std::string error;
        try {
            while (!cpu.Step()) {
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "SRAM address: 63, out of limit: 48") << std::hex << word;
    }
}

TEST_F(Cpu, SeiAndRetiDelayTheNextInterrupt) {
    Program({0x9478, 0x0000});   // SEI
    Instruction();
    EXPECT_TRUE(cpu->DelayInterrupt);
    EXPECT_TRUE(SREG() & sreg::I);
}

TEST_F(Cpu, WatchdogResetInstructionReloadsTheWatchdog) {
    int reloads = 0;
    cpu->OnWatchdogReload = [&reloads] { ++reloads; };
    Program({0x95A8, 0x0000});
    Instruction();
    EXPECT_EQ(reloads, 1);
}

} // namespace
} // namespace zk
