#pragma once
#include "zentrik/workspace/MessageTexts.h"

#include <string>

namespace zk {

// The programmer's own texts in the two languages (Windows-1251, like every message table).
enum class TProgrammerText {
    OperationsTab, LockBitsTab, OptionsTab, Start, Skip, Cancel, CheckDevice, ChipErase, WritePgm,
    WriteEEPROM, WriteLockBits, WriteFuseBits, LockBitsLabel, InvertedSignals, LowerSpeed, Progress,
    Caption, CaptionMonitor, ConnectTab, ConnectGroup, NoMemoryLock, FurtherProgramming,
    FurtherProgrammingVerify, CounterTab, CounterGroup, EnableCounter, ExchangeVerification,
    CannotReadFuseBits, CannotEnableProgramming, CannotReadCounter, FuseWriteBlocked,
    TooManyPortErrors, UnknownProgrammingMode, PortVerifyingError, BootNoRestrictions,
    BootNoSPM, BootNoLPMSPM, BootNoRead, FuseBitsTab, FuseBitsHint, BootLockBits0, BootLockBits1,
    Programmed, ProgrammedCounter, PortLabel, PortHint, Count
};

class TProgrammerTexts {
public:
    static constexpr int kCount = static_cast<int>(TProgrammerText::Count);

    TProgrammerTexts();
    // 'E' or 'R'; any other letter leaves the language in force.
    void SetLanguage(char letter) { choice_.Select(letter); }
    char Language() const { return choice_.Language(); }
    const std::string& operator[](TProgrammerText text) const {
        return choice_.Current()->At(static_cast<int>(text));
    }

private:
    TLanguageChoice<const TMessageTexts<kCount>*> choice_;
};

} // namespace zk
