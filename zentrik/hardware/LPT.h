#pragma once
#include "PortIO.h"

#include <cstdint>

namespace zk {

// The line layer on the parallel port: single reads and writes, the optional inversion of
// the lines for adapters with inverting buffers, and the reset pulse of the target.
//
// Lines: data bit 0 (pin 2) RESET, bit 1 (pin 3) data to the chip, bit 2 (pin 4) clock,
// bits 3-7 always 1; status bit 6 (pin 10) data from the chip, bit 7 (pin 11) the monitor
// link's clock from the chip.
class TLPT {
public:
    static constexpr int kResetLowWrites = 101;
    static constexpr int kResetHighWrites = 10001;

    explicit TLPT(IPortIO& port) : port_(port) {}

    bool Inverted = false;

    IPortIO& Port() { return port_; }

    void WriteData(uint8_t value) { port_.WriteData(value); }
    uint8_t ReadData() { return port_.ReadData(); }
    uint8_t ReadStatus() { return port_.ReadStatus(); }

    // The byte to write for a wanted line state, and the line state of a status byte.
    uint8_t OutputLevels(uint8_t value) const;
    uint8_t InputLevels(uint8_t status) const;

    // The reset pulse of on-chip debugging: the writes themselves are the delay.
    void ResetTarget();

private:
    IPortIO& port_;
};

} // namespace zk
