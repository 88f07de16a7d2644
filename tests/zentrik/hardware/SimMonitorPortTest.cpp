// The whole host side of on-chip debugging against a chip run by our own simulator on the
// port: the monitor images, the link and the command protocol, for both monitor groups.
#include "MonitorScenario.h"
#include "zentrik/hardware/sim/SimMonitorPort.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"

#include <gtest/gtest.h>

namespace zk::test {
namespace {

// The chip on the port knows nothing of stop points: only the monitor stops it.
class TNoStops final : public IDebugHost {};

TEST(SimMonitorPort, BothMonitorsStopEditAndResumeOnOurSimulator) {
    const TMonitorGroup groups[] = {
        {"ATMega163", 4, 0x5F, 40, 0x58}, {"ATMega128", 0x10, 0xFF, 300, 0x56}, {"AT90S8515", 2, 0x5F, 40, 0x58, 0x02}};
    // At 16 MHz a port access lasts 16 of the chip's cycles: the chip is on to its next
    // bit long before the host's next access, and the link still holds.
    for (const TMonitorGroup& group : groups)
        for (const int32_t clock : {4000000, 16000000}) {
            SCOPED_TRACE(std::string(group.Chip) + " at " + std::to_string(clock) + " Hz");
            TMonitorScenario scenario(group, std::string("monitor-own-") + group.Chip + "-" + std::to_string(clock));
            // The chip on the port is another chip than the debugger's model.
            TChip target;
            ASSERT_TRUE(target.Load(group.Chip));
            target.Model.Pgm = scenario.Run->chip.Model.Pgm;
            target.Components.CPU.ClockFrequency = clock;
            TNoStops host;
            TDebug debug(target, host);
            TDbgPeripherals peripherals(target, debug);
            debug.Start(false);
            TSimMonitorPort port(debug, peripherals.Pins, target);
            scenario.Play(port, port.FlipNextDataBit);
        }
}

TEST(SimMonitorPort, AChipWithoutLinkPinsIsRefused) {
    TChip chip;
    ASSERT_TRUE(chip.Load("ATMega163"));
    chip.Programmer.Connection[3] = "";
    TNoStops host;
    TDebug debug(chip, host);
    TDbgPeripherals peripherals(chip, debug);
    EXPECT_THROW(TSimMonitorPort(debug, peripherals.Pins, chip), std::invalid_argument);
}

} // namespace
} // namespace zk::test
