// The programmer's speed: a full ATmega128 image (128 KiB of flash, 4 KiB of EEPROM) written
// into the simulated chip at 1 us per port access, in virtual time, against the time that
// the datasheet's write and erase times alone take.
#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/Programmer.h"
#include "zentrik/hardware/sim/SimTarget.h"

#include <chrono>
#include <cstdio>
#include <random>


int main() {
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
    return 0;
}
