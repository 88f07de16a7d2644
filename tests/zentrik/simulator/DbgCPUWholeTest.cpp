#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CpuFixture.h"
#include "zentrik/simulator/InstructionSet.h"

// Execute and RunUntil run a fresh instruction in one handler call; Step calls the handler
// once per cycle. Both must leave the same machine, errors included.
namespace zk {
namespace {

class WholeCpu : public test::CpuFixture {
protected:
    // Everything an instruction may change, as text: the data bytes it changed from start.
    std::string Outcome(const std::string& error) {
        std::string text = "PC " + std::to_string(cpu->PC) + ", cycles " + std::to_string(cpu->Cycles) +
                           ", remaining " + std::to_string(cpu->Remaining) + ", call " +
                           std::to_string(cpu->CallExecuted) + ", return " + std::to_string(cpu->ReturnExecuted) +
                           ", sleeping " + std::to_string(cpu->Sleeping) + ", delay " +
                           std::to_string(cpu->DelayInterrupt) + ", last written " +
                           std::to_string(chip.SRAM.LastWritten) + ", error '" + error + "', data";
        for (size_t a = 0; a < start.size(); ++a) {
            if (chip.SRAM.Values[a] == start[a]) continue;
            char item[32];
            std::snprintf(item, sizeof item, " %04zX=%02X", a, chip.SRAM.Values[a]);
            text += item;
        }
        return text;
    }

    // Back to the state before the instruction at PC.
    void Restore(uint16_t pc) {
        chip.SRAM.Values = start;
        chip.SRAM.LastWritten = -1;
        cpu->PC = pc;
        cpu->Cycles = 0;
        cpu->Remaining = 0;
        cpu->Sleeping = false;
        cpu->DelayInterrupt = false;
        cpu->CallExecuted = cpu->ReturnExecuted = false;
    }

