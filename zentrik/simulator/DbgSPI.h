#pragma once
#include <cstdint>

#include "DbgHooks.h"
#include "DbgModel.h"
#include "DbgPins.h"
#include "DbgPorts.h"

namespace zk {

// The serial peripheral interface: a master clocked from the CPU clock through the SPR /
// SPI2X divider, a slave clocked by the edges on its SCK pin, the SS pin's effect in both
// modes, SPIF and WCOL with their read-SPSR-then-access-SPDR clearing. It drives SCK and
// MOSI as a master and MISO as a slave; the port gives up the pins the SPI takes as inputs.
class TDbgSPI : public TDbgModel, public IPinDriver {
public:
    TDbgSPI(TChip& chip, TDbgPins& pins, TDbgPorts& ports);

    bool Active = false;
    int32_t ClockCount = 0;
    int32_t BitCount = 0;
    int32_t Divider = 4;
    uint8_t ReceiveShift = 0;
    uint8_t TransmitShift = 0;
    int32_t SPR = 0;
    // The control and status bits and the pins as the last tick read them.
    uint8_t CPHA = 0, CPOL = 0, MSTR = 0, DORD = 0, SPI2X = 0, SPIF = 0, SPIE = 0, SPE = 0;
    uint8_t SSLevel = 0, SCKLevel = 0, PreviousSCK = 0, MOSILevel = 0, MISOLevel = 0;
    uint8_t DDSS = 0, DDSCK = 0, DDMOSI = 0, DDMISO = 0;
    // A master: no transfer under way. A slave: no byte loaded to send.
    bool Idle = true;
    bool SPIFSeen = false, WCOLSeen = false;

    void Bind(std::vector<std::string>& messages) override;
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override;
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }

    // The SPI's drive of its three output pins.
    TPinDrive SCKDrives() const;
    TPinDrive MOSIDrives() const;
    TPinDrive MISODrives() const;
    // A level the user puts on a pin the SPI drives.
    void SetSCKLevel(uint8_t level);
    void SetMOSILevel(uint8_t level) { SetOutgoingBit(level); }
    void SetMISOLevel(uint8_t level) { SetOutgoingBit(level); }
    // The SS pin's effect at once, as the next cycle would find it: a master whose SS
    // input is pulled low becomes a slave, a slave whose SS is high is deselected.
    void CheckSS();
    // Whether the port may drive SS, SCK and MOSI (a slave's inputs), and MISO (a master's).
    bool PortDrivesSlaveInput() const { return MSTR || !SPE; }
    bool PortDrivesMasterInput() const { return !MSTR || !SPE; }

    TPinDrive Drive(int32_t pin) const override;
    void SetLevel(int32_t pin, int32_t value) override;

private:
    const TCustomSPI& Descriptor() const { return chip_.Components.SPI; }
    void ReadState();
    void SSCheck();
    void MasterStep();
    void SlaveStep();
    // Deselected: the next byte starts from bit 0, the byte loaded to send stays.
    void Deselect();
    void ShiftIn(uint8_t level);
    void ShiftOut();
    uint8_t OutgoingBit() const { return DORD ? TransmitShift & 1 : TransmitShift >> 7; }
    void SetOutgoingBit(uint8_t level);
    void ByteDone();
    // The pins learn of a change in what the SPI drives or lets the port drive.
    void MarkPinsIfMoved();
    // Reads SPSR or SPDR with the pending flag clears.
    void ClearSeenFlags();
    uint8_t SPSRRead();
    uint8_t SPDRRead();
    void SPDRWrite(uint8_t value);

    TChip& chip_;
    TDbgPins& pins_;
    TDbgPorts& ports_;
    TDbgHooks hooks_;
    uint32_t driveState_ = 0;   // what MarkPinsIfMoved last told the pins
};

} // namespace zk
