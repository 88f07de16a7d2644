#pragma once
#include "tests/zentrik/chip/CompilerFixture.h"
#include "zentrik/hardware/MonitorChip.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zk::test {

// The debugger around the model as the monitor link sees it: the PC it is given, the
// watch regions and the edited EEPROM element a test sets.
class TTestDebugger final : public IMonitorDebugger {
public:
    int32_t PC = -1;
    int32_t Limit = 0x100;
    std::vector<TWatchRegion> SRAM, EEPROM;
    std::optional<TWatchRegion> Edited;
    bool StackHasHighByte() const override { return true; }
    int32_t StackLimit() const override { return Limit; }
    void SetProgramCounter(int32_t word) override { PC = word; }
    int32_t CurrentPage() const override { return 1; }
    std::vector<TWatchRegion> SRAMWatches() const override { return SRAM; }
    std::vector<TWatchRegion> EEPROMWatches() const override { return EEPROM; }
    std::optional<TWatchRegion> EditedEEPROM() const override { return Edited; }
    void ClearEditedItems() override { Edited.reset(); }
};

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
