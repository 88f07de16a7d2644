// Compiling speed against the GNU assembler: a generated page of 30,000 statements (about
// 31,600 words, half an ATmega128) compiled by zentrik-compile, and the same statements
// assembled by avr-as, each the least processor time of a few runs (5 unless given).
// Prints both times and their ratio.
// usage: compile-bench ZENTRIK_COMPILE WORKDIR [RUNS]
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr int kStatements = 30000;

// One statement of the page and the assembler line that gives the same words. Names of
// registers, ports and bits make the compiler look them up as a real program does.
struct TStatement {
    const char* Text;
    const char* Asm;
};

// 18 one-word statements and one two-word: 20 words per 19 statements.
const TStatement kStatementCycle[] = {
    {"r16->r17", "mov r17,r16"},         {"10->r18", "ldi r18,10"},
    {"r18+r19", "add r18,r19"},          {"r20-r21", "sub r20,r21"},
    {"r22&r23", "and r22,r23"},          {"r24!r25", "or r24,r25"},
    {"r16->PORTB", "out 0x18,r16"},      {"PINB->r17", "in r17,0x16"},
    {"1->PORTB3", "sbi 0x18,3"},         {"0->DDRB.2", "cbi 0x17,2"},
    {"r26++", "inc r26"},                {"r27--", "dec r27"},
    {"r28>>", "lsr r28"},                {"<<r29", "lsl r29"},
    {"r30=r31", "cp r30,r31"},           {"r16=100", "cpi r16,100"},
    {"[X++]->r0", "ld r0,X+"},           {"r1->[Y]", "st Y,r1"},
    {"[$200]->r2", "lds r2,0x200"},
};

void WriteProject(const fs::path& page, const fs::path& source) {
    std::vector<uint8_t> records;
    std::string assembly;
    zk::TEObj object(nullptr);
    object.Side = 1;
    object.Kind = 'V';
    object.Column = 4;
    records = object.Encode();
    object.Kind = 'F';
    object.Column = 0;
    for (int i = 0; i < kStatements; ++i) {
        const TStatement& s = kStatementCycle[i % std::size(kStatementCycle)];
        object.Text = s.Text;
        const std::vector<uint8_t> one = object.Encode();
        records.insert(records.end(), one.begin(), one.end());
        assembly += std::string(s.Asm) + "\n";
    }
    zk::TPg pg;
    pg.Algorithm.Assign(records);
    pg.FileName = page.string();
    pg.SaveToFile(zk::TDB::kDefaultVersionText);
    std::ofstream(source, std::ios::binary) << assembly;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processor time (user and system) of the children so far, in seconds.
double ChildrenTime() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The least processor time of Runs runs of Command, in seconds (on a busy machine the
// processor time varies less than the wall time); exits when it fails.
double BestTime(const std::string& command, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double start = ChildrenTime();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "compile-bench: failed: %s\n", command.c_str());
            std::exit(1);
        }
        best = std::min(best, ChildrenTime() - start);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: compile-bench ZENTRIK_COMPILE WORKDIR [RUNS]\n");
        return 2;
    }
    const std::string compiler = argv[1];
    const fs::path work = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::create_directories(work);
    const fs::path page = work / "bench.alp", source = work / "bench.S";
    WriteProject(page, source);

    const fs::path object = work / "bench.o", assembled = work / "bench_as.bin";
    const double ours =
        BestTime("'" + compiler + "' '" + page.string() + "' --chip ATMega128 --output-type 0 >/dev/null", runs);
    const double theirs = BestTime("avr-as -mmcu=atmega128 -o '" + object.string() + "' '" + source.string() + "'", runs);
    // The two must have made the same program.
    BestTime("avr-objcopy -O binary '" + object.string() + "' '" + assembled.string() + "'", 1);
    if (ReadBytes(work / "bench.bin") != ReadBytes(assembled)) {
        std::fprintf(stderr, "compile-bench: the compiled and the assembled images differ\n");
        return 1;
    }
    std::printf("statements:      %d\n", kStatements);
    std::printf("zentrik-compile: %.3f s\n", ours);
    std::printf("avr-as:          %.3f s\n", theirs);
    std::printf("ratio:           %.2f\n", ours / theirs);
    return 0;
}
