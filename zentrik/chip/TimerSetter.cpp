#include "TimerSetter.h"

#include "Chip.h"

namespace zk {

namespace {

constexpr int kCOMChoices = 4;
constexpr std::array<const char*, 3> kChannels = {"A", "B", "C"};

// The compare output pins as the page and the summary name them.
std::array<std::string, 3> PinNames(const TCustomTimer& t) { return {"OC" + t.ChannelAName, "OCB", "OCC"}; }

} // namespace

// ---------------------------------------------------------------- one timer

TTimerSetter::TTimerSetter(const TChip& chip, int index)
    : TCustomSetter(chip, index == 3 ? SetterPage::Timer3 : SetterPage::Timer0 + index, 42), index_(index) {}

const TCustomTimer& TTimerSetter::Timer() const {
    return chip_.Components.Timers.Timers[static_cast<std::size_t>(index_)];
}

bool TTimerSetter::Present() const { return Timer().Present != 0; }

void TTimerSetter::Validate(TSetterRecord& record) const {
    const TCustomTimer& timer = Timer();
    record.LimitChoice(TimerByte::CS, static_cast<int>(timer.ClockSelects.size()));
    record.LimitChoice(TimerByte::COMA, kCOMChoices);
    record.LimitChoice(TimerByte::COMB, kCOMChoices);
    record.LimitChoice(TimerByte::COMC, kCOMChoices);
    record.LimitChoice(TimerByte::Mode, timer.ModeCount);
}

int TTimerSetter::Slot(int32_t bit) const {
    for (int slot = 0; slot < 3; ++slot)
        if (InRegister(bit, Timer().TCCR[static_cast<std::size_t>(slot)])) return slot;
    return -1;
}

bool TTimerSetter::Shown(const TSetterRecord& record, int32_t bit) const {
    const int slot = Slot(bit);
    return slot >= 0 && record.IsSet(TimerByte::WriteA + slot);
}

std::string TTimerSetter::TCCRName(int slot) const {
    return "TCCR" + Timer().NumberText + (slot == 0 ? Timer().TCCRASuffix : kChannels[static_cast<std::size_t>(slot)]);
}

std::string TTimerSetter::ForceACaption() const { return "Force Output Compare" + Timer().CompareASuffix; }

int32_t TTimerSetter::PinDDR(int channel) const {
    const TCustomComponents& c = chip_.Components;
    return c.Ports.DDRBitOfPin(c.Pins, Timer().OCPins[static_cast<std::size_t>(channel)]);
}

void TTimerSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    const TCustomTimer& t = Timer();
    std::array<uint32_t, 3> value{};
    const auto add = [&](int32_t bit, uint32_t bits) {
        const int slot = Slot(bit);
        if (slot >= 0) value[static_cast<std::size_t>(slot)] |= bits;
    };
    add(t.CS[0], Mask(t.CS[0]) * record[TimerByte::CS]);
    add(t.COM[0][0], Mask(t.COM[0][0]) * record[TimerByte::COMA]);
    add(t.COM[1][0], Mask(t.COM[1][0]) * record[TimerByte::COMB]);
    add(t.COM[2][0], Mask(t.COM[2][0]) * record[TimerByte::COMC]);
    for (std::size_t i = 0; i < t.ModeBits.size(); ++i)
        if (record[TimerByte::Mode] >> i & 1) add(t.ModeBits[i], Mask(t.ModeBits[i]));
    const std::array<int32_t, 6> options = {t.CTC, t.ICNC, t.ICES, t.FOC[0], t.FOC[1], t.FOC[2]};
    for (std::size_t i = 0; i < options.size(); ++i)
        if (record[TimerByte::CTC + static_cast<int>(i)] & 1) add(options[i], Mask(options[i]));

    for (int slot = 0; slot < 3; ++slot)
        if ((slot == 0 || t.TCCR[static_cast<std::size_t>(slot)].Present()) && record.IsSet(TimerByte::WriteA + slot))
            lines.Write(TCCRName(slot), value[static_cast<std::size_t>(slot)] & 0xFF);
    for (int c = 0; c < 3; ++c)
        if (Has(PinDDR(c)) && record.IsSet(TimerByte::PinA + c)) lines.SetBit(BitName(PinDDR(c)));
}

