#include "DbgPorts.h"

#include <algorithm>
#include <bit>

namespace zk {

const TCustomPort::TBit* TDbgPort::BitOf(int32_t pin) const {
    const int8_t bit = bitOfPin_[pin];
    return bit < 0 ? nullptr : &Port().Bits[bit];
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
    // The hub asks for every pin's drive often: the pin's bit is found once.
    const std::vector<TPinRecord>& records = chip_.Components.Pins.Pins;
    bitOfPin_.resize(records.size());
    std::transform(records.begin(), records.end(), bitOfPin_.begin(), [this](const TPinRecord& record) {
        return static_cast<int8_t>(record.PortIndex == index_ && record.BitNumber >= 0 ? record.BitNumber : -1);
    });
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

void TDbgPort::SetLevel(int32_t pin, int32_t value) {
    if (const TCustomPort::TBit* bit = BitOf(pin)) chip_.Model.SetIOBit(bit->PORT, value != 0);
}

void TDbgPort::CopyPinsToPIN() const {
    uint8_t* data = chip_.Model.SRAM.Values.data();
    for (const TInput& input : inputs_) input.PIN.Set(data, pins_.PinLevel(input.Pin));
}

TDbgPorts::TDbgPorts(TChip& chip, TDbgPins& pins) : chip_(chip), pins_(pins) {
    for (int32_t i = 0; i < 7; ++i) Ports.emplace_back(chip, pins, i);
}

void TDbgPorts::Bind(std::vector<std::string>&) {
    for (TDbgPort& port : Ports) port.Bind();
    pins_.AddListener(this);
    registerIndex_.assign(chip_.Model.SRAM.Values.size(), -1);
    registers_.clear();
    pinBits_.assign(pins_.Pins.size(), TIOBitRef{});
    const std::vector<TCustomPort>& ports = chip_.Components.Ports.Ports;
    for (size_t p = 0; p < ports.size() && p < Ports.size(); ++p) {
        const TCustomPort& port = ports[p];
        if (!port.Present) continue;
        for (int32_t n = 0; n < 8; ++n) {
            const TCustomPort::TBit& bit = port.Bits[n];
            if (!bit.HasBit || bit.Pin < 0) continue;
            ClaimBit(Ports[p], bit.PORT, n, bit.Pin);
            ClaimBit(Ports[p], bit.DD, n, bit.Pin);
            ClaimBit(Ports[p], bit.PIN, n, -1);
            if (static_cast<size_t>(bit.Pin) < pinBits_.size()) pinBits_[bit.Pin] = chip_.Model.IOBitRef(bit.PIN);
        }
    }
}

// A bit of PORTx or DDRx names its pin; PINx passes -1.
void TDbgPorts::ClaimBit(const TDbgPort& port, int32_t bitIndex, int32_t bit, int32_t pin) {
    const TIOBitRef ref = chip_.Model.IOBitRef(bitIndex);
    if (ref.Address < 0 || static_cast<size_t>(ref.Address) >= registerIndex_.size() || ref.Bit != bit) return;
    if (registerIndex_[ref.Address] < 0) {
        registerIndex_[ref.Address] = static_cast<int16_t>(registers_.size());
        registers_.push_back({pin < 0, &port, {-1, -1, -1, -1, -1, -1, -1, -1}});
        OwnRegister(ref.Address);
    }
    registers_[registerIndex_[ref.Address]].Pins[ref.Bit] = pin;
}

TDbgPorts::TRegister* TDbgPorts::RegisterAt(int32_t address) {
    if (address < 0 || static_cast<size_t>(address) >= registerIndex_.size() || registerIndex_[address] < 0) return nullptr;
    return &registers_[registerIndex_[address]];
}

void TDbgPorts::ResetState() {
    held_.clear();
    levelsSettled_ = true;
}

// A write to PINx stores nothing the copy after the instruction keeps.
void TDbgPorts::Written(int32_t address, uint8_t old) {
    const TRegister* reg = RegisterAt(address);
    if (!reg) return;
    if (reg->PIN) {
        AskInstructionDone();
        return;
    }
    const uint8_t changed = old ^ chip_.Model.SRAM.Values[address];
    if (changed) pins_.PassQuiet(Schedule->WriteCycle);   // quiet: the write passed its events
    for (unsigned bits = changed; bits != 0; bits &= bits - 1)
        if (const int bit = std::countr_zero(bits); reg->Pins[bit] >= 0) DriverWritten(*reg->Port, bit, reg->Pins[bit]);
}

// The hub would evaluate the pin in the next cycle, from the drivers as the write left
// them. A change no input sees (the level, analog value and hold stay) is taken at once.
// Where only PINx reads its level, the level settles before a model ticks that cycle and
// the PINx bit when the step after this one ends, as its after-instruction copy would show
// it; a watched pin, one already waiting, or a second write before that goes through the
// hub's evaluation.
void TDbgPorts::DriverWritten(const TDbgPort& port, int8_t bit, int32_t pin) {
    const auto held = held_.empty() ? held_.end()
                                    : std::find_if(held_.begin(), held_.end(), [pin](const THeld& h) { return h.Pin == pin; });
    const bool marked = pins_.Marked(pin);
    const TDbgPort::TAnswer answer = port.Answer(bit);
    const TPinState next = pins_.Resolved(
        pin, [&port, &answer](const IPinDriver& driver, int32_t p) { return port.Ask(driver, p, answer); });
    if (held == held_.end() && !marked && !pins_.Moves(pin, next)) {
        pins_.Pins[pin].Take(next);
        return;
    }
    const uint64_t cycle = pins_.Time + 1;
    if (pins_.Watched(pin) || marked || (Schedule->SettleCycle != kNoEvent && Schedule->SettleCycle != cycle)) {
        pins_.MarkPinChanged(pin);
        return;
    }
    if (held == held_.end())
        held_.push_back({pin, next});
    else
        held->State = next;
    levelsSettled_ = false;
    Schedule->SettleCycle = cycle;
    Schedule->Settling = this;
}

void TDbgPorts::Settle(bool pinRegisters) {
    // Their drivers stand as the write left them: this comes before any model ticks a
    // later cycle.
    if (!levelsSettled_) {
        for (const THeld& held : held_) pins_.Pins[held.Pin].Take(held.State);
        levelsSettled_ = true;
    }
    if (!pinRegisters) return;
    uint8_t* data = chip_.Model.SRAM.Values.data();
    for (const THeld& held : held_) pinBits_[held.Pin].Set(data, pins_.PinLevel(held.Pin));
    held_.clear();
    Schedule->SettleCycle = kNoEvent;
}

void TDbgPorts::InstructionDone() {
    for (const TDbgPort& port : Ports) port.CopyPinsToPIN();
}

} // namespace zk
