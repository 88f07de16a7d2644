#pragma once
#include "ResolveContext.h"

#include <cstdint>
#include <string>

namespace zk {

class TCustomCPU;

// The watchdog timer and its eight prescaler choices.
class TCustomWDT {
public:
    static constexpr int32_t kPrescalerCount = 8;

    uint8_t Present = 0;
    TIORegisterRef WDTCR;
    int32_t WDP0 = -1, WDE = -1, ChangeEnable = -1, WDRF = -1;
    int32_t WDPCount = 3;
    uint8_t ChangeEnableIsWDTOE = 0;

    void Resolve(const TResolveContext& context);

    // Thousands of watchdog cycles of choice I (out-of-range choices count as 0).
    static int32_t KiloCycles(int32_t i);
    // Time-out of choice I in milliseconds.
    static int64_t TimeoutTime(const TCustomCPU& cpu, int32_t i);
    // Time-out of choice I in CPU cycles.
    static int64_t TimeoutCycles(const TCustomCPU& cpu, int32_t i);
    static std::string PrescalerText(const TCustomCPU& cpu, int32_t i);
    static TValueList PrescalerList(const TCustomCPU& cpu);
};

} // namespace zk
