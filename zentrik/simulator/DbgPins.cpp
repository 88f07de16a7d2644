#include "DbgPins.h"

namespace zk {

namespace {

bool Active(const IPinDriver* driver, int32_t pin) { return driver && driver->Drive(pin).Active; }

} // namespace

void TDbgPins::Bind(std::vector<std::string>&) {
    Pins.assign(static_cast<size_t>(chip_.Components.Pins.Count()), TDbgPin());
    marked_.assign(Pins.size(), 0);
    listeners_.clear();
    MarkDriversChanged();
}

void TDbgPins::ResetState() {
    for (TDbgPin& pin : Pins) {
        pin.Driven = 0;
        pin.Level = 0;
        pin.Analog = 0;
        pin.Held = false;
    }
    MarkDriversChanged();
}

void TDbgPins::SetPortDriver(int32_t pin, IPinDriver* port, IPinDriver* pullUp) {
    if (!Inside(pin)) return;
    Pins[pin].Port = port;
    Pins[pin].PullUp = pullUp;
    MarkDriversChanged();
}

void TDbgPins::SetPeripheralDriver(int32_t pin, IPinDriver* driver) {
    if (!Inside(pin)) return;
    Pins[pin].Peripheral = driver;
    MarkDriversChanged();
}

void TDbgPins::MarkDriversChanged() {
    changed_ = all_ = true;
    Reschedule();
}

void TDbgPins::MarkPinChanged(int32_t pin) {
    if (!Inside(pin)) return;
    marked_[pin] = 1;
    changed_ = true;
    Reschedule();
}

TPinDriver TDbgPins::SelectDriver(int32_t pin) const {
    const TDbgPin& p = Pins[pin];
    if (Active(p.Peripheral, pin)) return TPinDriver::Peripheral;
    if (Active(p.Port, pin)) return TPinDriver::Port;
    if (Active(p.AnalogSource, pin)) return TPinDriver::Analog;
    if (p.Held) return TPinDriver::User;
    if (Active(p.PullUp, pin)) return TPinDriver::PullUp;
    return TPinDriver::User;
}

void TDbgPins::UpdatePin(int32_t pin) {
    if (!Inside(pin)) return;
    TDbgPin& p = Pins[pin];
    p.Driver = SelectDriver(pin);
    switch (p.Driver) {
    case TPinDriver::Port:
    case TPinDriver::Peripheral: {
        const TPinDrive drive = (p.Driver == TPinDriver::Port ? p.Port : p.Peripheral)->Drive(pin);
        p.Driven = 1;
        p.Held = false;
        p.Level = drive.Level;
        p.Analog = p.Level * 1023;
        break;
    }
    case TPinDriver::Analog:
        p.Driven = 0;
        p.Analog = p.AnalogSource->Drive(pin).Analog;
        p.Level = p.Analog >= 512;
        break;
    case TPinDriver::PullUp:
        p.Driven = 0;
        p.Level = p.PullUp->Drive(pin).Level;
        p.Analog = p.Level * 1023;
        break;
    case TPinDriver::User:
        p.Driven = 0;
        break;
    }
}

void TDbgPins::Evaluate(bool all) {
    bool moved = false;
    for (int32_t pin = 0; pin < PinCount(); ++pin) {
        if (!all && !marked_[pin]) continue;
        marked_[pin] = 0;
        const uint8_t level = Pins[pin].Level;
        const int32_t analog = Pins[pin].Analog;
        UpdatePin(pin);
        moved = moved || level != Pins[pin].Level || analog != Pins[pin].Analog;
    }
    changed_ = all_ = false;
    if (!moved) return;
    for (IPinListener* listener : listeners_) listener->PinsChanged();
    Reschedule();
}

bool TDbgPins::Tick() {
    Evaluate(true);
    return false;
}

bool TDbgPins::EventTick() {
    Evaluate(all_);
    return false;
}

// A level set on a driven pin goes to its driver; on a pin only the pull-up or nothing
// drives, the hub holds it.
void TDbgPins::SetPinLevel(int32_t pin, uint8_t level) {
    SetPinAnalog(pin, level ? 1023 : 0);
}

void TDbgPins::SetPinAnalog(int32_t pin, int32_t value) {
    if (!Inside(pin)) return;
    TDbgPin& p = Pins[pin];
    const uint8_t digital = value >= 512;
    switch (SelectDriver(pin)) {
    case TPinDriver::Port: p.Port->SetLevel(pin, digital); break;
    case TPinDriver::Peripheral: p.Peripheral->SetLevel(pin, digital); break;
    case TPinDriver::Analog: p.AnalogSource->SetLevel(pin, value); break;
    case TPinDriver::User:
    case TPinDriver::PullUp:
        p.Level = digital;
        p.Analog = value;
        p.Held = true;
        break;
    }
    UpdatePin(pin);
    for (IPinListener* listener : listeners_) listener->PinsChanged();
    MarkPinChanged(pin);
}

int32_t TDbgPins::GetPinAnalog(int32_t pin) const { return Inside(pin) ? Pins[pin].Analog : 0; }

bool TDbgPins::HasFunction(int32_t pin, std::string_view function) const {
    return chip_.Components.Pins.HasFunction(pin, function);
}

} // namespace zk
