#include "SimMonitorPort.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/simulator/DbgPins.h"
#include "zentrik/simulator/Debug.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zk {

namespace {

// "6 (MOSI)": the pin number the connection page gives, as a pin index.
int32_t PinIndex(const std::string& connection, int32_t count) {
    int32_t number = 0;
    size_t i = 0;
    while (i < connection.size() && connection[i] >= '0' && connection[i] <= '9')
        number = number * 10 + (connection[i++] - '0');
    if (i == 0 || number < 1 || number > count)
        throw std::invalid_argument("no link pin in \"" + connection + "\"");
    return number - 1;
}

} // namespace

TSimMonitorPort::TSimMonitorPort(TDebug& debug, TDbgPins& pins, const TChip& chip, int64_t accessNs)
    : debug_(debug), pins_(pins) {
    for (int line = 0; line < 4; ++line)
        pin_[line] = PinIndex(chip.Programmer.Connection[line], chip.Components.Pins.Count());
    const int64_t clock = chip.Components.CPU.ClockFrequency;
    cyclesPerAccess_ = static_cast<uint64_t>(std::max<int64_t>(1, accessNs * clock / 1'000'000'000));
}

// A line is driven when it changes, as a cable does: a level set again on every write
// would look like an edge to a peripheral that shares the pin (a master's SCK).
void TSimMonitorPort::Drive(uint8_t changed) {
    if (changed & 2) pins_.SetPinLevel(pin_[kDataIn], (lines_ >> 1) & 1);
    if (changed & 4) pins_.SetPinLevel(pin_[kClockIn], (lines_ >> 2) & 1);
}

void TSimMonitorPort::WriteData(uint8_t value) {
    const bool released = !(lines_ & 1) && (value & 1);
    const auto changed = static_cast<uint8_t>(lines_ ^ value);
    lines_ = value;
    if (released) {
        debug_.Reset();
        until_ = 0;
    }
    Drive(released ? 0xFF : changed);
    Advance();
}

uint8_t TSimMonitorPort::ReadStatus() {
    Advance();
    bool dataOut = pins_.PinLevel(pin_[kDataOut]);
    if (dataOut != lastDataOut_) {
        lastDataOut_ = dataOut;
        if (FlipNextDataBit) {
            FlipNextDataBit = false;
            dataOut = !dataOut;
        }
    }
    const bool clockOut = pins_.PinLevel(pin_[kClockOut]);
    return static_cast<uint8_t>((dataOut ? 0x40 : 0) | (clockOut ? 0 : 0x80));
}

// Whole instructions: what one overruns the access by, the next access has less to run.
void TSimMonitorPort::Advance() {
    if (!(lines_ & 1)) return;   // held in reset
    // A stopped chip's cycles stand still: no wait for it would ever end. The access in
    // which it stopped still completes, so that the exchange it ends (a resume) ends.
    if (debug_.StoppedByError) throw std::runtime_error(debug_.ErrorText);
    until_ += cyclesPerAccess_;
    while (debug_.CyclesFromStart() < until_ && !debug_.StoppedByError) debug_.InstructionStep();
}

} // namespace zk
