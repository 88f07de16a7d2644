#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TChipReader;
class TGeneratorChipFile;

// One package pin: its label, the port bit it carries and its alternative functions.
struct TPinRecord {
    std::string Name;
    std::string PortBit;                    // "PB3", or empty
    std::array<std::string, 6> Inputs;      // input functions, empty for unused places
    std::string Output;                     // output function, or empty
    std::string SecondOutput;               // one more on the same pin (OC1C beside OC2), or empty
    int32_t PortIndex = -1;                 // 0 for port A
    int32_t BitNumber = -1;
};

class TCustomPins {
public:
    std::vector<TPinRecord> Pins;

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    int32_t Count() const { return static_cast<int32_t>(Pins.size()); }
    // One of the pin's input functions is Name (the output function does not count).
    bool HasFunction(int32_t pinIndex, std::string_view name) const;
    // The last pin with that input function, -1 when none.
    int32_t FindInput(std::string_view name) const;
    // The last pin with that output function (first or second), -1 when none.
    int32_t FindOutput(std::string_view name) const;
};

// One parallel port: PORTx, DDRx, PINx and its eight bits.
class TCustomPort {
public:
    struct TBit {
        uint8_t HasBit = 0;
        int32_t PORT = -1;
        int32_t DD = -1;
        int32_t PIN = -1;
        int32_t Pin = -1;   // index into the pin table
    };

    explicit TCustomPort(char letter) : Letter(letter) {}

    uint8_t Present = 0;
    char Letter;
    TIORegisterRef PORT, DDR, PIN;
    std::array<TBit, 8> Bits{};

    void Resolve(const TResolveContext& context, const TCustomPins& pins);
};

class TCustomPorts {
public:
    TCustomPorts();

    std::vector<TCustomPort> Ports;     // A to G
    int32_t PUDBit = -1;

    void Resolve(const TResolveContext& context, const TCustomPins& pins);
    // The DDxn bit of the port bit a pin carries; -1 when there is none.
    int32_t DDRBitOfPin(const TCustomPins& pins, int32_t pinIndex) const;
};

} // namespace zk
