#pragma once
#include "CustomDbgForm.h"
#include "ValueDialogs.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/XStr.h"

#include <QPointer>

#include <array>

namespace zk {

class TDbgAllInterruptsForm;
class TCustomDbgMapForm;
class TCustomDbgWatchForm;
class TDbgPins;
class TDbgProcessorForm;
class TDbgWorkingRegistersForm;

// The debug windows of the CPU side, made once with the main window, attached to the
// simulation controller in their places, and their sections in the desktop file. The
// windows are children of the main window: whichever goes first takes them along.
class TDbgWindows {
public:
    // Context's Dialogs and Debug are filled in here.
    TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui);
    ~TDbgWindows();
    TDbgWindows(const TDbgWindows&) = delete;
    TDbgWindows& operator=(const TDbgWindows&) = delete;

    // Whether the simulation runs on the chip (the SRAM and EEPROM maps stay closed).
    void SetOnChip(std::function<bool()> onChip) { context_.OnChip = std::move(onChip); }
    // The pin hub of the peripheral models, when there is one.
    void SetPins(TDbgPins* pins);
    // The window in a controller slot; null where there is none (yet).
    TCustomDbgForm* Window(TDbgSlot slot) const;

    TValueDialogs& Dialogs() { return dialogs_; }
    TDbgProcessorForm& Processor() const;
    TDbgAllInterruptsForm& AllInterrupts() const;
    TDbgWorkingRegistersForm& WorkingRegisters() const;
    // The SRAM, EEPROM, program and I/O-register maps.
    TCustomDbgMapForm& Map(TDbgSlot slot) const;
    // The SRAM, EEPROM and program watches.
    TCustomDbgWatchForm& Watch(TDbgSlot slot) const;
    // A new project: the watch windows forget the old program's symbols.
    void ClearSymbols();

private:
    TDbgFormContext context_;
    TXStr scanner_;
    TValueDialogs dialogs_;
    std::array<QPointer<TCustomDbgForm>, static_cast<size_t>(TDbgSlot::Count)> windows_;
};

} // namespace zk