std::string TTimerSetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    const TCustomTimer& t = Timer();
    std::string text;
    if (Shown(record, t.CS[0]) && record[TimerByte::CS] < t.ClockSelects.size())
        text = "CS : " + std::string(t.ClockSelects[record[TimerByte::CS]].Text);
    const int mode = record[TimerByte::Mode] < t.Modes.size() ? record[TimerByte::Mode] : 0;
    if (!t.ModeBits.empty() && Shown(record, t.ModeBits[0]) && !t.Modes.empty())
        text += "\r\nMode : " + t.Modes[static_cast<std::size_t>(mode)].Name;
    const std::array<std::string, 3> comNames = {"COM" + t.ChannelAName, "COMB", "COMC"};
    const std::array<int, 3> comBytes = {TimerByte::COMA, TimerByte::COMB, TimerByte::COMC};
    for (std::size_t c = 0; c < 3; ++c)
        if (Shown(record, t.COM[c][0]))
            text += "\r\n" + comNames[c] + " : " +
                    std::string(COMBehaviourText(t.COMBehaviour(mode, record[comBytes[c]], static_cast<int32_t>(c))));
    const std::array<int32_t, 6> options = {t.CTC, t.ICNC, t.ICES, t.FOC[0], t.FOC[1], t.FOC[2]};
    const std::array<std::string, 6> captions = {"Clear on Compare Match", "Input Caprure Noise Cleaner", "",
                                                 ForceACaption(), "Force Output Compare B",
                                                 "Force Output Compare C"};
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!Shown(record, options[i])) continue;
        const bool set = record.IsSet(TimerByte::CTC + static_cast<int>(i));
        if (options[i] == t.ICES)
            text += set ? "\r\nInput Capture on rising edge" : "\r\nInput Capture on falling edge";
        else if (set)
            text += "\r\n" + captions[i];
    }
    const std::array<std::string, 3> pins = PinNames(t);
    for (int c = 0; c < 3; ++c)
        if (Has(PinDDR(c)) && record.IsSet(TimerByte::PinA + c))
            text += "\r\nConnect " + pins[static_cast<std::size_t>(c)] + " to pinout";
    return text.empty() ? "*** Empty ***" : text;
}

