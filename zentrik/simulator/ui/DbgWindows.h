#pragma once
#include "CustomDbgForm.h"
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/XStr.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

namespace zk {

class TDbgAllInterruptsForm;
class TCustomDbgMapForm;
class TCustomDbgWatchForm;
class TDbgPeripherals;
class TDbgPins;
class TDbgProcessorForm;
class TDbgUSARTForms;
class TDbgWorkingRegistersForm;

// The debug windows, made once with the main window, attached to the simulation
// controller in their places, and their sections in the desktop file. With the peripheral
// models come their windows; each hides itself and its menu item when the chip it is bound
// to lacks its peripheral. The windows are children of the main window: whichever goes
// first takes them along.
class TDbgWindows {
public:
    // Context's Dialogs and Debug are filled in here. Peripherals: the models the
    // controller simulates; without them only the CPU-side windows exist.
    TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui, TDbgPeripherals* peripherals = nullptr);
    ~TDbgWindows();
    TDbgWindows(const TDbgWindows&) = delete;
    TDbgWindows& operator=(const TDbgWindows&) = delete;

    // Whether the simulation runs on the chip (the SRAM and EEPROM maps stay closed).
    void SetOnChip(std::function<bool()> onChip) { context_.OnChip = std::move(onChip); }
    // The pin hub of the peripheral models, when there is one.
    void SetPins(TDbgPins* pins);
    // The first window in a controller slot; null where there is none.
    TCustomDbgForm* Window(TDbgSlot slot) const;
    // Every window of a slot in its order (the ports A..G, the timers, the USARTs).
    std::vector<TCustomDbgForm*> Windows(TDbgSlot slot) const;
    // The same, as the views whose sections the project file holds.
    std::vector<TDbgView*> Views(TDbgSlot slot) const;
    // The USART windows' menu items; null without the peripheral models.
    TDbgUSARTForms* USARTs() const { return usarts_.get(); }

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
    void Add(TDbgSlot slot, TCustomDbgForm* window);
    // The place of every peripheral window: add a new one here.
    void AddPeripheralWindows(TDbgPeripherals& models);

    TDebug& debug_;
    TDbgFormContext context_;
    TXStr scanner_;
    TValueDialogs dialogs_;
    std::array<std::vector<QPointer<TCustomDbgForm>>, static_cast<size_t>(TDbgSlot::Count)> windows_;
    std::unique_ptr<TDbgUSARTForms> usarts_;
};

} // namespace zk
