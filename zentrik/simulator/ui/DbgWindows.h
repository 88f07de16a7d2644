#pragma once
#include "CustomDbgForm.h"
#include "ValueDialogs.h"
#include "zentrik/simulator/Debug.h"

#include <memory>

namespace zk {

class TDbgAllInterruptsForm;
class TCustomDbgMapForm;
class TCustomDbgWatchForm;
class TDbgPins;
class TDbgProcessorForm;
class TDbgWorkingRegistersForm;
class TXStr;

// The debug windows of the CPU side, made once with the main window, attached to the
// simulation controller in their places, and their sections in the desktop file.
class TDbgWindows {
public:
    // Context's Dialogs and Debug are filled in here.
    TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui, TXStr& scanner);
    ~TDbgWindows();

    // Whether the simulation runs on the chip (the SRAM and EEPROM maps stay closed).
    void SetOnChip(std::function<bool()> onChip) { context_.OnChip = std::move(onChip); }
    // The pin hub of the peripheral models, when there is one.
    void SetPins(TDbgPins* pins);
    // The window in a controller slot; null where there is none (yet).
    TCustomDbgForm* Window(TDbgSlot slot) const;

    TValueDialogs& Dialogs() { return dialogs_; }
    TDbgProcessorForm& Processor() { return *processor_; }
    TDbgAllInterruptsForm& AllInterrupts() { return *allInterrupts_; }
    TDbgWorkingRegistersForm& WorkingRegisters() { return *workingRegisters_; }
    // The SRAM, EEPROM, program and I/O-register maps.
    TCustomDbgMapForm& Map(TDbgSlot slot) const;
    // The SRAM, EEPROM and program watches.
    TCustomDbgWatchForm& Watch(TDbgSlot slot) const;
    // A new project: the watch windows forget the old program's symbols.
    void ClearSymbols();

private:
    TDbgFormContext context_;
    TValueDialogs dialogs_;
    std::unique_ptr<TDbgProcessorForm> processor_;
    std::unique_ptr<TDbgAllInterruptsForm> allInterrupts_;
    std::unique_ptr<TDbgWorkingRegistersForm> workingRegisters_;
    std::unique_ptr<TCustomDbgMapForm> sramMap_, eepromMap_, pgmMap_, ioMap_;
    std::unique_ptr<TCustomDbgWatchForm> sramWatch_, eepromWatch_, pgmWatch_;
};

} // namespace zk
