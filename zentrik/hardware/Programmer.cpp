#include "Programmer.h"

#include "common/IniFile.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/chip/Chip.h"

#include <algorithm>
#include <cstdio>

namespace zk {

const std::array<TProgrammerDevice, 21> ProgrammerDevices{{
    {"AT90S1200", 0x0190}, {"AT90S2313", 0x0191}, {"AT90S2323", 0x0291}, {"AT90S2343", 0x0391},
    {"AT90S2333", 0x0591}, {"AT90S4433", 0x0392}, {"AT90S4414", 0x0192}, {"AT90S8515", 0x0193},
    {"AT90S4434", 0x0292}, {"AT90S8535", 0x0393}, {"ATtiny10", 0x0390},  {"ATtiny11", 0x0490},
    {"ATtiny12", 0x0590},  {"ATtiny15", 0x0690},  {"ATtiny22", 0x0691},  {"ATmega161", 0x0194},
    {"ATmega163", 0x0294}, {"ATmega103", 0x0197}, {"ATmega603", 0x0196}, {"ATmega128", 0x0297},
    {"ATmega323", 0x0195},
}};

namespace {

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

constexpr uint8_t kDataLine = 0x02;
constexpr uint8_t kClockLine = 0x04;

} // namespace

TProgramImage TProgramImage::FromModel(const TChip& chip) {
    TProgramImage image;
    const TWComponents& model = chip.Model;
    image.Words = model.Pgm.Words;
    image.LastWord = model.Pgm.Highest;
    image.EEPROM = model.EEPROM.Values;
    image.LastEEPROM = model.EEPROM.ImageCount() - 1;
    return image;
}

bool TProgramImage::DefinesFlash(int32_t word, int half) const {
    const std::size_t at = static_cast<std::size_t>(word) * 2 + static_cast<std::size_t>(half);
    return FlashDefined.empty() || (at < FlashDefined.size() && FlashDefined[at] != 0);
}

bool TProgramImage::DefinesEEPROM(int32_t address) const {
    const std::size_t at = static_cast<std::size_t>(address);
    return EEPROMDefined.empty() || (at < EEPROMDefined.size() && EEPROMDefined[at] != 0);
}

// ---------------------------------------------------------------- chip and state

void TProgrammer::SetChip(const TChip& chip) {
    chipName_ = chip.Name;
    programmerMode_ = chip.ProgrammerMode;
    chipCode_ = chip.ChipCode;
    eepromSize_ = chip.Model.EEPROM.EEPROMSize;
    pinNames_ = chip.Programmer.Connection;
    TakeBits(chip.Programmer);
}

void TProgrammer::ClearChip() {
    chipName_.clear();
    programmerMode_ = -1;
    chipCode_ = 0;
    eepromSize_ = 0;
    pinNames_ = {};
    TakeBits({});
}

void TProgrammer::TakeBits(const TChipProgrammerData& data) {
    Bits.Build(data);
    fusesRead_ = false;
    // A lock chosen for one chip is never written into the next one unasked.
    Choices.LockMode = Choices.BootLock0 = Choices.BootLock1 = 0;
}

void TProgrammer::ReserveCounterBytes(TChip& chip) const {
    chip.Model.EEPROM.ReserveBytes(Options.EnableCounter ? 2 : 0);
}

void TProgrammer::LoadCounterFromIni(const TIniFile& ini) { Counter = ini.ReadInteger("Programmer options", "Counter", 0); }

void TProgrammer::SaveCounterToIni(TIniFile& ini) const { ini.WriteInteger("Programmer options", "Counter", Counter); }

std::array<std::string, 6> TProgrammer::ConnectionTexts(bool monitor) const {
    return {"2 (Reset)\t\t- RESET",
            "3 (Instr In)\t\t- " + pinNames_[0],
            "4 (Clock In)\t\t- " + pinNames_[1],
            "10 (Data Out)\t\t- " + pinNames_[2],
            monitor ? "11 (Clock Out)\t\t- " + pinNames_[3] : std::string(),
            "18..25 (Common)\t- GND"};
}

void TProgrammer::Show() {
    cancelled_ = 0;
    portErrors_ = 0;
    idle_ = 1;
    fusesRead_ = false;
    host_.SetPortErrorText("");
    host_.SetProgressCaption(Texts[TProgrammerText::Progress]);
    host_.SetProgress(0);
}

// ---------------------------------------------------------------- port primitives

void TProgrammer::SetPortPresets() {
    if (Options.InvertedSignals) {
        progIdle_ = 0xFF, resetHigh_ = 0xFE, resetLow_ = 0xF9, released_ = 0xF8;
    } else {
        progIdle_ = 0xF8, resetHigh_ = 0xF9, resetLow_ = 0xFE, released_ = 0xFF;
    }
}

void TProgrammer::WriteDirect(uint8_t value) {
    lpt_.WriteData(value);
    lastWritten_ = value;
}

void TProgrammer::WritePort(uint8_t value) {
    if (Options.ExchangeVerification && lpt_.ReadData() != lastWritten_) RaisePortError();
    WriteDirect(value);
}

void TProgrammer::Delay(int units) {
    for (int i = 0; i < units * kDelayReads; ++i) lpt_.ReadStatus();
}

void TProgrammer::Wait(int units, int32_t floorUs) {
    const int64_t start = clock_.NowNs();
    Delay(units);
    clock_.SleepNs(int64_t{floorUs} * 1000 - (clock_.NowNs() - start));
}

uint8_t TProgrammer::Poll(uint8_t b1, int32_t address, uint8_t expected, int32_t maxUs, bool pollable) {
    const int64_t deadline = clock_.NowNs() + int64_t{maxUs} * 1000;
    if (!pollable) clock_.SleepNs(deadline - clock_.NowNs());
    for (;;) {
        // The last read starts once the time is up, so the chip answers it after the write.
        const bool last = clock_.NowNs() >= deadline;
        const uint8_t read = ReadAnswer(b1, uint8_t(address >> 8), uint8_t(address));
        if (read == expected || last) return read;
        Delay(1);
    }
}

void TProgrammer::PortIdle() { WriteDirect(released_); }

void TProgrammer::PowerUpReset() {
    for (int attempt = 1;; ++attempt) {
        try {
            WriteDirect(progIdle_);
            Delay(50);
            WritePort(resetHigh_);
            Delay(50);
            WritePort(progIdle_);
            resetAt_ = clock_.NowNs();
            return;
        } catch (const EPortError&) {
            if (attempt == 3) {
                host_.ShowError(Texts[TProgrammerText::PortVerifyingError]);
                throw;
            }
        }
    }
}

uint8_t TProgrammer::Lines(bool data, bool clock) const {
    const uint8_t lines = static_cast<uint8_t>((data ? kDataLine : 0) | (clock ? kClockLine : 0));
    return Options.InvertedSignals ? static_cast<uint8_t>(progIdle_ & ~lines) : static_cast<uint8_t>(progIdle_ | lines);
}

void TProgrammer::ExchangeByte() {
    const int repeat = Options.LowerSpeed ? 50 : 1;
    received_ = 0;
    for (int bit = 7; bit >= 0; --bit) {
        received_ = static_cast<uint8_t>(received_ << 1);
        const bool data = (sendByte_ >> bit) & 1;
        const uint8_t low = Lines(data, false);
        // At full speed a data bit equal to the last one is already on the line: writing it
        // again would change nothing.
        if (repeat > 1 || low != lastWritten_) WritePort(low);
        for (int i = 1; i < repeat; ++i) WritePort(low);
        const uint8_t status = lpt_.ReadStatus();
        const uint8_t high = Lines(data, true);
        for (int i = 0; i < repeat; ++i) WritePort(high);
        for (int i = 0; i < repeat; ++i) WritePort(low);
        bool in = (status >> 6) & 1;
        if (Options.InvertedSignals) in = !in;
        received_ = static_cast<uint8_t>(received_ | (in ? 1 : 0));
    }
}

void TProgrammer::ExchangeInstruction(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
    const std::array<uint8_t, 4> instruction{b1, b2, b3, b4};
    for (std::size_t i = 0; i < 4; ++i) {
        sendByte_ = instruction[i];
        ExchangeByte();
        answer_[i] = received_;
    }
    lastFourth_ = b4;
}

uint8_t TProgrammer::ReadAnswer(uint8_t b1, uint8_t b2, uint8_t b3) {
    ExchangeInstruction(b1, b2, b3, lastFourth_);
    return answer_[3];
}

void TProgrammer::ProgrammingEnable(const std::string& failure) {
    clock_.SleepNs(int64_t{Times().ResetUs} * 1000 - (clock_.NowNs() - resetAt_));
    for (int attempt = 1; attempt <= kEnableAttempts; ++attempt) {
        ExchangeInstruction(0xAC, 0x53, 0x00, 0x00);
        if (answer_[2] == 0x53) return;
        Delay(1);
        // The datasheets' resynchronisation: a positive pulse on SCK before the next try.
        WritePort(Lines(false, true));
        WritePort(Lines(false, false));
    }
    Fail(failure);
}

void TProgrammer::Connect(const std::string& failure) {
    SetPortPresets();
    PowerUpReset();
    Delay(40);
    ProgrammingEnable(failure);
}

// ---------------------------------------------------------------- failures

void TProgrammer::Fail(const std::string& text) {
    PortIdle();
    host_.ShowError(text);
    throw EProgrammerError(text);
}

void TProgrammer::CountPortError() {
    ++portErrors_;
    host_.SetPortErrorText("NE=" + std::to_string(portErrors_));
}

void TProgrammer::RaisePortError() {
    CountPortError();
    address_ = std::max(0, address_ - 1);
    throw EPortError();
}

// ---------------------------------------------------------------- the run

void TProgrammer::Start() {
    if (programmerMode_ < 0 || programmerMode_ > 2) {
        host_.ShowError(Texts[TProgrammerText::UnknownProgrammingMode]);
        cancelled_ = 1;
        host_.Close();
        return;
    }
    if (Choices.WriteFuseBits && !fusesRead_) {
        // A failed read leaves every box checked: writing them would unprogram every fuse.
        Choices.WriteFuseBits = false;
        host_.ModelChanged();
        host_.ShowMessage(Texts[TProgrammerText::FuseWriteBlocked]);
    }
    // Nothing is sent from beyond an image or the chip's EEPROM.
    Image.LastWord = static_cast<int32_t>(std::min<int64_t>(Image.LastWord, int64_t(Image.Words.size()) - 1));
    Image.LastEEPROM = static_cast<int32_t>(
        std::min<int64_t>({Image.LastEEPROM, int64_t(Image.EEPROM.size()) - 1, int64_t{eepromSize_} - 1}));
    try {
        Execute();
    } catch (const EPortFailure& failure) {
        host_.ShowError(failure.what());
        cancelled_ = 1;
    } catch (...) {
        cancelled_ = 1;
    }
    host_.Close();
}

void TProgrammer::Cancel() {
    if (idle_ == 1) host_.Close();
    idle_ = 1;
    cancelled_ = 1;
}

void TProgrammer::Execute() {
    SetPortPresets();
    host_.EnableControls(false);
    snapshot_ = Choices;
    idle_ = 0;
    struct TRunEnd {
        TProgrammer& p;
        ~TRunEnd() {
            try {
                p.PortIdle();
            } catch (const EPortFailure&) {
            }
            p.idle_ = 1;
            p.host_.EnableControls(true);
        }
    };
    const TPortClaim claim(lpt_.Port());
    const TRunEnd end{*this};
    const std::string& enable = Texts[TProgrammerText::CannotEnableProgramming];
    PowerUpReset();
    Delay(40);
    ProgrammingEnable(enable);
    CheckDevice();
    ReadCounter();
    ChipErase();
    ProgrammingEnable(enable);
    WriteCounter();
    WriteFlash();
    WriteEEPROM();
    WriteLockAndFuseBits();
}

std::string TProgrammer::ProgrammedText() const {
    int64_t flash = 0, eeprom = 0;
    for (int32_t word = 0; snapshot_.WritePgm && word <= Image.LastWord; ++word)
        flash += (Image.DefinesFlash(word, 0) ? 1 : 0) + (Image.DefinesFlash(word, 1) ? 1 : 0);
    for (int32_t address = 0; snapshot_.WriteEEPROM && address <= Image.LastEEPROM; ++address)
        eeprom += Image.DefinesEEPROM(address) ? 1 : 0;
    return Texts[TProgrammerText::Programmed] + std::to_string(flash) + ", " + std::to_string(eeprom) +
           Texts[TProgrammerText::ProgrammedCounter] + std::to_string(Counter);
}

void TProgrammer::CheckDevice() {
    if (!snapshot_.CheckDevice) return;
    if (ReadAnswer(0x30, 0x00, 0x00) != 0x1E) Fail(messages_.Messages(83));
    const int32_t low = ReadAnswer(0x30, 0x00, 0x01);
    const int32_t word = low + 256 * ReadAnswer(0x30, 0x00, 0x02);
    const auto found = std::find_if(ProgrammerDevices.begin(), ProgrammerDevices.end(),
                                    [word](const TProgrammerDevice& d) { return d.Word == word; });
    if (found == ProgrammerDevices.end()) Fail(messages_.Messages(84));
    if (word == chipCode_) return;
    Fail(messages_.Messages(85) + found->Name + messages_.Messages(86) + "\r\n" + "(Code= " + Hex(uint32_t(word), 4) +
         " )");
}

void TProgrammer::ReadCounter() {
    if (!Options.EnableCounter || eepromSize_ < 2) return;
    for (int attempt = 0; attempt < 99; ++attempt) {
        Counter = -1;
        try {
            const int32_t low = ReadAnswer(0xA0, uint8_t((eepromSize_ - 2) >> 8), uint8_t(eepromSize_ - 2));
            const int32_t high = ReadAnswer(0xA0, uint8_t((eepromSize_ - 1) >> 8), uint8_t(eepromSize_ - 1));
            Counter = low + 256 * high;
            if (Counter >= 2000) Counter = 0;
            host_.ModelChanged();
            return;
        } catch (const EPortError&) {
            Connect(Texts[TProgrammerText::CannotReadCounter]);
        }
    }
}

void TProgrammer::WriteCounter() {
    if (!Options.EnableCounter || eepromSize_ < 2 || Counter == -1) return;
    ++Counter;
    host_.ModelChanged();
    for (int attempt = 0; attempt < 99; ++attempt) {
        try {
            WriteEEPROMByte(eepromSize_ - 2, uint8_t(Counter));
            WriteEEPROMByte(eepromSize_ - 1, uint8_t(Counter >> 8));
            return;
        } catch (const EPortError&) {
            Connect(Texts[TProgrammerText::CannotEnableProgramming]);
        }
    }
}

void TProgrammer::ChipErase() {
    if (!snapshot_.ChipErase) return;
    ExchangeInstruction(0xAC, 0x80, 0x00, 0x00);
    Wait(40, Times().Erase.MaxUs);
    PowerUpReset();
}

void TProgrammer::WriteFlash() {
    address_ = 0;
    pageStart_ = 0;
    for (;;) {
        try {
            PowerUpReset();
            Delay(40);
            ProgrammingEnable(Texts[TProgrammerText::CannotEnableProgramming]);
            if (programmerMode_ == 0) WriteFlashBytes();
            else WriteFlashPages(programmerMode_ == 1 ? 128 : 64);
            return;
        } catch (const EPortError&) {
            if (portErrors_ > kMaxPortErrors) Fail(Texts[TProgrammerText::TooManyPortErrors]);
        }
    }
}

void TProgrammer::SetBar(int64_t done, int64_t whole) {
    host_.SetProgress(static_cast<int>(std::clamp<int64_t>(done * 100 / std::max<int64_t>(1, whole), 0, 100)));
}

void TProgrammer::WriteFlashBytes() {
    if (!snapshot_.WritePgm) return;
    host_.SetProgressCaption(messages_.Messages(95));
    host_.SetProgress(0);
    while (address_ <= Image.LastWord) {
        const uint16_t word = Image.Words[static_cast<std::size_t>(address_)];
        if (Image.DefinesFlash(address_, 0)) WriteFlashByte(0, uint8_t(word));
        if (Image.DefinesFlash(address_, 1)) WriteFlashByte(1, uint8_t(word >> 8));
        ++address_;
        if (address_ % 128 == 0) {
            SetBar(address_, Image.LastWord);
            Progress();
        }
    }
}

std::string TProgrammer::ByteFailure(int half, uint8_t byte, int addressText, int32_t address, uint8_t read) const {
    return messages_.Messages(79) + "(" + std::to_string(half) + "): " + Hex(byte, 2) + messages_.Messages(addressText) +
           Hex(uint32_t(address), 4) + "." + messages_.Messages(81) + Hex(read, 2);
}

void TProgrammer::WriteFlashByte(int half, uint8_t byte) {
    // An erased cell already holds 0xFF: it is read, not written.
    const bool written = byte != 0xFF;
    if (written) ExchangeInstruction(uint8_t(0x40 | half << 3), uint8_t(address_ >> 8), uint8_t(address_), byte);
    const TDeviceTimes& times = Times();
    const uint8_t read = Poll(uint8_t(0x20 | half << 3), address_, byte, written ? times.Flash.MaxUs : 0,
                              TDeviceTimes::Pollable(byte, times.FlashPoll));
    if (read == byte) return;
    if (portErrors_ <= 20) RaisePortError();
    Fail(ByteFailure(half, byte, 80, address_, read));
}

void TProgrammer::WriteFlashPages(int32_t pageWords) {
    if (!snapshot_.WritePgm) return;
    host_.SetProgressCaption(messages_.Messages(95));
    host_.SetProgress(0);
    // A byte the image leaves out is loaded as 0xFF, which leaves the cell as it is.
    const auto word = [this](int32_t a) {
        const uint16_t value = Image.Words[static_cast<std::size_t>(a)];
        return uint16_t((Image.DefinesFlash(a, 0) ? value & 0x00FF : 0x00FF) |
                        (Image.DefinesFlash(a, 1) ? value & 0xFF00 : 0xFF00));
    };
    const auto readHalf = [this](int32_t a, int half, uint16_t expected) {
        if (!Image.DefinesFlash(a, half)) return uint8_t(expected >> (8 * half));
        return ReadAnswer(uint8_t(0x20 | half << 3), uint8_t(a >> 8), uint8_t(a));
    };
    const TDeviceTimes& times = Times();
    while (pageStart_ <= Image.LastWord) {
        const int32_t end = std::min(pageStart_ + pageWords - 1, Image.LastWord);
        // Data polling reads a byte that differs from what the chip gives while busy.
        int32_t probe = -1;
        int probeHalf = 0;
        bool loaded = false;
        for (address_ = pageStart_; address_ <= end; ++address_) {
            if (!Image.DefinesWord(address_)) continue;
            const uint8_t index = uint8_t(address_ & (pageWords - 1));
            ExchangeInstruction(0x40, 0x00, index, uint8_t(word(address_)));
            ExchangeInstruction(0x48, 0x00, index, uint8_t(word(address_) >> 8));
            loaded = true;
            for (int half = 0; half < 2 && probe < 0; ++half)
                if (Image.DefinesFlash(address_, half) &&
                    TDeviceTimes::Pollable(uint8_t(word(address_) >> (8 * half)), times.FlashPoll))
                    probe = address_, probeHalf = half;
        }
        if (loaded) {
            ExchangeInstruction(0x4C, uint8_t(pageStart_ >> 8), uint8_t(pageStart_), 0x00);
            if (probe >= 0)
                Poll(uint8_t(0x20 | probeHalf << 3), probe, uint8_t(word(probe) >> (8 * probeHalf)), times.Flash.MaxUs, true);
            else
                Wait(0, times.Flash.MaxUs);
        }
        for (address_ = pageStart_; address_ <= end; ++address_) {
            if (!Image.DefinesWord(address_)) continue;
            for (;;) {
                const uint8_t low = readHalf(address_, 0, word(address_));
                const uint16_t read = uint16_t(low | readHalf(address_, 1, word(address_)) << 8);
                if (read == word(address_)) break;
                if (portErrors_ > 20)
                    Fail(messages_.Messages(87) + Hex(uint32_t(address_), 1) + messages_.Messages(88) +
                         Hex(word(address_), 4) + messages_.Messages(89) + Hex(read, 4));
                CountPortError();
            }
        }
        pageStart_ += pageWords;
        if (Image.LastWord == 0) host_.SetProgress(100);
        else SetBar(pageStart_, Image.LastWord);
        Progress();
    }
}

uint8_t TProgrammer::WriteEEPROMByte(int32_t address, uint8_t byte) {
    ExchangeInstruction(0xC0, uint8_t(address >> 8), uint8_t(address), byte);
    const TDeviceTimes& times = Times();
    return Poll(0xA0, address, byte, times.EEPROM.MaxUs, TDeviceTimes::Pollable(byte, times.EEPROMPoll));
}

void TProgrammer::WriteEEPROM() {
    if (!snapshot_.WriteEEPROM) return;
    host_.SetProgressCaption(messages_.Messages(94));
    host_.SetProgress(0);
    const int32_t last = Image.LastEEPROM;
    for (address_ = 0; address_ <= last; ++address_) {
        const int32_t address = address_;
        const uint8_t byte = Image.EEPROM[static_cast<std::size_t>(address)];
        if (Image.DefinesEEPROM(address)) {
            try {
                uint8_t read = WriteEEPROMByte(address, byte);
                for (int attempt = 1; attempt < 100 && read != byte; ++attempt) read = WriteEEPROMByte(address, byte);
                if (read != byte) Fail(ByteFailure(0, byte, 82, address, read));
            } catch (const EPortError&) {
                // As the flash does: a port that read back wrong starts programming again.
                if (portErrors_ > kMaxPortErrors) Fail(Texts[TProgrammerText::TooManyPortErrors]);
                Connect(Texts[TProgrammerText::CannotEnableProgramming]);
                address_ = address - 1;
                continue;
            }
        }
        if ((address_ + 1) % 128 == 0) {
            SetBar(address_ + 1, last);
            Progress();
        }
    }
}

// ---------------------------------------------------------------- lock and fuse bits

void TProgrammer::Transfer() {
    for (;;) {
        if (portErrors_ > kMaxPortErrors) return;
        try {
            PowerUpReset();
            Delay(40);
            ProgrammingEnable(Texts[TProgrammerText::CannotEnableProgramming]);
            for (TPatternRecord& pattern : Bits.WritePatterns) {
                if (!pattern.Used) continue;
                ExchangeInstruction(pattern.Work[0], pattern.Work[1], pattern.Work[2], pattern.Work[3]);
                Wait(20, Times().Fuse.MaxUs);
            }
            for (TPatternRecord& pattern : Bits.ReadPatterns) {
                ExchangeInstruction(pattern.Base[0], pattern.Base[1], pattern.Base[2], pattern.Base[3]);
                pattern.Work = answer_;
            }
            return;
        } catch (const EPortError&) {
        }
    }
}

void TProgrammer::ReadFuseBits() {
    try {
        const TPortClaim claim(lpt_.Port());
        for (;;) {
            if (portErrors_ > kMaxPortErrors) return;
            try {
                for (TPatternRecord& pattern : Bits.ReadPatterns) pattern.Work = pattern.Base;
                Connect(Texts[TProgrammerText::CannotReadFuseBits]);
                for (TPatternRecord& pattern : Bits.ReadPatterns) {
                    ExchangeInstruction(pattern.Base[0], pattern.Base[1], pattern.Base[2], pattern.Base[3]);
                    pattern.Work = answer_;
                }
                break;
            } catch (const EPortError&) {
            }
        }
        for (TBitRecord& bit : Bits.FuseBits)
            if (bit.Read.Pattern >= 0) bit.Checked = Bits.ReadsOne(bit);
        fusesRead_ = true;
    } catch (const EPortFailure& failure) {
        host_.ShowError(failure.what());
        FuseReadFailed();
    } catch (...) {
        FuseReadFailed();
    }
    host_.ModelChanged();
}

void TProgrammer::FuseReadFailed() {
    // A failed read checks every box (all unprogrammed): such boxes must never be written.
    for (TBitRecord& bit : Bits.FuseBits) bit.Checked = true;
    fusesRead_ = false;
    if (Choices.WriteFuseBits) {
        Choices.WriteFuseBits = false;
        host_.ShowMessage(Texts[TProgrammerText::FuseWriteBlocked]);
    }
}

void TProgrammer::SetLockBoxes() {
    for (TBitRecord& bit : Bits.LockBits) bit.Checked = false;
    const auto set = [this](TLockFuseBits::TLockIndex index, bool programmed) {
        if (Bits.HasLock(index)) Bits.LockBits[static_cast<std::size_t>(Bits.LockIndex[index])].Checked = programmed;
    };
    set(TLockFuseBits::LockBit1, snapshot_.LockMode != 0);
    set(TLockFuseBits::LockBit2, snapshot_.LockMode == 2);
    set(TLockFuseBits::BootLockBit01, snapshot_.BootLock0 == 1 || snapshot_.BootLock0 == 2);
    set(TLockFuseBits::BootLockBit02, snapshot_.BootLock0 == 2 || snapshot_.BootLock0 == 3);
    set(TLockFuseBits::BootLockBit11, snapshot_.BootLock1 == 1 || snapshot_.BootLock1 == 2);
    set(TLockFuseBits::BootLockBit12, snapshot_.BootLock1 == 2 || snapshot_.BootLock1 == 3);
}

namespace {

// Marks every write pattern that holds a writable bit of the list, and clears (programs)
// the checked or unchecked ones as `programmed` says.
void PrepareWrite(TLockFuseBits& bits, std::vector<TBitRecord>& list, bool programCheckedBits) {
    for (TPatternRecord& pattern : bits.WritePatterns) pattern.Used = false;
    for (const TBitRecord& bit : list) {
        if (bit.Write.Pattern < 0) continue;
        TPatternRecord& pattern = bits.WritePatterns[static_cast<std::size_t>(bit.Write.Pattern)];
        pattern.Used = true;
        if (bit.Checked == programCheckedBits) pattern.Work[static_cast<std::size_t>(bit.Write.Byte)] &= bit.Write.Mask;
    }
}

// Whether every writable and readable bit of the list reads as it was written.
bool Verified(const TLockFuseBits& bits, const std::vector<TBitRecord>& list, bool programCheckedBits) {
    for (const TBitRecord& bit : list) {
        if (bit.Write.Pattern < 0 || bit.Read.Pattern < 0) continue;
        const bool programmed = bit.Checked == programCheckedBits;
        if (bits.ReadsOne(bit) == programmed) return false;
    }
    return true;
}

} // namespace

void TProgrammer::WriteLockAndFuseBits() {
    Bits.ResetWork();
    if (snapshot_.WriteFuseBits) {
        // Every fuse pattern goes out, so an unchecked box is programmed and a checked one
        // unprogrammed; both are verified.
        PrepareWrite(Bits, Bits.FuseBits, false);
        Transfer();
        if (!Verified(Bits, Bits.FuseBits, false)) Fail(messages_.Messages(127));
    }
    SetLockBoxes();
    Bits.ResetWork();
    if (snapshot_.WriteLockBits) {
        PrepareWrite(Bits, Bits.LockBits, true);
        Transfer();
        if (!Verified(Bits, Bits.LockBits, true)) Fail(messages_.Messages(96));
    }
}

void TProgrammer::Progress() {
    host_.ProcessMessages();
    if (idle_ != 1) return;
    if (!host_.Confirm(messages_.Messages(93))) {
        idle_ = 0;
        return;
    }
    throw EAbort();
}

// ---------------------------------------------------------------- pages and reset

void TProgrammer::ReadCounterPage() {
    try {
        const TPortClaim claim(lpt_.Port());
        Connect(Texts[TProgrammerText::CannotReadCounter]);
        snapshot_ = Choices;
        ReadCounter();
    } catch (const EPortFailure& failure) {
        host_.ShowError(failure.what());
    } catch (...) {
    }
    host_.ModelChanged();
}

void TProgrammer::ResetPulse() {
    const TPortClaim claim(lpt_.Port());
    SetPortPresets();
    WriteDirect(resetLow_);
    Delay(1);
    WritePort(released_);
    Delay(100);
}

} // namespace zk
