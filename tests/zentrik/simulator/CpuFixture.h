#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "AvrPrograms.h"
#include "zentrik/simulator/DbgCPU.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk::test {

// The ATmega128 of the chip file with a few hand-encoded words at address 0 and a CPU on
// it.
class CpuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        LoadTestChip(loaded);
        binding = TCPUBinding::Of(loaded.Components);
        cpu = std::make_unique<TDbgCPU>(chip);
        cpu->Bind(binding);
        cpu->Reset();
        cpu->SetSP(0x10FF);
    }

    // Program words from address 0; the last one is the highest written address.
    void Program(std::initializer_list<uint16_t> words, uint32_t at = 0) {
        for (uint16_t w : words) chip.Pgm.Words[at++] = w;
        chip.Pgm.Highest = std::max<int32_t>(chip.Pgm.Highest, static_cast<int32_t>(at) - 1);
    }

    // Steps until the instruction completes; gives its cycles.
    int Instruction() {
        int cycles = 1;
        while (!cpu->Step()) ++cycles;
        return cycles;
    }

    // The text of the error the next instruction raises, empty when none.
    std::string ErrorOfInstruction() {
        try {
            Instruction();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    uint8_t& R(int r) { return chip.SRAM.Values[r]; }
    uint8_t SREG() { return cpu->GetSREG(); }

    TMessageContext messages;
    TMessageScope scope{messages};
    TChip loaded;
    TWComponents& chip = loaded.Model;
    TCPUBinding binding;
    std::unique_ptr<TDbgCPU> cpu;
};

} // namespace zk::test
