#include "CustomTimers.h"

#include "ChipReader.h"
#include "CustomCPU.h"
#include "CustomPins.h"
#include "GeneratorChipFiles.h"
#include "WComponents.h"
#include "common/Arithmetic.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <algorithm>
#include <array>

namespace zk {

namespace {

constexpr int32_t kMaxPrescalers = 16;

constexpr TClockSelectEntry kStopped{0, "Stopped", 0, 0, -1, 0};
constexpr TClockSelectEntry kCK{1, "CK", 'P', '/', 0, 1};
constexpr TClockSelectEntry kPinFalling{2, "External pin T, falling adge", 'T', '-', -1, 0};
constexpr TClockSelectEntry kPinRising{3, "External pin T, rising adge", 'T', '+', -1, 0};

constexpr TClockSelectEntry Divided(int32_t tap) {
    constexpr std::array<std::string_view, 11> kTexts = {"",        "CK / 2",   "CK / 4",   "CK / 8",
                                                         "CK / 16", "CK / 32",  "CK / 64",  "CK / 128",
                                                         "CK / 256", "CK / 512", "CK / 1024"};
    return {16 + tap, kTexts[tap], 'P', '/', tap, 1 << tap};
}

constexpr TClockSelectEntry Multiplied(int32_t tap) {
    constexpr std::array<std::string_view, 5> kTexts = {"", "CK * 2", "CK * 4", "CK * 8", "CK * 16"};
    return {32 + tap, kTexts[tap], 'C', '*', tap, 1 << tap};
}

std::vector<TClockSelectEntry> ClockSelectTable(TTimerClockKind kind) {
    switch (kind) {
    case TTimerClockKind::Classic:
        return {kStopped, kCK, Divided(3), Divided(6), Divided(8), Divided(10), kPinFalling, kPinRising};
    case TTimerClockKind::AS:
        return {kStopped, kCK, Divided(3), Divided(5), Divided(6), Divided(7), Divided(8), Divided(10)};
    case TTimerClockKind::Tiny15:
        return {kStopped,   Multiplied(4), Multiplied(3), Multiplied(2), Multiplied(1), kCK,
                Divided(1), Divided(2),    Divided(3),    Divided(4),    Divided(5),    Divided(6),
                Divided(7), Divided(8),    Divided(9),    Divided(10)};
    case TTimerClockKind::None: break;
    }
    return {};
}

// Kind/TOP/update/overflow of each mode value.
struct TModeRow {
    int8_t Kind, Top, Update, Overflow;
};
using TModeRows = std::vector<TModeRow>;

const TModeRows kNormalOnly = {{0, 1, 1, 1}};
const TModeRows kClassic1 = {{0, 1, 1, 1}, {1, 1, 2, 2}};
const TModeRows kClassic2 = {{0, 2, 1, 1}, {1, 3, 2, 2}, {1, 4, 2, 2}, {1, 5, 2, 2}};
const TModeRows kMega2 = {{0, 1, 1, 1}, {1, 1, 2, 2}, {4, 6, 1, 1}, {3, 1, 2, 1}};
const TModeRows kMega163_3 = {{0, 2, 1, 1}, {1, 3, 2, 2}, {1, 4, 2, 2}, {1, 5, 2, 2},
                              {4, 6, 1, 1}, {3, 3, 2, 3}, {3, 4, 2, 3}, {3, 5, 2, 3}};
const TModeRows kMega128_4 = {{0, 2, 1, 1}, {1, 3, 2, 2}, {1, 4, 2, 2}, {1, 5, 2, 2}, {4, 6, 1, 1}, {3, 3, 2, 3},
                              {3, 4, 2, 3}, {3, 5, 2, 3}, {2, 7, 3, 2}, {2, 6, 3, 2}, {1, 7, 2, 2}, {1, 6, 2, 2},
                              {4, 7, 1, 1}, {0, 0, 0, 0}, {3, 7, 2, 3}, {3, 6, 2, 3}};

const TModeRows* ModeRows(TTimerModeFamily family, std::size_t bits) {
    const bool mega = family == TTimerModeFamily::Mega163 || family == TTimerModeFamily::Mega128;
    if (bits == 0) return &kNormalOnly;
    if (family == TTimerModeFamily::Classic && bits == 1) return &kClassic1;
    if (family == TTimerModeFamily::Classic && bits == 2) return &kClassic2;
    if (mega && bits == 2) return &kMega2;
    if (family == TTimerModeFamily::Mega163 && bits == 3) return &kMega163_3;
    if (family == TTimerModeFamily::Mega128 && bits == 4) return &kMega128_4;
    return nullptr;
}

TWaveformMode MakeMode(const TModeRow& row) {
    static constexpr std::array<std::string_view, 5> kKinds = {
        "Normal", "PWM, Phase correct", "PWM, Phase and frequency correct", "Fast PWM", "CTC"};
    static constexpr std::array<std::string_view, 8> kTopTexts = {
        "", "(TOP: $FF;  ", "(TOP: $FFFF;  ", "(TOP: $00FF;  ", "(TOP: $01FF;  ", "(TOP: $03FF;  ",
        "(TOP: OCRA;  ", "(TOP: ICR;  "};
    static constexpr std::array<std::string_view, 4> kUpdateTexts = {"", "", "Update of OCR at TOP;  ",
                                                                     "Update of OCR at BOTTOM;  "};
    static constexpr std::array<std::string_view, 4> kOverflowTexts = {
        "", "TOV Flag Set on MAX)", "TOV Flag Set on BOTTOM)", "TOV Flag Set on TOP)"};
    TWaveformMode mode{{}, {}, row.Kind, row.Top, row.Update, row.Overflow};
    if (row.Top == 0) {
        mode.Name = "Reserved";
        return mode;
    }
    mode.Name = kKinds[row.Kind];
    if (row.Top == 3) mode.Name += ", 8 bit";
    if (row.Top == 4) mode.Name += ", 9 bit";
    if (row.Top == 5) mode.Name += ", 10 bit";
    mode.Hint = std::string(kTopTexts[row.Top]) + std::string(kUpdateTexts[row.Update]) +
                std::string(kOverflowTexts[row.Overflow]);
    return mode;
}

int32_t ClockSelectBits(std::size_t entries) {
    switch (entries) {
    case 0: return 0;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    default: return -1;
    }
}

bool IsPrescalerText(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '4') return false;
        if (i > 0 && text[i] != text[i - 1] - 1) return false;
    }
    return true;
}

