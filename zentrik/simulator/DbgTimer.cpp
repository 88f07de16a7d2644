#include "DbgTimer.h"

#include <algorithm>

#include "DbgCPU.h"

namespace zk {

namespace {

bool Fires(const TDbgTCPrescaler* prescaler, int32_t tap) {
    return prescaler && tap >= 0 && tap < 16 && ((prescaler->TickMask >> tap) & 1);
}

// The counter's range in the modes whose TOP is fixed, -1 in the others.
int32_t TopMask(int32_t kind) {
    switch (kind) {
    case 1:
    case 3: return 0xFF;
    case 2: return 0xFFFF;
    case 4: return 0x1FF;
    case 5: return 0x3FF;
    default: return -1;
    }
}

int32_t TopValue(int32_t kind, int32_t ocra, int32_t icr) {
    return kind == 6 ? ocra : kind == 7 ? icr : TopMask(kind);
}

bool SingleSlope(int32_t kind) { return kind == 0 || kind == 3 || kind == 4; }

} // namespace

// ---- prescalers --------------------------------------------------------------------

void TDbgTCPrescaler::Reset() {
    Counter = Previous = TickMask = 0;
    LastClockPin = 0;
}

void TDbgTCPrescalers::Bind(std::vector<std::string>&) {
    Prescalers.clear();
    for (const TCustomTCPrescaler& descriptor : chip_.Components.Timers.Prescalers) {
        Prescalers.push_back({&descriptor, chip_.Model.IOBitRef(descriptor.AS), chip_.Model.IOBitRef(descriptor.PSR)});
        pins_.Watch(descriptor.Pin);
    }
}

void TDbgTCPrescalers::ResetState() {
    for (TDbgTCPrescaler& prescaler : Prescalers) prescaler.Reset();
}

TDbgTCPrescaler* TDbgTCPrescalers::FindByName(char letter, std::vector<std::string>& messages) {
    for (TDbgTCPrescaler& prescaler : Prescalers)
        if (prescaler.Descriptor->Text.find(letter) != std::string::npos) return &prescaler;
    messages.push_back(std::string("Can not find TCPrescaler for Timer") + letter);
    return nullptr;
}

// The level the clock pin's drivers hold now, asked without evaluating the pin: the hub's
// own evaluation tells the ports that it moved.
uint8_t TDbgTCPrescalers::ClockPinLevel(const TDbgTCPrescaler& prescaler) const {
    return pins_.PresentPin(prescaler.Descriptor->Pin).Level;
}

bool TDbgTCPrescalers::Tick() {
    TWComponents& model = chip_.Model;
    for (TDbgTCPrescaler& p : Prescalers) {
        const bool async = model.GetIOBit(p.Descriptor->AS);
        const uint8_t level = ClockPinLevel(p);
        if (!async || (level && !p.LastClockPin)) {
            if (model.GetIOBit(p.Descriptor->PSR)) p.Counter = 0;
            else ++p.Counter;
            model.SetIOBit(p.Descriptor->PSR, false);
        }
        p.LastClockPin = level;
        p.TickMask = static_cast<uint16_t>(((p.Previous & ~p.Counter) << 1) | 1);
        p.Previous = p.Counter;
    }
    return false;
}

bool TDbgTCPrescalers::Steady(const TDbgTCPrescaler& p) const {
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    return !p.AS.Get(data) && !p.PSR.Get(data);
}

uint64_t TDbgTCPrescalers::NextEvent() const {
    for (const TDbgTCPrescaler& p : Prescalers)
        if (!Steady(p)) return Time + 1;
    return kNoEvent;
}

void TDbgTCPrescalers::Skip(uint64_t cycles) {
    for (TDbgTCPrescaler& p : Prescalers) {
        p.Counter = static_cast<uint16_t>(p.Counter + cycles);
        const auto before = static_cast<uint16_t>(p.Counter - 1);
        p.TickMask = static_cast<uint16_t>(((before & ~p.Counter) << 1) | 1);
        p.Previous = p.Counter;
        // The hub's level stands while no driver has said it changed.
        p.LastClockPin = pins_.Settled() ? pins_.PinLevel(p.Descriptor->Pin) : ClockPinLevel(p);
    }
}

// ---- one timer ---------------------------------------------------------------------

TDbgTimer::TDbgTimer(TChip& chip, TDbgPins& pins, TDbgTCPrescalers& prescalers, int32_t index)
    : chip_(chip), pins_(pins), prescalers_(prescalers), index_(index), hooks_(chip.Model.SRAM, this) {}

uint8_t TDbgTimer::Byte(const TIORegisterRef& reg) const {
    return reg.Present() ? chip_.Model.SRAM.Values[reg.Address] : 0;
}

int32_t TDbgTimer::Pair(const TIORegisterRef& low, const TIORegisterRef& high) const {
    return Byte(low) | (Byte(high) << 8);
}

void TDbgTimer::WritePair(const TIORegisterRef& low, const TIORegisterRef& high, int32_t value) {
    auto& values = chip_.Model.SRAM.Values;
    if (low.Present()) values[low.Address] = static_cast<uint8_t>(value);
    if (high.Present()) values[high.Address] = static_cast<uint8_t>(value >> 8);
}

void TDbgTimer::Bind(std::vector<std::string>& messages) {
    hooks_.Clear();
    const TCustomTimer& d = Descriptor();
    Active = index_ < chip_.Components.Timers.Count && d.TCNTL.Present();
    prescaler_ = nullptr;
    for (size_t c = 0; c < foc_.size(); ++c) {
        foc_[c] = chip_.Model.IOBitRef(d.FOC[c]);
        ocf_[c] = chip_.Model.IOBitRef(d.OCF[c]);
        ocie_[c] = chip_.Model.IOBitRef(d.OCIE[c]);
    }
    ctc_ = chip_.Model.IOBitRef(d.CTC);
    cs_ = chip_.Model.IOBitRef(d.CS[0]);
    if (index_ >= chip_.Components.Timers.Count) return;
    prescaler_ = prescalers_.FindByName(d.NumberText[0], messages);
    pins_.Watch(d.TPin);
    pins_.Watch(d.ICPin);
    const TCustomComponents& components = chip_.Components;
    for (size_t c = 0; c < Channels.size(); ++c) {
        TCompareChannel& channel = Channels[c];
        channel.OCPin = d.OCPins[c];
        channel.OCDDRBit = components.Ports.DDRBitOfPin(components.Pins, channel.OCPin);
        channel.OCLevel = 0;
        if (channel.OCPin >= 0) pins_.SetPeripheralDriver(channel.OCPin, this);
    }
    if (Active && d.Width == 2) InstallTEMPHooks();
    else if (Active) hooks_.Write(d.TCNTL.Address, MakeWriteAction<&TDbgTimer::WriteTCNT>(this));
}

void TDbgTimer::ResetState() {
    TPrevious = 0;
    CountingDown = false;
    Counted = false;
    ICPSamples = 0;
    TEMP = 0;
    skipCount_ = false;
    compareBlocked_ = false;
    for (TCompareChannel& channel : Channels) channel.Compare = channel.Buffer = 0;
    Sync();
}

// A stopped timer's compare registers may have been written directly (TDbgTimers marks
// them): they go where the mode they were written in sends them before a new mode counts.
void TDbgTimer::Sync() {
    if (!Active) return;
    if (resting_)
        for (size_t c = 0; c < Channels.size(); ++c) TakeCompare(c, Mode());
    ReadRegisters();
    resting_ = Resting();
}

bool TDbgTimer::TakeWrite(int32_t address) {
    if (!Active) return false;
    const TCustomTimer& d = Descriptor();
    const auto at = [address](const TIORegisterRef& low, const TIORegisterRef& high) {
        return (low.Present() && low.Address == address) || (high.Present() && high.Address == address);
    };
    const TWaveformMode* mode = Mode();
    if (at(d.TCNTL, d.TCNTH)) {
        TCNT = Pair(d.TCNTL, d.TCNTH);
        return true;
    }
    if (at(d.ICRL, d.ICRH)) {
        ICR = Pair(d.ICRL, d.ICRH);
    } else {
        size_t c = 0;
        while (c < Channels.size() && !at(d.OCRL[c], d.OCRH[c])) ++c;
        if (c == Channels.size()) return false;
        TakeCompare(c, mode);
    }
    TOP = TopValue(mode ? mode->Top : 0, Channels[0].Compare, ICR);
    return true;
}

const TClockSelectEntry* TDbgTimer::ClockSource() const {
    const auto& table = Descriptor().ClockSelects;
    return CS >= 0 && CS < static_cast<int32_t>(table.size()) ? &table[CS] : nullptr;
}

const TWaveformMode* TDbgTimer::ModeOf(int32_t wgm) const {
    const auto& modes = Descriptor().Modes;
    return wgm >= 0 && wgm < static_cast<int32_t>(modes.size()) ? &modes[wgm] : nullptr;
}

const TWaveformMode* TDbgTimer::Mode() const { return ModeOf(WGM); }

void TDbgTimer::ReadRegisters() {
    const TCustomTimer& d = Descriptor();
    const TWComponents& model = chip_.Model;
    CS = std::max(model.ReadBitField(d.CS[0], d.CSCount), 0);
    WGM = static_cast<int32_t>(model.ReadBitGroup(d.ModeBits));
    const TWaveformMode* mode = Mode();
    for (size_t c = 0; c < Channels.size(); ++c) {
        TCompareChannel& channel = Channels[c];
        channel.COM = static_cast<int32_t>(model.ReadBitGroup(d.COM[c]));
        comCodes_[c] = d.COMBehaviour(WGM, channel.COM, static_cast<int32_t>(c)) & 0x7F;
        TakeCompare(c, mode);
    }
    TCNT = Pair(d.TCNTL, d.TCNTH);
    ICR = Pair(d.ICRL, d.ICRH);
    if (d.TPin >= 0) TLevel = pins_.PinLevel(d.TPin);
    TOP = TopValue(mode ? mode->Top : 0, Channels[0].Compare, ICR);
}

void TDbgTimer::TakeCompare(size_t channel, const TWaveformMode* mode) {
    const TCustomTimer& d = Descriptor();
    TCompareChannel& c = Channels[channel];
    (mode && mode->Update == 1 ? c.Compare : c.Buffer) = Pair(d.OCRL[channel], d.OCRH[channel]);
}

uint8_t TDbgTimer::COMCode(int32_t channel) const { return comCodes_[channel]; }

// At TOP the count turns down and at BOTTOM up before it moves on: a compare value at
// either end holds the output at one level, as the chip's does.
bool TDbgTimer::HeadingDown() const { return TCNT >= TOP || (TCNT > 0 && CountingDown); }

void TDbgTimer::CompareAction(int32_t c) {
    TCompareChannel& channel = Channels[c];
    const uint8_t before = channel.OCLevel;
    namespace B = COMBehaviourCode;
    switch (COMCode(c)) {
    case B::Toggle:
    case B::ToggleA: channel.OCLevel ^= 1; break;
    case B::Clear:
    case B::ClearSetTop: channel.OCLevel = 0; break;
    case B::Set:
    case B::SetClearTop: channel.OCLevel = 1; break;
    case B::ClearUpSetDown:
    case B::SetUpClearDown: SetByDirection(c, HeadingDown()); return;
    default: break;
    }
    if (channel.OCLevel != before) pins_.MarkPinChanged(channel.OCPin);
}

void TDbgTimer::SetByDirection(int32_t c, bool down) {
    TCompareChannel& channel = Channels[c];
    const uint8_t before = channel.OCLevel;
    if (COMCode(c) == COMBehaviourCode::ClearUpSetDown) channel.OCLevel = down;
    if (COMCode(c) == COMBehaviourCode::SetUpClearDown) channel.OCLevel = !down;
    if (channel.OCLevel != before) pins_.MarkPinChanged(channel.OCPin);
}

// Where a dual-slope count turns with a new compare value, the output takes the level that
// value gives at this end, matched or not: a match counting down at TOP only for OCR at TOP
// (the chip's transition without a match when OCR leaves TOP or a match was missed on the
// way up), one counting up at BOTTOM only for OCR at BOTTOM, so that each period is
// symmetrical.
void TDbgTimer::TurnWithNewCompare(bool atTop) {
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t compare = Channels[c].Compare;
        if (atTop && compare <= TCNT) SetByDirection(c, compare == TCNT);
        if (!atTop && compare <= TOP) SetByDirection(c, compare != 0);
    }
}