    // The outcomes of the instruction at PC run whole and cycle by cycle.
    std::pair<std::string, std::string> BothWays() {
        start = chip.SRAM.Values;
        const uint16_t pc = cpu->PC;
        std::string outcomes[2];
        for (int whole = 0; whole < 2; ++whole) {
            Restore(pc);
            std::string error;
            try {
                if (whole) {
                    cpu->Execute();
                } else {
                    Instruction();
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
            outcomes[whole] = Outcome(error);
        }
        return {outcomes[1], outcomes[0]};
    }

    std::vector<uint8_t> start;
};

// The lowest and the highest word of each instruction: their operand fields lie at both
// ends.
std::vector<uint16_t> InstructionWords() {
    std::vector<int32_t> first(static_cast<size_t>(TInstruction::Count), -1), last(first);
    for (int32_t w = 0; w < 65536; ++w) {
        const auto i = static_cast<size_t>(DecodeInstruction(static_cast<uint16_t>(w)));
        if (first[i] < 0) first[i] = w;
        last[i] = w;
    }
    std::vector<uint16_t> words;
    for (size_t i = 1; i < first.size(); ++i) {
        words.push_back(static_cast<uint16_t>(first[i]));
        if (last[i] != first[i]) words.push_back(static_cast<uint16_t>(last[i]));
    }
    return words;
}

TEST_F(WholeCpu, EveryInstructionEndsAsItsCycleSteps) {
    struct TContext {
        uint8_t Fill;        // r = Fill + 17 r, the pointers X, Y, Z then 0x0201
        uint8_t Sreg;        // 0xFF also enables SLEEP
        uint16_t Next;       // a one-word instruction or JMP after the instruction
        bool AtEnd;          // the instruction is the last word the program wrote
        uint16_t SP;
    };
    const TContext contexts[] = {
        {0x00, 0x00, 0x0000, false, 0x10F0}, {0x00, 0xFF, 0x940C, false, 0x10F0},
        {0x5A, 0xFF, 0x0000, false, 0x10F0}, {0x5A, 0x00, 0x940C, false, 0x10F0},
        {0xFF, 0x55, 0x940C, false, 0x10F0}, {0x00, 0xAA, 0x0000, true, 0x10F0},
        {0x00, 0x00, 0x0000, false, 0x0100},   // at the stack limit
        {0x00, 0x00, 0x0000, false, 0x10FF},   // pops beyond the data space
    };
    // One CPU for all: its decode cache sees the word at 2 change all the time.
    cpu->SPLimit = 0x0100;
    for (const uint16_t word : InstructionWords()) {
        for (const TContext& context : contexts) {
            const uint16_t at = 2;
            Program({0x0000, 0x0000, word, context.Next, 0x0000, 0x0000, 0x0000});
            if (context.AtEnd) chip.Pgm.Highest = at;
            cpu->PC = at;
            for (int r = 0; r < 32; ++r) R(r) = static_cast<uint8_t>(context.Fill + 17 * r);
            for (int r : {26, 28, 30}) R(r) = 0x01, R(r + 1) = 0x02;
            cpu->SetSREG(context.Sreg);
            cpu->SetSP(context.SP);
            chip.SetIOBit(binding.SleepEnableBit, context.Sreg == 0xFF);
            const auto [whole, steps] = BothWays();
            EXPECT_EQ(whole, steps) << std::hex << "word " << word << ", fill " << int(context.Fill) << ", SREG "
                                    << int(context.Sreg) << ", next " << context.Next;
        }
    }
}

TEST_F(WholeCpu, AChangedProgramWordIsDecodedAgain) {
    struct TCase {
        uint16_t Word;
        int Cycles;
        int Register;
        uint8_t Value;
        const char* Error;
    };
    const TCase cases[] = {
        {0xE35C, 1, 21, 0x3C, ""},                                                     // LDI r21,0x3C
        {0xE35C, 1, 21, 0x3C, ""},                                                     // decoded before
        {0x9553, 1, 21, 0x0B, ""},                                                     // INC r21
        {0x9F55, 2, 0, 0x64, ""},                                                      // MUL r21,r21
        {0x0000, 1, 21, 0x0A, ""},                                                     // NOP
        {0xFFFF, 1, 21, 0x0A, "Bad operation code: FFFF at programm address: 0000"},   // undecoded
        {0xE35C, 1, 21, 0x3C, ""},
    };
    Program({0x0000, 0x0000});
    uint64_t cycles = 0;
    for (const TCase& c : cases) {
        chip.Pgm.Words[0] = c.Word;
        cpu->PC = 0;
        R(21) = 0x0A;
        std::string error;
        try {
            cpu->Execute();
        } catch (const std::exception& e) {
            error = e.what();
        }
        cycles += c.Cycles;
        EXPECT_EQ(error, c.Error) << std::hex << c.Word;
        EXPECT_EQ(cpu->Cycles, cycles) << std::hex << c.Word;
        EXPECT_EQ(R(c.Register), c.Value) << std::hex << c.Word;
    }
}

TEST_F(WholeCpu, RunUntilFinishesAnInstructionStartedByTheCycle) {
    // CALL 4 stepped one cycle, then run: the call completes with its own cycles.
    Program({0x940E, 0x0004, 0x0000, 0x0000, 0x0000, 0x0000});
    std::vector<uint8_t> breaks(65536, 0);
    cpu->IOTouched = false;
    EXPECT_FALSE(cpu->Step());
    uint64_t instructions = 0;
    cpu->RunUntil(breaks.data(), 100, 1, instructions);
    EXPECT_EQ(instructions, 1u);
    EXPECT_EQ(cpu->PC, 4);
    EXPECT_EQ(cpu->Cycles, 4u);
    EXPECT_TRUE(cpu->CallExecuted);
    EXPECT_EQ(cpu->Remaining, 0u);
    // A cycle limit ends the run only after a whole instruction.
    cpu->RunUntil(breaks.data(), 5, 10, instructions);
    EXPECT_EQ(instructions, 2u);
    EXPECT_EQ(cpu->Cycles, 5u);
}

TEST_F(WholeCpu, AStallEndsTheRunAndComesBeforeTheNextInstruction) {
    // IN r16,PINF with a catch-up that starts an EEPROM read's halt, then NOPs.
    Program({0xB100, 0x0000, 0x0000, 0x0000});
    cpu->OnIOAccess = [](void* object, int32_t) { static_cast<TDbgCPU*>(object)->Stall += 2; };
    cpu->IOAccessObject = cpu.get();
    cpu->IOTouched = false;
    std::vector<uint8_t> breaks(65536, 0);
    uint64_t instructions = 0;
    cpu->RunUntil(breaks.data(), 100, 3, instructions);
    EXPECT_EQ(instructions, 1u);
    EXPECT_EQ(cpu->PC, 1);
    EXPECT_EQ(cpu->Cycles, 1u);
    EXPECT_EQ(cpu->Stall, 2u);
    cpu->RunUntil(breaks.data(), 100, 2, instructions);
    EXPECT_EQ(instructions, 3u);
    EXPECT_EQ(cpu->PC, 3);
    EXPECT_EQ(cpu->Cycles, 5u);
    EXPECT_EQ(cpu->Stall, 0u);
}

TEST_F(WholeCpu, RunUntilCountsTheInstructionsBeforeAnError) {
    Program({0x0000, 0x0000, 0x0000});
    std::vector<uint8_t> breaks(65536, 0);
    cpu->IOTouched = false;
    uint64_t instructions = 5;
    EXPECT_THROW(cpu->RunUntil(breaks.data(), 100, 10, instructions), std::exception);
    EXPECT_EQ(instructions, 7u);
    EXPECT_EQ(cpu->PC, 2);
    EXPECT_EQ(cpu->Cycles, 3u);
}

} // namespace
} // namespace zk
