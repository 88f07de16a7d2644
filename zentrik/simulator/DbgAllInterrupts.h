#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DbgCPU.h"

namespace zk {

// What the interrupt core needs of the pin hub: which pin carries an input function
// and the pin's current level.
class IInterruptPins {
public:
    virtual ~IInterruptPins() = default;
    virtual int32_t PinCount() const = 0;
    virtual bool HasFunction(int32_t pin, std::string_view function) const = 0;
    virtual bool GetPinLevel(int32_t pin) const = 0;
    // The dispatcher reads the pin's level.
    virtual void Watch(int32_t /*pin*/) {}
};

// A model that senses a pin-sourced vector itself: an external interrupt whose chip has
// no flag bit still latches an edge internally, as the chip does.
class IInterruptRequests {
public:
    virtual ~IInterruptRequests() = default;
    // For the vector of Pin: -1 when the pin's level decides, else 1 for a latched request.
    virtual int32_t Request(int32_t pin) const = 0;
    // The vector of Pin was entered.
    virtual void Taken(int32_t pin) = 0;
};

// The model behind the all-interrupts window: binds every vector of the chip's
// interrupt table to its enable bit, flag bit or source pin, and takes the pending
// vector of highest priority before an instruction step. The chip files list the
// interrupt sources only; a vector at program address 0 is the reset vector, which
// neither binds nor is ever pending.
class TDbgAllInterrupts {
public:
    explicit TDbgAllInterrupts(TWComponents& chip) : chip_(chip) {}

    static bool IsResetVector(const TInterruptRecord& vector);

    // The pin hub, once one exists; without it no vector has a source pin.
    void SetPins(IInterruptPins* pins) { pins_ = pins; }
    // The model that latches requests of pin-sourced vectors; without it the level decides.
    void SetRequests(IInterruptRequests* requests) { requests_ = requests; }

    // Finds the bits and pins by name and marks the active-at-1 flags write-one-to-clear.
    // Gives the messages the window shows, one per missing enable or source, in vector
    // order.
    std::vector<std::string> Bind();

    // Vector i waits to be taken: enabled, and its flag (or pin) at its active level. A
    // vector with neither flag nor pin never is.
    bool IsPending(int32_t vector) const;
    // The pending vector of highest priority (lowest number), -1 when none. SREG's I bit
    // is not looked at.
    int32_t FirstPending() const;
    // Takes the first pending vector when SREG's I bit is set; true when one was taken.
    bool Dispatch(TDbgCPU& cpu);
    // Enters vector i: I cleared, its flag returned to the inactive level, the return
    // address pushed, PC on the vector and four busy cycles.
    void Take(TDbgCPU& cpu, int32_t vector);

private:
    // Vector i's bits as data addresses and masks, resolved at Bind: the test before every
    // step reads two bytes. A vector without an enable bit is left out.
    struct TSource {
        int32_t Vector = 0;
        int32_t EnableAddress = 0;
        uint8_t EnableMask = 0;
        int32_t FlagAddress = -1;   // -1: the pin's level instead
        uint8_t FlagMask = 0;
        int32_t Pin = -1;
        bool ActiveHigh = false;
    };
    void ResolveSources();
    // A pin-sourced vector's request: latched by the requests model, else the pin's level.
    bool PinRequest(int32_t pin, bool activeHigh) const;

    TWComponents& chip_;
    IInterruptPins* pins_ = nullptr;
    IInterruptRequests* requests_ = nullptr;
    std::vector<TSource> sources_;   // in vector order
};

} // namespace zk