void TDbgTimer::CompareMatch() {
    for (int32_t c = 0; c < 3; ++c) {
        if (TCNT != Channels[c].Compare) continue;
        chip_.Model.SetIOBit(Descriptor().OCF[c], true);
        CompareAction(c);
    }
}

void TDbgTimer::CountStep() {
    const TCustomTimer& d = Descriptor();
    TWComponents& model = chip_.Model;
    const TWaveformMode* mode = Mode();
    const int32_t topKind = mode ? mode->Top : 0;
    Counted = true;
    if (const int32_t mask = TopMask(topKind); mask >= 0) TCNT &= mask;
    const bool atTop = TCNT == TOP;   // of the period now ending, before a buffered TOP moves
    const int32_t overflow = mode ? mode->Overflow : 0;
    if ((overflow == 1 && TCNT == d.Max) || (overflow == 2 && TCNT == 0) || (overflow == 3 && TCNT == TOP))
        model.SetIOBit(d.TOV, true);
    if (topKind == 7 && TCNT == TOP) model.SetIOBit(d.ICF, true);
    if (chip_.Components.Timers.CTCProcess == 1 && !compareBlocked_) CompareMatch();
    compareBlocked_ = false;
    for (int32_t c = 0; c < 3; ++c) {
        if (TCNT != TOP) break;
        TCompareChannel& channel = Channels[c];
        const uint8_t before = channel.OCLevel;
        if (COMCode(c) == COMBehaviourCode::ClearSetTop) channel.OCLevel = 1;
        if (COMCode(c) == COMBehaviourCode::SetClearTop) channel.OCLevel = 0;
        if (channel.OCLevel != before) pins_.MarkPinChanged(channel.OCPin);
    }
    const int32_t update = mode ? mode->Update : 0;
    if ((update == 2 && TCNT == TOP) || (update == 3 && TCNT == 0)) {
        for (TCompareChannel& channel : Channels) channel.Compare = channel.Buffer;
        // A TOP of OCRA moves with it; the decoded steps after this one use it too.
        TOP = TopValue(topKind, Channels[0].Compare, ICR);
        if (!SingleSlope(mode->Kind)) TurnWithNewCompare(atTop);
    }
    const int32_t kind = mode ? mode->Kind : 0;
    if (SingleSlope(kind)) {
        CountingDown = false;
        // A count above TOP missed it: it runs on to MAX and wraps around there.
        if (atTop || TCNT >= d.Max) TCNT = -1;
    } else {
        // The falling slope starts at the TOP reached, the rising one ends at the new TOP.
        if (atTop || TCNT >= TOP) CountingDown = true;
        if (TCNT <= 0) CountingDown = false;
    }
    TCNT += CountingDown ? -1 : 1;
}

