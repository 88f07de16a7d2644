#pragma once
#include <cstdint>
#include <functional>

#include "zentrik/simulator/DbgPins.h"

namespace zk::test {

// A bit-level SPI master on the pins of a simulated slave: it drives SS, SCK and MOSI as
// the user does (SetPinLevel) and samples MISO at its sampling edges, half a clock
// period apart; wait(cycles) lets the simulation run on in between.
class TSpiPartner {
public:
    TSpiPartner(TDbgPins& pins, const TCustomSPI& spi, std::function<void(uint64_t)> wait, uint64_t halfPeriod = 8)
        : pins_(pins), spi_(spi), wait_(std::move(wait)), half_(halfPeriod) {}

    // SCK at its idle level for the mode (0 to 3), SS high.
    void Begin(int mode);
    void Select(bool selected);
    // One byte each way, MSB first unless lsbFirst.
    uint8_t Transfer(uint8_t out, bool lsbFirst = false);

private:
    void Set(int32_t pin, int level) { pins_.SetPinLevel(pin, static_cast<uint8_t>(level)); }

    TDbgPins& pins_;
    const TCustomSPI& spi_;
    std::function<void(uint64_t)> wait_;
    uint64_t half_;
    int cpol_ = 0, cpha_ = 0;
};

} // namespace zk::test
