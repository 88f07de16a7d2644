#include "DbgPorts.h"

namespace zk {

const TCustomPort::TBit* TDbgPort::BitOf(int32_t pin) const {
    const TPinRecord& record = chip_.Components.Pins.Pins[pin];
    if (record.PortIndex != index_ || record.BitNumber < 0) return nullptr;
    return &Port().Bits[record.BitNumber];
}

void TDbgPort::Bind() {
    pullUp_.Port = this;
    drivesPin_.fill(nullptr);
    inputs_.clear();
    const TWComponents& model = chip_.Model;
    const TCustomPort& port = Port();
    for (size_t n = 0; n < outputs_.size(); ++n) {
        const TCustomPort::TBit& bit = port.Bits[n];
        outputs_[n] = {bit.PORT >= 0, bit.DD >= 0, model.IOBitRef(bit.PORT), model.IOBitRef(bit.DD)};
    }
    pud_ = model.IOBitRef(chip_.Components.Ports.PUDBit);
    if (!port.Present) return;
    for (const TCustomPort::TBit& bit : port.Bits) {
        if (!bit.HasBit || bit.Pin < 0) continue;
        pins_.SetPortDriver(bit.Pin, this, &pullUp_);
        if (const TIOBitRef pin = chip_.Model.IOBitRef(bit.PIN); pin.Address >= 0) inputs_.push_back({bit.Pin, pin});
    }
}

void TDbgPort::SetPinOverride(int32_t bit, std::function<bool()> drives) {
    if (bit < 0 || bit > 7) return;
    drivesPin_[bit] = std::move(drives);
    pins_.MarkDriversChanged();
}

const TDbgPort::TOutput* TDbgPort::OutputOf(int32_t pin) const {
    const TPinRecord& record = chip_.Components.Pins.Pins[pin];
    if (record.PortIndex != index_ || record.BitNumber < 0) return nullptr;
    return &outputs_[record.BitNumber];
}

TPinDrive TDbgPort::Drive(int32_t pin) const {
    const TOutput* bit = OutputOf(pin);
    if (!bit || !bit->HasPORT) return {};
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    const uint8_t level = bit->PORT.Get(data);
    if (!bit->HasDD) return {true, level, level * 1023};
    const auto number = chip_.Components.Pins.Pins[pin].BitNumber;
    if (!bit->DD.Get(data) || (drivesPin_[number] && !drivesPin_[number]())) return {};
    return {true, level, level * 1023};
}

void TDbgPort::SetLevel(int32_t pin, int32_t value) {
    if (const TCustomPort::TBit* bit = BitOf(pin)) chip_.Model.SetIOBit(bit->PORT, value != 0);
}

TPinDrive TDbgPort::PullUp(int32_t pin) const {
    const TOutput* bit = OutputOf(pin);
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    if (!bit || !bit->HasDD || bit->DD.Get(data) || !bit->PORT.Get(data) || pud_.Get(data)) return {};
    return {true, 1, 1023};
}

void TDbgPort::CopyPinsToPIN() const {
    uint8_t* data = chip_.Model.SRAM.Values.data();
    for (const TInput& input : inputs_) {
        const auto mask = static_cast<uint8_t>(1 << input.PIN.Bit);
        uint8_t& byte = data[input.PIN.Address];
        byte = pins_.PinLevel(input.Pin) ? byte | mask : byte & ~mask;
    }
}

TDbgPorts::TDbgPorts(TChip& chip, TDbgPins& pins) : pins_(pins) {
    for (int32_t i = 0; i < 7; ++i) Ports.emplace_back(chip, pins, i);
}

void TDbgPorts::Bind(std::vector<std::string>&) {
    for (TDbgPort& port : Ports) port.Bind();
    pins_.AddListener(this);
}

void TDbgPorts::InstructionDone() {
    for (const TDbgPort& port : Ports) port.CopyPinsToPIN();
}

} // namespace zk