bool TDbgTimer::InputCapture() {
    const TCustomTimer& d = Descriptor();
    if (d.ICPin < 0) return false;
    TWComponents& model = chip_.Model;
    if (pins_.PinLevel(d.ICPin)) ICPSamples |= 1;
    // Where ICR is TOP the chip disconnects the capture pin.
    if (const TWaveformMode* mode = Mode(); mode && mode->Top == 7) return false;
    const bool rising = model.GetIOBit(d.ICES);
    bool capture;
    if (model.GetIOBit(d.ICNC))
        capture = (ICPSamples & 0x1F) == (rising ? 0x0F : 0x10);
    else
        capture = (ICPSamples & 0x03) == (rising ? 0x01 : 0x02);
    if (!capture) return false;
    model.SetIOBit(d.ICF, true);
    WritePair(d.ICRL, d.ICRH, TCNT);
    return true;
}

// A stopped timer without a forced compare only follows its T pin.
bool TDbgTimer::Resting() {
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    for (const TIOBitRef& foc : foc_)
        if (foc.Get(data)) return false;
    CS = std::max(cs_.Field(data, std::clamp(Descriptor().CSCount, 0, 8)), 0);
    const TClockSelectEntry* source = ClockSource();
    return !source || source->Source == 0;
}

// Under CTC process 0 a compare match is looked for in the cycle after each count step.
// A compare clear takes that cycle's count step, so TCNT runs 0..OCR without a false
// overflow.
void TDbgTimer::Tick() { Step(false); }

