#pragma once
#include "Debug.h"
#include "DbgAC.h"
#include "DbgADC.h"
#include "DbgEI.h"
#include "DbgPins.h"
#include "DbgProcessTime.h"
#include "DbgPorts.h"
#include "DbgTimer.h"
#include "DbgUSART.h"

namespace zk {

// The peripheral models of the simulator, attached to a controller in their slots; the
// pin hub also serves the interrupt dispatcher's pin-sourced vectors.
class TDbgPeripherals {
public:
    TDbgPeripherals(TChip& chip, TDebug& debug);
    ~TDbgPeripherals();

    TDbgPins Pins;
    TDbgPorts Ports;
    TDbgTCPrescalers Prescalers;
    TDbgTimers Timers;
    TDbgADC ADC;
    TDbgEI EI;
    TDbgAC AC;
    TDbgProcessTime ProcessTime;
    TDbgUSARTs USARTs;

private:
    TDebug& debug_;
};

} // namespace zk