void ExpectLine(TGeneratorChipFile& generator, const std::string& expected) {
    const std::string line = generator.ReadNonEmptyLine();
    if (line != expected) TGeneratorChipFile::Fail("\"" + expected + "\" expected, but \"" + line + "\" read out");
}

} // namespace

std::string_view COMBehaviourText(uint8_t code) {
    static constexpr std::array<std::string_view, 10> kTexts = {
        "Disconnected",
        "Reserved",
        "Toggle on compare match",
        "Clear on Compare match",
        "Set on compare match",
        "Clear on compare match,\r\nset at TOP",
        "Set on compare match,\r\nclear at TOP",
        "Clear on compare match when upcounting,\r\nset on compare match when downcounting",
        "Set on compare match when upcounting,\r\nclear on compare match when downcounting",
        "Toggle OCA on compare match"};
    return code < kTexts.size() ? kTexts[code] : std::string_view();
}

// --- prescalers ---------------------------------------------------------------------

void TCustomTCPrescaler::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    PSR = context.Bit("PSR" + Text);
    AS = context.Bit("AS" + Text);
    TSM = context.Bit("TSM");
    Pin = -1;
    if (AS < 0) return;
    Pin = pins.FindInput("T" + Text);
    if (Pin < 0) context.Warn("\" T" + Text + " \" not found in CustomTCPrescaler");
}

// --- one timer ----------------------------------------------------------------------

TCustomTimer::TCustomTimer(int32_t number)
    : Number(number), NumberText(std::to_string(number)), Name("Timer/Counter" + NumberText) {}

