#pragma once
#include <array>
#include <functional>
#include <vector>

#include "DbgModel.h"
#include "DbgPins.h"

namespace zk {

// One I/O port: the port driver and the pull-up of each of its pins, and the copy of the
// pin levels into PINx after an instruction.
class TDbgPort : public IPinDriver {
public:
    TDbgPort(TChip& chip, TDbgPins& pins, int32_t index) : chip_(chip), pins_(pins), index_(index) {}

    void Bind();
    // The port stops driving the bit while the callback says false (the SPI takes its pins).
    void SetPinOverride(int32_t bit, std::function<bool()> drives);
    void CopyPinsToPIN() const;

    // What the port's two drivers of one of its bits say: its drive and its pull-up (level 1
    // on an input with PORTxn set, unless PUD is set).
    struct TAnswer {
        TPinDrive Drive, PullUp;
    };
    TAnswer Answer(int8_t bit) const {
        const TOutput& o = outputs_[bit];
        const uint8_t* data = chip_.Model.SRAM.Values.data();
        const uint8_t level = o.PORT.Get(data);
        if (!o.HasDD) return {{o.HasPORT, level, level * 1023}, {}};
        if (o.DD.Get(data)) {
            if (!o.HasPORT || (drivesPin_[bit] && !drivesPin_[bit]())) return {};
            return {{true, level, level * 1023}, {}};
        }
        if (!level || pud_.Get(data)) return {};
        return {{}, {true, 1, 1023}};
    }
    TPinDrive Drive(int32_t pin) const override { return AnswerOf(pin).Drive; }
    void SetLevel(int32_t pin, int32_t value) override;
    // What a driver says of a pin of bit, the port and its pull-up answering from answer
    // without the virtual call.
    TPinDrive Ask(const IPinDriver& driver, int32_t pin, const TAnswer& answer) const {
        if (&driver == this) return answer.Drive;
        if (&driver == &pullUp_) return answer.PullUp;
        return driver.Drive(pin);
    }

private:
    struct TPullUp : IPinDriver {
        const TDbgPort* Port = nullptr;
        TPinDrive Drive(int32_t pin) const override { return Port->AnswerOf(pin).PullUp; }
    };
    // Nothing for a pin of another port.
    TAnswer AnswerOf(int32_t pin) const {
        const int8_t bit = bitOfPin_[pin];
        return bit < 0 ? TAnswer{} : Answer(bit);
    }
    const TCustomPort& Port() const { return chip_.Components.Ports.Ports[index_]; }
    const TCustomPort::TBit* BitOf(int32_t pin) const;

    // A pin of the port and its PINx bit, found at Bind.
    struct TInput {
        int32_t Pin = -1;
        TIOBitRef PIN;
    };
    // A bit's PORTxn and DDxn, found at Bind; Has... false where the chip names none.
    struct TOutput {
        bool HasPORT = false, HasDD = false;
        TIOBitRef PORT, DD;
    };

    TChip& chip_;
    TDbgPins& pins_;
    int32_t index_;
    TPullUp pullUp_;
    std::array<std::function<bool()>, 8> drivesPin_;
    std::vector<TInput> inputs_;
    std::array<TOutput, 8> outputs_{};
    std::vector<int8_t> bitOfPin_;   // per pin of the chip: its bit in this port, -1 for none
    TIOBitRef pud_;
};

// The seven ports as one model: it copies the pin levels into PINx after every instruction
// on the reference path, and on the fast path only after a level changed or the program
// wrote a register. The program's writes to PORTx and DDRx concern only the pins whose
// bits they change; a level no model watches settles when the next step ends, without
// an event.
class TDbgPorts : public TDbgModel, public IPinListener {
public:
    TDbgPorts(TChip& chip, TDbgPins& pins);

    std::vector<TDbgPort> Ports;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    void InstructionDone() override;
    void Written(int32_t address, uint8_t old) override;
    void Settle(bool pinRegisters) override;
    uint64_t NextEvent() const override { return kNoEvent; }
    bool Lazy() const override { return true; }
    void PinsChanged() override { AskInstructionDone(); }

private:
    // A port register: PINx, or PORTx or DDRx with the pin of each bit (-1 for none).
    struct TRegister {
        bool PIN = false;
        const TDbgPort* Port = nullptr;
        std::array<int32_t, 8> Pins{-1, -1, -1, -1, -1, -1, -1, -1};
    };
    TRegister* RegisterAt(int32_t address);
    void ClaimBit(const TDbgPort& port, int32_t bitIndex, int32_t bit, int32_t pin);
    // The write changed what drives the pin of the port's bit.
    void DriverWritten(const TDbgPort& port, int8_t bit, int32_t pin);

    TChip& chip_;
    TDbgPins& pins_;
    std::vector<int16_t> registerIndex_;   // per data address, -1 for none
    std::vector<TRegister> registers_;
    std::vector<TIOBitRef> pinBits_;       // per pin: its PINx bit, if any
    // A pin whose new state, as its drivers hold it since the write, waits for the step's end.
    struct THeld {
        int32_t Pin;
        TPinState State;
    };
    std::vector<THeld> held_;
    bool levelsSettled_ = true;
};

} // namespace zk
