#pragma once
#include <cstdint>

#include "DbgCPU.h"
#include "DbgHooks.h"
#include "DbgModel.h"
#include "zentrik/chip/Chip.h"

namespace zk {

// The EEPROM control register: EERE reads the addressed byte and halts the CPU, EEMWE
// opens a four-cycle window for EEWE, and a write lands CyclesForWrite cycles after EEWE,
// at the EEAR of that start: the chip keeps EEAR and EEWE while a write is under way and
// reads nothing then.
class TDbgEEPROM : public TDbgModel {
public:
    static constexpr int32_t kDefaultCyclesForWrite = 4000;
    // The CPU halts this long for a read.
    static constexpr uint32_t kReadStall = 2;
    static constexpr int32_t kMWECycles = kTimedSequenceCycles;

    TDbgEEPROM(TChip& chip, TDbgCPU& cpu) : chip_(chip), cpu_(cpu), hooks_(chip.Model.SRAM, this) {}

    bool Active = false;
    // CPU cycles a write takes; at least 1.
    int32_t CyclesForWrite = kDefaultCyclesForWrite;
    int32_t WriteCountdown = 0;
    int32_t MWECountdown = 0;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    void Sync() override { SleepWhenIdle(); }
    bool Lazy() const override { return true; }

    void SetCyclesForWrite(int32_t cycles) { CyclesForWrite = cycles < 1 ? 1 : cycles; }
    // EEAR, with the bits beyond the EEPROM's size dropped.
    int32_t Address() const;
    // EEWE is set and the next cycle goes on with the write: EEAR cannot change.
    bool Writing() const;
    // The user's edit of EEAR, which a write under way keeps as the program's does.
    void SetAddress(int32_t address);

protected:
    void Skip(uint64_t cycles) override;

private:
    const TCustomEEPROM& Descriptor() const { return chip_.Components.EEPROM; }
    bool Bit(int32_t bit) const { return chip_.Model.GetIOBit(bit); }
    template <bool High>
    void WriteEEAR(uint8_t value);
    void WriteEECR(uint8_t value);

    TChip& chip_;
    TDbgCPU& cpu_;
    TDbgHooks hooks_;
};

} // namespace zk
