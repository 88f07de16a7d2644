#pragma once
#include "zentrik/hardware/MonitorLink.h"
#include "zentrik/simulator/Debug.h"

#include <functional>
#include <memory>

namespace zk {

class TDB;
class TDbgWatchList;

// One on-chip debugging session: the monitor link on the session's port, seen by the
// simulation controller as its chip, and the debugger's side that the monitor reads and
// writes (the CPU's program counter and stack limit, the watch windows' items). A failed
// exchange is shown in the status bar and ends the command as not done.
class TOnChipSession final : public IOnChipTarget, private IMonitorDebugger {
public:
    // The watch list of the SRAM or EEPROM watch slot; null without the window.
    using TWatchLists = std::function<TDbgWatchList*(TDbgSlot)>;
    // The status bar's text while the chip runs.
    static constexpr const char* kRunningText = "Running on the chip: waiting for a stop point";

    TOnChipSession(std::unique_ptr<IPortIO> port, TMonitorChip& monitor, TDebug& debug, const TDB& db,
                   TWatchLists watches, bool inverted, std::function<void()> processMessages);

    void Reset() override { link_.Monitor().Reset(); }
    bool JustReset() const override { return monitor_.JustReset; }
    void ResetTarget() override;
    bool Go() override;
    bool WriteTarget() override;
    bool ReadTarget() override;
    void Cancel() override { link_.Lpt().Cancel(); }
    TStatement StopStatement() const override { return {monitor_.StopElement, monitor_.StopDocument}; }
    bool LinkError() const override { return monitor_.LinkError; }

private:
    // IMonitorDebugger
    bool StackHasHighByte() const override;
    int32_t StackLimit() const override;
    void SetProgramCounter(int32_t word) override;
    int32_t CurrentPage() const override;
    std::vector<TWatchRegion> SRAMWatches() const override { return Regions(TDbgSlot::SRAMWatch); }
    std::vector<TWatchRegion> EEPROMWatches() const override { return Regions(TDbgSlot::EEPROMWatch); }
    std::optional<TWatchRegion> EditedEEPROM() const override;
    void ClearEditedItems() override;

    std::vector<TWatchRegion> Regions(TDbgSlot slot) const;
    // Runs an exchange; a port failure is shown and gives false.
    bool Exchange(const std::function<bool()>& exchange);
    void ShowLinkError() const;

    std::unique_ptr<IPortIO> port_;
    TMonitorChip& monitor_;
    TDebug& debug_;
    const TDB& db_;
    TWatchLists watches_;
    TMonitorLink link_;
};

} // namespace zk
