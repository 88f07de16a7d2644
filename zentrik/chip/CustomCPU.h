#pragma once
#include "ResolveContext.h"

#include <cstdint>
#include <string>

namespace zk {

class TChipReader;
class TGeneratorChipFile;
class TIniFile;

// The CPU: where RAMPZ and SREG are, the chip's watchdog oscillator figures, and the
// project's clock and supply voltage (kept across chip loads).
class TCustomCPU {
public:
    TIORegisterRef RAMPZ;
    TIORegisterRef SREG;
    static constexpr int32_t kDefaultClock = 4000000;
    static constexpr int32_t kMaxClock = 20000000;
    int32_t ClockFrequency = kDefaultClock;   // Hz
    // Watchdog time-outs of the longest prescaler choice (2048K cycles) in ms, at 5 V
    // and at 3 V, as the description writes them.
    int32_t InternalClock5V = 0;
    int32_t InternalClock3V = 0;
    uint8_t OperatingVoltage = 0;       // 0 5.0 V, 1 3.0 V

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    void Resolve(const TResolveContext& context);
    // One warning per ELPM row of the instruction table of a chip without RAMPZ.
    void CheckELPM(const TResolveContext& context) const;

    // Microseconds for 1024 watchdog oscillator cycles at the operating voltage.
    int64_t WatchdogTimeBase() const;
    std::string VccText() const;
    std::string ClockText() const;

    void SaveToIni(TIniFile& ini) const;
    // A clock outside 1 Hz..20 MHz reads as the default, a voltage other than 0 or 1 as 0.
    void LoadFromIni(const TIniFile& ini);
};

// The pull-up disable bit.
struct T_PullUp {
    int32_t PUDBit = -1;
    int32_t PUDAddress = -1;    // I/O address of its register

    void Resolve(const TResolveContext& context);
};

// The two-wire interface; register addresses are I/O addresses.
struct TTWI {
    struct TRegister {
        int32_t Index = -1;
        int32_t IOAddress = -1;
    };
    uint8_t Present = 0;
    TRegister TWCR, TWDR, TWAR, TWSR;
    int32_t TWIE = -1, TWEN = -1, TWWC = -1, TWSTO = -1, TWSTA = -1, TWEA = -1, TWINT = -1,
            TWGCE = -1, TWS3 = -1, TWPS0 = -1;

    void Resolve(const TResolveContext& context);
};

struct TPComponents {
    T_PullUp PullUp;
    TTWI TWI;

    void Resolve(const TResolveContext& context) {
        PullUp.Resolve(context);
        TWI.Resolve(context);
    }
};

} // namespace zk
