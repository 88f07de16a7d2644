#pragma once
#include <cstdint>
#include <vector>

#include "DbgModel.h"
#include "DbgPins.h"

namespace zk {

// The external interrupts: level, edge and any-change conditions on the INTn pins and
// the pin change of PINB, each setting its flag. A low level sets its flag in every cycle.
class TDbgEI : public TDbgModel, public IPinListener {
public:
    TDbgEI(TChip& chip, TDbgPins& pins) : chip_(chip), pins_(pins) {}

    uint8_t LastPINB = 0;
    std::vector<uint8_t> Previous;   // each interrupt's pin level in the last cycle

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }
    void PinsChanged() override { Reschedule(); }

private:
    // The byte at PINB, -1 when the chip has no pin-change interrupt.
    int32_t PINB() const;
    // Whether interrupt n's condition holds for its pin level L after level P.
    bool Condition(int32_t n, uint8_t previous, uint8_t level) const;

    TChip& chip_;
    TDbgPins& pins_;
};

} // namespace zk
