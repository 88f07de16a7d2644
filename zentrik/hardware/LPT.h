#pragma once
#include "PortIO.h"

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace zk {

// A link wait that saw the user's stop.
class ELPTCancel : public std::runtime_error {
public:
    ELPTCancel() : std::runtime_error("LPT Canceled") {}
};

// One byte each way over the monitor link.
class IByteLink {
public:
    virtual ~IByteLink() = default;
    // Raises ELPTCancel when the user stopped the wait.
    virtual uint8_t ExchangeByte(uint8_t send) = 0;
};

// The line layer on the parallel port: single reads and writes, the optional inversion of
// the lines for adapters with inverting buffers, the reset pulse of the target, and the
// clocked, handshaken byte link with an echo check to the monitor program on the chip.
//
// Lines: data bit 0 (pin 2) RESET, bit 1 (pin 3) data to the chip, bit 2 (pin 4) clock,
// bits 3-7 always 1; status bit 6 (pin 10) data from the chip, bit 7 (pin 11) the monitor
// link's clock from the chip. Status bit 7 is the raw register bit: a real port inverts
// pin 11, so it reads 1 while the chip holds pin 11 low.
class TLPT final : public IByteLink {
public:
    static constexpr int kResetLowWrites = 101;
    static constexpr int kResetHighWrites = 10001;
    // Polls of a wait phase between two passes of the message pump.
    static constexpr int kPollsPerPump = 1000;

    explicit TLPT(IPortIO& port) : port_(port) {}

    bool Inverted = false;
    int32_t WaitCounter = 0;
    bool CancelRequested = false;
    // Keeps the user interface alive during link waits; a stop clicked there calls Cancel.
    std::function<void()> ProcessMessages;

    IPortIO& Port() { return port_; }

    void WriteData(uint8_t value) { port_.WriteData(value); }
    uint8_t ReadData() { return port_.ReadData(); }
    uint8_t ReadStatus() { return port_.ReadStatus(); }

    // The byte to write for a wanted line state, and the line state of a status byte.
    uint8_t OutputLevels(uint8_t value) const;
    uint8_t InputLevels(uint8_t status) const;

    // The reset pulse of on-chip debugging: the writes themselves are the delay.
    void ResetTarget();

    // One poll of a wait phase; every kPollsPerPump polls the messages are processed and a
    // pending cancel raises ELPTCancel.
    void WaitStep();
    void Cancel() { CancelRequested = true; }

    // The two halves of one link bit: the bit put on the data line, the chip's bit back.
    int ClockLow(int bit);
    int ClockHigh(int bit);

    // One full-duplex byte with its echo check, repeated until the chip answers right.
    // A cancel seen between attempts raises ELPTCancel as one seen in a wait does, so no
    // made-up byte ever passes for data.
    uint8_t ExchangeByte(uint8_t send) override;

private:
    enum class TShift { Done, Repeat };
    int Phase(uint8_t lines, int bitOnAck);
    // Shifts a byte out and one in, most significant bit first; every bit but the last
    // is closed by a clock-high phase, which the caller does for the last one.
    TShift ShiftByte(uint8_t send, uint8_t& received);

    IPortIO& port_;
};

} // namespace zk