void TCustomTimer::Clear() {
    const TTimerClockKind kind = ClockKind;
    *this = TCustomTimer(Number);
    ClockKind = kind;
}

void TCustomTimer::Resolve(const TResolveContext& context, const TCustomPins& pins, TTimerModeFamily family) {
    Clear();
    ClockSelects = ClockSelectTable(ClockKind);
    CSCount = ClockSelectBits(ClockSelects.size());
    if (CSCount < 0) {
        context.Warn("Bad CS Count in CustomTimer" + NumberText);
        CSCount = 0;
    }
    FindRegisters(context);
    FindBits(context);
    FindPins(pins);
    BuildModes(context, family);
    NameChannels(context);
    Present = 1;
}

void TCustomTimer::NameChannels(const TResolveContext& context) {
    const auto inRegister = [&](int32_t slot) {
        return std::any_of(ModeBits.begin(), ModeBits.end(),
                           [&](int32_t bit) { return context.Model.BitInRegister(bit, TCCR[slot].Index); });
    };
    TCCRABTogether = TCCR[0].Present() && TCCR[1].Present() && inRegister(0) && inRegister(1);
    TCCRASuffix = context.Register("TCCR" + NumberText).Present() ? "" : "A";
    const bool channelA =
        context.Register("OCR" + NumberText + "A").Present() || context.Register("OCR" + NumberText + "AL").Present() ||
        context.Bit("COM" + NumberText + "A0") >= 0;
    ChannelAName = NumberText + (channelA ? "A" : "");
    CompareASuffix = channelA ? " A" : "";
    FOCAHintSuffix = ChannelAName;
}

void TCustomTimer::FindRegisters(const TResolveContext& context) {
    const std::string& n = NumberText;
    TCNTL = context.Register("TCNT" + n);
    if (!TCNTL.Present()) {
        TCNTL = context.Register("TCNT" + n + "L");
        TCNTH = context.Register("TCNT" + n + "H");
    }
    Width = TCNTH.Present() ? 2 : 1;
    Max = Width == 2 ? 0xFFFF : 0xFF;

    TCCR[0] = context.Register("TCCR" + n);
    if (!TCCR[0].Present()) {
        TCCR[0] = context.Register("TCCR" + n + "A");
        TCCR[1] = context.Register("TCCR" + n + "B");
        TCCR[2] = context.Register("TCCR" + n + "C");
    }
    if (!TCCR[0].Present() && !TCCR[1].Present() && !TCCR[2].Present()) context.Warn("Can not detect TCCRA");

    OCRL[0] = context.Register("OCR" + n);
    if (!OCRL[0].Present()) {   // a timer with one compare register of 16 bits
        OCRL[0] = context.Register("OCR" + n + "L");
        OCRH[0] = context.Register("OCR" + n + "H");
    }
    static constexpr std::array<char, 3> kChannels = {'A', 'B', 'C'};
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        if (c == 0 && OCRL[0].Present()) continue;
        const std::string base = "OCR" + n + kChannels[c];
        OCRL[c] = context.Register(base);
        if (!OCRL[c].Present()) {
            OCRL[c] = context.Register(base + "L");
            OCRH[c] = context.Register(base + "H");
        }
    }
    ICRL = context.Register("ICR" + n + "L");
    ICRH = context.Register("ICR" + n + "H");
}

