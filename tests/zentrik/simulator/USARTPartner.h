#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "zentrik/simulator/DbgUSART.h"

namespace zk::test {

// The far end of a USART's line: it puts frames onto RXD through the pin hub and decodes
// what TXD sends, both at the USART's present UBRR and frame format.
class TUSARTPartner : public TDbgModel, public IPinListener {
public:
    TUSARTPartner(TChip& chip, TDbgPins& pins, const TDbgUSART& usart) : chip_(chip), pins_(pins), usart_(usart) {}

    struct TFrame {
        uint16_t Data = 0;        // up to nine bits
        bool BadParity = false;
        bool BadStop = false;
    };
    struct TDecoded {
        uint16_t Data = 0;
        bool ParityOK = true;
        bool StopOK = true;       // every stop bit 1
        uint64_t Start = 0;       // the cycle the start bit began
    };

    // Idle bits before each frame sent.
    uint32_t Gap = 2;
    // TXD's level changes: (cycle, level).
    std::vector<std::pair<uint64_t, uint8_t>> Edges;

    void Send(const std::vector<TFrame>& frames);
    void Send(const std::vector<uint16_t>& data);
    bool Sending() const { return !levels_.empty() || !frames_.empty(); }
    // The frames TXD has sent completely by now.
    std::vector<TDecoded> Decoded() const;
    // Cycles of one bit at the USART's present setting.
    uint64_t BitCycles() const;

    void Bind(std::vector<std::string>&) override { pins_.AddListener(this); }
    void ResetState() override;
    bool Tick() override;
    uint64_t NextEvent() const override { return levels_.empty() ? kNoEvent : levels_.front().first; }
    bool Lazy() const override { return true; }
    void PinsChanged() override;

private:
    // The bits of one frame, start bit first.
    std::vector<uint8_t> FrameBits(const TFrame& frame) const;
    void ScheduleNext(uint64_t from);
    uint8_t LevelAt(uint64_t cycle) const;

    TChip& chip_;
    TDbgPins& pins_;
    const TDbgUSART& usart_;
    std::deque<TFrame> frames_;
    std::deque<std::pair<uint64_t, uint8_t>> levels_;   // (cycle, RXD level) to come
    uint8_t txd_ = 1;
};

} // namespace zk::test
