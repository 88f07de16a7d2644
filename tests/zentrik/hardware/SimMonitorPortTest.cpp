// The whole host side of on-chip debugging against a chip run by our own simulator on the
// port: the monitor images, the link and the command protocol, for both monitor groups.
#include "MonitorScenario.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/hardware/MonitorLink.h"
#include "zentrik/hardware/sim/SimMonitorPort.h"
#include "zentrik/hardware/sim/SimMonitorTarget.h"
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

// Over a field of 0xEE a stop changes the frame, the return address and the bytes the
// build measured from the monitors below the frame: nothing more.
TEST(SimMonitorPort, AStopChangesTheFrameAndTheMeasuredBytesBelowIt) {
    TCompileRun run(WritePage(WorkFolder("monitor-margin"), "main.alp",
                              {Vertex(), Field("$3F->r16"), Field("r16->SPL"), Field("2->r16"), Field("r16->SPH"),
                               Field("NOP", ObjFlag::StopPoint), Label("End"), Jump("End")}),
                    "ATMega163");
    TMonitorChip monitor(run.chip.Model);
    monitor.ChipLoaded(run.chip);
    run.compiler.SetMonitor(&monitor);
    try {
        run.compiler.Compile(true);
    } catch (const EAbort&) {
        FAIL() << run.compiler.LastError().Message;
    }
    const TPgm& program = run.chip.Model.Pgm;
    TSimMonitorTarget target("ATMega163", program.Words, program.Highest, 4000000);
    TTestDebugger debugger;
    debugger.Limit = 0x60;
    TMonitorLink link(target, monitor, debugger);
    std::vector<uint8_t>& sram = target.Debug().Chip().Model.SRAM.Values;
    std::fill(sram.begin() + 0x100, sram.begin() + 0x240, 0xEE);
    link.Restart();
    ASSERT_TRUE(monitor.Go());
    ASSERT_FALSE(monitor.LinkError) << monitor.LinkErrorText;
    EXPECT_EQ(monitor.FrameAddress, 0x240 - TMonitorChip::kFrameBytes);
    int32_t lowest = 0x240;
    while (lowest > 0x100 && sram[lowest - 1] != 0xEE) --lowest;
    EXPECT_EQ(lowest, monitor.FrameAddress - TMonitorChip::StackBelowFrame());
    EXPECT_TRUE(std::all_of(sram.begin() + 0x100, sram.begin() + lowest, [](uint8_t b) { return b == 0xEE; }));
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
