#include "DbgPins.h"

#include <algorithm>

namespace zk {

void TDbgPins::Bind(std::vector<std::string>&) {
    Pins.assign(static_cast<size_t>(chip_.Components.Pins.Count()), TDbgPin());
    marked_.assign(Pins.size(), 0);
    watched_.assign(Pins.size(), 0);
    markedPins_.clear();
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
    if (!marked_[pin]) markedPins_.push_back(pin);
    marked_[pin] = 1;
    changed_ = true;
    Reschedule();
}

TPinDriver TDbgPins::SelectDriver(int32_t pin) const {
    TPinDrive drive;
    return SelectDriver(pin, drive);
}

void TDbgPins::UpdatePin(int32_t pin) {
    if (Inside(pin)) Pins[pin].Take(Resolved(pin, AskDriver));
}

TDbgPin TDbgPins::PresentPin(int32_t pin) const {
    if (!Inside(pin)) return {};
    TDbgPin present = Pins[pin];
    present.Take(Resolved(pin, AskDriver));
    return present;
}

void TDbgPins::Evaluate(bool all) {
    bool moved = false;
    const auto evaluate = [this, &moved](int32_t pin) {
        marked_[pin] = 0;
        const uint8_t level = Pins[pin].Level;
        const int32_t analog = Pins[pin].Analog;
        UpdatePin(pin);
        moved = moved || level != Pins[pin].Level || analog != Pins[pin].Analog;
    };
    if (all) {
        for (int32_t pin = 0; pin < PinCount(); ++pin) evaluate(pin);
    } else {
        // In pin order, as the full pass takes them: a driver may read a pin before it.
        std::sort(markedPins_.begin(), markedPins_.end());
        for (int32_t pin : markedPins_) evaluate(pin);
    }
    markedPins_.clear();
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
