#include "DbgWindows.h"

#include "CustomDbgMapForm.h"
#include "CustomDbgWatchForm.h"
#include "DbgACForm.h"
#include "DbgADCForm.h"
#include "DbgAllInterruptsForm.h"
#include "DbgEEPROMForm.h"
#include "DbgEIForm.h"
#include "DbgPinsForm.h"
#include "DbgPortForm.h"
#include "DbgProcessTimeForm.h"
#include "DbgSPIForm.h"
#include "DbgTimerForm.h"
#include "DbgUSARTForm.h"
#include "DbgWDTForm.h"
#include "DbgProcessorForm.h"
#include "DbgWorkingRegistersForm.h"
#include "zentrik/simulator/DbgPeripherals.h"

namespace zk {

TDbgWindows::TDbgWindows(TDbgFormContext context, TDebug& debug, IUi& ui, TDbgPeripherals* peripherals)
    : debug_(debug), context_(context), dialogs_(ui, scanner_) {
    context_.Dialogs = &dialogs_;
    context_.Debug = &debug;
    // In the order of their menu items.
    Add(TDbgSlot::Processor, new TDbgProcessorForm(context_));
    Add(TDbgSlot::WorkingRegisters, new TDbgWorkingRegistersForm(context_));
    Add(TDbgSlot::IOMap, new TDbgIORegistersMapForm(context_));
    Add(TDbgSlot::EEPROMMap, new TDbgEEPROMMapForm(context_));
    Add(TDbgSlot::EEPROMWatch, new TDbgEEPROMWatchForm(context_));
    Add(TDbgSlot::SRAMMap, new TDbgSRAMMapForm(context_));
    Add(TDbgSlot::SRAMWatch, new TDbgSRAMWatchForm(context_));
    Add(TDbgSlot::ProgramMap, new TDbgPgmMapForm(context_));
    Add(TDbgSlot::LabelsWatch, new TDbgPgmWatchForm(context_));
    Add(TDbgSlot::AllInterrupts, new TDbgAllInterruptsForm(context_));
    if (peripherals) {
        SetPins(&peripherals->Pins);
        AddPeripheralWindows(*peripherals);
    }
}

// Each window takes its model; its BindView says whether the chip has the peripheral
// (TCustomDbgForm::SetPeripheralPresent).
void TDbgWindows::AddPeripheralWindows(TDbgPeripherals& models) {
    Add(TDbgSlot::Pins, new TDbgPinsForm(context_, models.Pins));
    for (int32_t port = 0; port < 7; ++port) Add(TDbgSlot::Ports, new TDbgPortForm(context_, models.Pins, port));
    for (size_t timer = 0; timer < models.Timers.Timers.size(); ++timer)
        Add(TDbgSlot::Timers,
            new TDbgTimerForm(context_, *models.Timers.Timers[timer], models.Pins, static_cast<int32_t>(timer)));
    Add(TDbgSlot::ADC, new TDbgADCForm(context_, models.ADC));
    Add(TDbgSlot::ExternalInterrupts, new TDbgEIForm(context_, models.EI, models.Pins));
    Add(TDbgSlot::Comparator, new TDbgACForm(context_, models.AC));
    Add(TDbgSlot::EEPROM, new TDbgEEPROMForm(context_, models.EEPROM));
    Add(TDbgSlot::Watchdog, new TDbgWDTForm(context_, models.WDT));
    Add(TDbgSlot::SPI, new TDbgSPIForm(context_, models.SPI, models.Pins));
    // The USART windows' menu items follow their windows' binding.
    usarts_ = std::make_unique<TDbgUSARTForms>(context_, models.USARTs, models.Pins);
    for (TDbgUSARTForm* form : usarts_->Forms) Add(TDbgSlot::USARTs, form);
    debug_.Attach(TDbgSlot::USARTs, *usarts_);
    Add(TDbgSlot::ProcessTime, new TDbgProcessTimeForm(context_, models.ProcessTime));
}

TDbgWindows::~TDbgWindows() {
    for (auto& slot : windows_)
        for (QPointer<TCustomDbgForm>& window : slot) delete window.data();
}

void TDbgWindows::Add(TDbgSlot slot, TCustomDbgForm* window) {
    windows_[static_cast<size_t>(slot)].emplace_back(window);
    debug_.Attach(slot, *window);
}

void TDbgWindows::SetPins(TDbgPins* pins) { AllInterrupts().SetPins(pins); }

TCustomDbgForm* TDbgWindows::Window(TDbgSlot slot) const {
    const auto& windows = windows_[static_cast<size_t>(slot)];
    return windows.empty() ? nullptr : windows.front().data();
}

std::vector<TCustomDbgForm*> TDbgWindows::Windows(TDbgSlot slot) const {
    std::vector<TCustomDbgForm*> windows;
    for (const QPointer<TCustomDbgForm>& window : windows_[static_cast<size_t>(slot)])
        if (window) windows.push_back(window.data());
    return windows;
}

std::vector<TDbgView*> TDbgWindows::Views(TDbgSlot slot) const {
    const std::vector<TCustomDbgForm*> windows = Windows(slot);
    return {windows.begin(), windows.end()};
}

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
