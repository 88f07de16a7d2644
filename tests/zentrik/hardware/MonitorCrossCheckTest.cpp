// The monitor images run in libsimavr, driven only through the parallel-port link: the
// line layer, the command protocol and the monitor program together, on a simulator we
// did not write.
#include "MonitorScenario.h"

#include <gtest/gtest.h>

#include <sim_avr.h>
#include <sim_io.h>
#include <avr_ioport.h>

namespace zk::test {
namespace {

// A pin of a port, as the data address of its PORT register and the bit.
struct TPin {
    char Port;
    int Bit;
    int PortAddress;
};

struct TGroupCase {
    TMonitorGroup Group;
    const char* Mcu;       // libsimavr's part with the same link pins and I/O layout
    TPin DataIn, ClockIn, DataOut, ClockOut;
};

// The parallel port's lines wired to libsimavr's pins: data bit 0 to RESET, bits 1 and 2
// to the monitor's data and clock inputs, status bit 6 from its data output and bit 7
// from its clock output, which a real port reads inverted. Each access lets the chip run
// one microsecond at 4 MHz.
class TSimavrPort final : public IPortIO {
public:
    static constexpr int kCyclesPerAccess = 4;

    TSimavrPort(avr_t* avr, const TGroupCase& group) : avr_(avr), group_(group) {}

    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override {}
    void Release() override {}
    uint8_t ReadData() override { return lines_; }
    void WriteData(uint8_t value) override {
        const bool released = value & 1;
        if (released && !(lines_ & 1)) avr_reset(avr_);
        lines_ = value;
        Drive(group_.DataIn, (value >> 1) & 1);
        Drive(group_.ClockIn, (value >> 2) & 1);
        Run();
    }
    uint8_t ReadStatus() override {
        Run();
        const bool dataOut = Level(group_.DataOut);
        const bool clockOut = Level(group_.ClockOut);
        return static_cast<uint8_t>((dataOut ? 0x40 : 0) | (clockOut ? 0 : 0x80));
    }
    // Flips the next data bit the chip sends, once.
    bool FlipNextDataBit = false;

private:
    void Drive(const TPin& pin, int level) {
        avr_raise_irq(avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ(pin.Port), pin.Bit), level);
    }
    bool Level(const TPin& pin) {
        bool level = (avr_->data[pin.PortAddress] >> pin.Bit) & 1;
        if (&pin == &group_.DataOut && FlipNextDataBit && level != lastDataOut_) {
            FlipNextDataBit = false;
            level = !level;
        }
        lastDataOut_ = level;
        return level;
    }
    void Run() {
        if (!(lines_ & 1)) return;   // held in reset
        const avr_cycle_count_t end = avr_->cycle + kCyclesPerAccess;
        while (avr_->cycle < end) {
            const int state = avr_run(avr_);
            if (state == cpu_Crashed || state == cpu_Done)
                throw std::runtime_error("libsimavr stopped at word " + std::to_string(avr_->pc / 2) + " state " + std::to_string(state) + " cycle " + std::to_string(avr_->cycle));
        }
    }

    avr_t* avr_;
    const TGroupCase& group_;
    uint8_t lines_ = 0xFF;
    bool lastDataOut_ = false;
};

const TGroupCase kGroups[] = {
    {{"ATMega163", 4, 0x5F, 40, 0x58}, "atmega16", {'B', 5, 0x38}, {'B', 7, 0x38}, {'B', 6, 0x38}, {'B', 4, 0x38}},
    {{"ATMega128", 0x10, 0xFF, 300, 0x56}, "atmega128", {'E', 0, 0x23}, {'B', 1, 0x38}, {'E', 1, 0x23}, {'B', 0, 0x38}}
};

TEST(MonitorCrossCheck, BothMonitorsStopEditAndResumeInLibsimavr) {
    for (const TGroupCase& group : kGroups) {
        SCOPED_TRACE(group.Group.Chip);
        TMonitorScenario scenario(group.Group, std::string("monitor-simavr-") + group.Group.Chip);
        const std::vector<uint16_t> words = scenario.Run->Words();
        avr_t* avr = avr_make_mcu_by_name(group.Mcu);
        ASSERT_NE(avr, nullptr);
        avr->log = LOG_NONE;
        avr_init(avr);
        avr->frequency = 4000000;
        avr->sleep = [](avr_t*, avr_cycle_count_t) {};
        std::vector<uint8_t> flash;
        for (const uint16_t w : words) {
            flash.push_back(w & 0xFF);
            flash.push_back(w >> 8);
        }
        avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);

        TSimavrPort port(avr, group);
        scenario.Play(port, port.FlipNextDataBit);
        avr_terminate(avr);
    }
}

} // namespace
} // namespace zk::test
