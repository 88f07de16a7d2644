#pragma once
#include <cstdint>

#include "DbgModel.h"
#include "DbgPins.h"

namespace zk {

// The analog comparator: after each instruction it compares the analog values of its two
// inputs in the pin hub, sets ACO and, by ACIS, the interrupt flag ACI.
class TDbgAC : public TDbgModel, public IPinListener {
public:
    // The internal reference on the hub's scale.
    static constexpr int32_t kBandgap = 200;

    TDbgAC(TChip& chip, TDbgPins& pins) : chip_(chip), pins_(pins) {}

    bool Active = false;    // the chip has a comparator
    uint8_t Current = 0;    // the output of this evaluation
    uint8_t Previous = 0;   // ... and of the one before

    void Bind(std::vector<std::string>& messages) override;
    void InstructionDone() override;
    uint64_t NextEvent() const override { return kNoEvent; }
    bool Lazy() const override { return true; }
    // Only a moved input can move the output.
    void PinsChanged() override { AskInstructionDone(); }

    int32_t PositiveInput() const;
    // Sets the "AC+" pin's analog value; nothing while the internal reference is chosen.
    void SetPositiveInput(int32_t value);
    // The negative input comes from the ADC multiplexer (ADC off, ACME set).
    bool NegativeFromMUX() const;
    int32_t NegativeInput() const;
    void SetNegativeInput(int32_t value);
    // ACO from the inputs now; the visible window's update runs it too.
    uint8_t ComputeACO();

private:
    int32_t NegativePin() const;

    TChip& chip_;
    TDbgPins& pins_;
};

} // namespace zk