void TCustomTimer::FindBits(const TResolveContext& context) {
    const std::string& n = NumberText;
    for (std::size_t k = 0; k < CS.size(); ++k) CS[k] = context.Bit("CS" + n + std::to_string(k));
    CTC = context.Bit("CTC" + n);
    ICES = context.Bit("ICES" + n);
    ICNC = context.Bit("ICNC" + n);

    static constexpr std::array<char, 3> kChannels = {'A', 'B', 'C'};
    const auto channelBits = [&](const std::string& base, std::array<int32_t, 3>& field) {
        field[0] = context.Bit(base + n);
        for (std::size_t c = 0; c < kChannels.size(); ++c)
            if (!(c == 0 && field[0] >= 0)) field[c] = context.Bit(base + n + kChannels[c]);
    };
    channelBits("FOC", FOC);
    channelBits("OCIE", OCIE);
    channelBits("OCF", OCF);
    COM[0] = {context.Bit("COM" + n + "0"), context.Bit("COM" + n + "1")};
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        if (c == 0 && COM[0][0] >= 0) continue;
        const std::string base = "COM" + n + kChannels[c];
        COM[c] = {context.Bit(base + "0"), context.Bit(base + "1")};
    }
    TOIE = context.Bit("TOIE" + n);
    TICIE = context.Bit("TICIE" + n);
    TOV = context.Bit("TOV" + n);
    ICF = context.Bit("ICF" + n);
    AS = context.Bit("AS" + n);
    TCNUB = context.Bit("TCN" + n + "UB");
    OCRUB = context.Bit("OCR" + n + "UB");
    TCRUB = context.Bit("TCR" + n + "UB");

    for (std::size_t k = 0; k < WGM.size(); ++k) WGM[k] = context.Bit("WGM" + n + std::to_string(k));
    const int32_t pwm = context.Bit("PWM" + n);
    const int32_t pwm0 = context.Bit("PWM" + n + "0");
    const int32_t pwm1 = context.Bit("PWM" + n + "1");
    if (pwm >= 0 || pwm0 >= 0 || pwm1 >= 0) {
        ModeBitsArePWM = 1;
        WGM = {pwm0 >= 0 ? pwm0 : pwm, pwm1, -1, -1};
    }
}

void TCustomTimer::FindPins(const TCustomPins& pins) {
    const std::string& n = NumberText;
    TPin = pins.FindInput("T" + n);
    ICPin = pins.FindInput("IC" + n);
    if (ICPin < 0) ICPin = pins.FindInput("ICP" + n);
    OCPins[0] = pins.FindOutput("OC" + n);
    if (OCPins[0] < 0) OCPins[0] = pins.FindOutput("OC" + n + "A");
    OCPins[1] = pins.FindOutput("OC" + n + "B");
    OCPins[2] = pins.FindOutput("OC" + n + "C");
}

void TCustomTimer::BuildModes(const TResolveContext& context, TTimerModeFamily family) {
    ModeBits.clear();
    std::size_t present = 0;
    while (present < WGM.size() && WGM[present] >= 0) ModeBits.push_back(WGM[present++]);
    for (std::size_t k = present; k < WGM.size(); ++k)
        if (WGM[k] >= 0)
            throw ELineMessage::WithText("WGM" + std::to_string(k) + LanguageText(" without low WGM in ", " без младших WGM в ") +
                                         Name);
    if (family == TTimerModeFamily::Mega163 && CTC >= 0) ModeBits.push_back(CTC);
    ModeCount = 1 << ModeBits.size();

    const std::size_t bits = ModeBits.size();
    const bool wide = Width == 2;
    const bool mega = family == TTimerModeFamily::Mega163 || family == TTimerModeFamily::Mega128;
    const bool misfit = (wide && (bits == 0 || bits == 1 || (bits == 2 && mega))) ||
                        (!wide && ((bits == 2 && !mega) || bits == 3 || bits == 4));
    if (misfit)
        context.Warn("Internal error: " + std::to_string(bits) + " WGM bit for " + (wide ? "16" : "8") +
                     " bit Timer for " + Name);

    Modes.clear();
    if (const TModeRows* rows = ModeRows(family, bits))
        for (const TModeRow& row : *rows) Modes.push_back(MakeMode(row));
    else
        context.Warn("Unknown count of WGM bits for " + Name);

    namespace C = COMBehaviourCode;
    const uint8_t x = family == TTimerModeFamily::Mega128 ? C::ToggleA : C::Disconnected;
    const std::array<uint8_t, 4> direct = {C::Disconnected, C::Toggle, C::Clear, C::Set};
    const std::array<uint8_t, 4> dual = {C::Disconnected, x, C::ClearUpSetDown, C::SetUpClearDown};
    COMTable = {direct, dual, dual, {C::Disconnected, x, C::ClearSetTop, C::SetClearTop}, direct};

    ModeCaption = ModeBitsArePWM ? "Pulse With Modulation Mode:" : "Waveform Generation Mode:";
    ModeBitName = ModeBitsArePWM ? "PWM" : "WGM";
    COMCaption = "Compare Output Mode " + ModeBitName + " :";
}

