// The programmer's speed against avrdude: the same images written into the same simulated
// chip in its typical mode, at 1 us per port access, in virtual time. The programmer runs as
// zentrik-program runs it; avrdude (its serial bit-banging programmer, with its verify) reaches
// the chip through the preloaded stand-in, whose path is the first argument. Goals: at most
// avrdude's time on the ATmega128, at least 1.5 times faster on the AT90S8515.
#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/Programmer.h"
#include "zentrik/hardware/sim/SimTarget.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct TBenchCase {
    const char* Chip;       // the chip file's and the simulated chip's name
    const char* Part;       // avrdude's name of the part
    int32_t Words;
    int32_t EEPROMBytes;    // the counter takes the last two
};

// Intel HEX of Bytes from address 0, with extended linear address records past 64 KiB.
void WriteHex(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file);
    char line[64];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        if (at % 0x10000 == 0) {
            const unsigned segment = static_cast<unsigned>(at >> 16);
            std::snprintf(line, sizeof line, ":02000004%04X%02X\n", segment, (0x100 - (6 + (segment >> 8) + (segment & 0xFF))) & 0xFF);
            out << line;
        }
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        unsigned sum = static_cast<unsigned>(n + ((at >> 8) & 0xFF) + (at & 0xFF));
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at & 0xFFFF));
        out << line;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "%02X", bytes[at + i]);
            out << line;
            sum += bytes[at + i];
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out << line;
    }
    out << ":00000001FF\n";
}

// avrdude's virtual time for the images, or a negative value when it failed.
double AvrdudeSeconds(const std::string& shim, const TBenchCase& c, const zk::TProgramImage& image) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_program_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> flash;
    for (uint16_t word : image.Words) {
        flash.push_back(static_cast<uint8_t>(word));
        flash.push_back(static_cast<uint8_t>(word >> 8));
    }
    WriteHex(dir / "f.hex", flash);
    WriteHex(dir / "e.hex", image.EEPROM);
    std::ofstream(dir / "avrdude.conf") << "programmer\n  id = \"zkserbb\";\n  desc = \"simulated chip\";\n"
                                           "  type = \"serbb\";\n  connection_type = serial;\n"
                                           "  reset = 4;\n  sck = 7;\n  sdo = 3;\n  sdi = 8;\n;\n";
    const std::string d = dir.string();
    const std::string command = "LD_PRELOAD='" + shim + "' ZK_SIM_SERIAL=1 ZK_SIM_DEVICE=/dev/ttyZK0 ZK_SIM_CHIP=" + c.Chip +
                                " ZK_SIM_REPORT='" + d + "/time' avrdude -C +'" + d + "/avrdude.conf' -c zkserbb -p " + c.Part +
                                " -P /dev/ttyZK0 -q -q -U flash:w:'" + d + "/f.hex':i -U eeprom:w:'" + d + "/e.hex':i";
    const int status = std::system(command.c_str());
    double seconds = -1;
    std::ifstream time(dir / "time");
    long long ns = 0;
    if (status == 0 && time >> ns) seconds = static_cast<double>(ns) / 1e9;
    std::filesystem::remove_all(dir);
    return seconds;
}

// The programmer's virtual time for the images, or a negative value when it failed.
double ProgrammerSeconds(const TBenchCase& c, zk::TChip& chip, const zk::TProgramImage& image, double& cpu) {
    zk::TVirtualClock clock;
    zk::TSimTarget target(*zk::FindSimChip(c.Chip), clock);
    zk::TLPT lpt(target);
    zk::TQuietProgrammerHost host;
    zk::TAVRMessages messages;
    zk::TProgrammer programmer(lpt, clock, host, messages);
    programmer.SetChip(chip);
    programmer.Image = image;
    const auto start = std::chrono::steady_clock::now();
    programmer.Show();
    programmer.Start();
    cpu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!programmer.GoOn()) {
        std::fprintf(stderr, "%s: the run failed: %s\n", c.Chip, host.LastError.c_str());
        return -1;
    }
    for (std::size_t i = 0; i < image.Words.size(); ++i)
        if (target.Flash[i] != image.Words[i]) {
            std::fprintf(stderr, "%s: flash differs at word %zu\n", c.Chip, i);
            return -1;
        }
    return static_cast<double>(clock.NowNs()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const TBenchCase cases[] = {{"ATmega128", "m128", 65536, 4094}, {"AT90S8515", "8515", 4096, 510}};
    int failures = 0;
    for (const TBenchCase& c : cases) {
        zk::TChip chip;
        if (!chip.Load(c.Chip)) {
            std::fprintf(stderr, "cannot load %s\n", c.Chip);
            return 1;
        }
        std::mt19937 random(7);
        zk::TProgramImage image;
        image.Words.resize(static_cast<std::size_t>(c.Words));
        for (uint16_t& word : image.Words) word = static_cast<uint16_t>(random());
        image.LastWord = c.Words - 1;
        image.EEPROM.resize(static_cast<std::size_t>(c.EEPROMBytes));
        for (uint8_t& byte : image.EEPROM) byte = static_cast<uint8_t>(random());
        image.LastEEPROM = c.EEPROMBytes - 1;

        double cpu = 0;
        const double ours = ProgrammerSeconds(c, chip, image, cpu);
        std::printf("%s, %d words and %d EEPROM bytes, typical chip, 1 us per port access\n", c.Chip, c.Words, c.EEPROMBytes);
        if (ours < 0) {
            ++failures;
            continue;
        }
        std::printf("  programmer virtual time %8.2f s (processor time %.2f s)\n", ours, cpu);
        if (argc < 2) continue;
        const double avrdude = AvrdudeSeconds(argv[1], c, image);
        if (avrdude < 0) {
            std::printf("  avrdude                 failed\n");
            ++failures;
            continue;
        }
        std::printf("  avrdude virtual time    %8.2f s (with its verify)\n", avrdude);
        std::printf("  avrdude / programmer    %8.2f\n", avrdude / ours);
    }
    return failures == 0 ? 0 : 1;
}
