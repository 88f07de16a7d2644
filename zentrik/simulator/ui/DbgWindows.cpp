#include "DbgWindows.h"

#include "CustomDbgMapForm.h"
#include "CustomDbgWatchForm.h"
#include "DbgAllInterruptsForm.h"
#include "DbgProcessorForm.h"
#include "DbgWorkingRegistersForm.h"

namespace zk {

TDbgWindows::TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui)
    : context_(context), dialogs_(ui, scanner_) {
    context_.Dialogs = &dialogs_;
    context_.Debug = &debug;
    // In the order of their menu items.
    const auto add = [this, &debug](TDbgSlot slot, TCustomDbgForm* window) {
        windows_[static_cast<size_t>(slot)] = window;
        debug.Attach(slot, *window);
    };
    add(TDbgSlot::Processor, new TDbgProcessorForm(context_));
    add(TDbgSlot::WorkingRegisters, new TDbgWorkingRegistersForm(context_));
    add(TDbgSlot::IOMap, new TDbgIORegistersMapForm(context_));
    add(TDbgSlot::EEPROMMap, new TDbgEEPROMMapForm(context_));
    add(TDbgSlot::EEPROMWatch, new TDbgEEPROMWatchForm(context_));
    add(TDbgSlot::SRAMMap, new TDbgSRAMMapForm(context_));
    add(TDbgSlot::SRAMWatch, new TDbgSRAMWatchForm(context_));
    add(TDbgSlot::ProgramMap, new TDbgPgmMapForm(context_));
    add(TDbgSlot::LabelsWatch, new TDbgPgmWatchForm(context_));
    add(TDbgSlot::AllInterrupts, new TDbgAllInterruptsForm(context_));
}

TDbgWindows::~TDbgWindows() {
    for (QPointer<TCustomDbgForm>& window : windows_) delete window.data();
}

void TDbgWindows::SetPins(TDbgPins* pins) { AllInterrupts().SetPins(pins); }

TCustomDbgForm* TDbgWindows::Window(TDbgSlot slot) const { return windows_[static_cast<size_t>(slot)].data(); }

TDbgProcessorForm& TDbgWindows::Processor() const {
    return static_cast<TDbgProcessorForm&>(*Window(TDbgSlot::Processor));
}

TDbgAllInterruptsForm& TDbgWindows::AllInterrupts() const {
    return static_cast<TDbgAllInterruptsForm&>(*Window(TDbgSlot::AllInterrupts));
}

TDbgWorkingRegistersForm& TDbgWindows::WorkingRegisters() const {
    return static_cast<TDbgWorkingRegistersForm&>(*Window(TDbgSlot::WorkingRegisters));
}

TCustomDbgMapForm& TDbgWindows::Map(TDbgSlot slot) const { return static_cast<TCustomDbgMapForm&>(*Window(slot)); }

TCustomDbgWatchForm& TDbgWindows::Watch(TDbgSlot slot) const { return static_cast<TCustomDbgWatchForm&>(*Window(slot)); }

void TDbgWindows::ClearSymbols() {
    for (TDbgSlot slot : {TDbgSlot::SRAMWatch, TDbgSlot::EEPROMWatch, TDbgSlot::LabelsWatch}) Watch(slot).ClearSymbols();
}

} // namespace zk
