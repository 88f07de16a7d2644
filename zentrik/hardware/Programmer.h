#pragma once
#include "Clock.h"
#include "DeviceTimes.h"
#include "LPT.h"
#include "LockFuseBits.h"
#include "ProgrammerTexts.h"
#include "zentrik/workspace/AVRMessages.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

class TChip;
class TIniFile;

// A programming failure; its text has already been shown when it is raised.
class EProgrammerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A port write that read back wrong, or a flash byte that did not verify: the operations
// catch it and repeat.
class EPortError {};

// What the programmer's window does for a run: it shows progress and errors, asks the
// cancel question and keeps the user interface alive.
class IProgrammerHost {
public:
    virtual ~IProgrammerHost() = default;
    virtual void SetProgressCaption(const std::string& caption) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetPortErrorText(const std::string& text) = 0;
    // Beeps and shows an error box with an OK button.
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The OK/No question; true when the user chose OK.
    virtual bool Confirm(const std::string& question) = 0;
    virtual void ProcessMessages() = 0;
    // The window follows the model: controls during a run, the fuse boxes, the counter,
    // the operation choices; Close ends the dialog.
    virtual void EnableControls(bool enabled) = 0;
    virtual void ModelChanged() = 0;
    virtual void Close() = 0;
};

// A host without a window: it keeps the last error and the messages, answers No to the
// cancel question and shows nothing else (the drivers and benchmarks).
class TQuietProgrammerHost : public IProgrammerHost {
public:
    std::string LastError;
    std::vector<std::string> Messages;

    void SetProgressCaption(const std::string&) override {}
    void SetProgress(int) override {}
    void SetPortErrorText(const std::string&) override {}
    void ShowError(const std::string& text) override { LastError = text; }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    bool Confirm(const std::string&) override { return false; }
    void ProcessMessages() override {}
    void EnableControls(bool) override {}
    void ModelChanged() override {}
    void Close() override {}
};

// The options kept between sessions.
struct TProgrammerOptions {
    bool InvertedSignals = false;
    bool LowerSpeed = false;
    bool EnableCounter = true;
    bool ExchangeVerification = true;
};

// The choices of the operations page and the lock-bits page.
struct TProgrammerChoices {
    bool CheckDevice = true;
    bool ChipErase = true;
    bool WritePgm = true;
    bool WriteEEPROM = true;
    bool WriteLockBits = false;
    bool WriteFuseBits = false;
    int LockMode = 0;      // 0 no lock, 1 further programming, 2 programming and verify
    int BootLock0 = 0;     // 0..3
    int BootLock1 = 0;
};

// What is written: the program words up to LastWord and the EEPROM bytes up to LastEEPROM
// (-1: none), of them only the bytes the image defines. FlashDefined has one entry per
// flash byte (low byte of a word first), EEPROMDefined one per EEPROM byte, 1 where the
// image gives the byte; an empty mask defines every byte of its memory's image.
struct TProgramImage {
    std::vector<uint16_t> Words;
    int32_t LastWord = -1;
    std::vector<uint8_t> FlashDefined;
    std::vector<uint8_t> EEPROM;
    int32_t LastEEPROM = -1;
    std::vector<uint8_t> EEPROMDefined;

    bool DefinesFlash(int32_t word, int half) const;
    bool DefinesWord(int32_t word) const { return DefinesFlash(word, 0) || DefinesFlash(word, 1); }
    bool DefinesEEPROM(int32_t address) const;

    // The images of a compiled program in the chip model: every byte up to the last.
    static TProgramImage FromModel(const TChip& chip);
};

// The chip's signature word as the programmer forms it: byte 1 + 256 x byte 2.
struct TProgrammerDevice {
    const char* Name;
    int32_t Word;
};
extern const std::array<TProgrammerDevice, 21> ProgrammerDevices;

// The device programmer: serial programming of an AVR over three data lines and one
// status line of the parallel port, bit by bit.
class TProgrammer {
public:
    static constexpr int kEnableAttempts = 32;
    static constexpr int kDelayReads = 51 * 5;
    static constexpr int kMaxPortErrors = 50;

    TProgrammer(TLPT& lpt, IClock& clock, IProgrammerHost& host, const TAVRMessages& messages)
        : lpt_(lpt), clock_(clock), host_(host), messages_(messages) {}

    TProgrammerOptions Options;
    TProgrammerChoices Choices;
    TLockFuseBits Bits;
    TProgramImage Image;
    TProgrammerTexts Texts;

    // The selected chip: its name, mode, signature, EEPROM size, bits and pin names; the
    // lock choices start from their first item.
    void SetChip(const TChip& chip);
    void ClearChip();
    const std::string& ChipName() const { return chipName_; }
    int32_t ProgrammerMode() const { return programmerMode_; }
    const std::array<std::string, 4>& PinNames() const { return pinNames_; }

