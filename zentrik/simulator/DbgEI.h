#pragma once
#include <cstdint>
#include <vector>

#include "DbgAllInterrupts.h"
#include "DbgModel.h"
#include "DbgPins.h"

namespace zk {

// The external interrupts: level, edge and any-change conditions on the INTn pins and
// the pin change of PINB, each setting its flag. A low level sets its flag in every cycle.
// An interrupt without a flag bit latches its edges itself for the dispatcher; its low
// level is the pin's.
class TDbgEI : public TDbgModel, public IPinListener, public IInterruptRequests {
public:
    TDbgEI(TChip& chip, TDbgPins& pins) : chip_(chip), pins_(pins) {}

    uint8_t LastPINB = 0;
    std::vector<uint8_t> Previous;   // each interrupt's pin level in the last cycle
    std::vector<uint8_t> Latched;    // each flagless interrupt's edge not yet taken

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }
    void PinsChanged() override { Reschedule(); }
    int32_t Request(int32_t pin) const override;
    void Taken(int32_t pin) override;

private:
    // An interrupt with a sense control, a flag and a pin, its bits found at Bind.
    struct TSensed {
        int32_t Index = 0;   // in Previous
        int32_t Pin = -1;
        TIOBitRef INTF, ISC0, ISC1;
        bool OneBit = false;   // a single sense bit: falling or rising edge
        bool AnyChange = false;
        bool Latches = false;   // no flag bit
    };

    // The byte at PINB, -1 when the chip has no pin-change interrupt.
    int32_t PINB() const;
    // The value of the interrupt's sense bits.
    int32_t Sense(const TSensed& i) const;
    // Whether the interrupt's condition holds for its pin level L after level P.
    bool Condition(const TSensed& i, uint8_t previous, uint8_t level) const;
    // Whether the sense bits select the low level.
    bool LowLevel(const TSensed& i) const;
    // The flagless interrupt on Pin, null when there is none.
    const TSensed* LatchOf(int32_t pin) const;

    TChip& chip_;
    TDbgPins& pins_;
    std::vector<TSensed> sensed_;
};

} // namespace zk
