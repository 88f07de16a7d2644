// The monitor images run in libsimavr, driven only through the parallel-port link: the
// line layer, the command protocol and the monitor program together, on a simulator we
// did not write.
#include "tests/zentrik/chip/CompilerFixture.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/hardware/MonitorChip.h"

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
    const char* Chip;      // ours, for the compiler
    const char* Mcu;       // libsimavr's part with the same link pins and I/O layout
    TPin DataIn, ClockIn, DataOut, ClockOut;
    int StackHigh, StackLow;
    int MonitorEntry;      // where the monitor lands: it runs at any address
    int TIFR;              // data address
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

class TTestDebugger final : public IMonitorDebugger {
public:
    int32_t PC = -1;
    std::vector<TWatchRegion> SRAM, EEPROM;
    bool StackHasHighByte() const override { return true; }
    int32_t StackLimit() const override { return 0x100; }
    void SetProgramCounter(int32_t word) override { PC = word; }
    int32_t CurrentPage() const override { return 1; }
    std::vector<TWatchRegion> SRAMWatches() const override { return SRAM; }
    std::vector<TWatchRegion> EEPROMWatches() const override { return EEPROM; }
    std::optional<TWatchRegion> EditedEEPROM() const override { return Edited; }
    void ClearEditedItems() override { Edited.reset(); }
    std::optional<TWatchRegion> Edited;
};

const TGroupCase kGroups[] = {
    {"ATMega163", "atmega16", {'B', 5, 0x38}, {'B', 7, 0x38}, {'B', 6, 0x38}, {'B', 4, 0x38}, 4, 0x5F, 40, 0x58},
    {"ATMega128", "atmega128", {'E', 0, 0x23}, {'B', 1, 0x38}, {'E', 1, 0x23}, {'B', 0, 0x38}, 0x10, 0xFF, 300, 0x56},
};

TEST(MonitorCrossCheck, BothMonitorsStopEditAndResumeInLibsimavr) {
    for (const TGroupCase& group : kGroups) {
        SCOPED_TRACE(group.Chip);
        const auto folder = WorkFolder(std::string("monitor-simavr-") + group.Chip);
        const TTestPage page = {Vertex(),
                                Field(std::to_string(group.StackLow) + "->r16"),
                                Field("r16->SPL"),
                                Field(std::to_string(group.StackHigh) + "->r16"),
                                Field("r16->SPH"),
                                Field("1->r16"),
                                Field("r16->TCCR0"),
                                Field("7->r20", ObjFlag::StopPoint),
                                Field("r20->r22", ObjFlag::StopPoint),
                                Label("Loop"),
                                Jump("Loop"),
                                Label(std::to_string(group.MonitorEntry))};
        TCompileRun run(WritePage(folder, "main.alp", page), group.Chip);
        TMonitorChip monitor(run.chip.Model);
        monitor.ChipLoaded(run.chip);
        run.compiler.SetMonitor(&monitor);
        try {
            run.compiler.Compile(true);
        } catch (const EAbort&) {
            FAIL() << run.compiler.LastError().Message;
        }
        const std::vector<uint16_t> words = run.Words();
        ASSERT_EQ(monitor.BreakpointCalls.size(), 2u);
        ASSERT_EQ(monitor.MonitorEntry, group.MonitorEntry);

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
        TLPT lpt(port);
        TTestDebugger debugger;
        debugger.SRAM = {{0x200, 2}};
        debugger.EEPROM = {{0x10, 2}};
        monitor.Attach(lpt, debugger);
        auto& data = run.chip.Model.SRAM.Values;

        lpt.ResetTarget();
        monitor.Reset();
        ASSERT_TRUE(monitor.Go());
        ASSERT_FALSE(monitor.LinkError) << monitor.LinkErrorText;
        EXPECT_EQ(debugger.PC, monitor.BreakpointCalls[0].Address);
        EXPECT_EQ(monitor.StopElement, monitor.BreakpointCalls[0].Element);
        EXPECT_EQ(data[0x10], 1) << "r16 from the frame";
        EXPECT_EQ(data[0x5D] + 256 * data[0x5E], group.StackLow + 256 * group.StackHigh) << "the program's SP";

        // Edit a register, a frame register, SRAM and EEPROM, then read back.
        data[0x15] = 0x42;
        data[0x11] = 0x17;
        data[0x200] = 0x99;
        run.chip.Model.EEPROM.Values[0x10] = 0x5A;
        debugger.Edited = TWatchRegion{0x10, 1};
        port.FlipNextDataBit = true;   // the echo check repairs it
        ASSERT_TRUE(monitor.WriteTarget());
        data[0x15] = data[0x11] = data[0x200] = 0;
        run.chip.Model.EEPROM.Values[0x10] = 0;
        ASSERT_TRUE(monitor.ReadTarget());
        EXPECT_EQ(data[0x15], 0x42);
        EXPECT_EQ(data[0x11], 0x17);
        EXPECT_EQ(data[0x200], 0x99);
        EXPECT_EQ(run.chip.Model.EEPROM.Values[0x10], 0x5A);
        EXPECT_FALSE(port.FlipNextDataBit);

        ASSERT_TRUE(monitor.Go());
        EXPECT_EQ(debugger.PC, monitor.BreakpointCalls[1].Address);
        EXPECT_EQ(data[0x14], 7) << "r20 set by the program";
        EXPECT_EQ(data[0x15], 0x42) << "the edit survived the resume";
        EXPECT_EQ(data[0x11], 0x17) << "the frame edit was restored";

        // The timer has overflowed by now; an edit does not clear its pending flag.
        ASSERT_EQ(data[group.TIFR] & 1, 1) << "TOV0";
        data[0x15] = 0x43;
        ASSERT_TRUE(monitor.WriteTarget());
        ASSERT_TRUE(monitor.ReadTarget());
        EXPECT_EQ(data[group.TIFR] & 1, 1) << "TOV0 still pending";

        // No stop point ahead: the user's stop ends the wait.
        int pumps = 0;
        lpt.ProcessMessages = [&] {
            if (++pumps == 5) lpt.Cancel();
        };
        EXPECT_FALSE(monitor.Go());
        EXPECT_EQ(pumps, 5);

        // Reset, then Go runs to the first stop point again without a resume command.
        lpt.ProcessMessages = nullptr;
        lpt.ResetTarget();
        monitor.Reset();
        ASSERT_TRUE(monitor.Go());
        EXPECT_EQ(debugger.PC, monitor.BreakpointCalls[0].Address);
        avr_terminate(avr);
    }
}

} // namespace
} // namespace zk::test
