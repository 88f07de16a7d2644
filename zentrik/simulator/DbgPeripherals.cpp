#include "DbgPeripherals.h"

namespace zk {

TDbgPeripherals::TDbgPeripherals(TChip& chip, TDebug& debug)
    : Pins(chip), Ports(chip, Pins), Prescalers(chip, Pins), Timers(chip, Pins, Prescalers),
      EEPROM(chip, debug.CPU()), WDT(chip, debug), SPI(chip, Pins, Ports), USARTs(chip, Pins), ADC(chip),
      EI(chip, Pins), AC(chip, Pins), ProcessTime(chip, debug), debug_(debug) {
    debug.Attach(TDbgSlot::Pins, Pins);
    debug.Attach(TDbgSlot::Ports, Ports);
    debug.Attach(TDbgSlot::Prescalers, Prescalers);
    debug.Attach(TDbgSlot::Timers, Timers);
    debug.Attach(TDbgSlot::EEPROM, EEPROM);
    debug.Attach(TDbgSlot::Watchdog, WDT);
    debug.Attach(TDbgSlot::SPI, SPI);
    debug.Attach(TDbgSlot::USARTs, USARTs);
    debug.Attach(TDbgSlot::ADC, ADC);
    debug.Attach(TDbgSlot::ExternalInterrupts, EI);
    debug.Attach(TDbgSlot::Comparator, AC);
    debug.Attach(TDbgSlot::ProcessTime, ProcessTime);
    debug.Interrupts().SetPins(&Pins);
    debug.Interrupts().SetRequests(&EI);
}

TDbgPeripherals::~TDbgPeripherals() {
    debug_.Interrupts().SetPins(nullptr);
    debug_.Interrupts().SetRequests(nullptr);
    debug_.CPU().OnWatchdogReload = nullptr;
}

} // namespace zk