// The datasheets toggle on compare in a PWM mode only on channel A and only where OCRA is
// TOP: WGM 9, 11 and 15.
uint8_t TCustomTimer::COMBehaviour(int32_t mode, int32_t value, int32_t channel) const {
    if (mode < 0 || mode >= static_cast<int32_t>(Modes.size()) || value < 0 || value > 3) return 0;
    const int32_t kind = Modes[mode].Kind;
    if (kind < 0 || kind >= static_cast<int32_t>(COMTable.size())) return 0;
    const uint8_t code = COMTable[kind][value];
    const bool toggles = channel == 0 && (mode == 9 || mode == 11 || mode == 15);
    if (code == COMBehaviourCode::ToggleA && !toggles) return COMBehaviourCode::Disconnected;
    return code;
}

std::string TCustomTimer::PeriodText(const TCustomCPU& cpu, int32_t clockSelect) const {
    if (clockSelect < 0 || clockSelect >= static_cast<int32_t>(ClockSelects.size())) return {};
    const TClockSelectEntry& entry = ClockSelects[clockSelect];
    std::string text(entry.Text);
    if ((entry.Source != 'P' && entry.Source != 'C') || cpu.ClockFrequency <= 0 || entry.Factor <= 0) return text;
    int64_t period = 1000000000 / int64_t{cpu.ClockFrequency};
    period = entry.Operation == '*' ? period / entry.Factor : period * entry.Factor;
    const int64_t overflow = period * (Width == 2 ? 65536 : 256);
    return text + " ( Perios is: " + std::to_string(period) +
           " ns;  Overflow period is: " + Arithmetic::FixedPointText(static_cast<uint64_t>(overflow)) + " mcs )";
}

TValueList TCustomTimer::ClockSelectList(const TCustomCPU& cpu) const {
    TValueList list;
    for (int32_t i = 0; i < static_cast<int32_t>(ClockSelects.size()); ++i) {
        list.Texts.emplace_back(ClockSelects[i].Text);
        list.Hints.push_back(PeriodText(cpu, i));
    }
    return list;
}

TValueList TCustomTimer::WaveformModeList() const {
    TValueList list;
    list.Name = ModeCaption;
    for (const TWaveformMode& mode : Modes) {
        list.Texts.push_back(mode.Name);
        list.Hints.push_back(mode.Hint);
    }
    return list;
}

TValueList TCustomTimer::COMList(int32_t mode, int32_t channel) const {
    TValueList list;
    list.Name = COMCaption;
    for (int32_t value = 0; value < 4; ++value)
        list.Texts.emplace_back(COMBehaviourText(COMBehaviour(mode, value, channel)));
    return list;
}

// --- all timers ---------------------------------------------------------------------

TCustomTimers::TCustomTimers() {
    for (int32_t i = 0; i < kMaxTimers; ++i) Timers.emplace_back(i);
}

