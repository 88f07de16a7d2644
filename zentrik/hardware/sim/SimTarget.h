#pragma once
#include "SimChips.h"
#include "zentrik/hardware/Clock.h"
#include "zentrik/hardware/DeviceTimes.h"
#include "zentrik/hardware/PortIO.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zk {

class TFileGroup;

// How long the simulated chip takes for a write, within the datasheet's range: Slow takes the
// longest time the datasheet allows, Typical half its 5 V figure, Fast a quarter of it, and
// Random any time from Fast to Slow, drawn from Seed.
enum class TSimSpeed { Typical, Slow, Fast, Random };

// What can be wrong with the simulated target and its cable.
struct TSimKnobs {
    TSimSpeed Speed = TSimSpeed::Typical;
    uint32_t Seed = 1;
    int64_t AccessNs = 1000;            // the time of one port access
    bool InvertingAdapter = false;      // buffers that invert every line
    int64_t TargetClockHz = 0;          // 0: fast; else an SCK phase under 2 clocks loses the edge
    int32_t StuckWord = -1;             // a flash word whose bit StuckBit always reads 0
    int32_t StuckBit = 0;
    int32_t WrongReadEvery = 0;         // every Nth read of the data register reads wrong
    bool NoChip = false;
    std::optional<std::array<uint8_t, 3>> Signature;   // another chip's signature
    int32_t MissedEdgesAfterReset = 0;  // edges the chip misses after each reset
};

// An AVR in serial programming mode on the parallel port (RESET on data bit 0, SCK on
// bit 2, MOSI on bit 1, MISO on status bit 6). It samples on the rising SCK edge, shifts
// its answer out a byte late, keeps its memories as the chip does and is busy for a time
// within the datasheet's range; a read of flash or EEPROM while it is busy gives the
// datasheet's polling values, and a lock or fuse write takes effect when it is done. Time is
// virtual, counted per port access.
class TSimTarget final : public IPortIO {
public:
    TSimTarget(const TSimChipSpec& chip, TVirtualClock& clock, TSimKnobs knobs = {});

    TSimKnobs Knobs;

    bool Ready() const override { return true; }
    std::string Reason() const override { return {}; }
    void Claim() override { ++claims_; }
    void Release() override {}
    void WriteData(uint8_t value) override;
    uint8_t ReadData() override;
    uint8_t ReadStatus() override;

    const TSimChipSpec& Chip() const { return chip_; }
    std::vector<uint16_t> Flash;
    std::vector<uint8_t> EEPROM;
    std::vector<uint8_t> Cells;     // one per chip cell, 0 programmed, 1 not

    // The four bytes of every instruction the chip took in, in order.
    std::vector<std::array<uint8_t, 4>> Log;
    int32_t IgnoredWhileBusy = 0;
    int32_t Edges = 0;              // SCK pulses taken in while in programming mode
    int32_t Claims() const { return claims_; }

    // A fuse or lock byte as a read instruction of that memory gives it; -1 when the chip
    // has no such read.
    int32_t ReadMemoryByte(const std::string& memory) const;
    int32_t Cell(const std::string& name) const;

    // Lets a lock or fuse write under way take effect, as a chip left alone does.
    void Complete();

    // The memories kept between processes, as File's new content in Outputs (File may be
    // the state the run loaded).
    void SaveState(TFileGroup& outputs, const std::filesystem::path& file) const;
    // False when there is no file; raises std::runtime_error for one of another chip or
    // a damaged one, and std::system_error naming the file for one that cannot be read
    // or is no regular file of at most kMaxInputFileSize.
    bool LoadState(const std::filesystem::path& file);

private:
    void Access() { clock_.Advance(Knobs.AccessNs); }
    void Lines(uint8_t data);
    void ClockBit(bool in);
    void ByteDone();
    void Execute();
    bool Busy() const { return clock_.NowNs() < busyUntil_; }
    void SetBusy(const TWriteTime& time);
    // The polling value of a read while busy: P1 in the first half of the write, then P2.
    uint8_t PollValue(const std::array<uint8_t, 2>& poll) const;
    // A lock or fuse write that is done takes effect.
    void Settle();
    bool Locked() const;
    bool VerifyLocked() const;
    uint8_t FlashByte(int32_t word, bool high) const;
    const TSimBitsInstruction* FindInstruction(char kind, const std::array<uint8_t, 4>& in) const;
    int32_t CellOfLetter(char letter) const;
    uint8_t ReadBits(const TSimBitsInstruction& instruction) const;
    void WriteBits(const TSimBitsInstruction& instruction, const std::array<uint8_t, 4>& in);

    const TSimChipSpec& chip_;
    const TDeviceTimes& times_;   // looked up once: every write and every read while busy uses them
    TVirtualClock& clock_;
    int32_t claims_ = 0;
    uint8_t data_ = 0xFF;
    uint32_t reads_ = 0;
    bool reset_ = false, sck_ = false, mosi_ = false, miso_ = true;
    int64_t resetAt_ = 0, sckChangedAt_ = 0;
    bool risingSeen_ = false, sampled_ = false;
    int32_t missed_ = 0;
    bool enabled_ = false;
    uint8_t in_ = 0, out_ = 0xFF;
    int32_t bits_ = 0;
    std::array<uint8_t, 4> frame_{};
    int64_t busyFrom_ = 0, busyUntil_ = 0;
    std::vector<uint8_t> pendingCells_;
    std::mt19937 random_;
    std::vector<uint16_t> pageBuffer_;
};

} // namespace zk
