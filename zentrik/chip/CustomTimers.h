#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TChipReader;
class TCustomCPU;
class TCustomPins;
class TGeneratorChipFile;

// What a clock-select value does.
struct TClockSelectEntry {
    int32_t Code = 0;
    std::string_view Text;
    char Source = 0;        // 'P' prescaler, 'C' multiplied clock, 'T' pin, 0 none
    char Operation = 0;     // '/', '*', '-' falling edge, '+' rising edge, 0
    int32_t Tap = -1;       // prescaler tap
    int32_t Factor = 0;
};

// What a waveform-mode value does.
struct TWaveformMode {
    std::string Name;
    std::string Hint;
    int32_t Kind = 0;       // 0 normal, 1 phase correct, 2 phase and frequency correct, 3 fast PWM, 4 CTC
    int32_t Top = 0;        // 1 $FF, 2 $FFFF, 3 $00FF, 4 $01FF, 5 $03FF, 6 OCRA, 7 ICR; 0 reserved
    int32_t Update = 0;     // 1 immediately, 2 at TOP, 3 at BOTTOM
    int32_t Overflow = 0;   // 1 at MAX, 2 at BOTTOM, 3 at TOP
};

// Compare-output behaviour codes.
namespace COMBehaviourCode {
constexpr uint8_t Disconnected = 0, Reserved = 1, Toggle = 2, Clear = 3, Set = 4, ClearSetTop = 5,
                  SetClearTop = 6, ClearUpSetDown = 7, SetUpClearDown = 8, ToggleA = 9;
}
std::string_view COMBehaviourText(uint8_t code);

enum class TTimerModeFamily : uint8_t { None = 0, Classic = 1, Mega163 = 2, Mega128 = 3 };
enum class TTimerClockKind : uint8_t { None = 0, Classic = 1, AS = 2, Tiny15 = 3 };

// A prescaler shared by the timers whose numbers its text lists ("10", "2").
class TCustomTCPrescaler {
public:
    std::string Text;
    int32_t PSR = -1;
    int32_t AS = -1;
    int32_t TSM = -1;
    int32_t Pin = -1;

    void Resolve(const TResolveContext& context, const TCustomPins& pins);
};

class TCustomTimer {
public:
    explicit TCustomTimer(int32_t number);

    int32_t Number;
    std::string NumberText;
    std::string Name;
    TTimerClockKind ClockKind = TTimerClockKind::None;
    int32_t Width = 1;      // bytes of the counter
    int32_t Max = 0xFF;

    TIORegisterRef TCNTL, TCNTH;
    std::array<TIORegisterRef, 3> TCCR;         // TCCRn (or A), B, C
    std::array<TIORegisterRef, 3> OCRL, OCRH;   // OCRn (or A), B, C; low and high byte
    TIORegisterRef ICRL, ICRH;

    std::array<int32_t, 4> CS{-1, -1, -1, -1};
    int32_t CTC = -1, ICES = -1, ICNC = -1;
    std::array<int32_t, 3> FOC{-1, -1, -1};
    std::array<std::array<int32_t, 2>, 3> COM{{{-1, -1}, {-1, -1}, {-1, -1}}};
    int32_t TOIE = -1;
    std::array<int32_t, 3> OCIE{-1, -1, -1};
    int32_t TICIE = -1, TOV = -1;
    std::array<int32_t, 3> OCF{-1, -1, -1};
    int32_t ICF = -1, AS = -1, TCNUB = -1, OCRUB = -1, TCRUB = -1;
    std::array<int32_t, 4> WGM{-1, -1, -1, -1};
    // The mode bits in value order: WGM (or PWM) bits, then CTC in the Mega163 family.
    std::vector<int32_t> ModeBits;

    int32_t TPin = -1, ICPin = -1;
    std::array<int32_t, 3> OCPins{-1, -1, -1};

    int32_t CSCount = 0;
    std::vector<TClockSelectEntry> ClockSelects;
    std::vector<TWaveformMode> Modes;
    int32_t ModeCount = 1;
    std::array<std::array<uint8_t, 4>, 5> COMTable{};
    uint8_t ModeBitsArePWM = 0;
    std::string ModeCaption;        // "Waveform Generation Mode:"
    std::string ModeBitName;        // "WGM"
    std::string COMCaption;

    // What the setter pages read, derived from the names above.
    uint8_t Present = 0;
    uint8_t TCCRABTogether = 0;     // the mode bits lie in both the first and second control register
    std::string TCCRASuffix;        // "A" when the first control register is TCCRnA
    std::string ChannelAName;       // "1A" where channel A is named, else "0"
    std::string CompareASuffix;     // " A" when the channel-A name ends in A
    std::string FOCAHintSuffix;     // the channel-A name

    void Resolve(const TResolveContext& context, const TCustomPins& pins, TTimerModeFamily family);
    void Clear();
    // What COM value does on a channel (0 A, 1 B, 2 C) in a waveform mode.
    uint8_t COMBehaviour(int32_t mode, int32_t value, int32_t channel) const;
    std::string PeriodText(const TCustomCPU& cpu, int32_t clockSelect) const;
    TValueList ClockSelectList(const TCustomCPU& cpu) const;
    TValueList WaveformModeList() const;
    TValueList COMList(int32_t mode, int32_t channel) const;

private:
    void FindRegisters(const TResolveContext& context);
    void FindBits(const TResolveContext& context);
    void FindPins(const TCustomPins& pins);
    void BuildModes(const TResolveContext& context, TTimerModeFamily family);
    void NameChannels(const TResolveContext& context);
};

class TCustomTimers {
public:
    static constexpr std::string_view kSectionName = "Timer/Counters";
    static constexpr std::string_view kPrescalerSectionName = "TCPrescalers";
    static constexpr int32_t kMaxTimers = 4;

    TCustomTimers();

    std::vector<TCustomTimer> Timers;           // numbers 0 to 3
    int32_t Count = 0;                          // timers the chip has
    std::vector<TCustomTCPrescaler> Prescalers;
    int32_t CTCProcess = 0;                     // 0 "C000", 1 "CCCC"
    TTimerModeFamily ModeFamily = TTimerModeFamily::None;
    TIORegisterRef TIMSK, ETIMSK;

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    void Resolve(const TResolveContext& context, const TCustomPins& pins);
    // Data addresses of the low bytes of the 16-bit registers that latch their high byte
    // in TEMP: the counters, compare and capture registers of the 16-bit timers.
    std::vector<int32_t> LatchedRegisters() const;
};

} // namespace zk
