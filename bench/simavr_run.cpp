// Runs an Intel HEX image on libsimavr's ATmega128 until a word address (or a number of
// cycles) and prints the figures the simulator benchmark compares.
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_io.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool LoadHex(const char* file, std::vector<uint8_t>& flash) {
    std::ifstream in(file);
    std::string line;
    uint32_t base = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byte = [&line](size_t i) { return static_cast<uint32_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
        const uint32_t count = byte(0), offset = (byte(1) << 8) | byte(2), type = byte(3);
        if (type == 0) {
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t address = base + offset + i;
                if (flash.size() <= address) flash.resize(address + 1, 0);
                flash[address] = static_cast<uint8_t>(byte(4 + i));
            }
        } else if (type == 1) {
            return true;
        } else if (type == 2) {
            base = ((byte(4) << 8) | byte(5)) << 4;
        } else if (type == 4) {
            base = ((byte(4) << 8) | byte(5)) << 16;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: simavr-run FILE.hex STOP_WORDADDR [MAX_CYCLES (0: none) [CLOCK_HZ]]\n");
        return 1;
    }
    std::vector<uint8_t> flash;
    if (!LoadHex(argv[1], flash)) {
        std::fprintf(stderr, "simavr-run: cannot read %s\n", argv[1]);
        return 1;
    }
    const uint32_t stop = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)) * 2;
    const uint64_t givenCycles = argc >= 4 ? std::strtoull(argv[3], nullptr, 0) : 0;
    const uint64_t maxCycles = givenCycles != 0 ? givenCycles : UINT64_MAX;
    avr_t* avr = avr_make_mcu_by_name("atmega128");
    if (!avr) return 1;
    avr->log = LOG_NONE;
    avr_init(avr);
    // zentrik-sim's clock unless given; libsimavr's timers need one.
    avr->frequency = argc == 5 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0)) : 4000000;
    avr->sleep = [](avr_t*, avr_cycle_count_t) {};   // sleep without waiting in real time
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    // USART0 neither sleeps in a polling loop nor prints what the program sends.
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    uint64_t instructions = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (avr->pc != stop && avr->cycle < maxCycles) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
        ++instructions;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("pc=0x%04x\ncycles=%llu\ninstructions=%llu\n", avr->pc / 2, static_cast<unsigned long long>(avr->cycle),
                static_cast<unsigned long long>(instructions));
    std::fprintf(stderr, "time=%.3f s\ninstructions_per_second=%.0f\n", seconds, instructions / seconds);
    avr_terminate(avr);
    return 0;
}
