#include "MonitorScenario.h"

#include "zentrik/chip/Abort.h"

#include <gtest/gtest.h>

namespace zk::test {

namespace {

TTestPage ScenarioPage(const TMonitorGroup& group) {
    return {Vertex(),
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
}

} // namespace

TMonitorScenario::TMonitorScenario(const TMonitorGroup& group, const std::string& folderName)
    : Run(std::make_unique<TCompileRun>(WritePage(WorkFolder(folderName), "main.alp", ScenarioPage(group)),
                                        group.Chip)),
      Monitor(Run->chip.Model),
      group_(group) {
    Monitor.ChipLoaded(Run->chip);
    Run->compiler.SetMonitor(&Monitor);
    try {
        Run->compiler.Compile(true);
    } catch (const EAbort&) {
        ADD_FAILURE() << Run->compiler.LastError().Message;
    }
    EXPECT_EQ(Monitor.BreakpointCalls.size(), 2u);
    EXPECT_EQ(Monitor.MonitorEntry, group.MonitorEntry);
}

void TMonitorScenario::Play(IPortIO& port, bool& flipNextDataBit) {
    ASSERT_EQ(Monitor.BreakpointCalls.size(), 2u);
    const TMonitorGroup& group = group_;
    TMonitorChip& monitor = Monitor;
    TCompileRun& run = *Run;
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
    flipNextDataBit = true;   // the echo check repairs it
    ASSERT_TRUE(monitor.WriteTarget());
    data[0x15] = data[0x11] = data[0x200] = 0;
    run.chip.Model.EEPROM.Values[0x10] = 0;
    ASSERT_TRUE(monitor.ReadTarget());
    EXPECT_EQ(data[0x15], 0x42);
    EXPECT_EQ(data[0x11], 0x17);
    EXPECT_EQ(data[0x200], 0x99);
    EXPECT_EQ(run.chip.Model.EEPROM.Values[0x10], 0x5A);
    EXPECT_FALSE(flipNextDataBit);

    ASSERT_TRUE(monitor.Go());
    EXPECT_EQ(debugger.PC, monitor.BreakpointCalls[1].Address);
    EXPECT_EQ(data[0x14], 7) << "r20 set by the program";
    EXPECT_EQ(data[0x15], 0x42) << "the edit survived the resume";
    EXPECT_EQ(data[0x11], 0x17) << "the frame edit was restored";

    // The timer has overflowed by now; an edit does not clear its pending flag.
    ASSERT_EQ(data[group.TIFR] & group.TOV0, group.TOV0) << "TOV0";
    data[0x15] = 0x43;
    ASSERT_TRUE(monitor.WriteTarget());
    ASSERT_TRUE(monitor.ReadTarget());
    EXPECT_EQ(data[group.TIFR] & group.TOV0, group.TOV0) << "TOV0 still pending";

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
}

} // namespace zk::test