    void SetLanguage(char letter) { Texts.SetLanguage(letter); }

    // The dialog is shown: a fresh run state.
    void Show();
    // Start: the run, after which the dialog closes.
    void Start();
    // Cancel: closes when idle, else asks at the next progress point; the caller does not go on.
    void Cancel();
    // Skip: closes; the caller goes on with the chip as it is.
    void Skip() { host_.Close(); }
    // Opening the counter page and the fuse page reads the chip.
    void ReadCounterPage();
    void ReadFuseBits();
    // The Reset Chip command.
    void ResetPulse();

    bool GoOn() const { return cancelled_ == 0; }
    // After a run that went through: "Programmed: " the flash bytes and the EEPROM bytes
    // written, and the counter.
    std::string ProgrammedText() const;
    bool Running() const { return idle_ == 0; }
    bool FusesRead() const { return fusesRead_; }
    int32_t Counter = 0;
    int32_t PortErrors() const { return portErrors_; }
    std::string CounterText() const { return std::to_string(Counter); }

    // Leaves the last two EEPROM bytes to the counter when it is enabled.
    void ReserveCounterBytes(TChip& chip) const;
    void LoadCounterFromIni(const TIniFile& ini);
    void SaveCounterToIni(TIniFile& ini) const;

    // The connection page's lines, pins 2, 3, 4, 10, 11 and 18..25; monitor: on-chip debugging.
    std::array<std::string, 6> ConnectionTexts(bool monitor) const;

private:
    void TakeBits(const TChipProgrammerData& data);

    // Port primitives.
    void SetPortPresets();
    void WriteDirect(uint8_t value);
    void WritePort(uint8_t value);
    void Delay(int units);
    // Delay units, then the rest of a wall-clock floor in microseconds.
    void Wait(int units, int32_t floorUs);
    // Data polling after a write: reads the location (instruction b1, address), one delay
    // unit apart, until it gives Expected or the chip's longest time for the write, MaxUs,
    // has passed; a byte the chip's polling values hide waits that time first. The byte
    // read last.
    uint8_t Poll(uint8_t b1, int32_t address, uint8_t expected, int32_t maxUs, bool pollable);
    const TDeviceTimes& Times() const { return DeviceTimes(chipCode_); }
    void PortIdle();
    void PowerUpReset();
    void ExchangeByte();
    void ExchangeInstruction(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);
    uint8_t ReadAnswer(uint8_t b1, uint8_t b2, uint8_t b3);
    uint8_t Lines(bool data, bool clock) const;
    void Connect(const std::string& failure);
    void ProgrammingEnable(const std::string& failure);

    // Failures.
    [[noreturn]] void Fail(const std::string& text);
    [[noreturn]] void RaisePortError();
    void CountPortError();

    // The run.
    void Execute();
    void CheckDevice();
    void ReadCounter();
    void WriteCounter();
    void ChipErase();
    void WriteFlash();
    void WriteFlashBytes();
    void WriteFlashByte(int half, uint8_t byte);
    void WriteFlashPages(int32_t pageWords);
    // Writes an EEPROM byte and polls it; the byte read last.
    uint8_t WriteEEPROMByte(int32_t address, uint8_t byte);
    void WriteEEPROM();
    void Transfer();
    void WriteLockAndFuseBits();
    void FuseReadFailed();
    void SetLockBoxes();
    void Progress();
    void SetBar(int64_t done, int64_t whole);
    std::string ByteFailure(int half, uint8_t byte, int addressText, int32_t address, uint8_t read) const;

    TLPT& lpt_;
    IClock& clock_;
    IProgrammerHost& host_;
    const TAVRMessages& messages_;

    std::string chipName_;
    int32_t programmerMode_ = -1;
    int32_t chipCode_ = 0;
    int32_t eepromSize_ = 0;
    std::array<std::string, 4> pinNames_;

    int32_t address_ = 0;
    int32_t pageStart_ = 0;
    uint8_t sendByte_ = 0;
    uint8_t received_ = 0;
    std::array<uint8_t, 4> answer_{};
    uint8_t lastFourth_ = 0;
    int idle_ = 1;
    TProgrammerChoices snapshot_;
    uint8_t progIdle_ = 0xF8, resetHigh_ = 0xF9, resetLow_ = 0xFE, released_ = 0xFF;
    uint8_t lastWritten_ = 0xFF;
    int32_t portErrors_ = 0;
    int cancelled_ = 0;
    bool fusesRead_ = false;
    int64_t resetAt_ = 0;
};

} // namespace zk
