#include "DbgUSART.h"

#include <algorithm>
#include <bit>

namespace zk {

namespace {

// The parity bit of the low bits of data: even or odd (kind 3) ones with it.
uint8_t ParityBit(uint32_t data, int32_t bits, int32_t kind) {
    const uint32_t ones = static_cast<uint32_t>(std::popcount(data & ((1u << bits) - 1)));
    return static_cast<uint8_t>((ones & 1) ^ (kind == 3 ? 1 : 0));
}

// Bits 0 .. count - 1 of frame from the start bit on; the current one in brackets.
std::string FrameText(uint32_t frame, int32_t count, int32_t current) {
    std::string text = "Frame: ";
    for (int32_t i = 0; i < count && i < 32; ++i) {
        const char bit = static_cast<char>('0' + ((frame >> i) & 1));
        if (i == current) text += std::string("[") + bit + "]";
        else text += bit;
    }
    return text;
}

} // namespace

// ---- binding and reset ---------------------------------------------------------------

void TDbgUSART::Hook(int32_t address, TReadAction read, TWriteAction write) {
    TSRAM& sram = chip_.Model.SRAM;
    if (read) sram.SetReadAction(address, read);
    if (write) sram.SetWriteAction(address, write);
    hooked_.push_back(address);
}

// Hooks hold a raw pointer to this USART: they go when it is rebound or destroyed.
void TDbgUSART::RemoveHooks() {
    TSRAM& sram = chip_.Model.SRAM;
    for (int32_t address : hooked_) {
        if (address >= sram.SRAMSize) continue;
        if (sram.ReadActions[address].Object == this) sram.ReadActions[address] = {};
        if (sram.WriteActions[address].Object == this) sram.WriteActions[address] = {};
    }
    hooked_.clear();
}

void TDbgUSART::Bind() {
    RemoveHooks();
    statusBits_ = 0;
    if (!Present()) return;
    const TCustomUSART& d = Descriptor();
    TWComponents& model = chip_.Model;
    UBRRMax = d.UBRRMax;
    ubrrLow_ = d.UBRRL.Present() ? d.UBRRL.Address : -1;
    ubrrHigh_ = !d.UBRRH.Present() ? THighBits::None : d.URSEL >= 0 ? THighBits::Kept : THighBits::Register;
    ubrr8_ = model.IOBitRef(d.UBRR8);
    rxen_ = model.IOBitRef(d.RXEN);
    Hook(d.UDR.Address, MakeReadAction<&TDbgUSART::ReadUDR>(this), MakeWriteAction<&TDbgUSART::WriteUDR>(this));
    if (d.UCSRA.Present()) {
        for (int32_t bit : {d.RXC, d.UDRE, d.FE, d.Overrun, d.UPE})
            if (model.BitInRegister(bit, d.UCSRA.Index)) statusBits_ |= model.IOBitMask(bit);
        Hook(d.UCSRA.Address, {}, MakeWriteAction<&TDbgUSART::WriteUCSRA>(this));
    }
    if (d.URSEL >= 0 && d.UCSRC.Present()) {
        Hook(d.UCSRC.Address, MakeReadAction<&TDbgUSART::ReadUCSRC>(this),
             MakeWriteAction<&TDbgUSART::WriteUBRRH>(this));
        model.SRAM.ImplementedBits[d.UCSRC.Address] = 0xFF;
    }
    // The program clears RXC by reading UDR and UDRE by writing it, never by entering
    // their vectors.
    for (TInterruptRecord& vector : model.Interrupts)
        for (int32_t flag : {d.UDRE, d.RXC})
            if (flag >= 0 && vector.FlagName == model.IOBits[flag].Name) vector.ClearOnEntry = 0;
    if (d.TXDPin >= 0) pins_.SetPeripheralDriver(d.TXDPin, this);
    if (d.XCKPin >= 0) pins_.SetPeripheralDriver(d.XCKPin, this);
    pins_.Watch(d.RXDPin);
    pins_.Watch(d.XCKPin);
}

void TDbgUSART::ResetState() {
    if (!Present()) return;
    Transmitting = false;
    TxFrame = 0;
    TxBitIndex = TxSampleCount = 0;
    TxBuffer = 0;
    TXDLevel = 1;
    const TCustomUSART& d = Descriptor();
    chip_.Model.SetIOBit(d.UDRE, true);
    // Eight data bits after a reset, as in the datasheets.
    for (uint32_t code = 0; code < d.CharacterSizes.size(); ++code)
        if (d.CharacterSizes[code].Bits == 8) chip_.Model.WriteBitGroup(d.UCSZBits, code);
    RxFrame = 0;
    Receiving = false;
    RxBitIndex = RxSampleCount = 0;
    Votes = 0;
    RXDLevel = PreviousRXD = 0;
    BaudCount = 0;
    BaudTick = false;
    XCKLevel = PreviousXCK = XCKOut = 0;
    SampleEdge = ShiftEdge = false;
    ReadInCycle = ReadPending = false;
    UBRR = 0;
    Sync();
}

// ---- registers -------------------------------------------------------------------------

int32_t TDbgUSART::ReadUBRR() const {
    const uint8_t* data = chip_.Model.SRAM.Values.data();
    const int32_t low = ubrrLow_ >= 0 ? data[ubrrLow_] : 0;
    switch (ubrrHigh_) {
    case THighBits::None: return low;
    case THighBits::Kept: return low | (UBRR & 0xF00);
    default: return low | (std::max(ubrr8_.Field(data, 4), 0) << 8);
    }
}

void TDbgUSART::WriteUBRR(int32_t value) {
    const TCustomUSART& d = Descriptor();
    TWComponents& model = chip_.Model;
    if (d.UBRRL.Present()) model.SRAM.Values[d.UBRRL.Address] = static_cast<uint8_t>(value);
    if (d.URSEL >= 0) UBRR = (UBRR & 0xFF) | (value & 0xF00);
    else if (d.UBRRH.Present()) model.WriteBitField(d.UBRR8, 4, static_cast<uint32_t>(value >> 8) & 0xF);
    UBRR = ReadUBRR();
}

int32_t TDbgUSART::CharacterSize() const {
    const TCustomUSART& d = Descriptor();
    const uint32_t code = chip_.Model.ReadBitGroup(d.UCSZBits);
    const int32_t bits = code < d.CharacterSizes.size() ? d.CharacterSizes[code].Bits : 8;
    return bits > 0 ? bits : 8;   // a reserved code sends eight
}

int32_t TDbgUSART::Parity() const {
    const TCustomUSART& d = Descriptor();
    const uint32_t code = chip_.Model.ReadBitGroup(d.UPMBits);
    const int32_t kind = code < d.ParityModes.size() ? d.ParityModes[code].Kind : 0;
    return kind >= 2 ? kind : 0;
}

uint8_t TDbgUSART::ReadUDR() {
    const TCustomUSART& d = Descriptor();
    chip_.Model.SetIOBit(d.RXC, false);
    return chip_.Model.SRAM.Values[d.UDR.Address];
}

void TDbgUSART::WriteUDR(uint8_t value) {
    const TCustomUSART& d = Descriptor();
    if (!Bit(d.UDRE)) return;   // the buffer is full: the byte is lost
    TxBuffer = value;
    if (!Bit(d.TXEN)) return;
    if (Transmitting) chip_.Model.SetIOBit(d.UDRE, false);
    else StartFrame(Bit(d.UMSEL));
}

// The status bits keep what the USART set; TXC has been cleared by a one already.
void TDbgUSART::WriteUCSRA(uint8_t value) {
    TSRAM& sram = chip_.Model.SRAM;
    const int32_t address = Descriptor().UCSRA.Address;
    uint8_t& stored = sram.Values[address];
    stored = static_cast<uint8_t>(((stored & statusBits_) | (value & ~statusBits_)) & sram.ImplementedBits[address]);
}

// A read right after a read gives UCSRC; a first read gives UBRRH.
uint8_t TDbgUSART::ReadUCSRC() {
    const TCustomUSART& d = Descriptor();
    const bool second = ReadPending;
    ReadPending = ReadInCycle = true;
    if (second) return static_cast<uint8_t>(chip_.Model.SRAM.Values[d.UCSRC.Address] | chip_.Model.IOBitMask(d.URSEL));
    return static_cast<uint8_t>((UBRR >> 8) & 0x0F);
}

void TDbgUSART::WriteUBRRH(uint8_t value) {
    const TCustomUSART& d = Descriptor();
    if (value & chip_.Model.IOBitMask(d.URSEL)) chip_.Model.SRAM.Values[d.UCSRC.Address] = value;
    else UBRR = (UBRR & 0xFF) | ((value & 0x0F) << 8);
}

// ---- one cycle -----------------------------------------------------------------------

void TDbgUSART::Sync() {
    if (!Present()) return;
    const TCustomUSART& d = Descriptor();
    DoubleSpeed = Bit(d.U2X);
    SamplesPerBit = DoubleSpeed ? 8 : 16;
    HalfBit = SamplesPerBit / 2;
    Synchronous = Bit(d.UMSEL);
    TwoStopBits = Bit(d.USBS);
    ClockPolarity = Bit(d.UCPOL);
    XCKMaster = Synchronous && d.XCKPin >= 0 && (d.XCKDDR < 0 || Bit(d.XCKDDR));
    ParityKind = Parity();
}

void TDbgUSART::TakeLine() {
    UBRR = ReadUBRR();
    RXDLevel = pins_.PinLevel(Descriptor().RXDPin);
}

void TDbgUSART::ClockXCK() {
    const int32_t pin = Descriptor().XCKPin;
    if (pin < 0) return;
    if (BaudTick) {
        XCKOut ^= 1;
        if (XCKMaster) pins_.MarkPinChanged(pin);
    }
    XCKLevel = XCKMaster ? XCKOut : pins_.PinLevel(pin);
    const bool rising = XCKLevel && !PreviousXCK;
    const bool falling = !XCKLevel && PreviousXCK;
    SampleEdge = ClockPolarity ? falling : rising;
    ShiftEdge = ClockPolarity ? rising : falling;
    PreviousXCK = XCKLevel;
}

void TDbgUSART::Transmit() {
    if (!Transmitting) return;
    if (Synchronous) {
        if (SampleEdge) NextBit();
    } else if (BaudTick && ++TxSampleCount >= SamplesPerBit) {
        TxSampleCount = 0;
        NextBit();
    }
}

void TDbgUSART::CountBaud() {
    BaudTick = BaudCount == 0;
    if (BaudTick) BaudCount = UBRR + 1;
    --BaudCount;
}

void TDbgUSART::EndReadCycle() {
    if (!ReadInCycle) ReadPending = false;
    else ReadInCycle = false;
}

void TDbgUSART::Tick() {
    if (!Present()) return;
    Sync();
    TakeLine();
    ClockXCK();
    Transmit();
    Receive();
    CountBaud();
    EndReadCycle();
}

// ---- transmitter -----------------------------------------------------------------------

void TDbgUSART::SetTXD(uint8_t level) {
    if (TXDLevel == level) return;
    TXDLevel = level;
    pins_.MarkPinChanged(Descriptor().TXDPin);
}

// Start bit, the data bits from the lowest (TXB8 the ninth), parity over all of them,
// one or two stop bits.
void TDbgUSART::StartFrame(bool waitForClock) {
    const TCustomUSART& d = Descriptor();
    TxDataBits = CharacterSize();
    uint32_t data = TxBuffer;
    if (TxDataBits == 9 && Bit(d.TXB8)) data |= 0x100;
    data &= (1u << TxDataBits) - 1;
    TxFrame = data << 1;
    TxFrameLength = 1 + TxDataBits;
    if (const int32_t parity = Parity()) TxFrame |= static_cast<uint32_t>(ParityBit(data, TxDataBits, parity)) << TxFrameLength++;
    TxFrame |= 1u << TxFrameLength++;
    if (Bit(d.USBS)) TxFrame |= 1u << TxFrameLength++;
    Transmitting = true;
    chip_.Model.SetIOBit(d.UDRE, true);
    // Written between two clock edges, a clocked frame's start bit waits for the next
    // transmit edge, so that it lasts a whole clock period as the other bits do.
    TxBitIndex = waitForClock ? -1 : 0;
    if (!waitForClock) SetTXD(0);
}

void TDbgUSART::NextBit() {
    const TCustomUSART& d = Descriptor();
    if (++TxBitIndex < TxFrameLength) {
        SetTXD((TxFrame >> TxBitIndex) & 1);
        return;
    }
    Transmitting = false;
    SetTXD(1);
    if (!Bit(d.UDRE)) StartFrame(false);   // the waiting byte goes at once
    else chip_.Model.SetIOBit(d.TXC, true);
}

// ---- frames as text --------------------------------------------------------------------

std::string TDbgUSART::TxFrameText() const {
    return Transmitting ? FrameText(TxFrame, TxFrameLength, TxBitIndex) : FrameText(0, 0, -1);
}

std::string TDbgUSART::RxFrameText() const { return FrameText(RxFrame, Receiving ? RxBitIndex : 0, -1); }

// ---- receiver --------------------------------------------------------------------------

void TDbgUSART::Receive() {
    if (Synchronous) {
        if (ShiftEdge) Votes = RXDLevel;
        // The line is read at the shift edge, where the far end's data stands still: the
        // start bit too, which is then the frame's first bit.
        if (SampleEdge) {
            if (Receiving) {
                ReceiveBit(Votes);
            } else {
                DetectStart(Votes);
                if (Receiving) RxBitIndex = 1;
            }
            PreviousRXD = Votes;
        }
        return;
    }
    if (!BaudTick) return;
    if (!Receiving) {
        DetectStart(RXDLevel);
    } else {
        if (RxSampleCount >= HalfBit - 1 && RxSampleCount <= HalfBit + 1) Votes += RXDLevel;
        if (++RxSampleCount >= SamplesPerBit) {
            const uint8_t bit = Votes >= 2;
            Votes = 0;
            RxSampleCount = 0;
            ReceiveBit(bit);
        }
    }
    PreviousRXD = RXDLevel;
}

void TDbgUSART::DetectStart(uint8_t level) {
    const bool enabled = ReceiverEnabled();
    Receiving = enabled && PreviousRXD == 1 && level == 0;
    if (enabled && !Receiving) return;
    RxSampleCount = RxBitIndex = 0;
    Votes = 0;
    RxFrame = 0;
    if (!Receiving) return;
    RxDataBits = CharacterSize();
    RxFrameLength = 1 + RxDataBits;
    ParityIndex = Stop2Index = -1;
    if (ParityKind) ParityIndex = RxFrameLength++;
    StopIndex = RxFrameLength++;
    if (TwoStopBits) Stop2Index = RxFrameLength++;
}

void TDbgUSART::ReceiveBit(uint8_t bit) {
    RxFrame |= static_cast<uint32_t>(bit) << RxBitIndex;
    if (++RxBitIndex < RxFrameLength) return;
    Receiving = false;
    FrameReceived();
}

// The frame's flags. A data frame (ninth bit, or first stop bit, 0) passes a
// multiprocessor receiver by; the parity covers every data bit.
void TDbgUSART::FrameReceived() {
    const TCustomUSART& d = Descriptor();
    TWComponents& model = chip_.Model;
    const uint32_t data = (RxFrame >> 1) & ((1u << RxDataBits) - 1);
    const bool nine = RxDataBits == 9;
    const bool address = nine ? (data >> 8) & 1 : (RxFrame >> StopIndex) & 1;
    if (Bit(d.MPCM) && !address) return;
    model.SetIOBit(d.Overrun, Bit(d.RXC));
    model.SetIOBit(d.RXC, true);
    model.SRAM.Values[d.UDR.Address] = static_cast<uint8_t>(data);
    if (nine) model.SetIOBit(d.RXB8, (data >> 8) & 1);
    model.SetIOBit(d.UPE, ParityIndex >= 0 && ((RxFrame >> ParityIndex) & 1) != ParityBit(data, RxDataBits, ParityKind));
    model.SetIOBit(d.FE, !((RxFrame >> StopIndex) & 1));
}

// ---- the fast path ---------------------------------------------------------------------

// Transmitter and receiver act in the cycle after a baud tick: the first such cycle is
// now + 1 when the last cycle ticked, the next one cycle after the coming tick. Whatever
// they do between a bit's first and last baud tick stays inside the model, and so does a
// bit going out at the level of the one before.
uint64_t TDbgUSART::NextEvent(uint64_t now) const {
    if (!Present()) return kNoEvent;
    const TCustomUSART& d = Descriptor();
    if (Synchronous) return now + 1;   // the synchronous clock
    const int64_t samples = SamplesPerBit;
    int64_t steps = INT64_MAX;
    // A sample count beyond the bit (the double speed set in the middle of one) ends it at
    // the next tick.
    if (Transmitting) steps = samples - TxSampleCount + (TxSampleCount < samples ? SteadyBits() - 1 : 0) * samples;
    if (Receiving)
        steps = std::min(steps, samples - RxSampleCount + (RxFrameLength - 1 - RxBitIndex) * samples);
    else if (ReceiverEnabled() && PreviousRXD && !pins_.PinLevel(d.RXDPin))
        steps = 1;
    if (steps == INT64_MAX) return kNoEvent;
    uint64_t k = static_cast<uint64_t>(std::max<int64_t>(steps, 1));
    if (BaudTick) {
        if (k == 1) return now + 1;
        --k;
    }
    return now + 2 + static_cast<uint64_t>(BaudCount) + (k - 1) * static_cast<uint64_t>(ReadUBRR() + 1);
}

// The bits from the next on up to the first that moves TXD or ends the frame.
int64_t TDbgUSART::SteadyBits() const {
    int32_t bit = TxBitIndex + 1;
    while (bit < TxFrameLength && ((TxFrame >> bit) & 1) == TXDLevel) ++bit;
    return bit - TxBitIndex;
}

// No frame coming in, and none can start before RXD or a register changes: quiet
// cycles only count baud ticks, and the transmitter's samples.
bool TDbgUSART::ReceiverIdle() const {
    return !Receiving && !(ReceiverEnabled() && PreviousRXD && !RXDLevel);
}

// Cycles with an idle receiver at once: the baud ticks counted, each tick's receiver step
// done once, as its repetitions leave the same state; a frame going out takes a sample a
// tick, and the bits that end in quiet cycles leave TXD as it is.
void TDbgUSART::SkipBaudTicks(uint64_t cycles) {
    const uint64_t period = static_cast<uint64_t>(UBRR) + 1;
    const auto count = static_cast<uint64_t>(BaudCount);
    const uint64_t ticks = cycles > count ? 1 + (cycles - count - 1) / period : 0;
    const uint64_t last = count + 1 + (ticks - 1) * period;   // the last tick, counted from 1
    const uint64_t steps = (BaudTick ? 1 : 0) + ticks - (ticks > 0 && last == cycles ? 1 : 0);
    BaudTick = ticks > 0 && last == cycles;
    BaudCount = static_cast<int32_t>(ticks > 0 ? static_cast<uint64_t>(UBRR) - (cycles - last) : count - cycles);
    const int32_t xck = Descriptor().XCKPin;
    if (xck >= 0) {
        XCKOut ^= steps & 1;
        XCKLevel = PreviousXCK = pins_.PinLevel(xck);
        SampleEdge = ShiftEdge = false;
    }
    if (Transmitting && steps > 0) {
        const uint64_t samples = static_cast<uint64_t>(TxSampleCount) + steps;
        TxBitIndex += static_cast<int32_t>(samples / static_cast<uint64_t>(SamplesPerBit));
        TxSampleCount = static_cast<int32_t>(samples % static_cast<uint64_t>(SamplesPerBit));
    }
    if (steps > 0) {
        DetectStart(RXDLevel);
        PreviousRXD = RXDLevel;
    }
    for (uint64_t i = 0; i < std::min<uint64_t>(cycles, 2); ++i) EndReadCycle();
}

// Asynchronous with an idle receiver, the cycles pass at once. Else cycles between baud
// ticks only count down, the last two for the XCK edges; the ones after a tick run as
// Tick runs them.
void TDbgUSART::Skip(uint64_t cycles) {
    if (!Present()) return;
    TakeLine();
    if (!Synchronous && ReceiverIdle()) {
        SkipBaudTicks(cycles);
        return;
    }
    while (cycles > 0) {
        if (!BaudTick && BaudCount > 0) {
            const uint64_t quiet = std::min<uint64_t>(cycles, static_cast<uint64_t>(BaudCount));
            for (uint64_t i = 0; i < std::min<uint64_t>(quiet, 2); ++i) {
                ClockXCK();
                EndReadCycle();
            }
            BaudCount -= static_cast<int32_t>(quiet);
            cycles -= quiet;
            continue;
        }
        ClockXCK();
        Transmit();
        Receive();
        CountBaud();
        EndReadCycle();
        --cycles;
    }
}

// ---- pins ------------------------------------------------------------------------------

TPinDrive TDbgUSART::Drive(int32_t pin) const {
    const TCustomUSART& d = Descriptor();
    if (pin == d.TXDPin && Bit(d.TXEN)) return {true, TXDLevel, TXDLevel * 1023};
    if (pin == d.XCKPin && Bit(d.UMSEL) && (d.XCKDDR < 0 || Bit(d.XCKDDR))) return {true, XCKOut, XCKOut * 1023};
    return {};
}

void TDbgUSART::SetLevel(int32_t pin, int32_t value) {
    const TCustomUSART& d = Descriptor();
    if (pin == d.TXDPin && Bit(d.TXEN)) TXDLevel = value != 0;
    if (pin == d.XCKPin) XCKOut = value != 0;
}

// ---- all USARTs ------------------------------------------------------------------------

TDbgUSARTs::TDbgUSARTs(TChip& chip, TDbgPins& pins) : TDbgUnits(USARTs) {
    for (int32_t i = 0; i < static_cast<int32_t>(chip.Components.USARTs.USARTs.size()); ++i)
        USARTs.push_back(std::make_unique<TDbgUSART>(chip, pins, i));
}

void TDbgUSARTs::Bind(std::vector<std::string>&) {
    for (auto& usart : USARTs) usart->Bind();
}

void TDbgUSARTs::Sync() {
    for (auto& usart : USARTs) usart->Sync();
}

void TDbgUSARTs::Skip(uint64_t cycles) {
    for (auto& usart : USARTs) usart->Skip(cycles);
}

} // namespace zk
