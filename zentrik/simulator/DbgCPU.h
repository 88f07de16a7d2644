#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "InstructionSet.h"
#include "zentrik/chip/WComponents.h"

namespace zk {

class TCustomComponents;

// Where the CPU finds its special registers: data addresses (-1 when the chip lacks the
// register) and the I/O-bit index of the sleep-enable bit.
struct TCPUBinding {
    int32_t SREG = -1;
    int32_t SPL = -1;
    int32_t SPH = -1;
    int32_t RAMPZ = -1;
    int32_t SleepEnableBit = -1;

    // What the CPU, stack-pointer and sleep-mode descriptors of a loaded chip give. A
    // chip without a stack pointer (no SP or SPL) uses the hardware stack.
    static TCPUBinding Of(const TCustomComponents& components);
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

    explicit TDbgCPU(TWComponents& chip);

    // The program words a 16-bit program counter reaches.
    static constexpr int32_t kPCWords = 0x10000;

    uint16_t PC = 0;                 // word address
    uint64_t Cycles = 0;             // since the last reset
    bool CallExecuted = false;       // the instruction just completed was a call
    bool ReturnExecuted = false;     // ... a return
    THardwareStack HardwareStack{3};
    TOpcode Opcode;                  // the instruction in progress
    bool Sleeping = false;           // waiting in SLEEP for an interrupt
    uint32_t Remaining = 0;          // cycles left of the instruction in progress
    uint32_t Stall = 0;              // cycles halted before the next instruction (EEPROM read)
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
    // Called before each access of the I/O space or of a hooked address, so that the
    // peripheral models catch up to the cycle in progress; SREG and SP are the core's own.
    void (*OnIOAccess)(void* object, int32_t address) = nullptr;
    // Called after such a write with the byte it replaced; without it a write sets
    // IOTouched.
    void (*OnIOWritten)(void* object, int32_t address, uint8_t old) = nullptr;
    void* IOAccessObject = nullptr;
    // The cycle count at which RunUntil stops; an I/O write may bring it closer. Reaching
    // it, the run goes on when OnRunLimit says so, having moved it. 0 outside a run, and
    // once DelayInterrupt, IOTouched, Sleeping or Stall is set, so that the run tests one
    // limit after each instruction.
    uint64_t RunLimit = 0;
    // Per data address, what an access needs before RunLimit (the models' next event):
    // kNoCatchUp, no OnIOAccess (no model's quiet cycles read or change the register);
    // kStoreOnly, no OnIOAccess or OnIOWritten either (it concerns models at their events).
    static constexpr uint8_t kNoCatchUp = 1, kStoreOnly = 2;
    const uint8_t* DirectAccess = nullptr;
    bool (*OnRunLimit)(void* object) = nullptr;

    const TCPUBinding& Binding() const { return binding_; }
    TWComponents& Chip() const { return chip_; }

    // Takes the special registers of the chip now in the model; needed before the first
    // Reset and again after every chip change. Raises std::invalid_argument, keeping the
    // previous binding, when the chip cannot be simulated (no SREG, no working
    // registers, a register outside the data space, more program memory than the
    // program counter reaches, an I/O space over the working registers).
    void Bind(const TCPUBinding& binding);
    void Reset();
    // One clock cycle; true when the instruction in progress completed with it.
    bool Step();
    // Runs Step until it returns true and gives the number of cycles: one whole
    // instruction (after a stall), one cycle of sleep, or the rest of a busy period.
    uint32_t Execute();
    // Whole instructions, as Execute runs them, until one ends on a word marked in breaks
    // (65536 entries), the cycle count reaches cycleLimit (then RunLimit), DelayInterrupt
    // or IOTouched is set, the CPU sleeps or stalls, or maxInstructions ran. Each completed
    // instruction adds 1 to instructions.
    void RunUntil(const uint8_t* breaks, uint64_t cycleLimit, uint32_t maxInstructions, uint64_t& instructions);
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

    void NextPC() {
        const uint32_t next = PC + 1u;
        CheckProgramAddress(next);
        PC = static_cast<uint16_t>(next);
    }
    void SetPC(uint32_t value) {
        CheckProgramAddress(value);
        PC = static_cast<uint16_t>(value);
    }
    void SkipNext();