void TDbgTimer::EventTick() { Step(true); }

void TDbgTimer::Step(bool decoded) {
    if (!Active) return;
    const TCustomTimer& d = Descriptor();
    TWComponents& model = chip_.Model;
    if (decoded ? resting_ : Resting()) {
        // A stopped timer still takes its registers: an immediate OCR is in force at once.
        if (!decoded) ReadRegisters();
        if (chip_.Components.Timers.CTCProcess == 0) Counted = false;
        skipCount_ = false;
        if (d.TPin >= 0) TLevel = pins_.PinLevel(d.TPin);
        TPrevious = TLevel;
        ICPSamples = static_cast<uint8_t>(ICPSamples << 1);
        return;
    }
    if (!decoded) ReadRegisters();
    else if (d.TPin >= 0) TLevel = pins_.PinLevel(d.TPin);
    const TClockSelectEntry* source = ClockSource();
    const bool running = source && source->Source != 0;
    skipCount_ = false;
    if (chip_.Components.Timers.CTCProcess == 0 && Counted) {
        Counted = false;
        if (running) {
            CompareMatch();
            const TWaveformMode* mode = Mode();
            if (model.GetIOBit(d.CTC) && mode && mode->Kind == 0 && TCNT == Channels[0].Compare) {
                TCNT = 0;
                skipCount_ = true;
            }
        }
    }
    const int32_t captured = TCNT;
    bool changed = false;   // a capture wrote ICR, a cleared strobe may let the timer rest
    if (running) {
        if (!skipCount_) {
            switch (source->Source) {
            case 'P':
                if (Fires(prescaler_, source->Tap)) CountStep();
                break;
            case 'T':
                if (source->Operation == '+' ? TLevel && !TPrevious : !TLevel && TPrevious) CountStep();
                break;
            case 'C':
                for (int32_t i = 0; i < source->Factor; ++i) CountStep();
                break;
            default: break;
            }
        }
        const int32_t counted = TCNT;
        TCNT = captured;
        changed = InputCapture();
        TCNT = counted;
    }
    const TWaveformMode* mode = Mode();
    for (int32_t c = 0; c < 3; ++c) {
        if (!model.GetIOBit(d.FOC[c])) continue;
        changed = true;
        if (mode && (mode->Kind == 0 || mode->Kind == 4)) CompareAction(c);
    }
    for (int32_t bit : d.FOC) model.SetIOBit(bit, false);
    WritePair(d.TCNTL, d.TCNTH, TCNT);
    TPrevious = TLevel;
    ICPSamples = static_cast<uint8_t>(ICPSamples << 1);
    if (changed) Sync();
}

