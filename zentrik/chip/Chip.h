#pragma once
#include "ChipDiagnostics.h"
#include "CustomComponents.h"
#include "Mnemonics.h"
#include "WComponents.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TChipReader;

// A lock or fuse bit of the programmer: the letter that marks it in the bit patterns
// and its name.
struct TLockFuseBit {
    std::string Symbol;
    std::string Name;
};

// What the device programmer takes from the chip file.
struct TChipProgrammerData {
    std::vector<TLockFuseBit> LockBits;
    std::vector<TLockFuseBit> FuseBits;
    std::vector<std::string> WritePatterns;     // 39 characters each
    std::vector<std::string> ReadPatterns;
    // Pin names: data in, clock in, data out, the monitor link's clock out.
    std::array<std::string, 4> Connection;
};

// The selected chip: its binary chip file parsed into the chip model, the instruction
// table, the peripheral descriptors, the programmer's data and the vectors. A load
// parses into a fresh object and takes it over only when the whole file is good; a
// failed load leaves no chip selected, as the empty name does.
class TChip {
public:
    static constexpr int32_t kMaxVectors = 60;
    static constexpr int32_t kMaxIORegisters = 4096;

    explicit TChip(IChipDiagnostics* diagnostics = nullptr) : diagnostics_(diagnostics) {}
    TChip(TChip&&) = default;
    TChip& operator=(TChip&&) = default;

    std::string Name;               // empty: no chip selected
    int32_t Family = 0;             // 1 AT90S/ATtiny, 2 ATMega, else 0
    int32_t ProgrammerMode = 0;     // 0 byte mode, 1 pages of 128 words, 2 pages of 64 words
    int32_t ChipCode = 0;           // signature byte 1 + 256 x byte 2
    int32_t MonitorChipGroup = -1;
    TWComponents Model;
    TMnemonics Mnemonics;
    TCustomComponents Components;
    TChipProgrammerData Programmer;

    const std::string& GetChipName() const { return Name; }

    // Selects the chip Name (a bare name: no folder, no "..") from the data directory,
    // its file looked up without regard to case. The empty name deselects the chip.
    // False, with the error reported and no chip selected, when it cannot load.
    bool Load(const std::string& name);
    // The same from an explicit folder.
    bool Load(const std::filesystem::path& folder, const std::string& name);
    // Loads a chip file by path; the chip's name is the file name without extension.
    bool LoadFile(const std::filesystem::path& file);
    // Parses chip file bytes into this object; raises on any fault. Load uses it on a
    // fresh object.
    void Parse(std::span<const uint8_t> data, const std::string& name);

    static int32_t FamilyOf(std::string_view name);

    void SetDiagnostics(IChipDiagnostics* diagnostics) { diagnostics_ = diagnostics; }
    // Called after every load, failed load and deselection (the setter pages adapt to the chip).
    void SetLoadedHook(std::function<void()> hook) { loaded_ = std::move(hook); }

private:
    void ReadIORegisters(TChipReader& reader);
    void ReadInterrupts(TChipReader& reader);
    void ReadProgrammerData(TChipReader& reader);
    bool Fail(const std::filesystem::path& file, const std::string& reason);
    bool Loaded();

    IChipDiagnostics* diagnostics_ = nullptr;
    std::function<void()> loaded_;
};

} // namespace zk
