#pragma once
#include <cstdint>
#include <functional>

#include "zentrik/chip/WComponents.h"

namespace zk {

// Where the CPU finds its special registers: data addresses (-1 when the chip lacks the
// register) and the I/O-bit index of the sleep-enable bit. The CPU, stack-pointer and
// sleep-mode descriptors of the loaded chip provide them.
struct TCPUBinding {
    int32_t SREG = -1;
    int32_t SPL = -1;
    int32_t SPH = -1;
    int32_t RAMPZ = -1;
    int32_t SleepEnableBit = -1;
};

// The return-address stack of chips without a stack pointer in the data space.
class THardwareStack {
public:
    explicit THardwareStack(int32_t capacity) : Capacity(capacity < 4 ? capacity : 4) {}

    int32_t Count = 0;
    const int32_t Capacity;
    uint32_t Items[4] = {};

    void Clear() { Count = 0; }
    void Push(uint32_t address);     // "Hardware stack is full"
    uint32_t Pop();                  // "Hardware stack is empty"
};

// The cycle-level AVR core. It owns no memory: instruction words come from the chip
// model's program memory, registers, I/O and SRAM are bytes of its data space.
class TDbgCPU {
public:
    using THandler = void (*)(TDbgCPU&);

    TDbgCPU(TWComponents& chip, const TCPUBinding& binding);

    uint16_t PC = 0;                 // word address
    uint64_t Cycles = 0;             // since the last reset
    bool CallExecuted = false;       // the instruction just completed was a call
    bool ReturnExecuted = false;     // ... a return
    THardwareStack HardwareStack{3};
    uint16_t Opcode = 0;             // the instruction in progress
    bool Sleeping = false;           // waiting in SLEEP for an interrupt
    uint32_t Remaining = 0;          // cycles left of the instruction in progress
    THandler Handler = nullptr;
    // SEI and RETI let one more instruction run before an interrupt is taken.
    bool DelayInterrupt = false;
    // Set when an access may have changed an interrupt flag or enable: a write into the
    // I/O space or any access that ran a hook. The interrupt dispatcher clears it.
    bool IOTouched = true;
    // Pushes and pops refuse a stack pointer at or below this data address.
    uint32_t SPLimit = 0;
    // WDR restarts the watchdog count.
    std::function<void()> OnWatchdogReload;

    const TCPUBinding& Binding() const { return binding_; }
    TWComponents& Chip() const { return chip_; }

    void Reset();
    // One clock cycle; true when the instruction in progress completed with it.
    bool Step();
    // Runs Step until it returns true and gives the number of cycles: one whole
    // instruction, one cycle of sleep, or the rest of a busy period.
    uint32_t Execute();
    // The next N cycles only count (the interrupt entry).
    void SetBusy(uint32_t cycles) {
        Remaining = cycles;
        Handler = nullptr;
    }

    uint8_t GetSREG() const { return chip_.SRAM.Values[binding_.SREG]; }
    void SetSREG(uint8_t value) { chip_.SRAM.Values[binding_.SREG] = value; }
    uint16_t GetSP() const;
    void SetSP(uint16_t value);

    void PushByte(uint8_t value);
    uint8_t PopByte();
    void PushReturnAddress(uint32_t length);
    void PopReturnAddress();

    void NextPC();
    void SetPC(uint32_t value);
    void SkipNext();

    // Hooked access (bound check, hooks, masks, last-written mark) and its bookkeeping.
    uint8_t ReadData(int32_t address) {
        const uint8_t value = chip_.SRAM.ReadByte(address);
        if (chip_.SRAM.ReadActions[address].Code) IOTouched = true;
        return value;
    }
    void WriteData(int32_t address, uint8_t value) {
        chip_.SRAM.WriteByte(address, value);
        if (static_cast<uint32_t>(address - ioFirst_) < ioCount_ || chip_.SRAM.WriteActions[address].Code)
            IOTouched = true;
    }
    // Direct access: no check, hook or mask.
    uint8_t& Data(int32_t address) { return chip_.SRAM.Values[address]; }
    // The word at a program address; 0 beyond the program memory.
    uint16_t ProgramWord(uint32_t address) const {
        return address < chip_.Pgm.Words.size() ? chip_.Pgm.Words[address] : 0;
    }

    // The error of a program address above the highest one the program wrote.
    [[noreturn]] void RaiseBeyondProgram(uint32_t address) const;

private:
    void Decode();
    [[noreturn]] void RaiseStack(uint32_t sp, int message, uint32_t bound) const;
    void CheckStack(uint32_t sp) const;

    TWComponents& chip_;
    TCPUBinding binding_;
    int32_t ioFirst_ = 0;
    uint32_t ioCount_ = 0;
};

} // namespace zk
