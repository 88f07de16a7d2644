#pragma once
#include "tests/zentrik/chip/CompilerFixture.h"
#include "zentrik/hardware/MonitorChip.h"

#include <memory>
#include <string>
#include <vector>

namespace zk::test {

// A chip of a monitor group and where the scenario's program puts things on it.
struct TMonitorGroup {
    const char* Chip;
    int StackHigh, StackLow;
    int MonitorEntry;      // where the monitor lands: it runs at any address
    int TIFR;              // data address
    int TOV0 = 1;          // its timer 0 overflow flag
};

// A small program compiled for on-chip debugging (two stop points, a running timer, an
// endless loop), and the debugging session a user would have with it, driven only
// through the port: stops, edits of registers, SRAM and EEPROM, a disturbed bit, resume,
// a stop by the user while the chip runs, reset.
class TMonitorScenario {
public:
    TMonitorScenario(const TMonitorGroup& group, const std::string& folderName);

    // Plays the session on a chip on port; flipNextDataBit is the port's one-shot
    // disturbance of the chip's data line.
    void Play(IPortIO& port, bool& flipNextDataBit);

    std::unique_ptr<TCompileRun> Run;
    TMonitorChip Monitor;

private:
    const TMonitorGroup& group_;
};

} // namespace zk::test
