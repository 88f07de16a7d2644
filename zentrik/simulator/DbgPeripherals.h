#pragma once
#include "Debug.h"
#include "DbgAC.h"
#include "DbgADC.h"
#include "DbgEEPROM.h"
#include "DbgEI.h"
#include "DbgPins.h"
#include "DbgProcessTime.h"
#include "DbgPorts.h"
#include "DbgSPI.h"
#include "DbgTimer.h"
#include "DbgUSART.h"
#include "DbgWDT.h"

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
    TDbgEEPROM EEPROM;
    TDbgWDT WDT;
    TDbgSPI SPI;
    TDbgUSARTs USARTs;
    TDbgADC ADC;
    TDbgEI EI;
    TDbgAC AC;
    TDbgProcessTime ProcessTime;

private:
    TDebug& debug_;
};

} // namespace zk
