#include "LPT.h"

#include "zentrik/hardware/LinkOffsets.h"

namespace zk {

uint8_t TLPT::OutputLevels(uint8_t value) const {
    return static_cast<uint8_t>((Inverted ? 255 - value : value) | 0xF8);
}

uint8_t TLPT::InputLevels(uint8_t status) const { return Inverted ? static_cast<uint8_t>(~status) : status; }

void TLPT::ResetTarget() {
    const TPortClaim claim(port_);
    const uint8_t low = OutputLevels(0xFE);
    const uint8_t high = OutputLevels(0xFF);
    for (int i = 0; i < kResetLowWrites; ++i) port_.WriteData(low);
    for (int i = 0; i < kResetHighWrites; ++i) port_.WriteData(high);
}

void TLPT::WaitStep() {
    if (++WaitCounter < kPollsPerPump) return;
    WaitCounter = 0;
    if (ProcessMessages) ProcessMessages();
    if (CancelRequested) throw ELPTCancel();
}

// Drives the lines and polls until status bit 7 reads bitOnAck or the phase runs out;
// the chip's data bit of the last poll is the answer.
int TLPT::Phase(uint8_t lines, int bitOnAck) {
    const uint8_t out = OutputLevels(lines);
    WaitCounter = 0;
    uint8_t status = 0;
    do {
        port_.WriteData(out);
        status = InputLevels(port_.ReadStatus());
        WaitStep();
    } while (((status >> 7) & 1) != bitOnAck && WaitCounter != 0);
    return (status >> 6) & 1;
}

int TLPT::ClockLow(int bit) { return Phase(bit ? 0xFB : 0xF9, 1); }

int TLPT::ClockHigh(int bit) { return Phase(bit ? 0xFF : 0xFD, 0); }

TLPT::TShift TLPT::ShiftByte(uint8_t send, uint8_t& received) {
    received = 0;
    for (int i = 7; i >= 0; --i) {
        received = static_cast<uint8_t>(received << 1 | ClockLow((send >> i) & 1));
        if (CancelRequested) throw ELPTCancel();
        if (i > 0 && ClockHigh(0) != 0) return TShift::Repeat;
    }
    return TShift::Done;
}

uint8_t TLPT::ExchangeByte(uint8_t send) {
    const TPortClaim claim(port_);
    CancelRequested = false;
    int attempts = 0;
    for (;;) {
        if (++attempts == kPollsPerPump) {
            attempts = 0;
            if (ProcessMessages) ProcessMessages();
            if (CancelRequested) throw ELPTCancel();
        }
        uint8_t received = 0;
        if (ShiftByte(send, received) == TShift::Repeat || ClockHigh(0) != 0) continue;

        uint8_t echo = 0;
        if (ShiftByte(static_cast<uint8_t>(received + kHostEchoOffset), echo) == TShift::Repeat) continue;
        const bool echoed = static_cast<uint8_t>(echo - kChipEchoOffset) == send;
        if (ClockHigh(echoed ? 0 : 1) != 0 || !echoed) continue;
        return received;
    }
}

} // namespace zk
