#include "DbgPeripherals.h"

namespace zk {

TDbgPeripherals::TDbgPeripherals(TChip& chip, TDebug& debug)
    : Pins(chip), Ports(chip, Pins), Prescalers(chip, Pins), Timers(chip, Pins, Prescalers),
      EEPROM(chip, debug.CPU()), WDT(chip, debug), SPI(chip, Pins, Ports), debug_(debug) {
    debug.Attach(TDbgSlot::Pins, Pins);
    debug.Attach(TDbgSlot::Ports, Ports);
    debug.Attach(TDbgSlot::Prescalers, Prescalers);
    debug.Attach(TDbgSlot::Timers, Timers);
    debug.Attach(TDbgSlot::EEPROM, EEPROM);
    debug.Attach(TDbgSlot::Watchdog, WDT);
    debug.Attach(TDbgSlot::SPI, SPI);
    debug.Interrupts().SetPins(&Pins);
}

TDbgPeripherals::~TDbgPeripherals() {
    debug_.Interrupts().SetPins(nullptr);
    debug_.CPU().OnWatchdogReload = nullptr;
}

} // namespace zk
