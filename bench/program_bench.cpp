// The programmer's speed: a full ATmega128 image (128 KiB of flash, 4 KiB of EEPROM) written
// into the simulated chip at 1 us per port access, in virtual time, against the time that
// the datasheet's write and erase times alone take, and against avrdude writing the same
// image into the same simulated chip through the preloaded stand-in (its serial bit-banging
// programmer; the path of the stand-in is the first argument).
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

// avrdude's virtual time for the image, or a negative value when it failed.
double AvrdudeSeconds(const std::string& shim, const std::vector<uint16_t>& words, const std::vector<uint8_t>& eeprom) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_program_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> flash;
    for (uint16_t word : words) {
        flash.push_back(static_cast<uint8_t>(word));
        flash.push_back(static_cast<uint8_t>(word >> 8));
    }
    WriteHex(dir / "f.hex", flash);
    WriteHex(dir / "e.hex", eeprom);
    std::ofstream(dir / "avrdude.conf") << "programmer\n  id = \"zkserbb\";\n  desc = \"simulated chip\";\n"
                                           "  type = \"serbb\";\n  connection_type = serial;\n"
                                           "  reset = 4;\n  sck = 7;\n  sdo = 3;\n  sdi = 8;\n;\n";
    const std::string d = dir.string();
    const std::string command = "LD_PRELOAD='" + shim + "' ZK_SIM_SERIAL=1 ZK_SIM_DEVICE=/dev/ttyZK0 ZK_SIM_CHIP=ATmega128 "
                                "ZK_SIM_REPORT='" + d + "/time' avrdude -C +'" + d + "/avrdude.conf' -c zkserbb -p m128 "
                                "-P /dev/ttyZK0 -q -q -U flash:w:'" + d + "/f.hex':i -U eeprom:w:'" + d + "/e.hex':i";
    const int status = std::system(command.c_str());
    double seconds = -1;
    std::ifstream time(dir / "time");
    long long ns = 0;
    if (status == 0 && time >> ns) seconds = static_cast<double>(ns) / 1e9;
    std::filesystem::remove_all(dir);
    return seconds;
}

} // namespace


int main(int argc, char** argv) {
    zk::TChip chip;
    if (!chip.Load("ATMega128")) {
        std::fprintf(stderr, "cannot load ATMega128\n");
        return 1;
    }
    zk::TVirtualClock clock;
    zk::TSimTarget target(*zk::FindSimChip("ATmega128"), clock);
    zk::TLPT lpt(target);
    zk::TQuietProgrammerHost host;
    zk::TAVRMessages messages;
    zk::TProgrammer programmer(lpt, clock, host, messages);
    programmer.SetChip(chip);
    std::mt19937 random(7);
    zk::TProgramImage& image = programmer.Image;
    image.Words.resize(65536);
    for (uint16_t& word : image.Words) word = static_cast<uint16_t>(random());
    image.LastWord = 65535;
    image.EEPROM.resize(4094);
    for (uint8_t& byte : image.EEPROM) byte = static_cast<uint8_t>(random());
    image.LastEEPROM = 4093;

    const auto start = std::chrono::steady_clock::now();
    programmer.Show();
    programmer.Start();
    const double cpu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!programmer.GoOn()) {
        std::fprintf(stderr, "the run failed: %s\n", host.LastError.c_str());
        return 1;
    }
    for (int i = 0; i < 65536; ++i)
        if (target.Flash[static_cast<std::size_t>(i)] != image.Words[static_cast<std::size_t>(i)]) {
            std::fprintf(stderr, "flash differs at %d\n", i);
            return 1;
        }
    const zk::TDeviceTimes& times = zk::DeviceTimes(chip.ChipCode);
    // Erase, 512 page writes, 4096 EEPROM writes (data and counter) and the resets' 20 ms.
    const double limit = (times.EraseUs + 512.0 * times.FlashUs + 4096.0 * times.EEPROMUs) / 1e6;
    std::printf("ATmega128, 65536 words and 4096 EEPROM bytes at 1 us per port access\n");
    std::printf("  virtual time           %8.2f s\n", clock.NowNs() / 1e9);
    std::printf("  datasheet write limit  %8.2f s (erase, page and EEPROM write times)\n", limit);
    std::printf("  instructions           %8zu\n", target.Log.size());
    std::printf("  processor time         %8.2f s\n", cpu);
    if (argc > 1) {
        image.EEPROM.resize(4096, 0xFF);
        const double avrdude = AvrdudeSeconds(argv[1], image.Words, image.EEPROM);
        if (avrdude < 0) std::printf("  avrdude                failed\n");
        else std::printf("  avrdude virtual time   %8.2f s (the same image through the stand-in, with its verify)\n", avrdude);
    }
    return 0;
}
