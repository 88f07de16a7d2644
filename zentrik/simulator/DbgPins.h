#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "DbgAllInterrupts.h"
#include "DbgModel.h"
#include "zentrik/chip/Chip.h"

namespace zk {

// Who decides a pin's level.
enum class TPinDriver : uint8_t { User = 0, Port = 1, Peripheral = 2, Analog = 3, PullUp = 4 };

// What a driver says of a pin: whether it drives it, and the level (0/1) or the analog
// value (0..1023).
struct TPinDrive {
    bool Active = false;
    uint8_t Level = 0;
    int32_t Analog = 0;
};

// A driver of one or more pins (the port serves eight). Asking has no side effects.
class IPinDriver {
public:
    virtual ~IPinDriver() = default;
    virtual TPinDrive Drive(int32_t pin) const = 0;
    // A level set on a pin this driver holds goes to the driver (0..1023 for analog).
    virtual void SetLevel(int32_t /*pin*/, int32_t /*value*/) {}
};

// Told when a pin's level changed.
class IPinListener {
public:
    virtual ~IPinListener() = default;
    virtual void PinsChanged() = 0;
};

// What a pin's drivers make of it: the part of its record an evaluation sets.
struct TPinState {
    TPinDriver Driver = TPinDriver::User;   // the deciding driver at the last evaluation
    uint8_t Driven = 0;                      // a port or peripheral sets the level
    uint8_t Level = 0;
    int32_t Analog = 0;
    // A level the user set on a pin nothing but the pull-up drives; it outranks the
    // pull-up until a port or peripheral takes the pin, or the reset.
    bool Held = false;
};

struct TDbgPin : TPinState {
    IPinDriver* PullUp = nullptr;
    IPinDriver* Port = nullptr;
    IPinDriver* Peripheral = nullptr;
    IPinDriver* AnalogSource = nullptr;

    // Field by field: copied whole, a state just assembled byte by byte would be read back
    // as one word, which the processor cannot forward from the stores.
    void Take(const TPinState& state) {
        Driver = state.Driver;
        Driven = state.Driven;
        Level = state.Level;
        Analog = state.Analog;
        Held = state.Held;
    }
};

// The pin hub: one record per pin of the loaded chip; each cycle the first active driver
// in the order peripheral, port, analog, user's held level, pull-up decides a pin. On the
// fast path it evaluates only the pins whose drivers may have changed (every pin after a
// write to a register no model claimed).
class TDbgPins : public TDbgModel, public IInterruptPins {
public:
    explicit TDbgPins(TChip& chip) : chip_(chip) {}

    std::vector<TDbgPin> Pins;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    bool EventTick() override;
    void Sync() override { MarkDriversChanged(); }
    uint64_t NextEvent() const override { return changed_ ? Time + 1 : kNoEvent; }
    // No pin waits for evaluation: each holds what its drivers say.
    bool Settled() const { return !changed_; }
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }

    TPinDriver SelectDriver(int32_t pin) const;
    // The same, with what the deciding driver says.
    TPinDriver SelectDriver(int32_t pin, TPinDrive& drive) const { return SelectDriver(pin, drive, AskDriver); }
    // The same, each driver asked through ask(driver, pin): a driver's owner may answer
    // for it without the virtual call.
    template <class TAsk>
    TPinDriver SelectDriver(int32_t pin, TPinDrive& drive, TAsk ask) const {
        const TDbgPin& p = Pins[pin];
        const auto active = [pin, &drive, &ask](const IPinDriver* driver) {
            if (!driver) return false;
            drive = ask(*driver, pin);
            return drive.Active;
        };
        if (active(p.Peripheral)) return TPinDriver::Peripheral;
        if (active(p.Port)) return TPinDriver::Port;
        if (active(p.AnalogSource)) return TPinDriver::Analog;
        if (p.Held) return TPinDriver::User;
        if (active(p.PullUp)) return TPinDriver::PullUp;
        return TPinDriver::User;
    }
    // The pin's state as its drivers hold it now, each asked through ask(driver, pin).
    template <class TAsk>
    TPinState Resolved(int32_t pin, TAsk ask) const {
        const TDbgPin& p = Pins[pin];
        TPinDrive drive;
        const TPinDriver driver = SelectDriver(pin, drive, ask);
        switch (driver) {
        case TPinDriver::Port:
        case TPinDriver::Peripheral:
            return {driver, 1, drive.Level, drive.Level * 1023, false};
        case TPinDriver::Analog:
            return {driver, 0, static_cast<uint8_t>(drive.Analog >= 512), drive.Analog, p.Held};
        case TPinDriver::PullUp:
            return {driver, 0, drive.Level, drive.Level * 1023, p.Held};
        case TPinDriver::User:
            break;
        }
        return {driver, 0, p.Level, p.Analog, p.Held};
    }
    void UpdatePin(int32_t pin);
    // The pin as its drivers hold it now. The clock edge that ends an instruction moves
    // a driven pin at once; the chip's inputs (PINx, the interrupt and counter pins) see
    // Level, which the hub samples once per cycle, one cycle later.
    TDbgPin PresentPin(int32_t pin) const;
    // Whether the pin's change to state moves what an input sees: its level, its analog
    // value or the user's hold.
    bool Moves(int32_t pin, const TPinState& state) const {
        const TDbgPin& p = Pins[pin];
        return p.Level != state.Level || p.Analog != state.Analog || p.Held != state.Held;
    }
    void SetPinLevel(int32_t pin, uint8_t level);
    void SetPinAnalog(int32_t pin, int32_t value);
    uint8_t PinLevel(int32_t pin) const { return Inside(pin) ? Pins[pin].Level : 0; }
    int32_t GetPinAnalog(int32_t pin) const;

    // Drivers register after the hub's Bind; a driver whose output changed says so.
    void SetPortDriver(int32_t pin, IPinDriver* port, IPinDriver* pullUp);
    void SetPeripheralDriver(int32_t pin, IPinDriver* driver);
    void MarkDriversChanged();
    void MarkPinChanged(int32_t pin);
    void AddListener(IPinListener* listener) { listeners_.push_back(listener); }
    // A model's events or the interrupt dispatcher read the pin's level: a change of it
    // may not wait until someone looks.
    void Watch(int32_t pin) override {
        if (Inside(pin)) watched_[pin] = 1;
    }
    bool Watched(int32_t pin) const { return watched_[pin] != 0; }
    // The pin waits for its evaluation.
    bool Marked(int32_t pin) const { return changed_ && (all_ || marked_[pin]); }

    // IInterruptPins
    int32_t PinCount() const override { return static_cast<int32_t>(Pins.size()); }
    bool HasFunction(int32_t pin, std::string_view function) const override;
    bool GetPinLevel(int32_t pin) const override { return PinLevel(pin) != 0; }

private:
    bool Inside(int32_t pin) const { return pin >= 0 && pin < static_cast<int32_t>(Pins.size()); }
    static TPinDrive AskDriver(const IPinDriver& driver, int32_t pin) { return driver.Drive(pin); }
    // Evaluates the pins (all, or the marked ones) and tells the listeners of a change.
    void Evaluate(bool all);

    TChip& chip_;
    std::vector<IPinListener*> listeners_;
    std::vector<uint8_t> marked_;
    std::vector<uint8_t> watched_;
    std::vector<int32_t> markedPins_;   // the marked ones, in the order marked
    bool changed_ = true;   // some pin needs evaluating
    bool all_ = true;       // every pin does
};

} // namespace zk