// The count steps ahead until one sees a value where something happens: BOTTOM where the
// mode turns or flags there, MAX, TOP, next to a compare value that still acts (its flag
// clear or enabled, an output or a CTC clear), or outside the mode's range.
uint64_t TDbgTimer::StepsToEvent() const {
    const TWaveformMode* mode = Mode();
    if (!mode) return 1;
    const int32_t mask = TopMask(mode->Top);
    if ((mask >= 0 && (TCNT & mask) != TCNT) || (TCNT > TOP && !SingleSlope(mode->Kind)) || TOP < 0) return 1;
    const TCustomTimer& d = Descriptor();
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    std::array<int32_t, 12> marks{d.Max, TOP};
    size_t count = 2;
    if (!SingleSlope(mode->Kind) || mode->Overflow == 2 || mode->Update == 3) marks[count++] = 0;
    for (int32_t c = 0; c < 3; ++c) {
        const bool acts = d.OCRL[c].Present() && (!ocf_[c].Get(data) || ocie_[c].Get(data) || COMCode(c) != 0 ||
                                                   (c == 0 && ctc_.Get(data)));
        if (!acts) continue;
        for (int32_t delta = -1; delta <= 1; ++delta) marks[count++] = Channels[c].Compare + delta;
    }
    // A single-slope mode counts up, whatever direction a dual-slope mode left.
    const bool down = CountingDown && !SingleSlope(mode->Kind);
    uint64_t steps = kNoEvent;
    for (size_t i = 0; i < count; ++i) {
        const int32_t mark = marks[i];
        if (!down && mark >= TCNT) steps = std::min<uint64_t>(steps, mark - TCNT + 1);
        if (down && mark <= TCNT) steps = std::min<uint64_t>(steps, TCNT - mark + 1);
    }
    return steps == kNoEvent ? 1 : steps;
}

