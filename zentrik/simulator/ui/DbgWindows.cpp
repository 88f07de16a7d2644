#include "DbgWindows.h"

#include "CustomDbgMapForm.h"
#include "CustomDbgWatchForm.h"
#include "DbgAllInterruptsForm.h"
#include "DbgProcessorForm.h"
#include "DbgWorkingRegistersForm.h"

namespace zk {

TDbgWindows::TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui, TXStr& scanner)
    : context_(context), dialogs_(ui, scanner, context.MainWindow) {
    context_.Dialogs = &dialogs_;
    context_.Debug = &debug;
    processor_ = std::make_unique<TDbgProcessorForm>(context_);
    workingRegisters_ = std::make_unique<TDbgWorkingRegistersForm>(context_);
    ioMap_ = std::make_unique<TDbgIORegistersMapForm>(context_);
    eepromMap_ = std::make_unique<TDbgEEPROMMapForm>(context_);
    sramMap_ = std::make_unique<TDbgSRAMMapForm>(context_);
    pgmMap_ = std::make_unique<TDbgPgmMapForm>(context_);
    allInterrupts_ = std::make_unique<TDbgAllInterruptsForm>(context_);
    eepromWatch_ = std::make_unique<TDbgEEPROMWatchForm>(context_);
    sramWatch_ = std::make_unique<TDbgSRAMWatchForm>(context_);
    pgmWatch_ = std::make_unique<TDbgPgmWatchForm>(context_);
    for (TDbgSlot slot : {TDbgSlot::Processor, TDbgSlot::WorkingRegisters, TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap,
                          TDbgSlot::ProgramMap, TDbgSlot::IOMap, TDbgSlot::AllInterrupts, TDbgSlot::SRAMWatch,
                          TDbgSlot::EEPROMWatch, TDbgSlot::LabelsWatch})
        debug.Attach(slot, *Window(slot));
}

TDbgWindows::~TDbgWindows() = default;

void TDbgWindows::SetPins(TDbgPins* pins) { allInterrupts_->SetPins(pins); }

TCustomDbgForm* TDbgWindows::Window(TDbgSlot slot) const {
    switch (slot) {
    case TDbgSlot::Processor: return processor_.get();
    case TDbgSlot::WorkingRegisters: return workingRegisters_.get();
    case TDbgSlot::SRAMMap: return sramMap_.get();
    case TDbgSlot::EEPROMMap: return eepromMap_.get();
    case TDbgSlot::ProgramMap: return pgmMap_.get();
    case TDbgSlot::IOMap: return ioMap_.get();
    case TDbgSlot::AllInterrupts: return allInterrupts_.get();
    case TDbgSlot::SRAMWatch: return sramWatch_.get();
    case TDbgSlot::EEPROMWatch: return eepromWatch_.get();
    case TDbgSlot::LabelsWatch: return pgmWatch_.get();
    default: return nullptr;
    }
}

TCustomDbgMapForm& TDbgWindows::Map(TDbgSlot slot) const { return static_cast<TCustomDbgMapForm&>(*Window(slot)); }

TCustomDbgWatchForm& TDbgWindows::Watch(TDbgSlot slot) const { return static_cast<TCustomDbgWatchForm&>(*Window(slot)); }

void TDbgWindows::ClearSymbols() {
    for (TDbgSlot slot : {TDbgSlot::SRAMWatch, TDbgSlot::EEPROMWatch, TDbgSlot::LabelsWatch}) Watch(slot).ClearSymbols();
}

} // namespace zk
