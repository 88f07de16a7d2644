#pragma once
#include <string>

namespace zk {

class TChip;
class TIniFile;

// What the main window's chip commands ask of the programmer.
class IChipProgrammer {
public:
    virtual ~IChipProgrammer() = default;
    // Whether the parallel port can be used, and why not.
    virtual bool PortReady() const = 0;
    virtual std::string PortReason() const = 0;
    // The programming dialog, modal; true when the caller may go on. Monitor: programming
    // before on-chip debugging (the dialog offers Skip).
    virtual bool Open(const TChip& chip, bool monitor) = 0;
    virtual void ResetPulse() = 0;
    // The stored option for adapters with inverting buffers; the monitor link follows it.
    virtual bool InvertedSignals() const = 0;
    virtual void SetLanguage(char letter) = 0;
    // After every chip load: pin names, bit lists and the counter's EEPROM bytes.
    virtual void ChipLoaded(TChip& chip) = 0;
    virtual void LoadCounterFromIni(const TIniFile& ini) = 0;
    virtual void SaveCounterToIni(TIniFile& ini) const = 0;
};

} // namespace zk
