#pragma once
#include "zentrik/hardware/PortIO.h"

#include <array>
#include <cstdint>

namespace zk {

class TChip;
class TDbgPins;
class TDebug;

// A chip run by our own simulator on the parallel port, for on-chip debugging: data bit 0
// drives RESET, bits 1 and 2 the monitor's data and clock inputs; status bit 6 reads its
// data output and bit 7 its clock output, inverted as a real port reads pin 11. Every
// port access lets the chip run for the cycles the access takes at its clock; once the
// simulator stops the chip with an error, every access raises std::runtime_error with
// its message, until the reset line lets the chip run again.
class TSimMonitorPort final : public IPortIO {
public:
    // The link pins are the ones the chip file's connection page names. Raises
    // std::invalid_argument when the chip names none.
    TSimMonitorPort(TDebug& debug, TDbgPins& pins, const TChip& chip, int64_t accessNs = 1000);

    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override {}
    void Release() override {}
    void WriteData(uint8_t value) override;
    uint8_t ReadData() override { return lines_; }
    uint8_t ReadStatus() override;

    // Flips the chip's next change of its data output as the host reads it, once: a
    // disturbed cable.
    bool FlipNextDataBit = false;

private:
    enum TLine { kDataIn, kClockIn, kDataOut, kClockOut };
    void Drive(uint8_t changed);
    void Advance();

    TDebug& debug_;
    TDbgPins& pins_;
    std::array<int32_t, 4> pin_{};
    uint64_t cyclesPerAccess_ = 1;
    uint64_t until_ = 0;      // the chip's cycle count the accesses so far have reached
    uint8_t lines_ = 0xFF;
    bool lastDataOut_ = false;
};

} // namespace zk
