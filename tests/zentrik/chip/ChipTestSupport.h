#pragma once
#include "zentrik/chip/Chip.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zk::test {

// The supplied chips.
inline const std::vector<std::string> kChipNames = {
    "AT90S1200", "AT90S2313", "AT90S2323", "AT90S2343", "AT90S2333", "AT90S4433", "AT90S4414",
    "AT90S8515", "AT90S4434", "AT90S8535", "ATtiny10",  "ATtiny11",  "ATtiny12",  "ATtiny15",
    "ATtiny22",  "ATMega161", "ATMega163", "ATMega323", "ATMega103", "ATMega603", "ATMega128"};

std::filesystem::path ChipDescriptionPath(const std::string& chip);
std::string ReadTextFile(const std::filesystem::path& path);
std::vector<uint8_t> GenerateChip(const std::string& description);

// A chip parsed from bytes, with the warnings of its Resolve.
struct TLoadedChip {
    TCollectedDiagnostics Diagnostics;
    TChip Chip{&Diagnostics};
    TLoadedChip() = default;
    TLoadedChip(const TLoadedChip&) = delete;
};
void ParseInto(TLoadedChip& loaded, const std::vector<uint8_t>& bytes, const std::string& name);

// A small but complete text description. Sections are plain text a test replaces.
struct TDescription {
    std::string Header = "Program Size: 400\nSRAM Size: E0\nSRAM Org: 60\nEEPROM Size: 80\n"
                         "Registers Size: 20\nRegisters Org: 0\nPorts Size: 40\nPorts Org: 20\n"
                         "Programmer Mode: 0\nChip Code: 191\nMonitorChipGroup: -1\n";
    std::string Mnemonics = "NOP\nRET\n";
    // Registers in the compact form "address name kind-or-bits" (bits 7..0, "-" for none),
    // one per line.
    std::vector<std::string> Registers = {"3F SREG .", "3D SPL .", "3B GIMSK - INT0 - - - - - -",
                                          "3A GIFR - INTF0 - - - - - -"};
    std::string CPU = "InternalClock:\n1900\n6000\n";
    std::string MUX;
    std::string REFS;
    std::string PS0 = "Invalid";
    std::string Timers = "CTC Process: C000\nTCPrescalers:\n-----\n...\nModes: Classic\nCount: 0\n";
    std::string Pins;           // pin entries, each ending with an empty line
    std::string EIType = "Reserved";
    std::string SleepModes;
    std::string Interrupts = "1\nINT0\n+IO\nINTF0\nExternal Interrupt 0\n";
    std::string LockBits = "3 LockBit1\n";
    std::string FuseBits;
    std::string WriteBits = "1010 1100|111x xxxx|xxxx xxxx|xxxx xxx3\n";
    std::string ReadBits;
    std::string Connection = "17 (MOSI)\n19 (SCK)\n18 (MISO)\n-\n";

    std::string Text() const;
};

} // namespace zk::test