uint64_t TDbgTimer::NextEvent(uint64_t now) const {
    if (!Active || resting_) return kNoEvent;
    const TCustomTimer& d = Descriptor();
    const TWComponents& model = chip_.Model;
    for (const TIOBitRef& foc : foc_)
        if (foc.Get(model.SRAM.Values.data())) return now + 1;
    const TClockSelectEntry* source = ClockSource();
    if (Counted && chip_.Components.Timers.CTCProcess == 0)
        for (const TCompareChannel& channel : Channels)
            if (TCNT == channel.Compare) return now + 1;
    if (d.ICPin >= 0 && ((ICPSamples >> 1) & 0x0F) != (pins_.PinLevel(d.ICPin) ? 0x0F : 0)) return now + 1;
    if (source->Source != 'P') return now + 1;
    if (!prescaler_) return kNoEvent;
    if (!prescalers_.Steady(*prescaler_)) return now + 1;
    const uint64_t divisor = uint64_t{1} << source->Tap;
    const uint64_t counter = prescalers_.CounterAt(*prescaler_, now);
    const uint64_t first = divisor - counter % divisor;
    return now + first + (StepsToEvent() - 1) * divisor;
}

void TDbgTimer::MoveCount(uint64_t steps) {
    if (steps == 0) return;
    Counted = true;
    compareBlocked_ = false;
    const TWaveformMode* mode = Mode();
    if (SingleSlope(mode ? mode->Kind : 0)) CountingDown = false;
    TCNT += static_cast<int32_t>(CountingDown ? -static_cast<int64_t>(steps) : static_cast<int64_t>(steps));
}

// The capture pin's samples and the T pin over quiet cycles; the levels stay.
void TDbgTimer::Sample(uint64_t cycles, bool running) {
    const TCustomTimer& d = Descriptor();
    const uint8_t level = running && d.ICPin >= 0 ? pins_.PinLevel(d.ICPin) : 0;
    for (uint64_t i = 0; i < std::min<uint64_t>(cycles, 9); ++i)
        ICPSamples = static_cast<uint8_t>((ICPSamples | level) << 1);
    TPrevious = TLevel;
}

void TDbgTimer::Skip(uint64_t now, uint64_t cycles) {
    if (!Active) return;
    const TCustomTimer& d = Descriptor();
    if (d.TPin >= 0) TLevel = pins_.PinLevel(d.TPin);
    if (resting_) {   // each cycle as Tick leaves a resting timer
        if (chip_.Components.Timers.CTCProcess == 0) Counted = false;
        TPrevious = TLevel;
        ICPSamples = cycles >= 8 ? 0 : static_cast<uint8_t>(ICPSamples << cycles);
        return;
    }
    const TClockSelectEntry* source = ClockSource();
    const bool running = source && source->Source != 0;
    if (chip_.Components.Timers.CTCProcess == 0) Counted = false;
    if (running && source->Source == 'P' && prescaler_) {
        const uint64_t divisor = uint64_t{1} << source->Tap;
        const uint64_t counter = prescalers_.CounterAt(*prescaler_, now);
        MoveCount((counter + cycles) / divisor - counter / divisor);
        if (chip_.Components.Timers.CTCProcess == 0) Counted = (counter + cycles) % divisor == 0;
    }
    Sample(cycles, running);
    WritePair(d.TCNTL, d.TCNTH, TCNT);
}

TPinDrive TDbgTimer::Drive(int32_t pin) const {
    const TCustomTimer& d = Descriptor();
    const TWComponents& model = chip_.Model;
    for (int32_t c = 0; c < 3; ++c) {
        const TCompareChannel& channel = Channels[c];
        if (channel.OCPin != pin) continue;
        const auto com = static_cast<int32_t>(model.ReadBitGroup(d.COM[c]));
        const auto wgm = static_cast<int32_t>(model.ReadBitGroup(d.ModeBits));
        const uint8_t code = d.COMBehaviour(wgm, com, c) & 0x7F;
        const bool output = channel.OCDDRBit < 0 || model.GetIOBit(channel.OCDDRBit);
        if (com != 0 && code >= COMBehaviourCode::Toggle && output)
            return {true, channel.OCLevel, channel.OCLevel * 1023};
    }
    return {};
}

void TDbgTimer::SetLevel(int32_t pin, int32_t value) {
    for (TCompareChannel& channel : Channels)
        if (channel.OCPin == pin) channel.OCLevel = value != 0;
}

// ---- 16-bit access through TEMP ------------------------------------------------------

uint8_t TDbgTimer::ReadTCNTL() {
    const TCustomTimer& d = Descriptor();
    TEMP = Byte(d.TCNTH);
    return Byte(d.TCNTL);
}

uint8_t TDbgTimer::ReadICRL() {
    const TCustomTimer& d = Descriptor();
    TEMP = Byte(d.ICRH);
    return Byte(d.ICRL);
}

