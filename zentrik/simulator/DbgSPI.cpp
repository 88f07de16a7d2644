#include "DbgSPI.h"

#include <algorithm>

namespace zk {

namespace {

TPinDrive Level(bool active, uint8_t level) {
    if (!active) return {};
    return {true, level, level * 1023};
}

} // namespace

TDbgSPI::TDbgSPI(TChip& chip, TDbgPins& pins, TDbgPorts& ports)
    : chip_(chip), pins_(pins), ports_(ports), hooks_(chip.Model.SRAM, this) {}

void TDbgSPI::Bind(std::vector<std::string>&) {
    hooks_.Clear();
    const TCustomSPI& d = Descriptor();
    Active = d.Present && d.SPCR.Present() && d.SPSR.Present() && d.SPDR.Present() && d.SPE >= 0;
    if (!Active) return;
    hooks_.Write(d.SPDR.Address, MakeWriteAction<&TDbgSPI::SPDRWrite>(this));
    hooks_.Read(d.SPDR.Address, MakeReadAction<&TDbgSPI::SPDRRead>(this));
    hooks_.Read(d.SPSR.Address, MakeReadAction<&TDbgSPI::SPSRRead>(this));
    for (int32_t pin : {d.SCKPin, d.MOSIPin, d.MISOPin}) pins_.SetPeripheralDriver(pin, this);
    const auto port = [this](int32_t pin, std::function<bool()> drives) {
        if (pin < 0) return;
        const TPinRecord& record = chip_.Components.Pins.Pins[pin];
        if (record.PortIndex >= 0 && record.PortIndex < static_cast<int32_t>(ports_.Ports.size()))
            ports_.Ports[record.PortIndex].SetPinOverride(record.BitNumber, std::move(drives));
    };
    for (int32_t pin : {d.SSPin, d.SCKPin, d.MOSIPin}) port(pin, [this] { return PortDrivesSlaveInput(); });
    port(d.MISOPin, [this] { return PortDrivesMasterInput(); });
}

void TDbgSPI::ResetState() {
    ClockCount = 0;
    BitCount = 0;
    TransmitShift = 0;
    Idle = true;
    PreviousSCK = 0;
    SPIFSeen = WCOLSeen = false;
}

void TDbgSPI::ReadState() {
    const TCustomSPI& d = Descriptor();
    const TWComponents& model = chip_.Model;
    const auto bit = [&model](int32_t index) { return static_cast<uint8_t>(model.GetIOBit(index)); };
    CPOL = bit(d.CPOL);
    CPHA = bit(d.CPHA);
    MSTR = bit(d.MSTR);
    DORD = bit(d.DORD);
    SPR = std::max(model.ReadBitField(d.SPR0, 2), 0);
    SPI2X = bit(d.SPI2X);
    SPIF = bit(d.SPIF);
    SPIE = bit(d.SPIE);
    SPE = bit(d.SPE);
    Divider = TCustomSPI::ClockDivider(SPR, SPI2X);
    DDSS = bit(d.SSDDR);
    DDSCK = bit(d.SCKDDR);
    DDMOSI = bit(d.MOSIDDR);
    DDMISO = bit(d.MISODDR);
    SSLevel = pins_.PinLevel(d.SSPin);
    SCKLevel = pins_.PinLevel(d.SCKPin);
    MOSILevel = pins_.PinLevel(d.MOSIPin);
    MISOLevel = pins_.PinLevel(d.MISOPin);
}

bool TDbgSPI::Tick() {
    if (!Active) return false;
    const TCustomSPI& d = Descriptor();
    TWComponents& model = chip_.Model;
    if (!model.GetIOBit(d.SPE)) {
        ResetState();
        SPE = 0;
        MarkPinsIfMoved();
        return false;
    }
    ReadState();
    SSCheck();
    if (MSTR)
        MasterStep();
    else if (!SSLevel)
        SlaveStep();
    PreviousSCK = SCKLevel;
    MarkPinsIfMoved();
    return false;
}

void TDbgSPI::SSCheck() {
    if (MSTR) {
        if (!DDSS && !SSLevel) {
            // Another master selected this one: it becomes a slave.
            const TCustomSPI& d = Descriptor();
            chip_.Model.SetIOBit(d.MSTR, false);
            MSTR = 0;
            chip_.Model.SetIOBit(d.SPIF, true);
            SPIF = 1;
            ResetState();
        }
    } else if (SSLevel) {
        Deselect();
    }
}

void TDbgSPI::CheckSS() {
    if (!Active || !chip_.Model.GetIOBit(Descriptor().SPE)) return;
    ReadState();
    SSCheck();
    MarkPinsIfMoved();
    Reschedule();
}

void TDbgSPI::Deselect() {
    BitCount = 0;
    ClockCount = 0;
    PreviousSCK = 0;
}

void TDbgSPI::MasterStep() {
    if (Idle) return;
    ++ClockCount;
    if (ClockCount == Divider / 2) ShiftIn(MISOLevel);
    if (ClockCount >= Divider) {
        ClockCount = 0;
        ShiftOut();
        if (++BitCount == 8) ByteDone();
    }
}

// The sampling edge is the rising one when CPOL equals CPHA. The shifting edge moves the
// next bit out only inside a byte: with CPHA = 1 the byte's first edge is a shifting
// edge, and its first bit must stay on the pin until the master samples it.
void TDbgSPI::SlaveStep() {
    const bool rising = !PreviousSCK && SCKLevel;
    const bool falling = PreviousSCK && !SCKLevel;
    if (!rising && !falling) return;
    if (rising == (CPOL == CPHA)) {
        ShiftIn(MOSILevel);
        if (++BitCount == 8) ByteDone();
    } else if (BitCount > 0) {
        ShiftOut();
    }
}

void TDbgSPI::ShiftIn(uint8_t level) {
    ReceiveShift = DORD ? static_cast<uint8_t>((ReceiveShift >> 1) | (level << 7))
                        : static_cast<uint8_t>((ReceiveShift << 1) | level);
}

void TDbgSPI::ShiftOut() {
    TransmitShift = DORD ? static_cast<uint8_t>(TransmitShift >> 1) : static_cast<uint8_t>(TransmitShift << 1);
}

void TDbgSPI::SetOutgoingBit(uint8_t level) {
    TransmitShift = DORD ? static_cast<uint8_t>((TransmitShift & 0xFE) | (level & 1))
                         : static_cast<uint8_t>((TransmitShift & 0x7F) | ((level & 1) << 7));
}

// A byte ends in Idle, for a slave too: its next reply may be written without WCOL.
void TDbgSPI::ByteDone() {
    const TCustomSPI& d = Descriptor();
    BitCount = 0;
    chip_.Model.SRAM.Values[d.SPDR.Address] = ReceiveShift;
    chip_.Model.SetIOBit(d.SPIF, true);
    SPIF = 1;
    Idle = true;
}

uint64_t TDbgSPI::NextEvent() const {
    if (!Active) return kNoEvent;
    const bool quiet = !SPE && !chip_.Model.GetIOBit(Descriptor().SPE) && Idle && ClockCount == 0 && BitCount == 0 &&
                       TransmitShift == 0 && PreviousSCK == 0 && !SPIFSeen && !WCOLSeen;
    return quiet ? kNoEvent : Time + 1;
}

TPinDrive TDbgSPI::SCKDrives() const {
    const uint8_t level = Idle ? CPOL : ((ClockCount >= Divider / 2) ^ CPOL ^ CPHA);
    return Level(SPE && MSTR && DDSCK, level);
}

TPinDrive TDbgSPI::MOSIDrives() const { return Level(SPE && MSTR && DDMOSI, OutgoingBit()); }

TPinDrive TDbgSPI::MISODrives() const { return Level(SPE && !MSTR && DDMISO, OutgoingBit()); }

void TDbgSPI::SetSCKLevel(uint8_t level) { ClockCount = (level ^ CPOL) != CPHA ? 0 : Divider / 2; }

TPinDrive TDbgSPI::Drive(int32_t pin) const {
    const TCustomSPI& d = Descriptor();
    if (pin == d.SCKPin) return SCKDrives();
    if (pin == d.MOSIPin) return MOSIDrives();
    if (pin == d.MISOPin) return MISODrives();
    return {};
}

void TDbgSPI::SetLevel(int32_t pin, int32_t value) {
    const TCustomSPI& d = Descriptor();
    const uint8_t level = value != 0;
    if (pin == d.SCKPin && SCKDrives().Active) SetSCKLevel(level);
    if (pin == d.MOSIPin && MOSIDrives().Active) SetMOSILevel(level);
    if (pin == d.MISOPin && MISODrives().Active) SetMISOLevel(level);
    Reschedule();
}

void TDbgSPI::MarkPinsIfMoved() {
    uint32_t state = 0;
    for (const TPinDrive& drive : {SCKDrives(), MOSIDrives(), MISODrives()}) state = state << 2 | drive.Active << 1 | drive.Level;
    state = state << 2 | PortDrivesSlaveInput() << 1 | PortDrivesMasterInput();
    if (state == driveState_) return;
    driveState_ = state;
    const TCustomSPI& d = Descriptor();
    for (int32_t pin : {d.SSPin, d.SCKPin, d.MOSIPin, d.MISOPin}) pins_.MarkPinChanged(pin);
}

void TDbgSPI::ClearSeenFlags() {
    const TCustomSPI& d = Descriptor();
    if (SPIFSeen) chip_.Model.SetIOBit(d.SPIF, false);
    if (WCOLSeen) chip_.Model.SetIOBit(d.WCOL, false);
    SPIFSeen = WCOLSeen = false;
    Reschedule();
}

uint8_t TDbgSPI::SPSRRead() {
    const TCustomSPI& d = Descriptor();
    SPIFSeen = SPIFSeen || chip_.Model.GetIOBit(d.SPIF);
    WCOLSeen = WCOLSeen || chip_.Model.GetIOBit(d.WCOL);
    Reschedule();
    return chip_.Model.SRAM.Values[d.SPSR.Address];
}

uint8_t TDbgSPI::SPDRRead() {
    ClearSeenFlags();
    return chip_.Model.SRAM.Values[Descriptor().SPDR.Address];
}

// A byte in flight: a master's transfer, or bits a master has clocked into a slave.
void TDbgSPI::SPDRWrite(uint8_t value) {
    const TCustomSPI& d = Descriptor();
    ClearSeenFlags();
    chip_.Model.SRAM.Values[d.SPDR.Address] = value;
    const bool inFlight = chip_.Model.GetIOBit(d.MSTR) ? !Idle : BitCount > 0;
    if (inFlight) {
        chip_.Model.SetIOBit(d.WCOL, true);
        return;
    }
    Idle = false;
    ClockCount = 0;
    BitCount = 0;
    TransmitShift = value;
    // The start may move SCK and MOSI, and the first clock edge may move them back before
    // the next tick looks.
    MarkPinsIfMoved();
}

} // namespace zk
