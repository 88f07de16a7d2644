#include "DbgPeripherals.h"

namespace zk {

TDbgPeripherals::TDbgPeripherals(TChip& chip, TDebug& debug)
    : Pins(chip), Ports(chip, Pins), Prescalers(chip, Pins), Timers(chip, Pins, Prescalers), USARTs(chip, Pins),
      debug_(debug) {
    debug.Attach(TDbgSlot::Pins, Pins);
    debug.Attach(TDbgSlot::Ports, Ports);
    debug.Attach(TDbgSlot::Prescalers, Prescalers);
    debug.Attach(TDbgSlot::Timers, Timers);
    debug.Attach(TDbgSlot::USARTs, USARTs);
    debug.Interrupts().SetPins(&Pins);
}

TDbgPeripherals::~TDbgPeripherals() { debug_.Interrupts().SetPins(nullptr); }

} // namespace zk