void TDbgTimer::WriteTCNTL(uint8_t value) {
    const TCustomTimer& d = Descriptor();
    WritePair(d.TCNTL, d.TCNTH, TEMP * 256 + value);
    BlockCompare();
}

void TDbgTimer::WriteTCNT(uint8_t value) {
    chip_.Model.SRAM.Values[Descriptor().TCNTL.Address] = value;
    BlockCompare();
}

// A program write to TCNT removes the compare match of the next timer clock: the count
// step's under CTC process 1, the delayed look at the written value under process 0.
void TDbgTimer::BlockCompare() {
    if (chip_.Components.Timers.CTCProcess == 1) compareBlocked_ = true;
    else Counted = false;
}

int32_t TDbgTimer::SelectedTop() const {
    const TWaveformMode* mode = ModeOf(static_cast<int32_t>(chip_.Model.ReadBitGroup(Descriptor().ModeBits)));
    return mode ? mode->Top : 0;
}

// The program writes ICR only in a mode whose TOP it is; else it holds the last capture.
void TDbgTimer::WriteICRL(uint8_t value) {
    const TCustomTimer& d = Descriptor();
    if (SelectedTop() == 7) WritePair(d.ICRL, d.ICRH, TEMP * 256 + value);
}

// Under a fixed TOP of 8, 9 or 10 bits the compare register drops the bits above it.
template <int Channel>
void TDbgTimer::WriteOCRL(uint8_t value) {
    const TCustomTimer& d = Descriptor();
    const int32_t mask = TopMask(SelectedTop());
    WritePair(d.OCRL[Channel], d.OCRH[Channel], (TEMP * 256 + value) & (mask >= 0 ? mask : 0xFFFF));
}

void TDbgTimer::InstallTEMPHooks() {
    const TCustomTimer& d = Descriptor();
    hooks_.Read(d.TCNTL.Address, MakeReadAction<&TDbgTimer::ReadTCNTL>(this));
    hooks_.Read(d.TCNTH.Address, MakeReadAction<&TDbgTimer::ReadTEMP>(this));
    hooks_.Read(d.ICRL.Address, MakeReadAction<&TDbgTimer::ReadICRL>(this));
    hooks_.Read(d.ICRH.Address, MakeReadAction<&TDbgTimer::ReadTEMP>(this));
    const auto temp = MakeWriteAction<&TDbgTimer::WriteTEMP>(this);
    hooks_.Write(d.TCNTH.Address, temp);
    hooks_.Write(d.ICRH.Address, temp);
    for (const TIORegisterRef& high : d.OCRH) hooks_.Write(high.Address, temp);
    hooks_.Write(d.TCNTL.Address, MakeWriteAction<&TDbgTimer::WriteTCNTL>(this));
    hooks_.Write(d.ICRL.Address, MakeWriteAction<&TDbgTimer::WriteICRL>(this));
    hooks_.Write(d.OCRL[0].Address, MakeWriteAction<&TDbgTimer::WriteOCRL<0>>(this));
    hooks_.Write(d.OCRL[1].Address, MakeWriteAction<&TDbgTimer::WriteOCRL<1>>(this));
    hooks_.Write(d.OCRL[2].Address, MakeWriteAction<&TDbgTimer::WriteOCRL<2>>(this));
}

// ---- the output compare modulator ----------------------------------------------------

TDbgOCModulator::TDbgOCModulator(TDbgTimer& first, TDbgTimer& second, const TChip& chip, int32_t pin)
    : chip_(chip), first_(first), second_(second) {
    const TPinRecord& record = chip.Components.Pins.Pins[pin];
    const auto& ports = chip.Components.Ports.Ports;
    if (record.PortIndex >= 0 && record.PortIndex < static_cast<int32_t>(ports.size()))
        port_ = chip.Model.IOBitRef(ports[record.PortIndex].Bits[record.BitNumber].PORT);
}

TPinDrive TDbgOCModulator::Drive(int32_t pin) const {
    const TPinDrive a = first_.Drive(pin), b = second_.Drive(pin);
    if (!a.Active || !b.Active) return a.Active ? a : b;
    const uint8_t level = port_.Get(chip_.Model.SRAM.Values.data()) ? (a.Level | b.Level) : (a.Level & b.Level);
    return {true, level, level * 1023};
}