void TCustomTimers::Generate(TGeneratorChipFile& generator) {
    const std::string section(kSectionName);
    generator.ReadNonEmptyLine();
    ExpectLine(generator, section + ":");
    generator.ReadLine();
    generator.AppendString(section);

    const std::string ctc = generator.ReadKeyString("CTC Process:");
    if (ctc == "C000") generator.AppendInteger(0);
    else if (ctc == "CCCC") generator.AppendInteger(1);
    else TGeneratorChipFile::Fail("Unknuwn CTC Process: \"" + ctc + "\" for " + section);

    ExpectLine(generator, std::string(kPrescalerSectionName) + ":");
    generator.ReadLine();
    generator.AppendString(kPrescalerSectionName);
    const std::size_t count = generator.AppendCount();
    for (std::string line = generator.ReadLine(); line != "..."; line = generator.ReadLine()) {
        if (!IsPrescalerText(line) || generator.CountAt(count) >= kMaxPrescalers)
            TGeneratorChipFile::Fail("Error in TCPrescalers");
        generator.AppendString(line);
        generator.IncrementCount(count);
    }

    const std::string modes = generator.ReadKeyString("Modes:");
    static constexpr std::array<std::string_view, 3> kFamilies = {"Classic", "Mega163", "Mega128"};
    int32_t family = 0;
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (modes == kFamilies[i]) family = static_cast<int32_t>(i) + 1;
    if (family == 0) TGeneratorChipFile::Fail("Unknuwn modes: \"" + modes + "\" for " + section);
    generator.AppendInteger(family);

    const int32_t timers = generator.ReadKeyDecInteger("Count:");
    if (timers < 0 || timers > kMaxTimers)
        TGeneratorChipFile::Fail("Bad count of Timer/Counters: " + std::to_string(timers));
    static constexpr std::array<std::string_view, 3> kClocks = {"Classic", "AS", "Tiny15"};
    for (int32_t i = 0; i < timers; ++i) {
        const std::string name = "Timer/Counter" + std::to_string(i);
        const std::string line = generator.ReadNonEmptyLine();
        if (line != name + ":") TGeneratorChipFile::Fail("\"" + name + ":\" expected");
        generator.ReadLine();
        generator.AppendString(name);
        const std::string clock = generator.ReadKeyString("Clock:");
        int32_t kind = 0;
        for (std::size_t k = 0; k < kClocks.size(); ++k)
            if (clock == kClocks[k]) kind = static_cast<int32_t>(k) + 1;
        if (kind == 0) TGeneratorChipFile::Fail("Unknuwn CS type: \"" + clock + "\" for " + name);
        generator.AppendInteger(kind);
    }
}

void TCustomTimers::Load(TChipReader& reader) {
    reader.CheckSection(kSectionName);
    CTCProcess = reader.ReadInRange(0, 1);
    reader.CheckSection(kPrescalerSectionName);
    const int32_t count = reader.ReadCount(kMaxPrescalers, 2);
    Prescalers.assign(count, TCustomTCPrescaler());
    for (TCustomTCPrescaler& prescaler : Prescalers) {
        prescaler.Text = reader.ReadString();
        if (!IsPrescalerText(prescaler.Text)) TChipReader::Damaged();
    }
    ModeFamily = static_cast<TTimerModeFamily>(reader.ReadInRange(1, 3));
    Count = reader.ReadInRange(0, kMaxTimers);
    for (TCustomTimer& timer : Timers) timer.ClockKind = TTimerClockKind::None;
    for (int32_t i = 0; i < Count; ++i) {
        reader.CheckSection(Timers[i].Name);
        Timers[i].ClockKind = static_cast<TTimerClockKind>(reader.ReadInRange(1, 3));
    }
}

void TCustomTimers::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    TIMSK = context.Register("TIMSK");
    ETIMSK = context.Register("ETIMSK");
    for (TCustomTCPrescaler& prescaler : Prescalers) prescaler.Resolve(context, pins);
    for (int32_t i = 0; i < kMaxTimers; ++i) {
        if (i < Count) Timers[i].Resolve(context, pins, ModeFamily);
        else Timers[i].Clear();
    }
}

std::vector<int32_t> TCustomTimers::LatchedRegisters() const {
    std::vector<int32_t> lows;
    for (int32_t i = 0; i < Count && i < kMaxTimers; ++i) {
        const TCustomTimer& t = Timers[static_cast<std::size_t>(i)];
        if (t.Width != 2) continue;
        const auto pair = [&](const TIORegisterRef& low, const TIORegisterRef& high) {
            if (low.Present() && high.Present()) lows.push_back(low.Address);
        };
        pair(t.TCNTL, t.TCNTH);
        for (std::size_t c = 0; c < t.OCRL.size(); ++c) pair(t.OCRL[c], t.OCRH[c]);
        pair(t.ICRL, t.ICRH);
    }
    return lows;
}

} // namespace zk
