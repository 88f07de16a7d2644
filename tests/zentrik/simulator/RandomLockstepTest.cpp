// The fast path against the reference on random_io.c: random values into every peripheral
// register of the ATmega128 with every interrupt on, one program for all seeds (the seed
// lies in the EEPROM). A sweep (bench/random_lockstep.sh) sets ZK_RANDOM_SEEDS=FIRST:COUNT,
// ZK_RANDOM_WRITES (the program's writes) and ZK_RANDOM_CYCLES (the long run's length).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::TBench;

// The seeds of the table, or of the sweep the environment asks for.
uint64_t EnvNumber(const char* name, uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text ? std::stoull(text) : otherwise;
}

std::vector<uint32_t> Seeds() {
    if (const char* range = std::getenv("ZK_RANDOM_SEEDS")) {
        const std::string text = range;
        const size_t colon = text.find(':');
        const auto first = static_cast<uint32_t>(std::stoul(text.substr(0, colon)));
        const uint32_t count = colon == std::string::npos ? 1 : static_cast<uint32_t>(std::stoul(text.substr(colon + 1)));
        std::vector<uint32_t> seeds;
        for (uint32_t i = 0; i < count; ++i) seeds.push_back(first + i);
        return seeds;
    }
    return {1, 2, 3, 7, 42, 1000, 65537, 0xDEADBEEF};
}

class RandomLockstep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TMessageContext messages;
        TMessageScope scope(messages);
        program = new test::TAvrProgram(
            test::BuildAvrProgram("random_io.c", "atmega128", "-DWRITES=" + std::to_string(EnvNumber("ZK_RANDOM_WRITES", 150))));
    }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    static void PutSeed(TBench& b, uint32_t seed) {
        for (int i = 0; i < 4; ++i) b.Chip.EEPROM.Values[i] = static_cast<uint8_t>(seed >> (8 * i));
    }

    static test::TAvrProgram* program;
    TMessageContext messages;
    TMessageScope scope{messages};
};
test::TAvrProgram* RandomLockstep::program = nullptr;

// Instruction by instruction, every state compared after each step.
TEST_F(RandomLockstep, StepByStep) {
    for (const uint32_t seed : Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::Lockstep(
            test::chips[2], *program,
            [seed](int step, TBench& b) {
                if (step == 0) PutSeed(b, seed);
            },
            4000);
        if (HasFailure()) return;
    }
}

// Short runs of random lengths, then one long run to the end, compared at each end.
TEST_F(RandomLockstep, ShortAndLongRuns) {
    const uint64_t budget = EnvNumber("ZK_RANDOM_CYCLES", 200000);
    for (const uint32_t seed : Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (const bool shortRuns : {true, false}) {
            SCOPED_TRACE(shortRuns ? "short runs" : "long run");
            TBench fast("ATMega128", true, program->Hex), reference("ATMega128", false, program->Hex);
            PutSeed(fast, seed);
            PutSeed(reference, seed);
            if (shortRuns) {
                test::RunsAgree(fast, reference, program->StopWord, budget / 5,
                                [seed](int run) { return 1 + (run * 7919u + seed) % 397; });
            } else {
                for (TBench* b : {&fast, &reference}) {
                    b->Debug->StopAddress = static_cast<int32_t>(program->StopWord);
                    b->Debug->CycleLimit = budget;
                    b->Debug->Run();
                }
                test::ExpectSameRunEnd(fast, reference, "end");
            }
            if (HasFailure()) return;
        }
    }
}

} // namespace
} // namespace zk
