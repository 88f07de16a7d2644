#pragma once
#include "SimMonitorPort.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk {

// A chip of that name holding a program up to its word Highest, run by our own simulator
// with every peripheral model from its reset vector, on the parallel port for on-chip
// debugging; like the simulator, it stops with an error at a word past Highest. Raises
// std::invalid_argument when the chip cannot be loaded or simulated or names no link pins.
class TSimMonitorTarget final : public IPortIO {
public:
    TSimMonitorTarget(const std::string& chipName, const std::vector<uint16_t>& program, int32_t highest,
                      int32_t clockHz);

    TDebug& Debug() { return *debug_; }

    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override {}
    void Release() override {}
    void WriteData(uint8_t value) override { port_->WriteData(value); }
    uint8_t ReadData() override { return port_->ReadData(); }
    uint8_t ReadStatus() override { return port_->ReadStatus(); }

private:
    // The simulator takes the chip's memories as the load leaves them: it comes after.
    TChip chip_;
    IDebugHost host_;
    std::unique_ptr<TDebug> debug_;
    std::unique_ptr<TDbgPeripherals> peripherals_;
    std::unique_ptr<TSimMonitorPort> port_;
};

} // namespace zk
