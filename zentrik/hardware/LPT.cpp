#include "LPT.h"

namespace zk {

uint8_t TLPT::OutputLevels(uint8_t value) const {
    return static_cast<uint8_t>((Inverted ? 255 - value : value) | 0xF8);
}

uint8_t TLPT::InputLevels(uint8_t status) const { return Inverted ? static_cast<uint8_t>(~status) : status; }

void TLPT::ResetTarget() {
    const TPortClaim claim(port_);
    const uint8_t low = OutputLevels(0xFE);
    const uint8_t high = OutputLevels(0xFF);
    for (int i = 0; i < kResetLowWrites; ++i) port_.WriteData(low);
    for (int i = 0; i < kResetHighWrites; ++i) port_.WriteData(high);
}

} // namespace zk