std::vector<TSetterControl> TTimerSetter::Controls(const TSetterRecord& buffer) const {
    const TCustomTimer& t = Timer();
    const TCustomCPU& cpu = chip_.Components.CPU;
    // A field is enabled while the register that holds its bit is written.
    const auto enabled = [&](int32_t bit) { return Shown(buffer, bit); };
    const auto field = [&](const std::string& name, int k, const std::string& caption, int32_t bit) {
        return Box(name, k, caption, Has(bit), enabled(bit));
    };
    const int mode = buffer[TimerByte::Mode];
    std::vector<TSetterControl> controls;
    TSetterControl cs = field("CSLabel", TimerByte::CS, "Clock Select : ", t.CS[0]);
    cs.Hint = "CS";
    const TValueList clocks = t.ClockSelectList(cpu);
    cs.Texts = clocks.Texts;
    cs.Comments = clocks.Hints;
    controls.push_back(cs);
    controls.push_back(Box("TimerCPUOptionsLabel", 0, cpu.ClockText(), true, enabled(t.CS[0])));
    TSetterControl wgm = field("WGMLabel", TimerByte::Mode, t.ModeCaption, t.ModeBits.empty() ? -1 : t.ModeBits[0]);
    const TValueList modes = t.WaveformModeList();
    wgm.Texts = modes.Texts;
    wgm.Comments = modes.Hints;
    controls.push_back(wgm);
    const std::array<std::string, 3> comNames = {"COMA_Label", "COMB_Label", "COMC_Label"};
    const std::array<int, 3> comBytes = {TimerByte::COMA, TimerByte::COMB, TimerByte::COMC};
    for (std::size_t c = 0; c < 3; ++c) {
        const std::array<std::string, 3> captions = {t.COMCaption, "Compare Output Mode B :",
                                                     "Comapre Output Mode C :"};
        TSetterControl com = field(comNames[c], comBytes[c], captions[c], t.COM[c][0]);
        com.Hint = c == 0 ? "COM" + t.ChannelAName : std::string("COM") + kChannels[c];
        com.Texts = t.COMList(mode, static_cast<int32_t>(c)).Texts;
        controls.push_back(com);
    }
    controls.push_back(field("CTCCheckBox", TimerByte::CTC, "Clear on Compare Match", t.CTC));
    controls.push_back(field("ICNCCheckBox", TimerByte::ICNC, "Input Caprure Noise Cleaner", t.ICNC));
    TSetterControl ices = field("ICESLabel", TimerByte::ICES, "", t.ICES);
    ices.Hint = "ICES";
    ices.Texts = {"Input Capture on falling edge", "Input Capture on rising edge"};
    controls.push_back(ices);
    TSetterControl foca = field("FOCACheckBox", TimerByte::FOCA, ForceACaption(), t.FOC[0]);
    foca.Hint = "FOC" + t.FOCAHintSuffix;
    controls.push_back(foca);
    controls.push_back(field("FOCBCheckBox", TimerByte::FOCA + 1, "Force Output Compare B", t.FOC[1]));
    controls.push_back(field("FOCCCheckBox", TimerByte::FOCA + 2, "Force Output Compare C", t.FOC[2]));
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const std::string name = std::string("TCCR") + kChannels[slot];
        controls.push_back(Box(name + "CheckBox", TimerByte::WriteA + static_cast<int>(slot),
                               slot == 0 ? "TCCR" + t.TCCRASuffix : name, t.TCCR[slot].Present()));
    }
    bool anyPin = false;
    for (int c = 0; c < 3; ++c) {
        TSetterControl pin = Box(std::string("OC") + kChannels[static_cast<std::size_t>(c)] + "_CheckBox",
                                 TimerByte::PinA + c, PinNames(t)[static_cast<std::size_t>(c)], Has(PinDDR(c)));
        pin.Hint = BitName(PinDDR(c));
        anyPin = anyPin || pin.Visible;
        controls.push_back(pin);
    }
    controls.push_back(Box("OC_Label", 0, "Connect to pinout:", anyPin));
    return controls;
}

void TTimerSetter::SetByte(TSetterRecord& buffer, int k, uint8_t value) const {
    buffer.Set(k, value);
    if (Timer().TCCRABTogether && (k == TimerByte::WriteA || k == TimerByte::WriteB))
        buffer.Set(k == TimerByte::WriteA ? TimerByte::WriteB : TimerByte::WriteA, value);
}

void TTimerSetter::PageChanged(TSetterRecord& buffer, const TSetterRecord& object) const {
    buffer = Load(object);
    for (int slot = 0; slot < 3; ++slot) buffer.Set(TimerByte::WriteA + slot, 1);
}

// ---------------------------------------------------------------- TIMSK

bool TTIMSKSetter::Present() const { return chip_.Components.Timers.TIMSK.Present(); }

std::vector<TSetterBit> TTIMSKSetter::Enables(int timer) const {
    const TCustomTimer& t = chip_.Components.Timers.Timers[static_cast<std::size_t>(timer)];
    const int first = 1 + 4 * timer;
    return {{t.TOIE, first}, {t.OCIE[0], first + 1}, {t.OCIE[1], first + 2}, {t.OCIE[2], 17 + timer},
            {t.TICIE, first + 3}};
}

bool TTIMSKSetter::WritesTIMSK(const TSetterRecord& record) const {
    return record.Length() == 12 || (Present() && record.IsSet(21));
}

bool TTIMSKSetter::WritesETIMSK(const TSetterRecord& record) const {
    return record.Length() != 12 && chip_.Components.Timers.ETIMSK.Present() && record.IsSet(22);
}

