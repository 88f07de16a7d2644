#include "SpiPartner.h"

namespace zk::test {

void TSpiPartner::Begin(int mode) {
    cpol_ = (mode >> 1) & 1;
    cpha_ = mode & 1;
    Set(spi_.SSPin, 1);
    Set(spi_.SCKPin, cpol_);
    wait_(half_);
}

void TSpiPartner::Select(bool selected) {
    Set(spi_.SSPin, selected ? 0 : 1);
    wait_(half_);
}

// CPHA 0: the data bit stands before the leading edge, which samples. CPHA 1: the leading
// edge sets the data bit, the trailing edge samples.
uint8_t TSpiPartner::Transfer(uint8_t out, bool lsbFirst) {
    uint8_t in = 0;
    for (int i = 0; i < 8; ++i) {
        const int bit = lsbFirst ? (out >> i) & 1 : (out >> (7 - i)) & 1;
        if (cpha_ == 0) {
            Set(spi_.MOSIPin, bit);
            wait_(half_);
        } else {
            Set(spi_.SCKPin, !cpol_);
            Set(spi_.MOSIPin, bit);
            wait_(half_);
        }
        const int sampled = pins_.PinLevel(spi_.MISOPin);
        in = lsbFirst ? static_cast<uint8_t>(in | sampled << i) : static_cast<uint8_t>(in << 1 | sampled);
        Set(spi_.SCKPin, cpha_ == 0 ? !cpol_ : cpol_);
        wait_(half_);
        if (cpha_ == 0) {
            Set(spi_.SCKPin, cpol_);
        }
    }
    return in;
}

} // namespace zk::test
