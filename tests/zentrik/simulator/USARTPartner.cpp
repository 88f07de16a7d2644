#include "USARTPartner.h"

#include <algorithm>

namespace zk::test {

uint64_t TUSARTPartner::BitCycles() const {
    const bool doubleSpeed = chip_.Model.GetIOBit(usart_.Descriptor().U2X);
    return static_cast<uint64_t>(usart_.ReadUBRR() + 1) * (doubleSpeed ? 8 : 16);
}

std::vector<uint8_t> TUSARTPartner::FrameBits(const TFrame& frame) const {
    const int32_t size = usart_.CharacterSize();
    const int32_t parity = usart_.Parity();
    std::vector<uint8_t> bits = {0};
    uint8_t ones = 0;
    for (int32_t i = 0; i < size; ++i) {
        bits.push_back((frame.Data >> i) & 1);
        ones ^= bits.back();
    }
    if (parity) bits.push_back(static_cast<uint8_t>(ones ^ (parity == 3) ^ frame.BadParity));
    bits.push_back(!frame.BadStop);
    if (chip_.Model.GetIOBit(usart_.Descriptor().USBS)) bits.push_back(1);
    return bits;
}

void TUSARTPartner::ScheduleNext(uint64_t from) {
    std::vector<uint8_t> bits(Gap, 1);
    const std::vector<uint8_t> frame = FrameBits(frames_.front());
    frames_.pop_front();
    bits.insert(bits.end(), frame.begin(), frame.end());
    const uint64_t bit = BitCycles();
    for (size_t i = 0; i < bits.size(); ++i) levels_.emplace_back(from + i * bit, bits[i]);
    levels_.emplace_back(from + bits.size() * bit, 1);   // the stop bit's end: the next frame may start
    Reschedule();
}

void TUSARTPartner::Send(const std::vector<TFrame>& frames) {
    frames_.insert(frames_.end(), frames.begin(), frames.end());
    if (levels_.empty() && !frames_.empty()) ScheduleNext(Time + 1);
}

void TUSARTPartner::Send(const std::vector<uint16_t>& data) {
    std::vector<TFrame> frames;
    for (uint16_t d : data) frames.push_back({d});
    Send(frames);
}

// The line idles high from the first cycle.
void TUSARTPartner::ResetState() {
    frames_.clear();
    levels_ = {{1, 1}};
    Edges.clear();
    txd_ = 0;
}

bool TUSARTPartner::Tick() {
    const uint64_t cycle = Time + 1;
    while (!levels_.empty() && levels_.front().first <= cycle) {
        pins_.SetPinLevel(usart_.Descriptor().RXDPin, levels_.front().second);
        levels_.pop_front();
        if (levels_.empty() && !frames_.empty()) ScheduleNext(cycle);
    }
    return false;
}

// The hub tells of a change while it evaluates a cycle.
void TUSARTPartner::PinsChanged() {
    const uint8_t level = pins_.PinLevel(usart_.Descriptor().TXDPin);
    if (level == txd_) return;
    txd_ = level;
    Edges.emplace_back(pins_.Time + 1, level);
}

uint8_t TUSARTPartner::LevelAt(uint64_t cycle) const {
    uint8_t level = 0;
    for (const auto& [at, to] : Edges) {
        if (at > cycle) break;
        level = to;
    }
    return level;
}

// Each bit sampled in its middle, counted from the start bit's falling edge.
std::vector<TUSARTPartner::TDecoded> TUSARTPartner::Decoded() const {
    std::vector<TDecoded> frames;
    const uint64_t bit = BitCycles();
    const int32_t size = usart_.CharacterSize();
    const int32_t parity = usart_.Parity();
    const int32_t stops = chip_.Model.GetIOBit(usart_.Descriptor().USBS) ? 2 : 1;
    const int32_t length = 1 + size + (parity ? 1 : 0) + stops;
    uint64_t after = 0;
    for (const auto& [start, level] : Edges) {
        if (level != 0 || start < after) continue;
        const uint64_t end = start + (length - 1) * bit + bit / 2;
        if (end > pins_.Time) break;
        TDecoded frame{0, true, true, start};
        uint8_t ones = 0;
        for (int32_t i = 0; i < size; ++i) {
            const uint8_t b = LevelAt(start + (1 + i) * bit + bit / 2);
            frame.Data |= static_cast<uint16_t>(b << i);
            ones ^= b;
        }
        int32_t next = 1 + size;
        if (parity) frame.ParityOK = LevelAt(start + next++ * bit + bit / 2) == (ones ^ (parity == 3));
        for (int32_t s = 0; s < stops; ++s) frame.StopOK = frame.StopOK && LevelAt(start + next++ * bit + bit / 2);
        frames.push_back(frame);
        after = end;
    }
    return frames;
}

} // namespace zk::test