bool TTIMSKSetter::Written(const TSetterRecord& record, int32_t bit) const {
    const TCustomTimers& timers = chip_.Components.Timers;
    return (WritesTIMSK(record) && InRegister(bit, timers.TIMSK)) ||
           (WritesETIMSK(record) && InRegister(bit, timers.ETIMSK));
}

void TTIMSKSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    const TCustomTimers& timers = chip_.Components.Timers;
    uint32_t timsk = 0, etimsk = 0;
    for (int timer = 0; timer < TCustomTimers::kMaxTimers; ++timer)
        for (const TSetterBit& e : Enables(timer)) {
            if (!record.IsSet(e.Byte)) continue;
            if (InRegister(e.Bit, timers.TIMSK)) timsk |= Mask(e.Bit);
            if (InRegister(e.Bit, timers.ETIMSK)) etimsk |= Mask(e.Bit);
        }
    if (WritesTIMSK(record)) lines.Write("TIMSK", timsk);
    if (WritesETIMSK(record)) lines.Write("ETIMSK", etimsk);
}

std::string TTIMSKSetter::GetSummary(TSetterRecord& record) const {
    std::string text;
    for (int timer = 0; timer < TCustomTimers::kMaxTimers; ++timer) {
        const std::vector<TSetterBit> enables = Enables(timer);
        const TCustomTimer& t = chip_.Components.Timers.Timers[static_cast<std::size_t>(timer)];
        const std::array<std::string, 5> names = {"Overflow", "Compare match" + t.CompareASuffix, "Compare match B",
                                                  "Compare match C", timer < 2 ? "Input Capture" : "InputCapture"};
        std::string part;
        for (std::size_t i = 0; i < enables.size(); ++i)
            if (Written(record, enables[i].Bit) && record.IsSet(enables[i].Byte)) part += "\r\n   " + names[i];
        if (part.empty()) continue;
        if (!text.empty()) text += "\r\n";
        text += "Timer " + std::to_string(timer) + ":" + part;
    }
    return text.empty() ? "*** Empty ***" : text;
}

TSetterRecord TTIMSKSetter::Load(const TSetterRecord& object) const {
    TSetterRecord buffer = TCustomSetter::Load(object);
    if (object.Length() == 12 || !chip_.Components.Timers.ETIMSK.Present()) buffer.Set(21, 1);
    return buffer;
}

std::vector<TSetterControl> TTIMSKSetter::Controls(const TSetterRecord& buffer) const {
    const TCustomTimers& timers = chip_.Components.Timers;
    const bool etimsk = timers.ETIMSK.Present();
    std::vector<TSetterControl> controls;
    controls.push_back(Box("TIMSKCheckBox", 21, "TIMSK", Present() && etimsk));
    controls.push_back(Box("ETIMSKCheckBox", 22, "ETIMSK", etimsk));
    const std::array<const char*, 5> names = {"TOIE", "OCIE%A", "OCIE%B", "OCIE%C", "TICIE"};
    for (int timer = 0; timer < TCustomTimers::kMaxTimers; ++timer) {
        const TCustomTimer& t = timers.Timers[static_cast<std::size_t>(timer)];
        const std::string n = std::to_string(timer);
        controls.push_back(Box("TIM" + n + "GroupBox", 0, "Timer " + n, t.Present != 0));
        const std::array<std::string, 5> captions = {"Overflow", "Output Compare" + t.CompareASuffix + " Match",
                                                     "Output Compare B Match", "Output Compare C Match",
                                                     "Input Capture"};
        const std::vector<TSetterBit> enables = Enables(timer);
        for (std::size_t i = 0; i < enables.size(); ++i) {
            std::string name = names[i];
            const auto at = name.find('%');
            name = at == std::string::npos ? name + n : name.replace(at, 1, n);
            controls.push_back(Box(name + "CheckBox", enables[i].Byte, captions[i], Has(enables[i].Bit),
                                   Written(buffer, enables[i].Bit)));
        }
    }
    return controls;
}

void TTIMSKSetter::PageChanged(TSetterRecord& buffer, const TSetterRecord&) const {
    buffer.Set(21, 1);
    buffer.Set(22, 1);
}

} // namespace zk