    // Hooked access (bound check, hooks, masks, last-written mark) and its bookkeeping.
    // The working registers are plain memory to the interrupt sources, and no mask lies
    // outside the I/O space: the chip file places every register within it.
    uint8_t ReadData(int32_t address) {
        const auto a = static_cast<uint32_t>(address);
        if (Plain(a, chip_.SRAM.ReadActions)) return data_[a];
        if (a >= static_cast<uint32_t>(chip_.SRAM.SRAMSize)) return chip_.SRAM.ReadByte(address);
        // What ReadIO does for a register read as it stands.
        if (Direct(address, kNoCatchUp) && !chip_.SRAM.ReadActions[a].Code) return data_[a];
        return ReadIO(address);
    }
    void WriteData(int32_t address, uint8_t value) {
        const auto a = static_cast<uint32_t>(address);
        if (Plain(a, chip_.SRAM.WriteActions)) {
            chip_.SRAM.LastWritten = address;
            data_[a] = value;
            return;
        }
        // A register only the models' events read takes the store alone; beyond the data
        // space the store raises.
        const bool inside = a < static_cast<uint32_t>(chip_.SRAM.SRAMSize);
        const uint8_t direct = inside ? DirectFlags(address) : 0;
        if (!inside || (direct & kStoreOnly))
            chip_.SRAM.WriteByte(address, value);
        else
            WriteIO(address, value, direct);
    }
    // A working register: plain memory below the I/O space, where Bind keeps it.
    void WriteRegister(int32_t number, uint8_t value) {
        chip_.SRAM.LastWritten = number;
        data_[number] = value;
    }
    // The stored byte of an I/O register that SBI or CBI reads, modifies and writes back:
    // the models catch up to the cycle first (a flag they set then is written back, which
    // clears it), no read hook runs.
    uint8_t StoredIO(int32_t address);
    // Direct access: no check, hook or mask.
    uint8_t& Data(int32_t address) { return chip_.SRAM.Values[address]; }
    // The same for the instruction handlers, valid while an instruction runs.
    uint8_t& Reg(int32_t address) { return data_[address]; }
    uint8_t& Sreg() { return data_[binding_.SREG]; }
    // The word at a program address; 0 beyond the program memory.
    uint16_t ProgramWord(uint32_t address) const {
        return address < chip_.Pgm.Words.size() ? chip_.Pgm.Words[address] : 0;
    }

    // Raises the error of a program address above the highest one the program wrote.
    void CheckProgramAddress(uint32_t address) const {
        if (static_cast<int64_t>(address) > highest_) RaiseBeyondProgram(address);
    }

private:
    [[noreturn]] void RaiseBeyondProgram(uint32_t address) const;
    // A data address of plain memory: below the I/O space, or above it without a hook.
    template <class TActions>
    bool Plain(uint32_t address, const TActions& actions) const {
        return address < ioFirst_ ||
               (address >= ioEnd_ && address < static_cast<uint32_t>(chip_.SRAM.SRAMSize) && !actions[address].Code);
    }
    void TakeMemory();
    // What the instructions read of the model without asking it, taken again at each entry:
    // its memory moves when a chip is loaded, the highest address with each program.
    void Enter() {
        data_ = chip_.SRAM.Values.data();
        highest_ = chip_.Pgm.Highest;
    }
    bool CoreRegister(int32_t address) const;
    // What an access of the address may leave out (DirectAccess); nothing after an access
    // of this instruction that touched the models (a hook, an event): that ended the run.
    uint8_t DirectFlags(int32_t address) const {
        return Cycles < RunLimit && DirectAccess ? DirectAccess[address] : 0;
    }
    bool Direct(int32_t address, uint8_t access) const { return DirectFlags(address) & access; }
    // Whether the run must end after the instruction in progress.
    bool RunEnds() const { return DelayInterrupt || IOTouched || Sleeping || Stall != 0; }
    void AfterAccess() {
        if (RunEnds()) RunLimit = 0;
    }
    bool RunGoesOn(const uint8_t* breaks);
    void BeforeAccess(int32_t address, bool core, uint8_t direct);
    uint8_t ReadIO(int32_t address);
    // A write of the I/O space that is not store-only (direct: its DirectFlags).
    void WriteIO(int32_t address, uint8_t value, uint8_t direct);
    void Decode();
    uint32_t ExecuteFresh(const uint16_t* words, size_t count);
    [[noreturn]] void RaiseStack(uint32_t sp, int message, uint32_t bound) const;
    void CheckStack(uint32_t sp) const;

    // The handler of each program word (PC is 16 bits wide) that runs the whole
    // instruction at once, decoded on its first execution and kept while the word stays
    // the same.
    struct TDecoded {
        THandler Handler;
        TOpcode Opcode;
    };
    std::vector<TDecoded> decoded_;
    TWComponents& chip_;
    TCPUBinding binding_;
    // The I/O space's data addresses, within the data space.
    uint32_t ioFirst_ = 0;
    uint32_t ioEnd_ = 0;
    uint8_t* data_ = nullptr;
    int64_t highest_ = -1;   // the highest program address the program wrote
};

} // namespace zk
