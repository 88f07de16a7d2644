#pragma once
#include <cstdint>

#include "DbgModel.h"
#include "zentrik/chip/Chip.h"

namespace zk {

// The analog-to-digital converter: its clock prescaler, start, sample-and-hold,
// conversion length, result alignment, free running and the interrupt flag. It converts
// Input, the user's analog value, whatever channel MUX selects.
class TDbgADC : public TDbgModel {
public:
    explicit TDbgADC(TChip& chip) : chip_(chip) {}

    bool Active = false;             // the chip has an ADC
    int32_t Input = 0;               // 0..1023
    int32_t PrescalerCount = 0;      // CPU cycles into the ADC clock period
    bool Holding = false;
    bool Converting = false;
    int32_t Sample = 0;              // the value held at sample time
    bool FirstConversion = true;
    int32_t HoldEnd = 29;            // half ADC cycles
    int32_t ConversionLength = 25;   // ADC cycles
    int32_t Cycle = 1;               // ADC cycle of the conversion
    int32_t ADPS = 0;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    // Switched off, it sleeps: its prescaler rests.
    void Sync() override;
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }

    // The divisor of the ADPS choice now in the register; 0 for "Invalid".
    int32_t Divisor() const;

protected:
    void Skip(uint64_t cycles) override;

private:
    void SetTiming();
    void ClockEdge();
    // Nothing but the prescaler moves: enabled, a valid clock, no conversion asked for.
    bool Waiting() const;

    TChip& chip_;
};

} // namespace zk
