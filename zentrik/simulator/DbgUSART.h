#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DbgModel.h"
#include "DbgPins.h"
#include "DbgUnits.h"

namespace zk {

// One UART or USART: the baud generator, the transmitter on TXD, the receiver on RXD, the
// synchronous clock on XCK, and the registers the hardware treats specially: UDR, the
// read-only status bits of UCSRA, and UBRRH/UCSRC where they share one address.
class TDbgUSART : public IPinDriver {
public:
    TDbgUSART(TChip& chip, TDbgPins& pins, int32_t index) : chip_(chip), pins_(pins), index_(index) {}
    ~TDbgUSART() override { RemoveHooks(); }
    TDbgUSART(const TDbgUSART&) = delete;
    TDbgUSART& operator=(const TDbgUSART&) = delete;

    uint32_t RxFrame = 0;            // bit 0 = start bit
    bool Receiving = false;
    int32_t RxFrameLength = 0;
    int32_t RxBitIndex = 0;
    int32_t RxDataBits = 8;
    int32_t ParityIndex = -1, StopIndex = -1, Stop2Index = -1;
    int32_t RxSampleCount = 0;       // baud ticks into the received bit
    uint8_t RXDLevel = 0, PreviousRXD = 0;
    uint8_t Votes = 0;
    uint8_t TxBuffer = 0;
    uint32_t TxFrame = 0;            // bit 0 = start bit
    bool Transmitting = false;
    int32_t TxFrameLength = 0, TxBitIndex = 0, TxDataBits = 8;
    int32_t TxSampleCount = 0;
    uint8_t TXDLevel = 1;
    uint8_t XCKLevel = 0, PreviousXCK = 0, XCKOut = 0;
    bool SampleEdge = false, ShiftEdge = false;
    int32_t SamplesPerBit = 16, HalfBit = 8;
    int32_t UBRR = 0;                // where UBRRH shares UCSRC's address, bits 8-11 are the kept UBRRH
    int32_t UBRRMax = 255;
    uint8_t Synchronous = 0, DoubleSpeed = 0, TwoStopBits = 0, ClockPolarity = 0;
    int32_t ParityKind = 0;          // 0 none, 2 even, 3 odd
    int32_t BaudCount = 0;           // cycles to the next baud tick
    bool BaudTick = false;           // a baud tick in the last cycle
    bool XCKMaster = false;
    bool ReadInCycle = false, ReadPending = false;

    const TCustomUSART& Descriptor() const { return chip_.Components.USARTs.USARTs[index_]; }
    bool Present() const { return Descriptor().Present != 0; }
    void Bind();
    void ResetState();
    void Tick();
    // Decodes the frame format and clock again after the program or the user wrote
    // them; the fast path works from the decoded values in between.
    void Sync();
    // The first cycle after now whose tick changes anything observable.
    uint64_t NextEvent(uint64_t now) const;
    void Skip(uint64_t cycles);

    int32_t ReadUBRR() const;
    void WriteUBRR(int32_t value);
    // The frame format the registers select now.
    int32_t CharacterSize() const;
    int32_t Parity() const;

    // The level the transmitter puts on TXD while TXEN is set.
    void SetTXD(uint8_t level);
    // "Frame: " and the frame going out, the bit on TXD in brackets, while one is; the
    // bits received so far of the frame coming in.
    std::string TxFrameText() const;
    std::string RxFrameText() const;

    TPinDrive Drive(int32_t pin) const override;
    void SetLevel(int32_t pin, int32_t value) override;

private:
    bool Bit(int32_t bit) const { return chip_.Model.GetIOBit(bit); }
    bool ReceiverEnabled() const { return rxen_.Get(chip_.Model.SRAM.Values.data()); }
    // What a cycle reads anew: the baud rate, which shows in UBRR from the first cycle
    // after a write, and the level on RXD.
    void TakeLine();
    void ClockXCK();
    void Transmit();
    void Receive();
    void CountBaud();
    void EndReadCycle();
    bool ReceiverIdle() const;
    int64_t SteadyBits() const;
    void SkipBaudTicks(uint64_t cycles);
    void StartFrame(bool waitForClock);
    void NextBit();
    // Start detection on the line's level now against PreviousRXD.
    void DetectStart(uint8_t level);
    void ReceiveBit(uint8_t bit);
    void FrameReceived();
    uint8_t ReadUDR();
    void WriteUDR(uint8_t value);
    void WriteUCSRA(uint8_t value);
    uint8_t ReadUCSRC();
    void WriteUBRRH(uint8_t value);
    void Hook(int32_t address, TReadAction read, TWriteAction write);
    void RemoveHooks();

    // Where UBRR's high bits are: nowhere, kept in UBRR (UBRRH shares UCSRC's address), or
    // in their own register.
    enum class THighBits : uint8_t { None, Kept, Register };

    TChip& chip_;
    TDbgPins& pins_;
    int32_t index_;
    // UBRR's parts and RXEN, found at Bind as the baud generator and the receiver read
    // them every cycle.
    int32_t ubrrLow_ = -1;
    THighBits ubrrHigh_ = THighBits::None;
    TIOBitRef ubrr8_, rxen_;
    std::vector<int32_t> hooked_;   // data addresses whose hooks point here
    uint8_t statusBits_ = 0;        // UCSRA bits only the USART sets
};

// The chip's USARTs as one model, ticked after the SPI.
class TDbgUSARTs : public TDbgUnits<TDbgUSART> {
public:
    TDbgUSARTs(TChip& chip, TDbgPins& pins);

    std::vector<std::unique_ptr<TDbgUSART>> USARTs;

    void Bind(std::vector<std::string>& messages) override;
    void Sync() override;

protected:
    void Skip(uint64_t cycles) override;
};

} // namespace zk