void TDbgOCModulator::SetLevel(int32_t pin, int32_t value) {
    first_.SetLevel(pin, value);
    second_.SetLevel(pin, value);
}

// ---- all timers --------------------------------------------------------------------

TDbgTimers::TDbgTimers(TChip& chip, TDbgPins& pins, TDbgTCPrescalers& prescalers)
    : TDbgUnits(Timers), chip_(chip), pins_(pins) {
    for (int32_t i = 0; i < TCustomTimers::kMaxTimers; ++i)
        Timers.push_back(std::make_unique<TDbgTimer>(chip, pins, prescalers, i));
}

void TDbgTimers::Bind(std::vector<std::string>& messages) {
    timerOf_.assign(chip_.Model.SRAM.Values.size(), -1);
    owned_.clear();
    for (size_t t = 0; t < Timers.size(); ++t) {
        TDbgTimer& timer = *Timers[t];
        timer.Bind(messages);
        if (!timer.Active) continue;
        const TCustomTimer& d = timer.Descriptor();
        for (int32_t flag : d.OCF) WatchFlag(flag);
        // The count, compare and capture registers only the timer reads. A 16-bit one
        // takes its high byte into TEMP, which its low byte's access moves.
        const auto own = [&](const TIORegisterRef& reg, bool throughTEMP) {
            if (!reg.Present() || static_cast<size_t>(reg.Address) >= timerOf_.size()) return;
            if (throughTEMP) {
                ReadAtEvents(reg.Address);
                return;
            }
            OwnRegister(reg.Address);
            timerOf_[reg.Address] = static_cast<int8_t>(t);
            owned_.push_back(reg.Address);
        };
        const bool temp = d.Width == 2;
        own(d.TCNTL, false);
        own(d.TCNTH, temp);
        own(d.ICRL, false);
        own(d.ICRH, temp);
        for (size_t c = 0; c < d.OCRL.size(); ++c) {
            own(d.OCRL[c], false);
            own(d.OCRH[c], temp);
        }
    }
    // A pin that two timers' compare outputs share gets the modulator as its driver.
    Modulators.clear();
    for (size_t i = 0; i < Timers.size(); ++i)
        for (const TCompareChannel& a : Timers[i]->Channels)
            for (size_t j = i + 1; Timers[i]->Active && a.OCPin >= 0 && j < Timers.size(); ++j)
                for (const TCompareChannel& b : Timers[j]->Channels) {
                    if (!Timers[j]->Active || b.OCPin != a.OCPin) continue;
                    Modulators.push_back(std::make_unique<TDbgOCModulator>(*Timers[i], *Timers[j], chip_, a.OCPin));
                    pins_.SetPeripheralDriver(a.OCPin, Modulators.back().get());
                }
}

bool TDbgTimers::EventTick() {
    for (auto& timer : Timers) timer->EventTick();
    return false;
}

void TDbgTimers::ResetState() {
    TDbgUnits::ResetState();
    MarkResting();
}

void TDbgTimers::Sync() {
    for (auto& timer : Timers) timer->Sync();
    MarkResting();
}

// A stopped timer's count, compare and capture registers are read again by the Sync that
// starts it: until then an access needs neither a catch-up nor Written. A timer stops in
// its own event without a mark; it starts only through Sync, which marks.
void TDbgTimers::MarkResting() {
    if (!Schedule || Schedule->DirectAccess.size() != timerOf_.size()) return;
    for (const int32_t address : owned_)
        if (Schedule->Owners[address] == Bit)
            Schedule->DirectAccess[address] =
                Timers[timerOf_[address]]->Rests() ? TDbgCPU::kNoCatchUp | TDbgCPU::kStoreOnly : 0;
}

int8_t TDbgTimers::TimerAt(int32_t address) const {
    return static_cast<size_t>(address) < timerOf_.size() ? timerOf_[address] : -1;
}

bool TDbgTimers::QuietWithout(int32_t address) const {
    const int8_t timer = TimerAt(address);
    return timer >= 0 && Timers[timer]->Rests();
}

void TDbgTimers::Written(int32_t address, uint8_t) {
    const int8_t timer = TimerAt(address);
    if (timer < 0 || !Timers[timer]->TakeWrite(address)) Sync();
}

void TDbgTimers::Skip(uint64_t cycles) {
    for (auto& timer : Timers) timer->Skip(Time, cycles);
}

} // namespace zk
